#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "platform/available_memory.h"

// Everything here reads small files of /proc and /sys into buffers on the stack: the answer is
// wanted most when memory is short, and a failed read must not pass for room.

namespace {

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
std::uint64_t numberAt(const char* text) {
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  if (*text < '0' || *text > '9') {
    return unknown;
  }
  return std::strtoull(text, nullptr, 10);
}

// Takes a path; returns the number its first line starts with, or `unknown`.
std::uint64_t numberIn(const char* path) {
  std::uint64_t number = unknown;
  forEachLine(path, [&](const char* line) {
    number = numberAt(line);
    return false;
  });
  return number;
}

// Takes a path and keys; returns the sum of the numbers after those of the keys that a file of
// "key value" lines has, or `unknown` when it has none of them.
std::uint64_t sumOfKeys(const char* path, std::initializer_list<const char*> keys) {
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
std::uint64_t roomUnder(std::uint64_t limit, std::uint64_t used) {
  if (limit == unknown || used == unknown) {
    return limit;
  }
  return used >= limit ? 0 : limit - used;
}

// Takes a use and what of it the kernel can reclaim (either may be `unknown`); returns the use
// that stays.
std::uint64_t lessReclaimable(std::uint64_t used, std::uint64_t reclaimable) {
  if (used == unknown || reclaimable == unknown) {
    return used;
  }
  return used > reclaimable ? used - reclaimable : 0;
}

// Returns MemAvailable from /proc/meminfo in bytes, or `unknown`.
std::uint64_t systemAvailable() {
  const std::uint64_t kib = sumOfKeys("/proc/meminfo", {"MemAvailable:"});
  return kib == unknown ? unknown : kib * 1024U;
}

// Returns the bytes in the heap's free chunks, which it gives out again before it maps more.
std::uint64_t heapFreeBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  return mallinfo2().fordblks;
#else
  return 0;
#endif
}

// This process's memory as /proc/self/statm tells it, in bytes, each `unknown` when it cannot
// be read.
struct ProcessMemory {
  std::uint64_t mapped = unknown;    // The whole address space.
  std::uint64_t resident = unknown;  // What is resident,
  std::uint64_t shared = unknown;    // and the part of it that files back.
  std::uint64_t data = unknown;      // The data segment and stack.
};

// Returns this process's memory, read from /proc/self/statm once.
ProcessMemory processMemory() {
  std::uint64_t pages[6] = {unknown, unknown, unknown, unknown, unknown, unknown};
  forEachLine("/proc/self/statm", [&](const char* line) {
    char* at = const_cast<char*>(line);
    for (std::uint64_t& field : pages) {
      char* end = at;
      const std::uint64_t value = std::strtoull(at, &end, 10);
      if (end == at) {
        break;
      }
      field = value;
      at = end;
    }
    return false;
  });
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  const auto bytes = [&](std::uint64_t count) {
    return count == unknown || pageSize <= 0 ? unknown
                                             : count * static_cast<std::uint64_t>(pageSize);
  };
  // statm's fields: size, resident, shared, text, lib, data.
  ProcessMemory memory;
  memory.mapped = bytes(pages[0]);
  memory.resident = bytes(pages[1]);
  memory.shared = bytes(pages[2]);
  memory.data = bytes(pages[5]);
  return memory;
}

// Takes a resource and what of it the process uses; returns the room left under the soft limit,
// what the heap holds free counted as room, or `unknown` when there is no limit.
std::uint64_t roomUnderLimit(int resource, std::uint64_t used) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return unknown;
  }
  return roomUnder(limit.rlim_cur, lessReclaimable(used, heapFreeBytes()));
}

// Takes this process's memory; returns the bytes of it that are resident and backed by no
// file: the program's part of a pass's need, which the memory check counts there rather than
// as used.
std::uint64_t ownAnonymousBytes(const ProcessMemory& memory) {
  return memory.resident == unknown || memory.shared == unknown
             ? 0
             : lessReclaimable(memory.resident, memory.shared);
}

enum class Version { One, Two };

