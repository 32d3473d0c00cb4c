#pragma once

#include <cstdint>

#include "output/output_options.h"
#include "platform/resources.h"

// Takes a size, the options and how many threads spell the text; returns the bytes one pass at
// that size takes at its peak, saturating at UINT64_MAX: the carving's byte a room and its way,
// which keeps the view's quads after it, each thread's band of text, all made before the
// carving, and the program's buffers.
std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height,
                              const OutputOptions& options = {}, unsigned spellers = 1);

// Takes a size; returns the bytes of one of its text files, saturating at UINT64_MAX.
std::uint64_t textFileBytes(std::int32_t width, std::int32_t height);

// Takes a size; returns the most bytes its view takes, saturating at UINT64_MAX.
std::uint64_t viewBytes(std::int32_t width, std::int32_t height);

// Takes a file as the platform sees it and the most bytes a pass writes into it; returns the
// memory in bytes that writing it takes beyond what it holds now: none unless it is kept in
// memory.
std::uint64_t fileMemoryBytes(FileMemory file, std::uint64_t bytes);

// What the memory check makes of a pass.
struct PassPlan {
  bool fits;
  // What the pass writes to a disk is to be written behind, since the room left beside the
  // pass cannot hold it in the page cache.
  bool writeBehind;
  unsigned spellers;  // The threads to spell its text on, at least 1.
  // The new files are written beside the old ones, which the disk has room to keep meanwhile;
  // else they are written in place once the maze is made.
  bool replaceFiles;
};

// Takes a size, the options, the most threads the text may be spelled on, the room the process
// has, what its files take of memory, what it writes to files on a disk and the page cache those
// outputs hold when written behind; returns the plan for one pass, with as many of the threads
// as fit beside it (each maps a stack too). Whether it fits is told for one thread.
PassPlan planPass(std::int32_t width, std::int32_t height, const OutputOptions& options,
                  unsigned spellers, const MemoryRoom& room, std::uint64_t filesBytes,
                  std::uint64_t diskBytes, std::uint64_t behindBytes);
