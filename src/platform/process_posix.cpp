#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/ending_signals_posix.h"
#include "platform/ending_steps.h"
#include "platform/process.h"

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

bool ensureStandardStreams() {
  bool outputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      outputClosed = outputClosed || fd == 1;
      // open takes the lowest free descriptor, which is this one. Without a null device (an
      // empty /dev), the root folder read-only holds the place: it gives no input and takes
      // no output.
      if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) == -1) {
        open("/", O_RDONLY | O_DIRECTORY);
      }
    }
  }
  return outputClosed;
}

void ignoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// What had each ending signal before.
struct sigaction previousAction[endingCount];

// Takes an ending signal; takes every clean-up step and passes the signal on to what would have
// had it.
extern "C" void cleanUpAndEnd(int signal) {
  takeEndingSteps();
  for (std::size_t i = 0; i < endingCount; ++i) {
    if (endingSignals[i] == signal) {
      sigaction(signal, &previousAction[i], nullptr);
    }
  }
  raise(signal);
}

}  // namespace

void handleEndings() {
  for (std::size_t i = 0; i < endingCount; ++i) {
    sigaction(endingSignals[i], nullptr, &previousAction[i]);
    // What is ignored, a background job's Ctrl-C, stays so.
    if (previousAction[i].sa_handler != SIG_IGN) {
      struct sigaction action {};
      action.sa_handler = cleanUpAndEnd;
      // One clean-up at a time: another ending signal meanwhile waits, and ends nothing twice.
      sigemptyset(&action.sa_mask);
      for (const int other : endingSignals) {
        sigaddset(&action.sa_mask, other);
      }
      sigaction(endingSignals[i], &action, nullptr);
    }
  }
}

namespace {

// A body and its context, its result once it has run, and the signal mask it runs with.
struct StackRun {
  int (*body)(void*);
  void* context;
  int result;
  sigset_t mask;
};

extern "C" void* runStackRun(void* argument) {
  auto* run = static_cast<StackRun*>(argument);
  pthread_sigmask(SIG_SETMASK, &run->mask, nullptr);
  run->result = run->body(run->context);
  return nullptr;
}

// Takes the stack a thread needs; makes it every later thread's default where it is smaller.
void giveThreadsStack(std::size_t bytes) {
#if defined(__GLIBC__)
  pthread_attr_t attributes;
  std::size_t now = 0;
  if (pthread_getattr_default_np(&attributes) == 0) {
    if (pthread_attr_getstacksize(&attributes, &now) == 0 && now < bytes &&
        pthread_attr_setstacksize(&attributes, bytes) == 0) {
      pthread_setattr_default_np(&attributes);
    }
    pthread_attr_destroy(&attributes);
  }
#else
  static_cast<void>(bytes);
#endif
}

}  // namespace

int runWithStack(int (*body)(void*), void* context) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= programStackBytes) {
    return body(context);
  }
  // The C library gave its threads the small limit as their stack when the program started.
  giveThreadsStack(programStackBytes);
  // A thread's stack is no stack of the limit's. This one waits for it with every signal held
  // back, so that each goes to the thread that holds back what it must.
  StackRun run{body, context, 0, {}};
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &run.mask);
  pthread_attr_t attributes;
  pthread_t thread{};
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstacksize(&attributes, programStackBytes) == 0 &&
              pthread_create(&thread, &attributes, runStackRun, &run) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    pthread_sigmask(SIG_SETMASK, &run.mask, nullptr);
    return body(context);
  }
  pthread_join(thread, nullptr);
  pthread_sigmask(SIG_SETMASK, &run.mask, nullptr);
  return run.result;
}
