#pragma once

// What the machine lets this process use: memory, the heap's ways with it, processors.

#include <cstdint>
#include <cstdio>

// The headroom this process has for memory, in bytes, UINT64_MAX where nothing can be told. Two
// kinds, because the limits count different things: the address-space and data limits count
// what the process maps, while the system and a container count what is resident, which files
// in a folder kept in memory take too.
struct MemoryHeadroom {
  // Under ulimit -v and -d: the limit less what the process maps, what its heap holds free
  // counted as headroom, since the heap gives that out first.
  std::uint64_t mapped;
  // In the system and in every control group above the process: what is free there, page cache
  // counted as headroom, since the kernel reclaims it, and so is what the process itself holds
  // backed by no file, which a pass's need counts as the program's own.
  std::uint64_t resident;
};

// What the memory control groups this process is in, and every group above them, tell at one
// moment, and the CPU quotas of the groups of its processors.
struct ControlGroups {
  // The least headroom their memory limits leave, UINT64_MAX when there is no limit to be read.
  std::uint64_t headroom = UINT64_MAX;
  // The bytes of files kept in memory charged to the groups the process is in (the least where it
  // is in several), UINT64_MAX when it is in none. Emptying such files gives back to the groups no
  // more than that: the pages of files another group's process wrote stay charged there.
  std::uint64_t fileMemory = UINT64_MAX;
  // The fewest processors their CPU quotas grant, rounded up, 0 when none has a quota.
  unsigned processors = 0;
};

// Takes a folder that stands for "/" ("" for the system's own); returns what the control groups
// tell, reading /proc and the control group file systems under that folder, each file once, a
// line at a time into a few small blocks of the heap, so that a line of any length is read whole
// on a small stack. Throws std::bad_alloc when not even those can be had. Control groups are
// Linux's: elsewhere, none.
ControlGroups controlGroups(const char* root);

// Takes the processors and the bytes of a page; returns what a memory control group's use may
// rise by from one moment to the next without a process of the program's, which is left out of
// a group's headroom, so that a size at the edge is refused or accepted steadily rather than by
// the moment it is asked. Cannot fail.
std::uint64_t controlGroupMargin(long processors, long pageBytes);

// Takes what the control groups tell; returns the headroom this process has now, their headroom
// among it. Reads the system's files as controlGroups does, and throws as it does.
MemoryHeadroom availableMemory(const ControlGroups& groups);

// What a file takes of memory, for a folder on a file system kept in memory (tmpfs).
struct FileMemory {
  bool inMemory;            // The file, or the folder where it would be made, is in memory.
  std::uint64_t heldBytes;  // What emptying the file would give back.
};

// Takes an open stream; returns whether what is written to it is kept in memory: a regular file
// on a file system in memory (tmpfs). Cannot fail.
bool streamInMemory(std::FILE* stream);

// Takes a file's path and the folder it is in (where it would be made); returns what it takes
// of memory. Cannot fail.
FileMemory fileMemory(const char* path, const char* folder = ".");

// The heap.

// Asks the heap to keep the memory the program gives back, for the next stage of a pass and
// the next pass to use again, rather than returning it to the system and having fresh pages
// faulted in each time. Does nothing where the heap offers no such setting; cannot fail.
void keepFreedMemory();

// Gives the memory the heap has kept back to the system, for when the program is about to
// wait with little in use. Does nothing where the heap offers no such call; cannot fail.
void returnFreedMemory();

// Processors and threads.

// Takes what the control groups tell; returns how many processors this process may run on at
// once: those its affinity allows, and no more than a group's CPU quota grants; at least 1.
// Cannot fail.
unsigned usableProcessors(const ControlGroups& groups);

// Returns the address space a thread's stack takes, which counts against ulimit -v like any
// other mapping: what a Thread (platform/threads.h) maps. Cannot fail.
std::uint64_t threadStackBytes();
