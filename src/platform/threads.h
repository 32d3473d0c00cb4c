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
  Thread() noexcept = default;
  // Takes what the thread runs; starts it. Throws std::system_error when no thread or stack can
  // be had, and std::bad_alloc when no memory is left to start one.
  explicit Thread(std::function<void()> body);
  // Moving a thread over one not yet joined joins that one first; leaving one joins it.
  Thread(Thread&& other) noexcept = default;
  Thread& operator=(Thread&& other) noexcept = default;
  ~Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Returns whether there is a thread that is not yet joined.
  bool joinable() const { return running_ != nullptr; }
  // Waits for the thread to end and unmaps its stack; does nothing when there is none.
  void join() { running_.reset(); }

 private:
  struct Running;
  // Takes a running thread; waits for it to end and gives back what it held.
  struct EndRunning {
    void operator()(Running* running) const noexcept;
  };
  std::unique_ptr<Running, EndRunning> running_;
};
