#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The words the pages set besides the maze (a title, the name line, the captions): typed in
// UTF-8, drawn in the pages' font (page_font.h), which has the characters of WinAnsiEncoding.

// What a text holds that the pages cannot show, first: nothing, a byte that begins no UTF-8
// character, a control character, or a character the pages' font has not.
enum class PageTextFault { None, NotUtf8, Control, NotInFont };

// The first such thing in a text: what it is, the character (or with NotUtf8 the byte), and
// its UTF-8 bytes as typed.
struct PageTextCheck {
  PageTextFault fault = PageTextFault::None;
  std::uint32_t character = 0;
  std::string typed;
};

// Takes a text in UTF-8; returns the first thing in it that the pages cannot show, if any.
PageTextCheck checkPageText(const std::string& utf8);

// Takes a text in UTF-8 that checkPageText finds nothing in; returns it in WinAnsiEncoding, a
// byte a character, as the PDFs' font is encoded.
std::string winAnsiOf(const std::string& utf8);

// Takes a text in WinAnsiEncoding; returns its width in the font, in units of its size.
double pageTextEms(const std::string& winAnsi);

// Takes a text in WinAnsiEncoding; returns it as a PDF string's inside, each parenthesis and
// backslash marked with a backslash.
std::string pdfStringOf(const std::string& winAnsi);

// Takes a text in UTF-8; returns it as the text of an XML element, each &, < and > spelled as an
// entity.
std::string xmlTextOf(const std::string& utf8);
