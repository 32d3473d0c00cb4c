// The Windows program started with no standard handles, as a service, a scheduled task or a
// program of a window's own may start it: no file it opens may take their places.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "test_support.h"

namespace {

// Returns the program's path as Windows names it: the build's, which under wine is a Unix path
// on drive Z:.
std::wstring programPath() {
  std::string path = MAZE_BINARY;
  if (!path.empty() && path.front() == '/') {
    path = "Z:" + path;
  }
  std::wstring wide;
  for (const char c : path) {
    wide += static_cast<wchar_t>(c == '/' ? '\\' : static_cast<unsigned char>(c));
  }
  return wide;
}

// Takes the program's arguments; runs it in the current folder with no standard handles, for up
// to a minute. Returns its exit status, or -1 when it could not be started or did not end.
long runWithoutHandles(const std::wstring& arguments) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // And every one of them null.
  PROCESS_INFORMATION process{};
  std::wstring line = L"\"" + programPath() + L"\" " + arguments;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                     nullptr, &startup, &process) == 0) {
    return -1;
  }
  DWORD status = 0;
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 255);
    WaitForSingleObject(process.hProcess, INFINITE);
    status = static_cast<DWORD>(-1);
  } else if (GetExitCodeProcess(process.hProcess, &status) == 0) {
    status = static_cast<DWORD>(-1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(status);
}

TEST(WithoutStandardHandles, TheFilesHoldTheirMazesAloneAndAnAnswerIsAWriteError) {
  TempDir dir;
  // With the view, which would land in a file that took the error stream's place.
  EXPECT_EQ(runWithoutHandles(L"--seed 5 9 7"), 0);
  // Nine cells of two bytes and CR LF, seven lines.
  for (const char* name : {"Maze.txt", "Ans.txt"}) {
    SCOPED_TRACE(name);
    const std::string text = readFile(name);
    EXPECT_EQ(text.size(), 7U * (9U * 2U + 2U));
    EXPECT_EQ(text.substr(0, 2), "\x81\xa1") << "a wall in code page 932";
  }
  EXPECT_NE(readFile("Maze.txt"), readFile("Ans.txt")) << "the route is marked in one";
  // As with standard output closed elsewhere.
  EXPECT_EQ(runWithoutHandles(L"--version"), 1);
}

}  // namespace
