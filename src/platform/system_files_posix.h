#pragma once

// POSIX only: reading the small files of /proc and /sys that tell the room a process has. Each
// is read into buffers on the stack: the answer is wanted most when memory is short, and a
// failed read must not pass for room.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();

// Longest path and line read; longer ones are skipped as unreadable.
constexpr std::size_t textBytes = 1024;

// Takes a path and a function of one line (null-terminated, without its line end); calls it on
// each line until it returns false. Returns false when the file cannot be opened.
template <typename visitor>
bool forEachLine(const char* path, visitor visit) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) {
    return false;
  }
  char block[4096];
  char line[textBytes];
  std::size_t length = 0;
  bool tooLong = false;
  bool going = true;
  for (ssize_t got = 0; going && (got = read(fd, block, sizeof block)) > 0;) {
    for (ssize_t i = 0; i < got && going; ++i) {
      if (block[i] == '\n') {
        line[length] = '\0';
        going = tooLong || visit(static_cast<const char*>(line));
        length = 0;
        tooLong = false;
      } else if (length + 1 < sizeof line) {
        line[length++] = block[i];
      } else {
        tooLong = true;
      }
    }
  }
  if (going && length > 0 && !tooLong) {
    line[length] = '\0';
    visit(static_cast<const char*>(line));
  }
  close(fd);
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

// Takes a path and keys; returns the sum of the numbers after those of the keys that a file of
// "key value" lines has, or `unknown` when it has none of them.
inline std::uint64_t sumOfKeys(const char* path, std::initializer_list<const char*> keys) {
  std::uint64_t sum = 0;
  bool found = false;
  forEachLine(path, [&](const char* line) {
    for (const char* key : keys) {
      const std::size_t keyLength = std::strlen(key);
      if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ' ') {
        const std::uint64_t value = numberAt(line + keyLength);
        if (value != unknown) {
          sum += value;
          found = true;
        }
      }
    }
    return true;
  });
  return found ? sum : unknown;
}

// Takes a limit and what is used of it (either may be `unknown`); returns the room left, all
// of the limit when the use cannot be told.
inline std::uint64_t roomUnder(std::uint64_t limit, std::uint64_t used) {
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
