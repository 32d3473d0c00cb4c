#include <windows.h>

#include <limits>

#include "platform/resources.h"

MemoryHeadroom availableMemory(const ControlGroups& groups) {
  static_cast<void>(groups);  // Control groups are Linux's.
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) == 0) {
    constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
    return {unknown, unknown};
  }
  return {status.ullAvailVirtual, status.ullAvailPhys};
}

bool streamInMemory(std::FILE* stream) {
  static_cast<void>(stream);  // Windows keeps no file in memory the way tmpfs does.
  return false;
}

FileMemory fileMemory(const char* path, const char* folder) {
  static_cast<void>(path);  // Windows keeps no folder in memory the way tmpfs does.
  static_cast<void>(folder);
  return {false, 0};
}

ControlGroups controlGroups(const char* root) {
  static_cast<void>(root);  // Control groups are Linux's.
  return {};
}

// The C runtime's heap keeps and gives back memory by its own rules.
void keepFreedMemory() {}

void returnFreedMemory() {}

unsigned usableProcessors(const ControlGroups& groups) {
  static_cast<void>(groups);  // Control groups are Linux's.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
    return 1;
  }
  unsigned count = 0;
  for (; process != 0; process &= process - 1) {
    ++count;
  }
  return count;
}

std::uint64_t threadStackBytes() {
  // Reserved, not committed: the program's default reserve, which the runtime's threads take.
  return std::uint64_t{2} << 20U;
}
