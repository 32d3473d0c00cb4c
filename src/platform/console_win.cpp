#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/windows_text.h"

namespace {

// Returns whether the error stream is a console window, where text goes through the console's
// own calls, rather than a pipe, a file or the null device.
bool errorStreamIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// Takes text in the console's encoding; writes it to the console window as UTF-16, which shows
// right whatever code page the console is set to, and leaves that code page alone. Returns
// whether all of it was written.
bool writeToConsoleWindow(const char* text, std::size_t length) {
  const UINT codePage = consoleEncoding() == ConsoleEncoding::ShiftJis ? 932 : CP_UTF8;
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  // Pieces end at a line end, so no character is cut in two; a long line goes in one piece.
  constexpr std::size_t pieceBytes = 1U << 16U;
  std::vector<wchar_t> wide;
  for (std::size_t at = 0; at < length;) {
    std::size_t end = std::min(length, at + pieceBytes);
    if (end < length) {
      const char* lineEnd = static_cast<const char*>(std::memchr(text + end, '\n', length - end));
      end = lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - text) + 1 : length;
    }
    const int bytes = static_cast<int>(end - at);
    const int characters = MultiByteToWideChar(codePage, 0, text + at, bytes, nullptr, 0);
    wide.resize(static_cast<std::size_t>(characters));
    MultiByteToWideChar(codePage, 0, text + at, bytes, wide.data(), characters);
    DWORD written = 0;
    if (WriteConsoleW(console, wide.data(), static_cast<DWORD>(characters), &written, nullptr) ==
        0) {
      return false;
    }
    at = end;
  }
  return true;
}

// Takes text; writes it to the redirected error stream in binary mode with each line end made
// CR LF, as Windows text has it. The maze text comes with CR LF already. Returns whether all of
// it was written.
bool writeRedirected(const char* text, std::size_t length) {
  static const bool binary = _setmode(_fileno(stderr), _O_BINARY) != -1;
  static_cast<void>(binary);
  auto put = [](const char* piece, std::size_t bytes) {
    return std::fwrite(piece, 1, bytes, stderr) == bytes;
  };
  std::size_t from = 0;
  for (std::size_t at = 0; at < length; ++at) {
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) {
      if (!put(text + from, at - from) || !put("\r\n", 2)) {
        return false;
      }
      from = at + 1;
    }
  }
  return put(text + from, length - from);
}

}  // namespace

const char platformHelpSwitch[] = "/?";

bool consoleIsLiveTerminal() {
  return errorStreamIsConsole();
}

void clearConsole() {
  if (!errorStreamIsConsole()) {
    return;
  }
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  GetConsoleMode(console, &mode);
  // The same escape sequences as elsewhere, which also clear the scrollback; the console's
  // mode is put back as it was.
  if (SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    DWORD written = 0;
    const wchar_t clear[] = L"\x1b[H\x1b[2J\x1b[3J";
    WriteConsoleW(console, clear, static_cast<DWORD>(std::wcslen(clear)), &written, nullptr);
    SetConsoleMode(console, mode);
    return;
  }
  // An older console: blank its whole buffer and put the cursor at the top left.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console, &info) == 0) {
    return;
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD origin{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterW(console, L' ', cells, origin, &done);
  FillConsoleOutputAttribute(console, info.wAttributes, cells, origin, &done);
  SetConsoleCursorPosition(console, origin);
}

namespace {

// A progress line is never wider than this.
constexpr int progressColumns = 40;

// Whether a progress line stands in the console window, for Ctrl-C to erase.
volatile LONG progressShown = 0;

// Erases the progress line, if one stands: the clean-up's step before a console event ends the
// program.
void eraseShownLine() {
  if (progressShown != 0) {
    wchar_t blank[progressColumns + 3];
    blank[0] = L'\r';
    std::wmemset(blank + 1, L' ', progressColumns);
    blank[progressColumns + 1] = L'\r';
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), blank, progressColumns + 2, &written, nullptr);
  }
}

// Takes a line of the progress line's text; writes it over the line shown before.
void writeProgressLine(const char* text) {
  // Spaces cover what a longer line before left; no escape sequence is needed. The names are
  // padded by bytes, which Japanese takes at least as many of as columns.
  char line[progressColumns + 4];
  const int length =
      std::snprintf(line, sizeof line, "\r%-*.*s\r", progressColumns, progressColumns, text);
  writeToConsoleWindow(line, static_cast<std::size_t>(length));
}

}  // namespace

void showProgressLine(const char* text) {
  if (errorStreamIsConsole()) {
    cleanUpOnEnding(eraseShownLine);
    progressShown = 1;
    writeProgressLine(text);
  }
}

void eraseProgressLine() {
  if (errorStreamIsConsole()) {
    writeProgressLine("");
    progressShown = 0;
  }
}

bool writeConsole(const char* text, std::size_t length) {
  return errorStreamIsConsole() ? writeToConsoleWindow(text, length)
                                : writeRedirected(text, length);
}

bool writeConsole(const char* text) {
  return writeConsole(text, std::strlen(text));
}

bool writeConsoleArgument(const char* text) {
  const UINT codePage = consoleEncoding() == ConsoleEncoding::ShiftJis ? 932 : CP_UTF8;
  const std::string encoded = narrowFromWide(wideFromUtf8(text), codePage);
  return writeConsole(encoded.data(), encoded.size());
}

ConsoleEncoding detectConsoleEncoding() {
  if (!errorStreamIsConsole()) {
    return GetACP() == 932 ? ConsoleEncoding::ShiftJis : ConsoleEncoding::Utf8;  // As read.
  }
  // Windows Terminal, which sets WT_SESSION, draws ■ one column wide, as East Asian ambiguous
  // width; the view's UTF-8 has ⬛ for the wall, wide everywhere. The classic console draws ■
  // two columns wide in its own code page.
  if (std::getenv("WT_SESSION") != nullptr) {
    return ConsoleEncoding::Utf8;
  }
  return GetConsoleOutputCP() == 932 ? ConsoleEncoding::ShiftJis : ConsoleEncoding::Utf8;
}
