#pragma once

// The files a pass writes: their folder and its room, opening, emptying, writing behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Takes a folder ("" for the current one) and a file name; returns the file's path in it.
std::string pathIn(const std::string& folder, const char* name);

// Takes a folder; returns, in the system's words, why no file can be made in it (it does not
// exist, is no folder, or may not be written), or null when nothing is known against it.
const char* folderProblem(const std::string& folder);

// What a folder's file system has room for, for the files about to be written there.
struct DiskRoom {
  std::uint64_t freeBytes;   // What may still be written there; UINT64_MAX when none can tell.
  std::uint64_t blockBytes;  // The unit it gives room in: a file takes whole ones.
};

// Takes a folder ("" for the current one); returns its file system's room. Cannot fail.
DiskRoom diskRoom(const std::string& folder);

// Takes a file's path; returns the bytes of room that emptying it gives back: none when it
// does not exist, is no regular file, or has other names that keep its data. Cannot fail.
std::uint64_t fileDiskBytes(const char* path);

// Takes a file's path (UTF-8 on Windows); opens the file for writing in binary mode, creating it
// when it is absent but keeping what it holds, and holds it against other passes until it is
// closed: while one program writes it, another cannot open it. A FIFO with no reader cannot be
// opened either, rather than being waited for. The stream is unbuffered: each write goes to the
// file as it is. Returns null when the file cannot be opened.
std::FILE* openKeepingContents(const char* name);

// Takes a file from openKeepingContents; empties it, so that what is written next is all it
// holds. Devices, which cannot be emptied, are left as they are. Returns false on failure.
bool emptyFile(std::FILE* file);

// The line end of the platform's text files, written by the program itself into binary files.
extern const char textLineEnd[];

// Writing behind: for an output far larger than the memory left beside the program, as in a
// container near its limit, what has been written is sent on to the disk and dropped from the
// page cache a stretch at a time, so that the output holds at most two stretches of the cache.
// Without it the cache fills the container with pages waiting for the disk, and the kernel
// ends the program when it needs a page for its own bookkeeping and cannot wait for them.

// The page cache an output written behind holds at most, in bytes.
constexpr std::uint64_t writeBehindCacheBytes = 2U << 20U;

// A stream being written behind, or not (`fd` -1).
struct WriteBehind {
  int fd = -1;
  std::uint64_t start = 0;    // Its offset when writing behind began.
  std::uint64_t written = 0;  // Bytes written through it since.
};

// Takes an unbuffered stream about to be written; returns its record for writing behind when it
// is a regular file, and a record that does nothing otherwise. Cannot fail.
WriteBehind startWriteBehind(std::FILE* stream);

// Takes a record and the bytes just written through its stream; for each stretch they fill,
// sends it on to the disk, waits until the stretch before it is there and drops that from the
// cache. Failures are ignored: the bytes are written either way.
void wroteBehind(WriteBehind& behind, std::size_t bytes);
