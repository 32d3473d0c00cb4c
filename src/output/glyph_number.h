#pragma once

#include <cstdint>

// What a cell shows, its glyph number: 0 a wall, 1 an open cell, 2 an open cell on the route.
// The text and the pictures are both made from lines of them.
using GlyphNumber = std::uint8_t;
