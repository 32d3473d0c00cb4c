/*
 * Checks how much memory and how many processors the process may count on, and what its threads'
 * stacks and its output files take of that memory. Some tests change the running process, through
 * its resource limits, its heap or the default thread attributes, and put limits and attributes
 * back for the tests after them. The control group tests instead write a made-up /proc and /sys
 * below a temporary folder and hand that folder to controlGroups as the root, so their answers do
 * not depend on the machine. The last test asks about real open streams.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "test_support.h"

namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20U;
constexpr std::uint64_t gib = std::uint64_t{1} << 30U;
// The headroom or file memory expected where no control group can be read; it is a marker, not an
// amount.
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// Takes a resource and a soft limit; lowers the limit for the test's life, then restores it.
class LoweredLimit {
 public:
  // The whole limit is saved and only its soft part changed: an unprivileged process may raise a
  // soft limit again up to the hard one, but could not raise a hard one it had lowered.
  LoweredLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = soft;
    lowered_ = setrlimit(resource_, &limit) == 0;
    // The limit is read back because setrlimit may report success without the process seeing any
    // change.
    rlimit now{};
    seen_ = getrlimit(resource_, &now) == 0 && now.rlim_cur == soft;
  }
  ~LoweredLimit() { setrlimit(resource_, &saved_); }
  LoweredLimit(const LoweredLimit&) = delete;
  LoweredLimit& operator=(const LoweredLimit&) = delete;
  bool lowered() const { return lowered_; }
  // Whether the process sees the limit it set: qemu-user takes address-space and data limits
  // and keeps them to itself.
  bool seen() const { return seen_; }

 private:
  int resource_;
  rlimit saved_{};
  bool lowered_ = false;
  bool seen_ = false;
};

TEST(AvailableMemory, StaysUnderTheProcessLimits) {
  if (underAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory is over any limit a test could set";
  }
  // The guard lives for one turn of the loop, so the address-space limit is restored before the
  // data limit is lowered, and each is tested by itself.
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    const std::uint64_t limit = 3 * gib;
    LoweredLimit lowered(resource, limit);
    ASSERT_TRUE(lowered.lowered());
    if (!lowered.seen()) {
      GTEST_SKIP() << "an emulator keeps the limit to itself";
    }
    // The answer has to lie between 1.5 GiB and 3 GiB: at the limit or above, the process's own
    // use was not taken off; at half or below, far too much was.
    const std::uint64_t available = availableMemory(controlGroups("")).mapped;
    EXPECT_LT(available, limit) << "what the process uses already is not available";
    EXPECT_GT(available, limit / 2) << "a test process uses far less than half of it";
  }
}

TEST(AvailableMemory, WhatTheHeapHoldsFreeIsRoomUnderTheAddressSpaceLimit) {
  if (underAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory is over any limit a test could set";
  }
  LoweredLimit lowered(RLIMIT_AS, 3 * gib);
  ASSERT_TRUE(lowered.lowered());
  if (!lowered.seen()) {
    GTEST_SKIP() << "an emulator keeps the limit to itself";
  }
  // Taken under the lowered limit, so that both readings are measured against the same 3 GiB and
  // differ only by what the heap did between them.
  const std::uint64_t before = availableMemory(controlGroups("")).mapped;
  // Blocks the heap gives out of its own mapping, each larger than any headroom it had before, so
  // that they follow one another; the last stays, and keeps the heap from shrinking when the
  // others are freed.
  constexpr std::size_t blockBytes = 65536;
  // The first 400 blocks of 64 KiB are the 25 MiB to be freed, and the 401st is the one that
  // stays.
  std::vector<void*> blocks(401);
  std::generate(blocks.begin(), blocks.end(), [] { return std::malloc(blockBytes); });
  // Stops one short of the end, leaving the last block in place above the freed ones.
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
    std::free(blocks[i]);
  }
  // Read while the last block is still held: freeing it first could let the heap hand its top back
  // to the system, and the test would no longer see free memory inside the heap.
  const std::uint64_t after = availableMemory(controlGroups("")).mapped;
  std::free(blocks.back());
  // The 2 MiB are slack for the heap's own bookkeeping and rounding. Were the freed blocks still
  // counted as used, the second reading would be about 25 MiB lower and miss by far.
  EXPECT_GT(after + 2 * mib, before) << "25 MiB freed into the heap still counted as used";
}

// A file of a made-up system, below a folder that stands for its "/".
using FakeFile = std::pair<std::string, std::string>;

// Takes a made-up system's files; writes them below the current folder.
void writeFakeFiles(const std::vector<FakeFile>& files) {
  // The files lie several folders deep and often share them; create_directories makes the whole
  // chain and accepts folders that are there already.
  for (const auto& [path, text] : files) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, text);
  }
}

// Each case gives the files of one system and the room expected from them. The room of a group is
// its limit less its use, where page cache the kernel can reclaim does not count as use, and the
// smallest room among the group and its visible parents is the answer.
TEST(ControlGroupRoom, TakesTheLeastRoomUpTheHierarchyWithPageCacheAsRoom) {
  struct Case {
    const char* what;
    std::vector<FakeFile> files;
    // Written in the table as limit minus use, so that the terms can be matched with the files;
    // `unlimited` where no limit can be found.
    std::uint64_t headroom;
  };
  const std::string v2Mount =
      "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
  // An ordinary disk mount, which has to be passed over in the search for the control group mount.
  const std::string otherMount = "22 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n";
  // In the first case the child has no limit, so the parent decides: 200000000 used less 80000000
  // of active and inactive file cache is 120000000, which leaves 148435456. In the second the
  // parent leaves 68435456 and the group itself 160000000 - 110000000 = 50000000, the lesser. In
  // version 1, 9223372036854771712 is how the kernel writes no limit, the total_ figures include
  // the children, and swap counts as use. A mount whose root is /docker shows the group
  // /docker/abc as the folder abc, so that part of the path must be cut off.
  const Case cases[] = {
      {"v2: the parent's limit, less its reclaimable cache, binds an unlimited child",
       {{"proc/self/cgroup", "0::/outer/inner\n"},
        {"proc/self/mountinfo", otherMount + v2Mount},
        {"sys/fs/cgroup/outer/memory.max", "268435456\n"},
        {"sys/fs/cgroup/outer/memory.current", "200000000\n"},
        {"sys/fs/cgroup/outer/memory.stat",
         "anon 1000\nfile 80000000\nactive_file 50000000\ninactive_file 30000000\n"},
        {"sys/fs/cgroup/outer/inner/memory.max", "max\n"},
        {"sys/fs/cgroup/outer/inner/memory.current", "150000000\n"},
        {"sys/fs/cgroup/outer/inner/memory.stat", "active_file 40000000\ninactive_file 0\n"}},
       268435456 - (200000000 - 80000000)},
      {"v2: the group's own limit when it is the least",
       {{"proc/self/cgroup", "0::/outer/inner\n"},
        {"proc/self/mountinfo", v2Mount},
        {"sys/fs/cgroup/outer/memory.max", "268435456\n"},
        {"sys/fs/cgroup/outer/memory.current", "200000000\n"},
        {"sys/fs/cgroup/outer/inner/memory.max", "160000000\n"},
        {"sys/fs/cgroup/outer/inner/memory.current", "150000000\n"},
        {"sys/fs/cgroup/outer/inner/memory.stat", "active_file 40000000\ninactive_file 0\n"}},
       160000000 - (150000000 - 40000000)},
      {"v1 in a container: a limit above it, and its parent's use by others",
       {{"proc/self/cgroup", "9:name=systemd:/\n4:memory:/docker/abc\n0::/\n"},
        {"proc/self/mountinfo",
         otherMount + "40 30 0:35 /docker /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/abc/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/abc/memory.stat",
         "rss 1\ncache 1\nactive_file 1\ninactive_file 1\nhierarchical_memory_limit 300000000\n"
         "total_rss 70000000\ntotal_cache 35000000\ntotal_inactive_file 10000000\n"
         "total_active_file 20000000\n"}},
       300000000 - (70000000 + 35000000 - 30000000)},
      {"v1: the parent's use by others",
       {{"proc/self/cgroup", "4:memory:/docker/abc\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 /docker /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/abc/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/abc/memory.stat",
         "total_rss 70000000\ntotal_cache 0\ntotal_inactive_file 0\ntotal_active_file 0\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "250000000\n"},
        {"sys/fs/cgroup/memory/memory.stat",
         "total_rss 190000000\ntotal_cache 40000000\ntotal_swap 1000000\n"
         "total_inactive_file 20000000\ntotal_active_file 10000000\n"}},
       250000000 - (190000000 + 40000000 + 1000000 - 30000000)},
      {"v1: the kernel's memory charged to the group, beside its pages, less its page cache's",
       {{"proc/self/cgroup", "4:memory:/a\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "134217728\n"},
        {"sys/fs/cgroup/memory/a/memory.kmem.usage_in_bytes", "60000000\n"},
        {"sys/fs/cgroup/memory/a/memory.stat",
         "total_rss 10000000\ntotal_cache 6400000\ntotal_inactive_file 6400000\n"}},
       134217728 - 10000000 - (60000000 - 6400000 / 16 - (1U << 20U))},
      {"v1: the least limit above, which it cannot see",
       {{"proc/self/cgroup", "4:memory:/\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/memory.stat",
         "hierarchical_memory_limit 134217728\ntotal_rss 100000000\ntotal_cache 0\n"}},
       134217728 - 100000000},
      {"v1: a cache larger than the use leaves all of the limit",
       {{"proc/self/cgroup", "4:memory:/a\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "134217728\n"},
        {"sys/fs/cgroup/memory/a/memory.stat",
         "total_cache 1000\ntotal_inactive_file 0\ntotal_active_file 5000\n"}},
       134217728},
      // What the kernel charges ahead, or has not reclaimed yet, may stand above the limit:
      // that is no headroom at all, never headroom that wraps round to all memory.
      {"v2: a use above the limit",
       {{"proc/self/cgroup", "0::/a\n"},
        {"proc/self/mountinfo", v2Mount},
        {"sys/fs/cgroup/a/memory.max", "100000000\n"},
        {"sys/fs/cgroup/a/memory.current", "150000000\n"},
        {"sys/fs/cgroup/a/memory.stat", "active_file 10000000\ninactive_file 0\n"}},
       0},
      {"v1: a use above the limit",
       {{"proc/self/cgroup", "4:memory:/a\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "100000000\n"},
        {"sys/fs/cgroup/memory/a/memory.stat",
         "total_rss 120000000\ntotal_cache 0\ntotal_inactive_file 0\n"}},
       0},
      {"v1: the kernel's memory beside the pages above the limit",
       {{"proc/self/cgroup", "4:memory:/a\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "100000000\n"},
        {"sys/fs/cgroup/memory/a/memory.kmem.usage_in_bytes", "90000000\n"},
        {"sys/fs/cgroup/memory/a/memory.stat",
         "total_rss 50000000\ntotal_cache 0\ntotal_inactive_file 0\n"}},
       0},
      // As systemd's hybrid layout mounts them, read off such a machine: the memory controller
      // in version 1, version 2's hierarchy beside it with no controller of its own.
      {"hybrid: version 1's memory controller, version 2's group with no limit",
       {{"proc/self/cgroup",
         "9:name=systemd:/\n8:pids:/\n4:memory:/process_api/822bdb19\n3:cpuset:/\n1:cpu:/\n0::/\n"},
        {"proc/self/mountinfo",
         "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
         "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
         "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
         "41 32 0:38 / /sys/fs/cgroup/systemd rw,relatime - cgroup cgroup rw,name=systemd\n"
         "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"},
        {"sys/fs/cgroup/memory/process_api/822bdb19/memory.limit_in_bytes", "25769803776\n"},
        {"sys/fs/cgroup/memory/process_api/822bdb19/memory.stat",
         "total_rss 769803776\ntotal_cache 0\ntotal_inactive_file 0\ntotal_active_file 0\n"},
        {"sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/process_api/memory.stat", "total_rss 769803776\n"}},
       25769803776 - 769803776},
      // Optional fields between the mount's options and the separator, as a host's systemd has
      // them, and a group deep under a slice.
      {"v2 under systemd: a slice's limit, past optional fields",
       {{"proc/self/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n"},
        {"proc/self/mountinfo",
         "24 30 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
         "26 24 0:24 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 master:2 - "
         "cgroup2 cgroup2 rw,nsdelegate,memory_recursiveprot\n"},
        {"sys/fs/cgroup/user.slice/memory.max", "max\n"},
        {"sys/fs/cgroup/user.slice/user-1000.slice/memory.max", "4294967296\n"},
        {"sys/fs/cgroup/user.slice/user-1000.slice/memory.current", "1294967296\n"},
        {"sys/fs/cgroup/user.slice/user-1000.slice/memory.stat",
         "anon 994967296\nfile 300000000\nactive_file 100000000\ninactive_file 200000000\n"},
        {"sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope/memory.max", "max\n"}},
       4294967296 - (1294967296 - 300000000)},
      {"no memory controller mounted",
       {{"proc/self/cgroup", "0::/a\n"}, {"proc/self/mountinfo", otherMount}},
       unlimited},
      {"a group outside what the mount shows",
       {{"proc/self/cgroup", "4:memory:/other\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 /docker /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "1000\n"}},
       unlimited},
      {"nothing to read", {}, unlimited},
  };
  // The files are written below the current folder and read back below dir.path(), so dir has to
  // be made first. A new one for each case keeps the files of one system from being found in the
  // next.
  for (const Case& c : cases) {
    TempDir dir;
    writeFakeFiles(c.files);
    EXPECT_EQ(controlGroups(dir.path().c_str()).headroom, c.headroom) << c.what;
  }
}

}  // namespace

namespace {

// Builds a group path to order, so that its line in /proc/self/cgroup has an exact length, and
// expects the same room whatever that length is.
TEST(ControlGroupRoom, ReadsLinesAndPathsOfAnyLengthWhole) {
  // A group whose path makes /proc/self/cgroup's line as long as asked, in folders of up to 200
  // characters each: a long line binds as any other, where a line skipped would read as no
  // limit at all.
  const auto headroom = [](std::size_t lineLength) {
    const std::string prefix = "4:memory:";
    std::string group;
    while (prefix.size() + group.size() < lineLength) {
      // The loop runs only while something is missing, so left is at least 1 and left - 1 cannot
      // wrap round. For a line of 600, the prefix takes 9 and 591 are left: two folders of 201
      // characters with their slash, then one of 189, and the line is exactly full. The cap of 200
      // keeps each name below the 255 bytes Linux file systems commonly allow.
      const std::size_t left = lineLength - prefix.size() - group.size();
      group += "/" + std::string(std::min<std::size_t>(left - 1, 200), 'g');
    }
    TempDir dir;
    // The limit and the use lie only in the deep folder itself: a path cut short anywhere would
    // find no limit file and give another answer.
    const std::vector<FakeFile> files = {
        {"proc/self/cgroup", prefix + group + "\n"},
        {"proc/self/mountinfo",
         "40 30 0:35 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory" + group + "/memory.limit_in_bytes", "134217728\n"},
        {"sys/fs/cgroup/memory" + group + "/memory.stat", "total_rss 1000\n"}};
    writeFakeFiles(files);
    return controlGroups(dir.path().c_str()).headroom;
  };
  // 1024 and 1025 stand on either side of a power of two, where a reader with a fixed buffer would
  // change its behaviour. At 4000 the longest path written, with the names of the mount and the
  // file added, is still below Linux's limit of 4096 bytes.
  for (const std::size_t length : {600, 1024, 1025, 4000}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(headroom(length), 134217728 - 1000);
  }
}

// Unlike the room, this figure is not sought up the hierarchy: only the process's own group
// answers, and `unlimited` stands for no answer.
TEST(ControlGroupFileMemory, IsTheSharedMemoryChargedToTheProcesssOwnGroups) {
  struct Case {
    const char* what;
    std::vector<FakeFile> files;
    std::uint64_t bytes;
  };
  const std::string v1Mount = "40 30 0:35 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
  // In the version 1 case the answer is total_shmem, 5000, and not shmem, 1000, which leaves out
  // the children. One parent has less, 4000, and the other more, 900000, so neither a minimum nor
  // a maximum over the hierarchy would pass. Version 2 has a single shmem figure, and there the
  // parent's smaller 1000 must not win over 123456. The last case names a group but has no mount
  // table to find it by.
  const Case cases[] = {
      // The parents' figures, here set apart from the group's own both ways, are never the
      // process's to count: only the group's own file may give the answer.
      {"v1: the group's own and its children's, not its parent's",
       {{"proc/self/cgroup", "4:memory:/a/b\n"},
        {"proc/self/mountinfo", v1Mount},
        {"sys/fs/cgroup/memory/a/b/memory.stat", "shmem 1000\ntotal_shmem 5000\n"},
        {"sys/fs/cgroup/memory/a/memory.stat", "total_shmem 4000\n"},
        {"sys/fs/cgroup/memory/memory.stat", "total_shmem 900000\n"}},
       5000},
      {"v2",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {"proc/self/mountinfo",
         "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n"},
        {"sys/fs/cgroup/a/b/memory.stat", "anon 7\nshmem 123456\nfile 999999\n"},
        {"sys/fs/cgroup/a/memory.stat", "anon 7\nshmem 1000\nfile 999999\n"}},
       123456},
      {"in no memory group", {{"proc/self/cgroup", "0::/a\n"}}, unlimited},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFakeFiles(c.files);
    EXPECT_EQ(controlGroups(dir.path().c_str()).fileMemory, c.bytes) << c.what;
  }
}

// A quota is processor time per period, and their quotient, rounded up, is the number of
// processors; the smallest one on the way up the hierarchy counts.
TEST(ControlGroupProcessors, AreTheFewestTheCpuQuotasUpTheHierarchyGrant) {
  struct Case {
    const char* what;
    std::vector<FakeFile> files;
    // 0 means that no quota applies, not that no processor may be used.
    unsigned processors;
  };
  const std::string v2Mount =
      "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
  // The cpuset hierarchy comes first, and its name begins as the cpu controller's does.
  const std::string v1Mounts =
      "41 30 0:36 / /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n"
      "42 30 0:37 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n";
  // 250000 in each 100000 is 2.5 processors, so 3. A parent's 50000 in 100000 is half a processor,
  // rounded up to 1, and wins over the child's 4. In the version 1 case the cpuset folder holds
  // quota files too, which would give 1: the expected 2 shows that the controller's whole name was
  // compared, not just its beginning. A quota of -1 or \"max\" is none.
  const Case cases[] = {
      {"v2: the group's own quota, rounded up",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {"proc/self/mountinfo", v2Mount},
        {"sys/fs/cgroup/a/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/a/b/cpu.max", "250000 100000\n"}},
       3},
      {"v2: a parent's, when it grants fewer",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {"proc/self/mountinfo", v2Mount},
        {"sys/fs/cgroup/a/cpu.max", "50000 100000\n"},
        {"sys/fs/cgroup/a/b/cpu.max", "400000 100000\n"}},
       1},
      {"v1: the cpu controller's hierarchy, not cpuset's",
       {{"proc/self/cgroup", "5:cpuset:/c\n4:cpu,cpuacct:/c\n"},
        {"proc/self/mountinfo", v1Mounts},
        {"sys/fs/cgroup/cpuset/c/cpu.cfs_quota_us", "100000\n"},
        {"sys/fs/cgroup/cpuset/c/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/c/cpu.cfs_quota_us", "200000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/c/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1: no quota",
       {{"proc/self/cgroup", "4:cpu,cpuacct:/c\n"},
        {"proc/self/mountinfo", v1Mounts},
        {"sys/fs/cgroup/cpu,cpuacct/c/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/c/cpu.cfs_period_us", "100000\n"}},
       0},
      {"nothing to read", {}, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFakeFiles(c.files);
    EXPECT_EQ(controlGroups(dir.path().c_str()).processors, c.processors) << c.what;
  }
}

TEST(ControlGroupRoom, LeavesOutWhatEveryProcessorMayChargeAheadInBytes) {
  // 64 pages a processor, and never less than 4 MiB.
  struct Case {
    long processors;
    long pageBytes;
    std::uint64_t margin;
  };
  // Two processors of 4 KiB pages come to 512 KiB and are raised to the floor, 16 reach exactly 4
  // MiB, and 64 reach 16 MiB. With 64 KiB pages, 256 processors make 1 GiB. The -1 is what sysconf
  // returns when it cannot tell the number, and it must give the floor rather than a negative
  // amount turned into a huge one.
  for (const Case c : {Case{2, 4096, 4 * mib}, Case{16, 4096, 4 * mib}, Case{64, 4096, 16 * mib},
                       Case{256, 65536, 1024 * mib}, Case{-1, 4096, 4 * mib}}) {
    EXPECT_EQ(controlGroupMargin(c.processors, c.pageBytes), c.margin)
        << c.processors << " processors of " << c.pageBytes << "-byte pages";
  }
}

TEST(ThreadStack, IsWhatTheCLibraryGivesAThreadNowAndAGuardPage) {
#if defined(__GLIBC__)
  // The program sets it where the stack limit it started with is small.
  pthread_attr_t saved;
  // The default attributes belong to the whole process, so they are kept here and set again after
  // the loop; otherwise threads started by later tests would get the 3 MiB stack.
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  // Two sizes in one process show that the default is read at each call and not remembered from
  // the first.
  for (const std::size_t bytes : {std::size_t{1} << 20U, std::size_t{3} << 20U}) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_default_np(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    ASSERT_EQ(pthread_setattr_default_np(&attributes), 0);
    pthread_attr_destroy(&attributes);
    // The extra page is the guard: Thread takes it out of the mapping's lower end, so the body
    // still has as much stack as the C library would have given it.
    EXPECT_EQ(threadStackBytes(), bytes + static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  }
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&saved);
#else
  GTEST_SKIP() << "what a thread is given by default is told by glibc alone";
#endif
}

TEST(UsableProcessors, AQuotaCapsTheAffinityAndNeverRaisesIt) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  // The processors this process may run on, which can be fewer than the machine has, as under
  // taskset or in a container.
  const auto affinity = static_cast<unsigned>(CPU_COUNT(&set));
  const std::string v2Mount =
      "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
  struct Case {
    const char* quota;  // cpu.max
    unsigned processors;
  };
  // \"max\" sets no quota, and the 0 that stands for this must not be taken as a cap. One full
  // period gives 1 processor, and 6400000 in 100000 gives 64, which binds only where the affinity
  // is larger. The last quota grants 1000 and must leave the affinity as it is.
  const Case cases[] = {{"max 100000\n", affinity},
                        {"100000 100000\n", 1},
                        {"6400000 100000\n", std::min(affinity, 64U)},
                        {"100000000 100000\n", affinity}};
  for (const Case& c : cases) {
    TempDir dir;
    writeFakeFiles({{"proc/self/cgroup", "0::/a\n"},
                    {"proc/self/mountinfo", v2Mount},
                    {"sys/fs/cgroup/a/cpu.max", c.quota}});
    EXPECT_EQ(usableProcessors(controlGroups(dir.path().c_str())), c.processors) << c.quota;
  }
}

TEST(StreamInMemory, OnlyARegularFileOnAFileSystemInMemory) {
  // The process number keeps test programs running at the same time from opening each other's
  // file.
  const std::string onTmpfs = "/dev/shm/maze-stream-test-" + std::to_string(getpid());
  std::FILE* kept = std::fopen(onTmpfs.c_str(), "w");
  if (kept == nullptr) {
    GTEST_SKIP() << "no /dev/shm to make a file in";
  }
  // The name goes at once but the file lives on until it is closed, so nothing is left in memory
  // if the test ends early. The answer must therefore come from the open stream and not from a
  // path.
  std::remove(onTmpfs.c_str());
  EXPECT_TRUE(streamInMemory(kept)) << "a file on /dev/shm, a tmpfs";
  std::fclose(kept);
  // /dev is a tmpfs too, but a device keeps nothing.
  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(null, nullptr);
  EXPECT_FALSE(streamInMemory(null));
  std::fclose(null);
  // A pipe's data is held in memory as well, yet it is no regular file and must be told apart from
  // one.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* piped = fdopen(ends[1], "w");
  EXPECT_FALSE(streamInMemory(piped));
  // fclose closes the writing end along with the stream, which leaves only the reading end to
  // close by hand.
  std::fclose(piped);
  close(ends[0]);
}

}  // namespace
