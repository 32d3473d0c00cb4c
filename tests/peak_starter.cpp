// Starts a program as a child of its own and tells how much memory it held resident at its
// peak, taken so that no other process's memory reaches the figure: a process forked from a
// large one starts its peak at that one's size, and keeps it across exec, but this starter is
// small when it forks.
//   peak_starter FILE PROGRAM [ARGUMENT]...
// Writes the program's peak in bytes to FILE and ends as the program ended. An alarm set for
// the starter goes on to the program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

volatile pid_t program = 0;

extern "C" void passAlarmOn(int /*signal*/) {
  kill(program, SIGALRM);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    return 127;
  }
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  program = child;
  std::signal(SIGALRM, passAlarmOn);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) == -1 && errno == EINTR) {
  }
  if (std::FILE* peak = std::fopen(argv[1], "w")) {
    std::fprintf(peak, "%lld\n", static_cast<long long>(usage.ru_maxrss) * 1024);  // In KiB.
    std::fclose(peak);
  }
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
