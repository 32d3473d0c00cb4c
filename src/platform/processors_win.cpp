#include <windows.h>

#include "platform/processors.h"

unsigned usableProcessors() {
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
