#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/ending_steps.h"
#include "platform/process.h"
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
  LocalFree(wide);
  return arguments;
}

bool ensureStandardStreams() {
  bool outputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2) {
      outputClosed = outputClosed || fd == 1;
      const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (null != -1 && null != fd) {
        _dup2(null, fd);
        _close(null);
      }
    }
  }
  return outputClosed;
}

// A write to a pipe whose reader is gone, or past a size limit, only fails there.
void ignoreWriteSignals() {}

namespace {

// Takes a console event; takes every clean-up step and leaves the event to the next handler,
// the one that ends the program.
BOOL WINAPI cleanUpAndEnd(DWORD event) {
  static_cast<void>(event);
  takeEndingSteps();
  return FALSE;
}

}  // namespace

void handleEndings() {
  SetConsoleCtrlHandler(cleanUpAndEnd, TRUE);
}

int runWithStack(int (*body)(void*), void* context) {
  // The main thread's stack is what the program was linked with, no limit's.
  return body(context);
}
