// The memory control groups this process is in, and every group above them: the room their
// limits leave and the files kept in memory charged to them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/resources.h"
#include "platform/system_files_posix.h"

namespace {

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
