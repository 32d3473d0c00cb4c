#pragma once

#include <cstddef>

// The runs of a line's cells that the pictures and the PDFs draw walls and routes by.

// Takes a line's width, a test of a cell by its x and a function of a run's first cell and
// length; calls it on each longest run of cells that pass the test, left to right.
template <typename tester, typename visitor>
void forEachRun(std::size_t width, tester passes, visitor visit) {
  for (std::size_t x = 0; x < width;) {
    if (!passes(x)) {
      ++x;
      continue;
    }
    std::size_t length = 1;
    while (x + length < width && passes(x + length)) {
      ++length;
    }
    visit(x, length);
    x += length;
  }
}
