// Run in a console window, with a file's path: clears the console as the program does, and
// writes to the file the error stream's console mode before and after, in hexadecimal, which
// must be the same: the console is the user's, and its mode outlives the program.
#include <windows.h>

#include <cstdio>

#include "platform/console.h"

int main(int argc, char** argv) {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD before = 0;
  if (argc != 2 || GetConsoleMode(console, &before) == 0) {
    return 2;  // Not in a console: nothing to tell.
  }
  clearConsole();
  DWORD after = 0;
  GetConsoleMode(console, &after);
  std::FILE* modes = std::fopen(argv[1], "w");
  if (modes == nullptr) {
    return 2;
  }
  std::fprintf(modes, "%lx %lx\n", static_cast<unsigned long>(before),
               static_cast<unsigned long>(after));
  return std::fclose(modes) == 0 ? 0 : 2;
}
