#pragma once

#include <cstdint>
#include <vector>

#include "memory/pass_memory.h"
#include "output/output_options.h"

// What stands in the way of a pass at a size, if anything.
enum class PassHeadroom { Enough, MemoryShort, DiskShort };

// Takes a size, the memory cap, the output options, where to put the plan of the pass and,
// optionally, the bytes each of its files takes as a measured pass made them (in the order of
// measureRunFiles), else the most each could; returns whether a pass at that size fits in what
// memory this process can have now (its files counted where they are kept in memory) and its
// files in what their disk has free, or what stands in the way. Reads the system's headroom and
// the files' sizes; writes nothing.
PassHeadroom headroomForPass(std::int32_t width, std::int32_t height, std::uint64_t memoryCap,
                             const OutputOptions& options, PassPlan& plan,
                             const std::vector<std::uint64_t>* measured = nullptr);

// Takes a file's bytes and the block of its file system; returns the most space the file takes
// there: its blocks, the last one whole, and the blocks that map them, as a tree of indirect
// blocks of four-byte numbers does, which extents only improve on.
std::uint64_t diskBytesOf(std::uint64_t bytes, std::uint64_t block);
