// What the Windows build reads of its machine, held against what Windows itself says of the same
// drive and process: each figure from its own field, never another's.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "platform/files.h"
#include "platform/resources.h"
#include "test_support.h"

namespace {

// Takes two readings of a figure that moves on its own, and how far apart they may be; returns
// whether they are that close.
bool within(std::uint64_t a, std::uint64_t b, std::uint64_t slack) {
  return std::max(a, b) - std::min(a, b) <= slack;
}

constexpr std::uint64_t mib = std::uint64_t{1} << 20U;

TEST(WindowsResources, TheMemoryIsWhatIsAvailableNotWhatThereIs) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_NE(GlobalMemoryStatusEx(&status), 0);
  const MemoryHeadroom headroom = availableMemory(controlGroups(""));
  // Another program may take or free some between the two readings.
  EXPECT_TRUE(within(headroom.resident, status.ullAvailPhys, 256 * mib))
      << headroom.resident << " against " << status.ullAvailPhys;
  EXPECT_TRUE(within(headroom.mapped, status.ullAvailVirtual, 256 * mib))
      << headroom.mapped << " against " << status.ullAvailVirtual;
  EXPECT_LE(headroom.resident, status.ullTotalPhys);
  EXPECT_LE(headroom.mapped, status.ullTotalVirtual);
}

TEST(WindowsResources, TheDiskHeadroomIsWhatThisUserMayStillWriteThere) {
  TempDir dir;
  ULARGE_INTEGER caller{};
  ULARGE_INTEGER total{};
  ULARGE_INTEGER free{};
  const std::filesystem::path folder = std::filesystem::current_path();
  ASSERT_NE(GetDiskFreeSpaceExW(folder.wstring().c_str(), &caller, &total, &free), 0);
  const FileSpot spot = fileSpot((folder / "Maze.txt").string());
  EXPECT_TRUE(within(spot.headroom.freeBytes, caller.QuadPart, 64 * mib))
      << spot.headroom.freeBytes << " against " << caller.QuadPart;
  EXPECT_LT(spot.headroom.freeBytes, total.QuadPart);
  EXPECT_GE(spot.headroom.blockBytes, 512U);
  EXPECT_EQ(spot.headroom.blockBytes & (spot.headroom.blockBytes - 1), 0U)
      << "a cluster is a power of 2";
}

TEST(WindowsResources, TheProcessorsAreThoseTheProcessMayRunOn) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_NE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system), 0);
  unsigned count = 0;
  for (DWORD_PTR mask = process; mask != 0; mask &= mask - 1) {
    ++count;
  }
  EXPECT_EQ(usableProcessors(controlGroups("")), std::max(1U, count));
}

}  // namespace
