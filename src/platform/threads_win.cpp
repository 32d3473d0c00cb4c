#include <thread>
#include <utility>

#include "platform/threads.h"

// Windows frees a thread's stack as the thread ends: the runtime's threads leave nothing mapped.
struct Thread::Running {
  std::thread thread;
};

// The thread starts once its place is had: a running thread whose place cannot be had would
// end the program as it went.
Thread::Thread(std::function<void()> body) : running_(std::make_unique<Running>()) {
  running_->thread = std::thread(std::move(body));
}

Thread::Thread() noexcept = default;

Thread::Thread(Thread&& other) noexcept : running_(std::move(other.running_)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    running_ = std::move(other.running_);
  }
  return *this;
}

Thread::~Thread() {
  join();
}

void Thread::join() {
  if (running_ == nullptr) {
    return;
  }
  running_->thread.join();
  running_.reset();
}