// Takes a control group hierarchy's version and the folder of one group; returns what the group
// uses that the kernel would not reclaim for a pass, page cache left out, or `unknown`.
std::uint64_t groupUse(Version version, const char* folder) {
  char path[textBytes + 32];
  std::snprintf(path, sizeof path, "%s/memory.stat", folder);
  if (version == Version::One) {
    // usage_in_bytes runs ahead of the pages by what each processor has charged in advance,
    // and counts the kernel's own bookkeeping: memory.stat's sums, which the kernel's
    // documentation gives as the exact use, count what the pages are. "total_" counts the
    // group's children too, as its limit does.
    const std::uint64_t fileCache = sumOfKeys(path, {"total_active_file", "total_inactive_file"});
    const std::uint64_t pages =
        lessReclaimable(sumOfKeys(path, {"total_rss", "total_cache", "total_swap"}), fileCache);
    // The kernel's own memory charged to the group counts against its limit too, but not in
    // memory.stat: the inodes and dentries of its files, which a folder kept in memory pins,
    // and its page tables. Left out, as reclaimed with what it serves: the bookkeeping of the
    // page cache, a buffer head and a share of a tree node a page (a sixteenth of the cache
    // holds it), and what a pass leaves of its own files' and processes', within a megabyte, so
    // that a size accepted once is accepted again. A kernel without the count reads as none.
    std::snprintf(path, sizeof path, "%s/memory.kmem.usage_in_bytes", folder);
    const std::uint64_t kernel = numberIn(path);
    if (pages == unknown || kernel == unknown) {
      return pages;
    }
    constexpr std::uint64_t passLeftovers = 1U << 20U;
    const std::uint64_t bookkeeping = (fileCache == unknown ? 0 : fileCache / 16) + passLeftovers;
    return pages + lessReclaimable(kernel, bookkeeping);
  }
  const std::uint64_t fileCache = sumOfKeys(path, {"active_file", "inactive_file"});
  std::snprintf(path, sizeof path, "%s/memory.current", folder);
  return lessReclaimable(numberIn(path), fileCache);
}

// Takes a control group hierarchy's version and the folder of one group; returns the room that
// the group's limit leaves, page cache counted as room, or `unknown`.
std::uint64_t groupRoom(Version version, const char* folder) {
  const std::uint64_t used = groupUse(version, folder);
  char path[textBytes + 32];
  const bool one = version == Version::One;
  std::snprintf(path, sizeof path, "%s/%s", folder, one ? "memory.limit_in_bytes" : "memory.max");
  std::uint64_t room = roomUnder(numberIn(path), used);
  if (one) {
    // The least limit above, also of groups this process cannot see from its namespace.
    std::snprintf(path, sizeof path, "%s/memory.stat", folder);
    room = std::min(room, roomUnder(sumOfKeys(path, {"hierarchical_memory_limit"}), used));
  }
  return room;
}

// Where a hierarchy is mounted, and which group path its mount shows as its own root.
struct Mount {
  char point[textBytes] = {};
  char root[textBytes] = {};
};

// Takes a line of /proc/self/mountinfo; returns whether it mounts the memory controller's
// hierarchy of the given version, putting its mount point and root in `mount`.
bool mountsMemory(const char* line, Version version, Mount& mount) {
  // "id parent major:minor root point options [optional...] - type source superoptions"
  const char* separator = std::strstr(line, " - ");
  char root[textBytes];
  char point[textBytes];
  char type[32];
  char superOptions[textBytes];
  if (separator == nullptr || std::sscanf(line, "%*s %*s %*s %1023s %1023s", root, point) != 2 ||
      std::sscanf(separator, " - %31s %*s %1023s", type, superOptions) != 2) {
    return false;
  }
  if (version == Version::Two
          ? std::strcmp(type, "cgroup2") != 0
          : std::strcmp(type, "cgroup") != 0 || std::strstr(superOptions, "memory") == nullptr) {
    return false;
  }
  std::memcpy(mount.root, root, sizeof root);
  std::memcpy(mount.point, point, sizeof point);
  return true;
}

// Takes the folder the system's files are read under, a hierarchy's version, this process's
// group path in it and a function of a group's folder; calls it on the folders of the group and
// of every group above it up to what the mount shows, which in a container is the container's
// group (the hierarchy's own root has no limit of its own), until it returns false. Calls it on
// none when the hierarchy is not mounted, the group lies outside what the mount shows, or its
// folder is too long to name.
template <typename visitor>
void forGroupsUp(const char* root, Version version, const char* path, visitor visit) {
  char mountInfo[textBytes + 32];
  std::snprintf(mountInfo, sizeof mountInfo, "%s/proc/self/mountinfo", root);
  Mount mount;
  bool found = false;
  forEachLine(mountInfo, [&](const char* line) {
    found = mountsMemory(line, version, mount);
    return !found;
  });
  const std::size_t rootLength = std::strcmp(mount.root, "/") == 0 ? 0 : std::strlen(mount.root);
  if (!found || std::strncmp(path, mount.root, rootLength) != 0) {
    return;
  }
  char folder[3 * textBytes];
  const int top = std::snprintf(folder, sizeof folder, "%s%s", root, mount.point);
  if (top < 0 || static_cast<std::size_t>(top) >= sizeof folder) {
    return;
  }
  std::snprintf(folder + top, sizeof folder - static_cast<std::size_t>(top), "%s",
                path + rootLength);
  for (auto end = static_cast<int>(std::strlen(folder));;) {
    folder[end] = '\0';
    if (!visit(static_cast<const char*>(folder)) || end <= top) {
      return;
    }
    while (end > top && folder[end - 1] != '/') {
      --end;
    }
    if (end > top) {
      --end;  // The '/' before the last component.
    }
  }
}

