#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <cstddef>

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

// The clean-up's steps, in the order given.
constexpr std::size_t stepRoom = 4;
EndingStep endingSteps[stepRoom] = {};
std::atomic<std::size_t> stepCount{0};

// Takes a console event; takes every clean-up step and leaves the event to the next handler,
// the one that ends the program.
BOOL WINAPI cleanUpAndEnd(DWORD event) {
  static_cast<void>(event);
  const std::size_t count = stepCount.load();
  for (std::size_t i = 0; i < count; ++i) {
    endingSteps[i]();
  }
  return FALSE;
}

}  // namespace

void cleanUpOnEnding(EndingStep step) {
  const std::size_t count = stepCount.load();
  for (std::size_t i = 0; i < count; ++i) {
    if (endingSteps[i] == step) {
      return;
    }
  }
  if (count == stepRoom) {
    return;
  }
  // In place before the handler, on a thread of its own, can see it.
  endingSteps[count] = step;
  stepCount.store(count + 1);
  if (count == 0) {
    SetConsoleCtrlHandler(cleanUpAndEnd, TRUE);
  }
}

int runWithStack(int (*body)(void*), void* context) {
  // The main thread's stack is what the program was linked with, no limit's.
  return body(context);
}
