// The fuzzer's machine is small on purpose: every size whose pass would need more than this is
// refused as too large, so each input stays quick to run while every path stays reachable.
#include "platform/physical_memory.h"

std::uint64_t physicalMemoryBytes() {
  return (16U << 20U) + (256U << 10U);
}
