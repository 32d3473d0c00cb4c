#include "output/page_text.h"

#include <algorithm>
#include <iterator>

#include "output/page_font.h"

namespace {

// The characters of WinAnsiEncoding's codes 0x80 to 0x9F, 0 where it has none; every other code
// of it from the space on is the Unicode character of the same number.
constexpr std::uint32_t windowsMarks[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Takes a character; returns its code in WinAnsiEncoding where the pages' font draws it, or 0.
// The font has no glyph, and so no width, for the codes below the space, for 0x7F and for those
// WinAnsiEncoding leaves unnamed, which the marks' table holds as 0.
unsigned char winAnsiCode(std::uint32_t character) {
  const bool latin = character < 0x80 || (character >= 0xA0 && character <= 0xFF);
  const std::uint32_t* const mark =
      std::find(std::begin(windowsMarks), std::end(windowsMarks), character);
  const unsigned code = latin ? character
                        : mark != std::end(windowsMarks)
                            ? 0x80 + static_cast<unsigned>(mark - windowsMarks)
                            : 0;
  return code >= 32 && pageFontWidths[code - 32] != 0 ? static_cast<unsigned char>(code) : 0;
}

// Takes a text and where a character begins in it; returns the character and moves past it, or
// returns nothing (moving past the byte) where no character of UTF-8 begins there: a stray or
// missing continuation, a long form, a surrogate or a number beyond Unicode's.
bool nextCharacter(const std::string& text, std::size_t& at, std::uint32_t& character) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int more = lead < 0x80                   ? 0
                   : lead >= 0xC2 && lead < 0xE0 ? 1
                   : lead >= 0xE0 && lead < 0xF0 ? 2
                   : lead >= 0xF0 && lead < 0xF5 ? 3
                                                 : -1;
  if (more < 0) {
    return false;
  }
  static constexpr std::uint32_t leadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
  static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  std::uint32_t value = lead & leadBits[more];
  for (int i = 0; i < more; ++i) {
    const auto next = at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
    if ((next & 0xC0U) != 0x80) {
      return false;
    }
    value = value << 6U | (next & 0x3FU);
    ++at;
  }
  if (value < least[more] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
    return false;
  }
  character = value;
  return true;
}

}  // namespace

PageTextCheck checkPageText(const std::string& utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t begin = at;
    std::uint32_t character = 0;
    if (!nextCharacter(utf8, at, character)) {
      return {PageTextFault::NotUtf8, static_cast<unsigned char>(utf8[begin]), ""};
    }
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
      return {PageTextFault::Control, character, ""};
    }
    if (winAnsiCode(character) == 0) {
      return {PageTextFault::NotInFont, character, utf8.substr(begin, at - begin)};
    }
  }
  return {};
}

std::string winAnsiOf(const std::string& utf8) {
  std::string codes;
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t character = 0;
    if (nextCharacter(utf8, at, character) && winAnsiCode(character) != 0) {
      codes += static_cast<char>(winAnsiCode(character));
    }
  }
  return codes;
}

double pageTextEms(const std::string& winAnsi) {
  double thousandths = 0;
  for (const char c : winAnsi) {
    const auto code = static_cast<unsigned char>(c);
    thousandths += code >= 32 ? pageFontWidths[code - 32] : 0;
  }
  return thousandths / 1000;
}

std::string pdfStringOf(const std::string& winAnsi) {
  std::string marked;
  for (const char c : winAnsi) {
    if (c == '(' || c == ')' || c == '\\') {
      marked += '\\';
    }
    marked += c;
  }
  return marked;
}

std::string xmlTextOf(const std::string& utf8) {
  std::string text;
  for (const char c : utf8) {
    text += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  }
  return text;
}
