#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <new>
#include <string>

#include "platform/available_memory.h"

namespace {

constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();

// Takes a file holding one number (or "max"); returns it, or `unknown` when there is none.
std::uint64_t numberIn(const std::string& path) {
  std::ifstream file(path);
  std::uint64_t number = 0;
  return (file >> number) ? number : unknown;
}

// Takes a limit and what is used of it (either may be `unknown`); returns the room left, all
// of the limit when the use cannot be told.
std::uint64_t roomUnder(std::uint64_t limit, std::uint64_t used) {
  if (limit == unknown || used == unknown) {
    return limit;
  }
  return used >= limit ? 0 : limit - used;
}

// Returns MemAvailable from /proc/meminfo in bytes, or `unknown`.
std::uint64_t systemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") {
      return kib * 1024U;
    }
  }
  return unknown;
}

// Takes a resource and which field of /proc/self/statm counts against it; returns the room
// left under the soft limit, or `unknown` when there is no limit.
std::uint64_t roomUnderLimit(int resource, int statmField) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return unknown;
  }
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  for (int field = 0; field <= statmField && statm >> pages; ++field) {
  }
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  const std::uint64_t used =
      statm && pageSize > 0 ? pages * static_cast<std::uint64_t>(pageSize) : unknown;
  return roomUnder(limit.rlim_cur, used);
}

// Returns the room left in this process's memory control group, v2 or v1, or `unknown`.
std::uint64_t controlGroupRoom() {
  std::ifstream groups("/proc/self/cgroup");
  std::uint64_t room = unknown;
  for (std::string line; std::getline(groups, line);) {
    // "0::/path" for v2; "N:memory:/path" (or a list of controllers) for v1.
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      continue;
    }
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      const std::string dir = "/sys/fs/cgroup" + path;
      room = std::min(room,
                      roomUnder(numberIn(dir + "/memory.max"), numberIn(dir + "/memory.current")));
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      const std::string dir = "/sys/fs/cgroup/memory" + path;
      room = std::min(room, roomUnder(numberIn(dir + "/memory.limit_in_bytes"),
                                      numberIn(dir + "/memory.usage_in_bytes")));
    }
  }
  return room;
}

}  // namespace

std::uint64_t availableMemoryBytes() {
  try {
    // statm's fields: 0 is the whole address space, 5 the data segment and stack.
    return std::min({systemAvailable(), roomUnderLimit(RLIMIT_AS, 0),
                     roomUnderLimit(RLIMIT_DATA, 5), controlGroupRoom()});
  } catch (const std::bad_alloc&) {
    return 0;  // Not even the few bytes to read the limits with: nothing fits.
  }
}