// Takes the folder the system's files are read under and a function of a hierarchy's version
// and this process's group path in it; calls it for each hierarchy with the memory controller
// that the process is in.
template <typename visitor>
void forEachMemoryHierarchy(const char* root, visitor visit) {
  char groups[textBytes + 32];
  std::snprintf(groups, sizeof groups, "%s/proc/self/cgroup", root);
  forEachLine(groups, [&](const char* line) {
    // "0::/path" for v2; "N:memory:/path" (or a list of controllers) for v1.
    const char* first = std::strchr(line, ':');
    const char* second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
    if (second == nullptr) {
      return true;
    }
    const std::size_t controllersLength = static_cast<std::size_t>(second - first - 1);
    if (controllersLength == 0) {
      visit(Version::Two, second + 1);
      return true;
    }
    char controllers[textBytes];
    std::snprintf(controllers, sizeof controllers, ",%.*s,", static_cast<int>(controllersLength),
                  first + 1);
    if (std::strstr(controllers, ",memory,") != nullptr) {
      visit(Version::One, second + 1);
    }
    return true;
  });
}

}  // namespace

std::uint64_t controlGroupRoom(const char* root) {
  std::uint64_t room = unknown;
  forEachMemoryHierarchy(root, [&](Version version, const char* path) {
    forGroupsUp(root, version, path, [&](const char* folder) {
      room = std::min(room, groupRoom(version, folder));
      return true;
    });
  });
  return room;
}

std::uint64_t controlGroupFileMemory(const char* root) {
  std::uint64_t least = unknown;
  forEachMemoryHierarchy(root, [&](Version version, const char* path) {
    forGroupsUp(root, version, path, [&](const char* folder) {
      char stat[3 * textBytes + 32];
      std::snprintf(stat, sizeof stat, "%s/memory.stat", folder);
      // Shared memory, which is what files kept in memory are: the group's own and its
      // children's.
      least = std::min(least, sumOfKeys(stat, {version == Version::One ? "total_shmem" : "shmem"}));
      return false;
    });
  });
  return least;
}

MemoryRoom availableMemory() {
  const ProcessMemory memory = processMemory();
  const std::uint64_t mapped =
      std::min(roomUnderLimit(RLIMIT_AS, memory.mapped), roomUnderLimit(RLIMIT_DATA, memory.data));
  const std::uint64_t resident = std::min(systemAvailable(), controlGroupRoom(""));
  const std::uint64_t own = ownAnonymousBytes(memory);
  return {mapped, resident > unknown - own ? unknown : resident + own};
}

namespace {

// Takes a file system's magic number; returns whether it keeps its files in memory.
bool keptInMemory(std::uint64_t magic) {
  // The magic numbers are 32 bits, which a 32-bit machine's signed field holds as negative.
  const auto type = static_cast<std::uint32_t>(magic);
  return type == TMPFS_MAGIC || type == RAMFS_MAGIC;
}

}  // namespace

bool streamInMemory(std::FILE* stream) {
#if defined(__linux__)
  const int fd = fileno(stream);
  struct stat status {};
  struct statfs system {};
  return fd != -1 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
         fstatfs(fd, &system) == 0 && keptInMemory(static_cast<std::uint64_t>(system.f_type));
#else
  static_cast<void>(stream);
  return false;
#endif
}

FileMemory fileMemory(const char* path, const char* folder) {
#if defined(__linux__)
  struct statfs system {};
  if (statfs(path, &system) != 0 && statfs(folder, &system) != 0) {
    return {false, 0};
  }
  if (!keptInMemory(static_cast<std::uint64_t>(system.f_type))) {
    return {false, 0};
  }
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
    return {true, 0};  // Nothing it holds would be given back.
  }
  return {true, static_cast<std::uint64_t>(status.st_blocks) * 512U};
#else
  static_cast<void>(path);
  static_cast<void>(folder);
  return {false, 0};
#endif
}
