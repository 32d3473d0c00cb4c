#include <windows.h>

#include "platform/console_codepage.h"
#include "platform/windows_console.h"

bool errorStreamIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

ConsoleEncoding detectConsoleEncoding() {
  // A console shows its own output code page; redirected text is read as the system's.
  const UINT codePage = errorStreamIsConsole() ? GetConsoleOutputCP() : GetACP();
  return codePage == 932 ? ConsoleEncoding::ShiftJis : ConsoleEncoding::Utf8;
}
