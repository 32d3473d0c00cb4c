#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/processors.h"

namespace {

// Takes a path and where to put its first line; returns whether it could be read.
bool firstLine(const std::string& path, char (&line)[256]) {
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) {
    return false;
  }
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  return read;
}

// Takes a quota and its period in microseconds; returns the processors it grants, rounded up,
// or 0 for no quota.
unsigned granted(long long quota, long long period) {
  if (quota <= 0 || period <= 0) {
    return 0;
  }
  return static_cast<unsigned>(std::max(1LL, (quota + period - 1) / period));
}

// Takes a group's folder under a hierarchy's mount and whether the hierarchy is version 2;
// returns the processors its quota grants, 0 for none.
unsigned groupQuota(const std::string& folder, bool version2) {
  char line[256];
  if (version2) {
    // "max 100000" or "quota period".
    if (!firstLine(folder + "/cpu.max", line) || std::strncmp(line, "max", 3) == 0) {
      return 0;
    }
    char* end = nullptr;
    const long long quota = std::strtoll(line, &end, 10);
    return granted(quota, std::strtoll(end, nullptr, 10));
  }
  if (!firstLine(folder + "/cpu.cfs_quota_us", line)) {
    return 0;
  }
  const long long quota = std::strtoll(line, nullptr, 10);
  return firstLine(folder + "/cpu.cfs_period_us", line)
             ? granted(quota, std::strtoll(line, nullptr, 10))
             : 0;
}

// Returns the fewest processors that the CPU quotas of this process's control group and the
// groups above it grant, 0 when none has a quota or none can be read.
unsigned quotaProcessors() {
  std::FILE* groups = std::fopen("/proc/self/cgroup", "re");
  if (groups == nullptr) {
    return 0;
  }
  unsigned least = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, groups) != nullptr) {
    // "0::/path" for version 2, "n:cpu,cpuacct:/path" for version 1.
    char* controllers = std::strchr(line, ':');
    char* path = controllers != nullptr ? std::strchr(controllers + 1, ':') : nullptr;
    if (path == nullptr) {
      continue;
    }
    *path++ = '\0';
    path[std::strcspn(path, "\n")] = '\0';
    ++controllers;
    const bool version2 = *controllers == '\0';
    bool cpu = version2;
    for (char* name = std::strtok(controllers, ","); name != nullptr && !cpu;
         name = std::strtok(nullptr, ",")) {
      cpu = std::strcmp(name, "cpu") == 0;
    }
    if (!cpu) {
      continue;
    }
    std::string group = path;
    const std::string mount = version2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpu";
    for (;;) {
      const unsigned quota = groupQuota(mount + group, version2);
      if (quota != 0 && (least == 0 || quota < least)) {
        least = quota;
      }
      const std::size_t slash = group.find_last_of('/');
      if (group.size() <= 1 || slash == std::string::npos) {
        break;
      }
      group.resize(slash);
    }
  }
  std::fclose(groups);
  return least;
}

}  // namespace

unsigned usableProcessors() {
  unsigned count = 1;
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    count = static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
#endif
  const unsigned quota = quotaProcessors();
  return quota != 0 ? std::min(count, quota) : count;
}

std::uint64_t threadStackBytes() {
  // What the C library gives a thread: the soft stack limit, or its own default without one.
  constexpr std::uint64_t fallback = std::uint64_t{8} << 20U;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return fallback;
  }
  // And a guard page below it.
  return static_cast<std::uint64_t>(limit.rlim_cur) + 4096;
}
