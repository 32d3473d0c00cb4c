#include <windows.h>

#include <cstdlib>

#include "platform/console_codepage.h"
#include "platform/windows_console.h"

bool errorStreamIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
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
