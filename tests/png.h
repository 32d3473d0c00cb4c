#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An image's pixels, three bytes each (red, green, blue), line after line from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Takes a PNG file's bytes, 8 bits a sample, RGB or RGBA, not interlaced, as a browser's
// screenshot is; returns its pixels, or an empty image when it is no such PNG.
Image decodePng(const std::string& bytes);
