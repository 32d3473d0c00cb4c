#include "output/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PageText, TakesWhatThePagesFontDrawsAndNamesTheFirstThingItCannot) {
  struct Case {
    const char* text;
    PageTextFault fault;
    std::uint32_t character;  // The character, or the byte, named.
  };
  const Case cases[] = {
      {"Maze day 3b: (A) & <b> \\ ~", PageTextFault::None, 0},
      {"Caf\u00E9 \u00C5 \u00FF \u00A0\u00BF", PageTextFault::None, 0},
      // The marks of Windows-1252 beyond Latin-1, first and last of them.
      {"\u20AC \u201A \u2026 \u2014 \u2122 \u0178 \u017E", PageTextFault::None, 0},
      {"", PageTextFault::None, 0},
      {"a\tb", PageTextFault::Control, 0x09},
      {"a\x7F", PageTextFault::Control, 0x7F},
      {"a\u0085b", PageTextFault::Control, 0x85},
      {"\u5B57\u00E9", PageTextFault::NotInFont, 0x5B57},
      {"ok \U0001F600", PageTextFault::NotInFont, 0x1F600},
      {"\u0100", PageTextFault::NotInFont, 0x100},
      {"\u2028", PageTextFault::NotInFont, 0x2028},
      // Bytes that begin no character: stray, cut short, too long a form, a surrogate, past
      // Unicode.
      {"Caf\xE9", PageTextFault::NotUtf8, 0xE9},
      {"a\x80", PageTextFault::NotUtf8, 0x80},
      {"\xE2\x82", PageTextFault::NotUtf8, 0xE2},
      {"\xE2\x82x", PageTextFault::NotUtf8, 0xE2},
      {"\xC0\x80", PageTextFault::NotUtf8, 0xC0},
      {"\xE0\x80\xAF", PageTextFault::NotUtf8, 0xE0},
      {"\xED\xA0\x80", PageTextFault::NotUtf8, 0xED},
      {"\xF4\x90\x80\x80", PageTextFault::NotUtf8, 0xF4},
      {"\xF5\x80\x80\x80", PageTextFault::NotUtf8, 0xF5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const PageTextCheck check = checkPageText(c.text);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.character, c.character);
  }
  EXPECT_EQ(checkPageText("x \u5B57").typed, "\u5B57");
}

TEST(PageText, IsSetInWinAnsiEncodingMeasuredAndEscaped) {
  EXPECT_EQ(winAnsiOf("Caf\u00E9 \u20AC5 \u2014 \u00B7 \u0178 \u201C\u201D"),
            "Caf\xE9 \x80"
            "5 \x97 \xB7 \x9F \x93\x94");
  // DejaVu Sans: a space is 318 thousandths of the size, "W" 989, "\u2014" 1000.
  EXPECT_DOUBLE_EQ(pageTextEms(" W\x97"), 2.307);
  EXPECT_EQ(pdfStringOf("(a) \\ b"), "\\(a\\) \\\\ b");
  EXPECT_EQ(xmlTextOf("a & <b> \"c\""), "a &amp; &lt;b&gt; \"c\"");
}

}  // namespace
