// The control groups this process is in, and every group above them: the headroom their memory
// limits leave, the files kept in memory charged to them, the processors their CPU quotas grant.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// What one memory group's files tell: the headroom its limit leaves, page cache counted as
// headroom, and the bytes of files kept in memory charged to it and its children, each `unknown`
// where it cannot be told.
struct MemoryGroup {
  std::uint64_t headroom = unknown;
  std::uint64_t shared = unknown;
};

// Takes a control group hierarchy's version and the folder of one group; returns what its files
// tell. Reads its memory.stat once, so that its sums are of one moment.
MemoryGroup memoryGroup(Version version, const char* folder) {
  const GroupFile stat = groupFile(folder, "memory.stat");
  if (version == Version::Two) {
    const std::array<std::uint64_t, 2> sums =
        sumsOfKeys<2>(stat.path.c_str(), {{{"active_file", "inactive_file"}, {"shmem"}}});
    const std::uint64_t used =
        lessReclaimable(numberIn(groupFile(folder, "memory.current")), sums[0]);
    return {headroomUnder(numberIn(groupFile(folder, "memory.max")), used), sums[1]};
  }
  // usage_in_bytes runs ahead of the pages by what each processor has charged in advance, and
  // counts the kernel's own bookkeeping: memory.stat's sums, which the kernel's documentation
  // gives as the exact use, count what the pages are. "total_" counts the group's children
  // too, as its limit does.
  const std::array<std::uint64_t, 4> sums =
      sumsOfKeys<4>(stat.path.c_str(), {{{"total_active_file", "total_inactive_file"},
                                         {"total_rss", "total_cache", "total_swap"},
                                         {"hierarchical_memory_limit"},
                                         {"total_shmem"}}});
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
  return {std::min(headroomUnder(numberIn(groupFile(folder, "memory.limit_in_bytes")), used),
                   headroomUnder(sums[2], used)),
          sums[3]};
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

// A control group hierarchy's mount: its version, its super options (for version 1, its
// controllers among them), where it is mounted, and which group path it shows as its own root.
struct Mount {
  Version version = Version::Two;
  std::string superOptions;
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

// Takes a line of /proc/self/mountinfo; returns whether it mounts a control group hierarchy,
// putting what it mounts in `mount`.
bool mountsHierarchy(const std::string& line, Mount& mount) {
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
  std::string superOptions = fieldAt(line, at);
  if (root.empty() || point.empty() || (type != "cgroup2" && type != "cgroup")) {
    return false;
  }
  mount.version = type == "cgroup2" ? Version::Two : Version::One;
  mount.superOptions = std::move(superOptions);
  mount.root = std::move(root);
  mount.point = std::move(point);
  return true;
}

// One line of /proc/self/cgroup: a hierarchy's version, its controllers (none for version 2)
// and this process's group path in it.
struct Membership {
  Version version = Version::Two;
  std::string controllers;
  std::string path;
};

// The hierarchies this process is in and where they are mounted, each file read once, so that
// every question of one moment is answered from the same reading.
struct Hierarchies {
  std::string root;  // The folder the system's files are read under.
  std::vector<Membership> memberships;
  std::vector<Mount> mounts;
};

// Takes the folder the system's files are read under; returns the hierarchies this process is
// in, from /proc/self/cgroup and /proc/self/mountinfo.
Hierarchies readHierarchies(const char* root) {
  Hierarchies hierarchies;
  hierarchies.root = root;
  forEachLine((std::string(root) + "/proc/self/cgroup").c_str(), [&](const char* line) {
    // "0::/path" for v2; "N:memory:/path" (or a list of controllers) for v1.
    const char* first = std::strchr(line, ':');
    const char* second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
    if (second != nullptr) {
      const auto controllersLength = static_cast<std::size_t>(second - first - 1);
      hierarchies.memberships.push_back({controllersLength == 0 ? Version::Two : Version::One,
                                         std::string(first + 1, controllersLength), second + 1});
    }
    return true;
  });
  forEachLine((std::string(root) + "/proc/self/mountinfo").c_str(), [&](const char* line) {
    Mount mount;
    if (mountsHierarchy(line, mount)) {
      hierarchies.mounts.push_back(std::move(mount));
    }
    return true;
  });
  return hierarchies;
}

// Takes a mount, this process's group path in its hierarchy, the folder the system's files are
// read under and a function of a group's folder; calls it on the folders of the group and of
// every group above it up to what the mount shows, which in a container is the container's group
// (the hierarchy's own root has no limit of its own), until it returns false. Calls it on none
// when the group lies outside what the mount shows.
template <typename visitor>
void forGroupsUp(const Mount& mount, const std::string& path, const std::string& root,
                 visitor visit) {
  const std::size_t rootLength = mount.root == "/" ? 0 : mount.root.size();
  if (path.compare(0, rootLength, mount.root, 0, rootLength) != 0) {
    return;
  }
  std::string folder = root + mount.point;
  const std::size_t top = folder.size();
  folder.append(path, rootLength, std::string::npos);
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

// Takes the hierarchies, a controller and a function of a hierarchy's version, a group's folder
// and whether it is the process's own group; calls it for version 2's hierarchy and for version
// 1's with the controller, for each the process is in, on the folders of its group and of every
// group above it (see forGroupsUp) until it returns false. The first mount of each hierarchy
// counts.
template <typename visitor>
void forGroupsOf(const Hierarchies& hierarchies, const char* controller, visitor visit) {
  for (const Membership& membership : hierarchies.memberships) {
    const bool two = membership.version == Version::Two;
    if (!two &&
        !listHas(membership.controllers.c_str(), membership.controllers.size(), controller)) {
      continue;
    }
    const auto mount = std::find_if(
        hierarchies.mounts.begin(), hierarchies.mounts.end(), [&](const Mount& candidate) {
          return candidate.version == membership.version &&
                 (two || listHas(candidate.superOptions.c_str(), candidate.superOptions.size(),
                                 controller));
        });
    if (mount != hierarchies.mounts.end()) {
      bool own = true;
      forGroupsUp(*mount, membership.path, hierarchies.root, [&](const char* folder) {
        const bool going = visit(membership.version, folder, own);
        own = false;
        return going;
      });
    }
  }
}

}  // namespace

ControlGroups controlGroups(const char* root) {
  const Hierarchies hierarchies = readHierarchies(root);
  ControlGroups groups;
  forGroupsOf(hierarchies, "memory", [&](Version version, const char* folder, bool own) {
    const MemoryGroup group = memoryGroup(version, folder);
    groups.headroom = std::min(groups.headroom, group.headroom);
    // Shared memory, which is what files kept in memory are, of the process's own group: the
    // groups above may hold others' files.
    if (own) {
      groups.fileMemory = std::min(groups.fileMemory, group.shared);
    }
    return true;
  });
  forGroupsOf(hierarchies, "cpu", [&](Version version, const char* folder, bool) {
    const unsigned granted = groupProcessors(version, folder);
    if (granted != 0 && (groups.processors == 0 || granted < groups.processors)) {
      groups.processors = granted;
    }
    return true;
  });
  return groups;
}
