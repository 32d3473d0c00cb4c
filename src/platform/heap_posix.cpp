#include <climits>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/heap.h"

void keepFreedMemory() {
#if defined(__GLIBC__)
  // A pass frees blocks of megabytes and allocates as many again right after: the carving's
  // rooms and way, then the text's buffers, and the next pass the same. Blocks up to glibc's
  // largest setting, 32 MiB, come from the heap rather than mappings of their own, and the heap's
  // free top is kept up to 2 GiB: the next block then takes pages already in place instead of
  // faulting in new ones.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
