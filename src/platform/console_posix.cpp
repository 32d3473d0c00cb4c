#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/console.h"

void clearConsole() {
  if (isatty(fileno(stderr)) == 1) {
    // Cursor home, clear the screen, clear the scrollback.
    writeConsole("\x1b[H\x1b[2J\x1b[3J");
  }
}

bool writeConsole(const char* text, std::size_t length) {
  return std::fwrite(text, 1, length, stderr) == length;
}

bool writeConsole(const char* text) {
  return writeConsole(text, std::strlen(text));
}
