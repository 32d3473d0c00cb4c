#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/process.h"

const char platformHelpSwitch[] = "";

namespace {

constexpr char eraseLine[] = "\r\x1b[K";

// Whether a progress line stands on the terminal, for an interruption to erase.
volatile std::sig_atomic_t progressShown = 0;

// Erases the progress line, if one stands: the clean-up's step before a signal ends the
// program.
void eraseShownLine() {
  if (progressShown != 0) {
    // Nothing is left to do when it fails.
    const ssize_t written = write(STDERR_FILENO, eraseLine, sizeof eraseLine - 1);
    static_cast<void>(written);
  }
}

}  // namespace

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
    cleanUpOnEnding(eraseShownLine);
    progressShown = 1;
    writeConsole(line, static_cast<std::size_t>(length));
  }
}

void eraseProgressLine() {
  if (consoleIsLiveTerminal()) {
    writeConsole(eraseLine);
    progressShown = 0;
  }
}

bool writeConsole(const char* text, std::size_t length) {
  return std::fwrite(text, 1, length, stderr) == length;
}

bool writeConsole(const char* text) {
  return writeConsole(text, std::strlen(text));
}

bool writeConsoleArgument(const char* text) {
  return writeConsole(text);  // The terminal's own encoding, as the shell passed it on.
}

ConsoleEncoding detectConsoleEncoding() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string previous;
  try {
    previous = current != nullptr ? current : "C";
  } catch (const std::bad_alloc&) {
    return ConsoleEncoding::Utf8;  // No memory to put the locale back with: leave it alone.
  }
  ConsoleEncoding encoding = ConsoleEncoding::Utf8;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    encoding = encodingForCodeset(nl_langinfo(CODESET));
  }
  // Nothing else in the program is to depend on the user's locale.
  std::setlocale(LC_CTYPE, previous.c_str());
  return encoding;
}
