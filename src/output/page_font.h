#pragma once

#include <cstddef>

// The font the pages' text is set in, embedded in every PDF: DejaVu Sans, cut down to the
// characters of WinAnsiEncoding by fonts/make-page-font.py, which writes page_font.cpp.

// The TrueType file, compressed as a FlateDecode stream holds it, and its length before.
extern const unsigned char pageFontFile[];
extern const std::size_t pageFontFileBytes;
extern const std::size_t pageFontLength;

// The width of each code of WinAnsiEncoding from the space (32) to 255, in thousandths of the
// font's size; 0 for a code with no character.
extern const unsigned short pageFontWidths[224];

// What a PDF's font descriptor says of the font, in thousandths of its size.
struct PageFontMetrics {
  int ascent;
  int descent;
  int capHeight;
  int box[4];  // The box every glyph fits in: left, bottom, right, top.
};
extern const PageFontMetrics pageFontMetrics;
