// The dialogue as the program runs it, but with an operator new that fails the first
// allocation of at least MAZE_FAIL_AT_LEAST bytes: for tests that need a pass to run out of
// memory where the program itself would not, in a real terminal.
#include <cstdlib>
#include <iostream>
#include <new>

#include "dialogue/dialogue.h"

namespace {

std::size_t failAtLeast = 0;  // 0: never.

}  // namespace

void* operator new(std::size_t size) {
  if (failAtLeast != 0 && size >= failAtLeast) {
    failAtLeast = 0;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size != 0 ? size : 1)) {
    return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}

int main() {
  if (const char* bytes = std::getenv("MAZE_FAIL_AT_LEAST")) {
    failAtLeast = std::strtoull(bytes, nullptr, 10);
  }
  return runDialogue(std::cin);
}
