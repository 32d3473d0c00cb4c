#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

const char platformHelpSwitch[] = "";

bool consoleIsLiveTerminal() {
  const char* term = std::getenv("TERM");
  return isatty(fileno(stderr)) == 1 && term != nullptr && *term != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

void clearConsole() {
  if (consoleIsLiveTerminal()) {
    // Cursor home, clear the screen, clear the scrollback.
    writeConsole("\x1b[H\x1b[2J\x1b[3J");
  }
}

void showProgressLine(const char* text) {
  if (consoleIsLiveTerminal()) {
    // Back to the line's start, the text, the rest of the line cleared, and back again.
    char line[128];
    const int length = std::snprintf(line, sizeof line, "\r%s\x1b[K\r", text);
    writeConsole(line, static_cast<std::size_t>(length));
  }
}

void eraseProgressLine() {
  if (consoleIsLiveTerminal()) {
    writeConsole("\r\x1b[K");
  }
}

bool writeConsole(const char* text, std::size_t length) {
  return std::fwrite(text, 1, length, stderr) == length;
}

bool writeConsole(const char* text) {
  return writeConsole(text, std::strlen(text));
}
