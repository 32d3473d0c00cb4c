#include <thread>
#include <utility>

#include "platform/threads.h"

// Windows frees a thread's stack as the thread ends: the runtime's threads leave nothing mapped.
struct Thread::Running {
  std::thread thread;
};

// The thread starts once its place is had: a running thread whose place cannot be had would
// end the program as it went.
Thread::Thread(std::function<void()> body) : running_(new Running) {
  running_->thread = std::thread(std::move(body));
}

// A thread that failed to start has nothing to join.
void Thread::EndRunning::operator()(Running* running) const noexcept {
  if (running->thread.joinable()) {
    running->thread.join();
  }
  delete running;
}
