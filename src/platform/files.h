#pragma once

// The files a pass writes: their folder and its headroom, opening them new beside the old ones,
// putting them in place, and writing behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Takes a folder ("" for the current one) and a file name; returns the file's path in it.
std::string pathIn(const std::string& folder, const char* name);

// Takes a folder; returns, in the system's words, why no file can be made in it (it does not
// exist, is no folder, may not be written, or its file system holds no files, as /proc), or
// null when nothing is known against it.
const char* folderProblem(const std::string& folder);

// What a file system has headroom for, for the files about to be written there.
struct DiskHeadroom {
  std::uint64_t freeBytes;   // What may still be written there; UINT64_MAX when none can tell.
  std::uint64_t blockBytes;  // The unit it gives space in: a file takes whole ones.
  // The files that may still be made there, each taking an inode; UINT64_MAX where none can
  // tell or a file system makes its inodes as it needs them.
  std::uint64_t freeFiles = UINT64_MAX;
};

// Where one of a pass's files lands, as its disk sees it.
struct FileSpot {
  std::uint64_t device = 0;  // The file system it is on: spots on one share its headroom.
  DiskHeadroom headroom{};
  // The bytes of headroom the old file there gives back when it is emptied or replaced: none when
  // there is none, it is no regular file, or other names keep its data.
  std::uint64_t oldBytes = 0;
  // Whether something stands there, to be written in place without a new file.
  bool exists = false;
};

// Takes a file's path; returns where it lands: the file system of what it names, through a
// symbolic link, or of its folder when it does not exist yet. Cannot fail.
FileSpot fileSpot(const std::string& path);

// Takes a stream; returns whether it writes to a regular file, and if so where that lands, its
// old bytes not counted, since what is written goes on after them.
bool streamSpot(std::FILE* stream, FileSpot& spot);

// Takes a file's path; where its file system tells its free space as of its last commit (btrfs:
// what was written since still waits for its blocks, what was removed still holds them), commits
// it, so that fileSpot tells what is free now. Returns whether it did; cannot fail otherwise.
bool settleFreeSpace(const std::string& path);

// A pass's hold on its folder against every other pass in it, from before its files are
// opened until they are in place, so that two runs never mix their mazes' files.
struct FolderHold {
  std::intptr_t handle = -1;
};

// Takes a folder and a hold; holds the folder. Returns false when another pass holds it. Where
// the system cannot hold a folder, returns true and holds nothing.
bool holdFolder(const std::string& folder, FolderHold& hold);

// Takes a hold; lets the folder go.
void releaseFolder(FolderHold& hold);

// Takes a folder this pass holds; removes what a pass ended without warning (a kill) left there
// of any file's new version under a temporary name, when no running pass holds it, whatever
// files this pass writes. Errors are ignored.
void removeStaleFiles(const std::string& folder);

// One of a pass's files, as it is written: a new file beside the old one, to be put in its place
// once all of the pass's files are whole, or the old file itself, written in place.
struct NewFile {
  std::FILE* file = nullptr;
  std::string path;  // Where it ends.
  // The name it is written under, or, while it has none, takes just before it is put in place;
  // "" in place.
  std::string temporary;
  bool named = false;  // Whether it has its temporary name yet.
  bool inPlace = false;
  // Put in place, with the old file it replaced left under its temporary name, to be removed.
  bool holdsOld = false;
  // On Windows, both names in UTF-16 for its own calls, made when it is opened, so that putting
  // it in place takes no memory.
  std::wstring widePath;
  std::wstring wideTemporary;
  int error = 0;  // Why it could not be opened, written or put in place: an errno value.
};

// Takes a path, whether it may be replaced and the file to set; opens a new file for it, unnamed
// where the system allows (else under a temporary name in the same folder), with all the old
// file has of who may do what with it (owner, group, mode, access list, extended attributes).
// Where the path is not a plain file of its own (a symbolic link, a file with other names, a
// FIFO, a device, a name another file is mounted on), cannot be replaced by this user, cannot be
// given all that, or `replace` is false, opens the file itself as openKeepingContents does, to
// be written in place. Either way unbuffered, in binary mode. Returns false, with `error` set,
// when it cannot be opened (or is append-only or immutable); nothing is then left.
bool openNewFile(const std::string& path, bool replace, NewFile& file);

// Takes a file from openNewFile; empties it when it is written in place. Returns false, with
// `error` set, on failure.
bool readyNewFile(NewFile& file);

// Takes a file written in place and the bytes of it written whole; cuts it back to those, so
// that a failed write leaves a beginning of the new text rather than one with a hole. Devices
// and FIFOs are left as they are. Errors are ignored.
void cutNewFile(NewFile& file, std::uint64_t bytes);

// Takes a pass's files and whether all were written whole; with the ending signals held back,
// closes them and, when all were whole and all close, puts the new ones in place, each by one
// rename (where it can, an exchange that leaves the old file under the temporary name, for
// removeOldFiles); otherwise removes them, so that the old files stay as they were. Returns the
// index of the first file that failed to close or to be put in place, or `count` when none did
// (or none was whole).
std::size_t finishNewFiles(NewFile* files, std::size_t count, bool whole);

// Takes a pass's files after finishNewFiles; removes the old files they replaced, which frees
// their blocks, long for a large file, and so is left until the maze is in place. Errors are
// ignored.
void removeOldFiles(NewFile* files, std::size_t count);

// Takes a file path (UTF-8 on Windows); opens the file for writing in binary mode, creating it
// when it is absent but keeping what it holds, and holds it against other passes until it is
// closed: while one program writes it, another cannot open it; a device is never held. A FIFO with
// no reader cannot be opened either, rather than being waited for. The stream is unbuffered: each
// write goes to the file as it is. Returns null, with errno set, when the file cannot be opened.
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
