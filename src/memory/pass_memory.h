#pragma once

#include <cstdint>

#include "output/maze_text.h"
#include "output/output_options.h"
#include "platform/resources.h"

// The most threads that spell the text of one pass.
constexpr unsigned maxSpellers = 8;

// What one pass takes of memory at its peak, by the blocks it makes, in bytes as the heap takes
// them, each saturating at UINT64_MAX.
struct MemoryTerms {
  std::uint64_t rooms = 0;     // The carving's byte a room and the border.
  std::uint64_t way = 0;       // The carving's way, which keeps the view's quads after it.
  std::uint64_t spellers = 0;  // Each thread's band and its text in both files.
  std::uint64_t fixed = 0;  // The view's buffer, the pictures', the PDFs': the same at every size.
  std::uint64_t program = 0;  // The program and its libraries.
};

// Takes the terms; returns their sum, saturating at UINT64_MAX.
std::uint64_t totalOf(const MemoryTerms& terms);

// What the memory check makes of a pass: whether it fits, how it writes its files, and the
// figures the pass and its spellers make their blocks by, each worked out here alone.
struct PassPlan {
  bool fits = false;
  // What the pass writes to a disk is to be written behind, since the headroom left beside the
  // pass cannot hold it in the page cache.
  bool writeBehind = false;
  // The new files are written beside the old ones, which the disk has headroom to keep meanwhile;
  // else they are written in place once the maze is made.
  bool replaceFiles = true;
  TextPlan text;               // The bands, the threads (at least 1) and their blocks.
  std::uint64_t wayBytes = 0;  // What the carving's way is reserved for: its moves, or the quads.
  MemoryTerms memory;          // At the plan's threads.
};

// Takes a size, the options and the most threads that may spell the text; returns a pass's plan
// whatever headroom there is (`fits` false, files replaced): its text on as many of the threads as
// there are bands (one with the SVG or PDF pages, which draw each line with the one above it, in
// order, and never more than maxSpellers), and what it takes on them.
PassPlan measurePass(std::int32_t width, std::int32_t height, const OutputOptions& options = {},
                     unsigned spellers = 1);

// Takes a file as the platform sees it and the most bytes a pass writes into it; returns the
// memory in bytes that writing it takes beyond what it holds now: none unless it is kept in
// memory.
std::uint64_t fileMemoryBytes(FileMemory file, std::uint64_t bytes);

// Takes a size, the options, the most threads the text may be spelled on, the headroom the process
// has, what its files take of memory, what it writes to files on a disk and the page cache those
// outputs hold when written behind; returns the plan for one pass, with as many of the threads
// as fit beside it (each maps a stack too). Whether it fits is told for one thread.
PassPlan planPass(std::int32_t width, std::int32_t height, const OutputOptions& options,
                  unsigned spellers, const MemoryHeadroom& headroom, std::uint64_t filesBytes,
                  std::uint64_t diskBytes, std::uint64_t behindBytes);
