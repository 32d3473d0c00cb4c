/*
 * Runs a function on a stack mapped for that thread alone, and gives both back together. The
 * constructor fills a Running on the heap, maps the stack and starts the body through a pointer to
 * that Running, which therefore keeps its address until the thread has ended. EndRunning joins
 * before it unmaps or deletes, since the thread uses its stack and body to the last.
 */
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/resources.h"
#include "platform/threads.h"

struct Thread::Running {
  std::function<void()> body;
  void* stack = MAP_FAILED;
  std::size_t stackBytes = 0;
  pthread_t thread{};
};

Thread::Thread(std::function<void()> body) {
  auto running = std::make_unique<Running>();
  running->body = std::move(body);
  const long page = sysconf(_SC_PAGESIZE);
  const auto guard = static_cast<std::size_t>(page > 0 ? page : 4096);
  const std::uint64_t bytes = threadStackBytes();
  running->stackBytes = static_cast<std::size_t>(bytes);
  // Where size_t has 32 bits the cast may lose the upper part of the count; a stack no larger than
  // the guard would leave nothing to run on.
  if (bytes != running->stackBytes || running->stackBytes <= guard) {
    throw std::system_error(EINVAL, std::generic_category(), "thread stack");
  }
  running->stack = mmap(nullptr, running->stackBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (running->stack == MAP_FAILED) {
    throw std::system_error(errno, std::generic_category(), "thread stack");
  }
  // A guard page below, as the C library gives its own stacks: an overflow faults.
  mprotect(running->stack, guard, PROT_NONE);
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstack(&attributes, static_cast<char*>(running->stack) + guard,
                                  running->stackBytes - guard);
    if (error == 0) {
      error = pthread_create(
          &running->thread, &attributes,
          [](void* argument) -> void* {
            static_cast<Running*>(argument)->body();
            return nullptr;
          },
          running.get());
    }
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    munmap(running->stack, running->stackBytes);
    throw std::system_error(error, std::generic_category(), "thread");
  }
  // From here on EndRunning cleans up; it joins without asking, so only a thread that did start
  // may be handed over.
  running_.reset(running.release());
}

void Thread::EndRunning::operator()(Running* running) const noexcept {
  pthread_join(running->thread, nullptr);
  munmap(running->stack, running->stackBytes);
  delete running;
}
