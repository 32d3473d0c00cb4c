// The control groups this process is in, and every group above them: the room their memory
// limits leave, the files kept in memory charged to them, the processors their CPU quotas grant.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/resources.h"
#include "platform/system_files_posix.h"

namespace {

enum class Version { One, Two };

// A file of a group's folder, by its path.
struct GroupFile {
  std::string path;
};

// Takes a group's folder and a file name; returns the file's path in it.
GroupFile groupFile(const char* folder, const char* name) {
  return {std::string(folder) + "/" + name};
}

// Takes a group's file; returns the number its first line starts with, or `unknown`.
std::uint64_t numberIn(const GroupFile& file) {
  return ::numberIn(file.path.c_str());
}

// Takes a control group hierarchy's version and the folder of one group; returns the room that
// the group's limit leaves, page cache counted as room, or `unknown`. Reads its memory.stat
// once, so that its sums are of one moment.
std::uint64_t groupRoom(Version version, const char* folder) {
  const GroupFile stat = groupFile(folder, "memory.stat");
  if (version == Version::Two) {
    const std::uint64_t fileCache = sumOfKeys(stat.path.c_str(), {"active_file", "inactive_file"});
    const std::uint64_t used =
        lessReclaimable(numberIn(groupFile(folder, "memory.current")), fileCache);
    return roomUnder(numberIn(groupFile(folder, "memory.max")), used);
  }
  // usage_in_bytes runs ahead of the pages by what each processor has charged in advance, and
  // counts the kernel's own bookkeeping: memory.stat's sums, which the kernel's documentation
  // gives as the exact use, count what the pages are. "total_" counts the group's children
  // too, as its limit does.
  const std::array<std::uint64_t, 3> sums =
      sumsOfKeys<3>(stat.path.c_str(), {{{"total_active_file", "total_inactive_file"},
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
  forEachLine(max.path.c_str(), [&](const char* line) {
    if (numberAt(line) != unknown) {
      char* end = nullptr;
      const std::uint64_t quota = std::strtoull(line, &end, 10);
      granted = grantedProcessors(quota, numberAt(end));
    }
    return false;
  });
  return granted;
}

// Where a hierarchy is mounted, and which group path its mount shows as its own root.
struct Mount {
  std::string point;
  std::string root;
};

// Takes a line and where a field begins; returns the field, up to the next space, and moves past
// it and the space.
std::string fieldAt(const std::string& line, std::size_t& at) {
  const std::size_t end = std::min(line.find(' ', at), line.size());
  std::string field = line.substr(at, end - at);
  at = end + 1;
  return field;
}

// Takes a line of /proc/self/mountinfo, a hierarchy's version and a controller; returns whether
// the line mounts that hierarchy (for version 1, the one with the controller), putting its mount
// point and root in `mount`.
bool mountsHierarchy(const std::string& line, Version version, const char* controller,
                     Mount& mount) {
  // "id parent major:minor root point options [optional...] - type source superoptions"
  const std::size_t separator = line.find(" - ");
  if (separator == std::string::npos) {
    return false;
  }
  std::size_t at = 0;
  for (int skipped = 0; skipped < 3; ++skipped) {
    fieldAt(line, at);
  }
  std::string root = fieldAt(line, at);
  std::string point = fieldAt(line, at);
  at = separator + 3;
  const std::string type = fieldAt(line, at);
  fieldAt(line, at);
  const std::string superOptions = fieldAt(line, at);
  if (root.empty() || point.empty()) {
    return false;
  }
  if (version == Version::Two
          ? type != "cgroup2"
          : type != "cgroup" || !listHas(superOptions.c_str(), superOptions.size(), controller)) {
    return false;
  }
  mount.root = std::move(root);
  mount.point = std::move(point);
  return true;
}

// Takes the folder the system's files are read under, a hierarchy's version and controller,
// this process's group path in it and a function of a group's folder; calls it on the folders of
// the group and of every group above it up to what the mount shows, which in a container is the
// container's group (the hierarchy's own root has no limit of its own), until it returns false.
// Calls it on none when the hierarchy is not mounted or the group lies outside what the mount
// shows.
template <typename visitor>
void forGroupsUp(const char* root, Version version, const char* controller, const char* path,
                 visitor visit) {
  Mount mount;
  bool found = false;
  forEachLine((std::string(root) + "/proc/self/mountinfo").c_str(), [&](const char* line) {
    found = mountsHierarchy(line, version, controller, mount);
    return !found;
  });
  const std::size_t rootLength = mount.root == "/" ? 0 : mount.root.size();
  if (!found || std::strncmp(path, mount.root.c_str(), rootLength) != 0) {
    return;
  }
  std::string folder = std::string(root) + mount.point;
  const std::size_t top = folder.size();
  folder += path + rootLength;
  for (std::size_t end = folder.size();;) {
    folder.resize(end);
    if (!visit(static_cast<const char*>(folder.c_str())) || end <= top) {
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
  forEachLine((std::string(root) + "/proc/self/cgroup").c_str(), [&](const char* line) {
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
    least = std::min(
        least, sumOfKeys(stat.path.c_str(), {version == Version::One ? "total_shmem" : "shmem"}));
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
