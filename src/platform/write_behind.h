#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Writing behind: for an output far larger than the memory left beside the program, as in a
// container near its limit, what has been written is sent on to the disk and dropped from the
// page cache a stretch at a time, so that the output holds at most two stretches of the cache.
// Without it the cache fills the container with pages waiting for the disk, and the kernel
// ends the program when it needs a page for its own bookkeeping and cannot wait for them.

// The page cache an output written behind holds at most, in bytes.
constexpr std::uint64_t writeBehindCacheBytes = 2U << 20U;

// A stream being written behind, or not (`fd` -1).
struct WriteBehind {
  int fd = -1;
  std::uint64_t start = 0;    // Its offset when writing behind began.
  std::uint64_t written = 0;  // Bytes written through it since.
};

// Takes an unbuffered stream about to be written; returns its record for writing behind when it
// is a regular file, and a record that does nothing otherwise. Cannot fail.
WriteBehind startWriteBehind(std::FILE* stream);

// Takes a record and the bytes just written through its stream; for each stretch they fill,
// sends it on to the disk, waits until the stretch before it is there and drops that from the
// cache. Failures are ignored: the bytes are written either way.
void wroteBehind(WriteBehind& behind, std::size_t bytes);
