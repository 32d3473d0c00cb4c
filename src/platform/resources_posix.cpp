#include <pthread.h>
#include <sched.h>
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
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/resources.h"
#include "platform/system_files_posix.h"

namespace {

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

// Takes a resource and what of it the process uses; returns the headroom left under the soft limit,
// what the heap holds free counted as headroom, or `unknown` when there is no limit.
std::uint64_t headroomUnderLimit(int resource, std::uint64_t used) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return unknown;
  }
  return headroomUnder(limit.rlim_cur, lessReclaimable(used, heapFreeBytes()));
}

// Takes this process's memory; returns the bytes of it that are resident and backed by no
// file: the program's part of a pass's need, which the memory check counts there rather than
// as used.
std::uint64_t ownAnonymousBytes(const ProcessMemory& memory) {
  return memory.resident == unknown || memory.shared == unknown
             ? 0
             : lessReclaimable(memory.resident, memory.shared);
}

}  // namespace

std::uint64_t controlGroupMargin(long processors, long pageBytes) {
  // Each processor charges pages to the group in batches of 64 ahead of their use, and the
  // kernel's own objects come and go.
  const std::uint64_t batches =
      processors > 0 && pageBytes > 0
          ? static_cast<std::uint64_t>(processors) * 64U * static_cast<std::uint64_t>(pageBytes)
          : 0;
  return std::max<std::uint64_t>(batches, std::uint64_t{4} << 20U);
}

MemoryHeadroom availableMemory(const ControlGroups& groups) {
  const ProcessMemory memory = processMemory();
  const std::uint64_t mapped = std::min(headroomUnderLimit(RLIMIT_AS, memory.mapped),
                                        headroomUnderLimit(RLIMIT_DATA, memory.data));
  const std::uint64_t group = groups.headroom;
  const std::uint64_t margin =
      controlGroupMargin(sysconf(_SC_NPROCESSORS_CONF), sysconf(_SC_PAGESIZE));
  const std::uint64_t resident =
      std::min(systemAvailable(), group == unknown ? unknown : group - std::min(group, margin));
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

void keepFreedMemory() {
#if defined(__GLIBC__)
  // A pass frees blocks of megabytes and allocates as many again right after: the carving's
  // rooms and way, then the text's buffers, and the next pass the same. Blocks up to glibc's
  // largest setting, 32 MiB, come from the heap rather than mappings of their own, and the heap's
  // free top is kept up to 2 GiB: the next block then takes pages already in place instead of
  // faulting in new ones.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  // One heap for every thread: a thread's own arena maps 64 MiB of address space that stays
  // mapped after the thread, and under ulimit -v would refuse the next pass what the first had.
  // The spelling threads allocate nothing, so they contend for no lock.
  mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

unsigned usableProcessors(const ControlGroups& groups) {
  unsigned count = 1;
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    count = static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
#endif
  return groups.processors != 0 ? std::min(count, groups.processors) : count;
}

std::uint64_t threadStackBytes() {
  // The C library's default for a thread, which it took from the soft stack limit as the
  // program started unless the program set it since; or that limit, or 8 MiB without one. And a
  // guard page below it.
  constexpr std::uint64_t fallback = std::uint64_t{8} << 20U;
  const long page = sysconf(_SC_PAGESIZE);
  const std::uint64_t guard = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
  const auto withGuard = [guard](std::uint64_t bytes) {
    return (bytes + guard - 1) / guard * guard + guard;
  };
#if defined(__GLIBC__)
  pthread_attr_t attributes;
  std::size_t bytes = 0;
  if (pthread_getattr_default_np(&attributes) == 0) {
    const bool told = pthread_attr_getstacksize(&attributes, &bytes) == 0 && bytes != 0;
    pthread_attr_destroy(&attributes);
    if (told) {
      return withGuard(bytes);
    }
  }
#endif
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return withGuard(fallback);
  }
  return withGuard(static_cast<std::uint64_t>(limit.rlim_cur));
}
