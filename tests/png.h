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

// Takes a PNG file's bytes, not interlaced: 8 bits a sample, RGB, RGBA or grey, as a browser's
// screenshot or a renderer's page is, or indexed colour of 1, 2, 4 or 8 bits a pixel; returns its
// pixels, or an empty image when it is no such PNG or a chunk's CRC is wrong.
Image decodePng(const std::string& bytes);
