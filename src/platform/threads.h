#pragma once

// The threads a pass starts beside its own: the spellers, and the one that removes the old files.

#include <functional>
#include <memory>

// A thread that runs one function on a stack it maps for itself, of the size the memory check
// counts (threadStackBytes, platform/resources.h), and unmaps once it is joined. The C library's
// own stacks stay mapped after their threads for the next ones, and ulimit -v counts them: a pass
// would find the address space the one before it had less what its threads left there.
class Thread {
 public:
  Thread() noexcept;
  // Takes what the thread runs; starts it. Throws std::system_error when no thread or stack can
  // be had, and std::bad_alloc when no memory is left to start one.
  explicit Thread(std::function<void()> body);
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  // Joins a thread not yet joined.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Returns whether there is a thread that is not yet joined.
  bool joinable() const { return running_ != nullptr; }
  // Waits for the thread to end and unmaps its stack; does nothing when there is none.
  void join();

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};
