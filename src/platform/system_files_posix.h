#pragma once

// POSIX only: reading the small files of /proc and /sys that tell the headroom a process has. Lines
// of any length are read whole, into a string on the heap, so that the readers need little of
// the stack (a run under `ulimit -s 32` has little); a shortage of memory for one throws
// std::bad_alloc, and a failed read never passes for headroom.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();

// Takes a path and a function of one line (null-terminated, without its line end); calls it on
// each line until it returns false. Returns false when the file cannot be opened.
template <typename visitor>
bool forEachLine(const char* path, visitor visit) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) {
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  char block[512];
  std::string line;
  bool going = true;
  for (ssize_t got = 0; going && (got = read(fd, block, sizeof block)) > 0;) {
    for (ssize_t i = 0; i < got && going; ++i) {
      if (block[i] == '\n') {
        going = visit(line.c_str());
        line.clear();
      } else {
        line += block[i];
      }
    }
  }
  if (going && !line.empty()) {
    visit(line.c_str());
  }
  return true;
}

// Takes text; returns the whole number it starts with after white space, or `unknown` for
// none ("max", say).
inline std::uint64_t numberAt(const char* text) {
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  if (*text < '0' || *text > '9') {
    return unknown;
  }
  return std::strtoull(text, nullptr, 10);
}

// Takes a path; returns the number its first line starts with, or `unknown`.
inline std::uint64_t numberIn(const char* path) {
  std::uint64_t number = unknown;
  forEachLine(path, [&](const char* line) {
    number = numberAt(line);
    return false;
  });
  return number;
}

// Takes a path and lists of keys; returns for each list the sum of the numbers after its keys
// that a file of "key value" lines has, or `unknown` where it has none of them. Reads the file
// once, so that the sums are of one moment.
template <std::size_t count>
std::array<std::uint64_t, count> sumsOfKeys(
    const char* path, const std::array<std::initializer_list<const char*>, count>& lists) {
  std::array<std::uint64_t, count> sums{};
  std::array<bool, count> found{};
  forEachLine(path, [&](const char* line) {
    for (std::size_t i = 0; i < count; ++i) {
      for (const char* key : lists[i]) {
        const std::size_t keyLength = std::strlen(key);
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ' ') {
          const std::uint64_t value = numberAt(line + keyLength);
          if (value != unknown) {
            sums[i] += value;
            found[i] = true;
          }
        }
      }
    }
    return true;
  });
  for (std::size_t i = 0; i < count; ++i) {
    sums[i] = found[i] ? sums[i] : unknown;
  }
  return sums;
}

// Takes a path and keys; returns the sum of the numbers after those of the keys that a file of
// "key value" lines has, or `unknown` when it has none of them.
inline std::uint64_t sumOfKeys(const char* path, std::initializer_list<const char*> keys) {
  return sumsOfKeys<1>(path, {keys})[0];
}

// Takes a list of items separated by commas, its length and a name; returns whether the name
// is one of the items.
inline bool listHas(const char* list, std::size_t length, const char* name) {
  const std::size_t nameLength = std::strlen(name);
  for (std::size_t at = 0; at <= length;) {
    const void* comma = std::memchr(list + at, ',', length - at);
    const std::size_t end = comma != nullptr
                                ? static_cast<std::size_t>(static_cast<const char*>(comma) - list)
                                : length;
    if (end - at == nameLength && std::strncmp(list + at, name, nameLength) == 0) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

// Takes a limit and what is used of it (either may be `unknown`); returns the headroom left, all
// of the limit when the use cannot be told.
inline std::uint64_t headroomUnder(std::uint64_t limit, std::uint64_t used) {
  if (limit == unknown || used == unknown) {
    return limit;
  }
  return used >= limit ? 0 : limit - used;
}

// Takes a use and what of it the kernel can reclaim (either may be `unknown`); returns the use
// that stays.
inline std::uint64_t lessReclaimable(std::uint64_t used, std::uint64_t reclaimable) {
  if (used == unknown || reclaimable == unknown) {
    return used;
  }
  return used > reclaimable ? used - reclaimable : 0;
}
