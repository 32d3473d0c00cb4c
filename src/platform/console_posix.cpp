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

void writeConsole(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stderr);
}

void writeConsole(const char* text) {
  writeConsole(text, std::strlen(text));
}
