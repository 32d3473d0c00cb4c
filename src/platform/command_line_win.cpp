/*
 * Splits the process's wide command line anew and converts what follows the program's name to
 * UTF-8.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/command_line.h"
#include "platform/windows_text.h"

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};  // No memory: the runtime's reading.
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(narrowFromWide(wide[i], CP_UTF8));
  }
  // One block holds the pointers and their strings, so it is freed only after the copying.
  LocalFree(wide);
  return arguments;
}
