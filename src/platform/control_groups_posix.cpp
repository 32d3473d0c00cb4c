// The control groups this process is in, and every group above them: the room their memory
// limits leave, the files kept in memory charged to them, the processors their CPU quotas grant.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/resources.h"
#include "platform/system_files_posix.h"

namespace {

enum class Version { One, Two };

// The longest folder of a group that is read; a longer one is not named at all.
constexpr std::size_t folderBytes = 3 * textBytes;

// A file of a group's folder, by its path.
struct GroupFile {
  char path[folderBytes + 32];
  bool named;  // False when the path would not fit, so that no other file is read for it.
};

// Takes a group's folder and a file name; returns the file's path in it.
GroupFile groupFile(const char* folder, const char* name) {
  GroupFile file{};
  const int length = std::snprintf(file.path, sizeof file.path, "%s/%s", folder, name);
  file.named = length >= 0 && static_cast<std::size_t>(length) < sizeof file.path;
  return file;
}

// Takes a group's file; returns the number its first line starts with, or `unknown`.
std::uint64_t numberIn(const GroupFile& file) {
  return file.named ? ::numberIn(file.path) : unknown;
}

// Takes a control group hierarchy's version and the folder of one group; returns the room that
// the group's limit leaves, page cache counted as room, or `unknown`. Reads its memory.stat
// once, so that its sums are of one moment.
std::uint64_t groupRoom(Version version, const char* folder) {
  const GroupFile stat = groupFile(folder, "memory.stat");
  if (!stat.named) {
    return unknown;
  }
  if (version == Version::Two) {
    const std::uint64_t fileCache = sumOfKeys(stat.path, {"active_file", "inactive_file"});
    const std::uint64_t used =
        lessReclaimable(numberIn(groupFile(folder, "memory.current")), fileCache);
    return roomUnder(numberIn(groupFile(folder, "memory.max")), used);
  }
  // usage_in_bytes runs ahead of the pages by what each processor has charged in advance, and
  // counts the kernel's own bookkeeping: memory.stat's sums, which the kernel's documentation
  // gives as the exact use, count what the pages are. "total_" counts the group's children
  // too, as its limit does.
  const std::array<std::uint64_t, 3> sums =
      sumsOfKeys<3>(stat.path, {{{"total_active_file", "total_inactive_file"},
                                 {"total_rss", "total_cache", "total_swap"},
                                 {"hierarchical_memory_limit"}}});
  const std::uint64_t fileCache = sums[0];
  std::uint64_t used = lessReclaimable(sums[1], fileCache);
  // The kernel's own memory charged to the group counts against its limit too, but not in
  // memory.stat: the inodes and dentries of its files, which a folder kept in memory pins, and
  // its page tables. Left out, as reclaimed with what it serves: the bookkeeping of the page
  // cache, a buffer head and a share of a tree node a page (a sixteenth of the cache holds it),
  // and what a pass leaves of its own files' and processes', within a megabyte, so that a size
  // accepted once is accepted again. A kernel without the count reads as none.
  const std::uint64_t kernel = numberIn(groupFile(folder, "memory.kmem.usage_in_bytes"));
  if (used != unknown && kernel != unknown) {
    constexpr std::uint64_t passLeftovers = 1U << 20U;
    const std::uint64_t bookkeeping = (fileCache == unknown ? 0 : fileCache / 16) + passLeftovers;
    used += lessReclaimable(kernel, bookkeeping);
  }
  // The least limit above counts too, also of groups this process cannot see from its
  // namespace.
  return std::min(roomUnder(numberIn(groupFile(folder, "memory.limit_in_bytes")), used),
                  roomUnder(sums[2], used));
}

// Takes a CPU quota and its period (either may be `unknown`); returns the processors it
// grants, rounded up, or 0 for none.
unsigned grantedProcessors(std::uint64_t quota, std::uint64_t period) {
  if (quota == unknown || period == unknown || quota == 0 || period == 0) {
    return 0;
  }
  const std::uint64_t processors = (quota + period - 1) / period;
  return static_cast<unsigned>(std::min<std::uint64_t>(processors, 1U << 20U));
}

// Takes a control group hierarchy's version and the folder of one group; returns the
// processors its CPU quota grants, 0 for none.
unsigned groupProcessors(Version version, const char* folder) {
  if (version == Version::One) {
    // A quota of -1 is none, and reads as no number.
    return grantedProcessors(numberIn(groupFile(folder, "cpu.cfs_quota_us")),
                             numberIn(groupFile(folder, "cpu.cfs_period_us")));
  }
  // "max 100000" for none, or "quota period".
  const GroupFile max = groupFile(folder, "cpu.max");
  unsigned granted = 0;
  if (max.named) {
    forEachLine(max.path, [&](const char* line) {
      if (numberAt(line) != unknown) {
        char* end = nullptr;
        const std::uint64_t quota = std::strtoull(line, &end, 10);
        granted = grantedProcessors(quota, numberAt(end));
      }
      return false;
    });
  }
  return granted;
}

// Where a hierarchy is mounted, and which group path its mount shows as its own root.
struct Mount {
  char point[textBytes] = {};
  char root[textBytes] = {};
};

// Takes a line of /proc/self/mountinfo, a hierarchy's version and a controller; returns whether
// the line mounts that hierarchy (for version 1, the one with the controller), putting its mount
// point and root in `mount`.
bool mountsHierarchy(const char* line, Version version, const char* controller, Mount& mount) {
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
  if (version == Version::Two ? std::strcmp(type, "cgroup2") != 0
                              : std::strcmp(type, "cgroup") != 0 ||
                                    !listHas(superOptions, std::strlen(superOptions), controller)) {
    return false;
  }
  std::memcpy(mount.root, root, sizeof root);
  std::memcpy(mount.point, point, sizeof point);
  return true;
}

// Takes the folder the system's files are read under, a hierarchy's version and controller,
// this process's group path in it and a function of a group's folder; calls it on the folders of
// the group and of every group above it up to what the mount shows, which in a container is the
// container's group (the hierarchy's own root has no limit of its own), until it returns false.
// Calls it on none when the hierarchy is not mounted, the group lies outside what the mount shows,
// or its folder is too long to name.
template <typename visitor>
void forGroupsUp(const char* root, Version version, const char* controller, const char* path,
                 visitor visit) {
  char mountInfo[textBytes + 32];
  std::snprintf(mountInfo, sizeof mountInfo, "%s/proc/self/mountinfo", root);
  Mount mount;
  bool found = false;
  forEachLine(mountInfo, [&](const char* line) {
    found = mountsHierarchy(line, version, controller, mount);
    return !found;
  });
  const std::size_t rootLength = std::strcmp(mount.root, "/") == 0 ? 0 : std::strlen(mount.root);
  if (!found || std::strncmp(path, mount.root, rootLength) != 0) {
    return;
  }
  char folder[folderBytes];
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

// Takes the folder the system's files are read under, a controller and a function of a
// hierarchy's version and this process's group path in it; calls it for version 2's hierarchy
// and for version 1's with the controller, for each the process is in, on the folders of its
// group and of every group above it (see forGroupsUp) until it returns false.
template <typename visitor>
void forGroupsOf(const char* root, const char* controller, visitor visit) {
  char groups[textBytes + 32];
  std::snprintf(groups, sizeof groups, "%s/proc/self/cgroup", root);
  forEachLine(groups, [&](const char* line) {
    // "0::/path" for v2; "N:memory:/path" (or a list of controllers) for v1.
    const char* first = std::strchr(line, ':');
    const char* second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
    if (second == nullptr) {
      return true;
    }
    const auto controllersLength = static_cast<std::size_t>(second - first - 1);
    if (controllersLength == 0 || listHas(first + 1, controllersLength, controller)) {
      const Version version = controllersLength == 0 ? Version::Two : Version::One;
      forGroupsUp(root, version, controller, second + 1,
                  [&](const char* folder) { return visit(version, folder); });
    }
    return true;
  });
}

}  // namespace

std::uint64_t controlGroupRoom(const char* root) {
  std::uint64_t room = unknown;
  forGroupsOf(root, "memory", [&](Version version, const char* folder) {
    room = std::min(room, groupRoom(version, folder));
    return true;
  });
  return room;
}

std::uint64_t controlGroupFileMemory(const char* root) {
  std::uint64_t least = unknown;
  forGroupsOf(root, "memory", [&](Version version, const char* folder) {
    // Shared memory, which is what files kept in memory are: the group's own and its
    // children's.
    const GroupFile stat = groupFile(folder, "memory.stat");
    if (stat.named) {
      least = std::min(least,
                       sumOfKeys(stat.path, {version == Version::One ? "total_shmem" : "shmem"}));
    }
    return false;  // Not the groups above, whose files may be others'.
  });
  return least;
}

unsigned controlGroupProcessors(const char* root) {
  unsigned least = 0;
  forGroupsOf(root, "cpu", [&](Version version, const char* folder) {
    const unsigned granted = groupProcessors(version, folder);
    if (granted != 0 && (least == 0 || granted < least)) {
      least = granted;
    }
    return true;
  });
  return least;
}
