#pragma once

// Words and whole numbers spelled straight into a picture's buffer, the SVG's paths and the
// PDF's content alike.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

// Takes where to write and text; copies the text there and returns the end.
inline char* copied(char* at, const char* text) {
  return std::copy_n(text, std::strlen(text), at);
}

// Takes where to write and a whole number; writes it in decimal and returns the end. The runs'
// numbers, mostly of one digit, are written once or twice a run, too often for printf's reading
// of a format each time.
inline char* decimal(char* at, std::uint64_t number) {
  if (number < 10) {
    *at = static_cast<char>('0' + number);
    return at + 1;
  }
  return std::to_chars(at, at + 20, number).ptr;
}
