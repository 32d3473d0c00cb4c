// Feeds arbitrary bytes to the dialogue as its standard input. Every input must end the
// dialogue, with status 0 or 1, without a sanitizer report. Like the program, it writes
// Maze.txt and Ans.txt into the current directory: run it from a scratch one.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dialogue/dialogue.h"
#include "fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  const int status = runDialogue(input, {}, fuzzMemoryCap());
  if (status != 0 && status != 1) {
    std::abort();
  }
  return 0;
}
