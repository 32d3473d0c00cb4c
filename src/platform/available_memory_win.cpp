/*
 * Takes the lesser of free physical memory and free address space; a failed query sets no limit.
 */
#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/available_memory.h"

std::uint64_t availableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) == 0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}
