#include <dirent.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/ending_signals_posix.h"
#include "platform/files.h"
#include "platform/new_files.h"
#include "platform/process.h"

std::string pathIn(const std::string& folder, const char* name) {
  if (folder.empty()) {
    return name;
  }
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

namespace {

// Takes a file system's figures; returns whether it holds files at all: /proc and sysfs have
// no blocks to give.
bool holdsFiles(const struct statvfs& system) {
  return system.f_frsize != 0 && system.f_blocks != 0;
}

// Takes a file system's figures; returns its headroom.
DiskHeadroom headroomOf(const struct statvfs& system) {
  if (!holdsFiles(system)) {
    return {std::numeric_limits<std::uint64_t>::max(), 1};
  }
  // What an unprivileged writer may have: the blocks and inodes kept for root are not the
  // user's to fill. btrfs, which makes inodes as it goes, counts none.
  return {static_cast<std::uint64_t>(system.f_bavail) * system.f_frsize, system.f_frsize,
          system.f_files == 0 ? std::numeric_limits<std::uint64_t>::max()
                              : static_cast<std::uint64_t>(system.f_favail)};
}

// Takes a path; returns its folder, "." for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Returns a value that differs from call to call and run to run, for temporary names.
std::uint64_t entropy() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(now.tv_sec) << 30U ^
         static_cast<std::uint64_t>(getpid()) << 40U;
}

// The temporary names of the new files being written, for a signal that ends the program to
// remove them: fixed space, since the handler may take no memory. A pass writes six files at
// most, and a run of --count keeps its two PDFs beside its passes' files.
constexpr std::size_t pendingNames = 8;
char pendingName[pendingNames][4096];
volatile std::sig_atomic_t pendingSet[pendingNames] = {};

// Removes the new files' temporary names: the clean-up's step before a signal ends the program.
void removePendingNames() {
  for (std::size_t i = 0; i < pendingNames; ++i) {
    if (pendingSet[i] != 0) {
      unlink(pendingName[i]);
    }
  }
}

// Takes a temporary name; keeps it for removal should the program be ended by a signal. Returns
// its slot, or -1 when none is free.
int keepPending(const std::string& name) {
  cleanUpOnEnding(removePendingNames);
  for (std::size_t i = 0; i < pendingNames; ++i) {
    if (pendingSet[i] == 0 && name.size() < sizeof pendingName[i]) {
      std::memcpy(pendingName[i], name.c_str(), name.size() + 1);
      pendingSet[i] = 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Takes a temporary name; forgets it if it was kept.
void dropPending(const std::string& name) {
  for (std::size_t i = 0; i < pendingNames; ++i) {
    if (pendingSet[i] != 0 && name == pendingName[i]) {
      pendingSet[i] = 0;
    }
  }
}

// The ending signals held back for as long as it lives, on this thread, and then delivered.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : endingSignals) {
      sigaddset(&ending, signal);
    }
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

// Takes a folder and what stands at a path in it (null for nothing); returns whether this user
// may put a new file there by rename and keep the old one's owner: the folder may be written,
// the file is this user's (or the user is root), and in a sticky folder (/tmp) only the
// folder's owner or the file's may replace the file.
bool mayReplace(const std::string& folder, const struct stat* old) {
  struct stat status {};
  if (access(folder.c_str(), W_OK | X_OK) != 0 || stat(folder.c_str(), &status) != 0) {
    return false;
  }
  const uid_t user = geteuid();
  // Another user's file would become this one's: it is written through instead, as before.
  if (old != nullptr && old->st_uid != user && user != 0) {
    return false;
  }
  return old == nullptr || (status.st_mode & S_ISVTX) == 0 || user == 0 || status.st_uid == user;
}

// Takes a path; returns whether another file is mounted on it (`mount --bind`), which no rename
// may move: it is written through instead.
bool mountedOn(const std::string& path) {
#if defined(STATX_ATTR_MOUNT_ROOT)
  struct statx status {};
  return statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) == 0 &&
         (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  static_cast<void>(path);
  return false;
#endif
}

// Takes the path of a plain file; returns whether it may be changed at all: an append-only file
// (chattr +a) may be neither replaced nor emptied, as an immutable one (+i) may not, which
// access() already refuses. Sets errno when not.
bool mayChange(const std::string& path) {
#if defined(FS_IOC_GETFLAGS)
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    return true;  // What cannot be read is asked no further: the rename will tell.
  }
  int flags = 0;
  const bool kept = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  close(fd);
  if (kept) {
    errno = EPERM;
    return false;
  }
#else
  static_cast<void>(path);
#endif
  return true;
}

// Takes an open file with no name; returns whether a name can be given it through /proc, which
// takes no privilege.
bool nameable(int fd) {
  char proc[32];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  struct stat status {};
  return stat(proc, &status) == 0;
}

// Takes a file descriptor; returns it as an unbuffered stream, or null (closing it) on failure.
std::FILE* unbufferedStream(int fd) {
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  // Written in large pieces already, which go straight to the descriptor.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Takes the path of an old file, what it is and a new file's descriptor; gives the new file all
// that the old one has of who may do what with it, as `cp --preserve=all` would: its owner
// (which only root may give away) and group, its mode, and its extended attributes, its access
// list (ACL) and `user.*` among them. Returns false when any of it cannot be given, as where the
// new file's file system holds no such attributes or the user may not set its group: the file
// is then written in place rather than replaced by one that lets others do more, or less.
bool carryOver(const std::string& path, const struct stat& old, int fd) {
  struct stat made {};
  if (fstat(fd, &made) != 0) {
    return false;
  }
  // The mode last, whose set-id bits a change of owner clears.
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    return false;
  }
  // On the stack while they are small, as they nearly always are: taken from the heap while
  // the pass's large buffers are, a block would keep the heap from shrinking after them, and a
  // size accepted once would be refused at the next pass under an address-space limit.
  char nameSpace[1024];
  char valueSpace[1024];
  std::vector<char> largeNames;
  std::vector<char> largeValue;
  char* names = nameSpace;
  std::size_t namesBytes = sizeof nameSpace;
  ssize_t listed = 0;
  while ((listed = listxattr(path.c_str(), names, namesBytes)) == -1 && errno == ERANGE) {
    largeNames.resize(namesBytes * 4);
    names = largeNames.data();
    namesBytes = largeNames.size();
  }
  if (listed == -1) {
    // A file system with no such attributes has none to carry.
    return errno == ENOTSUP;
  }
  char* value = valueSpace;
  std::size_t valueBytes = sizeof valueSpace;
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    const char* const name = names + at;
    ssize_t bytes = 0;
    while ((bytes = getxattr(path.c_str(), name, value, valueBytes)) == -1 && errno == ERANGE) {
      largeValue.resize(valueBytes * 4);
      value = largeValue.data();
      valueBytes = largeValue.size();
    }
    if (bytes == -1 || fsetxattr(fd, name, value, static_cast<std::size_t>(bytes), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Takes a path, the old file there (null for none) and the new file; opens the new file to
// replace it, with no name where the file system allows, else under its temporary name. Returns
// the descriptor, or -1 when none can be made or it cannot be given all that the old file had
// (see carryOver), nothing then left of it.
int openReplacement(const std::string& path, const struct stat* old, NewFile& file) {
  file.temporary = temporaryNameFor(path, "/", entropy());
#if defined(O_TMPFILE)
  int fd = open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd != -1 && !nameable(fd)) {
    close(fd);
    fd = -1;
  }
#else
  int fd = -1;
#endif
  // A stop between making the name and keeping it for removal would leave the file behind.
  const EndingSignalsHeld held;
  for (int tries = 0; fd == -1 && tries < 16; ++tries) {
    fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    file.named = fd != -1;
    if (fd == -1 && errno != EEXIST) {
      break;
    }
    if (fd == -1) {
      drawLetters(file.temporary, entropy());
    }
  }
  if (fd == -1) {
    file.temporary.clear();
    return -1;
  }
  if (file.named) {
    keepPending(file.temporary);
  }
  if (old != nullptr && !carryOver(path, *old, fd)) {
    close(fd);
    if (file.named) {
      unlink(file.temporary.c_str());
      dropPending(file.temporary);
      file.named = false;
    }
    file.temporary.clear();
    return -1;
  }
  // Held for as long as it is open, so that another run can tell it from a stale one.
  flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Takes a new file under its temporary name; puts it in its place. Returns false, with errno
// set, on failure.
bool putInPlace(NewFile& file) {
#if defined(RENAME_EXCHANGE)
  // The file system that last refused to exchange two names, which would refuse every other
  // pair too: asking it again would only widen the time the renames take (a network's or FUSE's
  // round trip each), in which a kill leaves a pair of two mazes.
  static bool refused = false;
  static dev_t refusedBy = 0;
  struct stat status {};
  const bool known = stat(file.temporary.c_str(), &status) == 0;
  if (!(refused && known && status.st_dev == refusedBy)) {
    // Exchanged with the old file, which is removed later: renamed over an old file, ext4 first
    // writes the new one out, so that a crash cannot leave it empty, in the user's wait, where
    // the flusher writes out a file that takes a free name later.
    if (renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.path.c_str(), RENAME_EXCHANGE) ==
        0) {
      file.holdsOld = true;
      return true;
    }
    if (errno != EINVAL && errno != ENOENT && errno != ENOSYS) {
      return false;
    }
    if (errno != ENOENT && known) {  // No old file to exchange with is no refusal.
      refused = true;
      refusedBy = status.st_dev;
    }
  }
#endif
  return rename(file.temporary.c_str(), file.path.c_str()) == 0;
}

// Takes a new file; removes its temporary name, if it has taken it.
void removeTemporary(NewFile& file) {
  if (file.named) {
    unlink(file.temporary.c_str());
    file.named = false;
  }
}

}  // namespace

const char* folderProblem(const std::string& folder) {
  const char* const path = folder.empty() ? "." : folder.c_str();
  struct stat status {};
  if (stat(path, &status) != 0) {
    return std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    return std::strerror(ENOTDIR);
  }
  if (access(path, W_OK | X_OK) != 0) {
    return std::strerror(errno);
  }
  struct statvfs system {};
  if (statvfs(path, &system) == 0 && !holdsFiles(system)) {
    return std::strerror(EOPNOTSUPP);
  }
  return nullptr;
}

FileSpot fileSpot(const std::string& path) {
  FileSpot spot;
  struct stat status {};
  struct statvfs system {};
  const bool exists = stat(path.c_str(), &status) == 0;
  const std::string where = exists ? path : folderOf(path);
  if (!exists && stat(where.c_str(), &status) != 0) {
    spot.headroom = {std::numeric_limits<std::uint64_t>::max(), 1};
    return spot;
  }
  spot.device = static_cast<std::uint64_t>(status.st_dev);
  spot.exists = exists;
  spot.headroom = statvfs(where.c_str(), &system) == 0
                      ? headroomOf(system)
                      : DiskHeadroom{std::numeric_limits<std::uint64_t>::max(), 1};
  if (exists && S_ISREG(status.st_mode) && status.st_nlink == 1) {
    spot.oldBytes = static_cast<std::uint64_t>(status.st_blocks) * 512U;
  }
  return spot;
}

bool settleFreeSpace(const std::string& path) {
#if defined(__linux__)
  struct stat status {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return false;  // A FIFO or a device is opened by no check.
  }
  const std::string where = exists ? path : folderOf(path);
  struct statfs system {};
  if (statfs(where.c_str(), &system) != 0 ||
      static_cast<std::uint32_t>(system.f_type) != BTRFS_SUPER_MAGIC) {
    return false;
  }
  const int fd = open(where.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd == -1) {
    return false;
  }
  const bool settled = syncfs(fd) == 0;
  close(fd);
  return settled;
#else
  static_cast<void>(path);
  return false;
#endif
}

bool streamSpot(std::FILE* stream, FileSpot& spot) {
  const int fd = fileno(stream);
  struct stat status {};
  struct statvfs system {};
  if (fd == -1 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      fstatvfs(fd, &system) != 0) {
    return false;
  }
  spot = {static_cast<std::uint64_t>(status.st_dev), headroomOf(system), 0};
  return true;
}

bool holdFolder(const std::string& folder, FolderHold& hold) {
  hold.handle = -1;
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1) {
    return true;  // A folder that may not be read cannot be held; its files still can be.
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool another = errno == EWOULDBLOCK;
    close(fd);
    return !another;
  }
  hold.handle = fd;
  return true;
}

void releaseFolder(FolderHold& hold) {
  if (hold.handle != -1) {
    close(static_cast<int>(hold.handle));
    hold.handle = -1;
  }
}

void removeStaleFiles(const std::string& folder) {
  DIR* const entries = opendir(folder.empty() ? "." : folder.c_str());
  if (entries == nullptr) {
    return;
  }
  const int at = dirfd(entries);
  for (const dirent* entry = readdir(entries); entry != nullptr; entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (!isTemporaryName(name)) {
      continue;
    }
    // A running pass holds its new files: only those no one holds are stale.
    const int fd = openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd != -1 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(at, name.c_str(), 0);
    }
    if (fd != -1) {
      close(fd);
    }
  }
  closedir(entries);
}

bool openNewFile(const std::string& path, bool replace, NewFile& file) {
  file = NewFile{};
  file.path = path;
  struct stat old {};
  const bool exists = lstat(path.c_str(), &old) == 0;
  const bool plain = !exists || (S_ISREG(old.st_mode) && old.st_nlink == 1 && !mountedOn(path));
  if (exists && plain && (access(path.c_str(), W_OK) != 0 || !mayChange(path))) {
    // A file this user may not write is not replaced behind its back, nor one the system keeps
    // as it is.
    file.error = errno;
    return false;
  }
  if (replace && plain && mayReplace(folderOf(path), exists ? &old : nullptr)) {
    const int fd = openReplacement(path, exists ? &old : nullptr, file);
    if (fd != -1) {
      file.file = unbufferedStream(fd);
      if (file.file == nullptr) {
        file.error = errno;
        removeTemporary(file);
        return false;
      }
      return true;
    }
  }
  return openInPlace(path, file);
}

void cutNewFile(NewFile& file, std::uint64_t bytes) {
  struct stat status {};
  const int fd = fileno(file.file);
  if (file.inPlace && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const int cut = ftruncate(fd, static_cast<off_t>(bytes));
    static_cast<void>(cut);
  }
}

std::size_t finishNewFiles(NewFile* files, std::size_t count, bool whole) {
  // A stop while the names change would leave a pair of two mazes.
  const EndingSignalsHeld held;
  std::size_t failed = count;
  const auto fail = [&](std::size_t i) {
    if (failed == count) {
      failed = i;
      files[i].error = errno;
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    NewFile& file = files[i];
    if (whole && failed == count && file.file != nullptr && !file.inPlace && !file.named) {
      // A file with no name is gone once closed: it takes its temporary name first.
      char proc[32];
      std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fileno(file.file));
      for (int tries = 0; tries < 16 && !file.named; ++tries) {
        file.named =
            linkat(AT_FDCWD, proc, AT_FDCWD, file.temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!file.named && (errno != EEXIST || tries == 15)) {
          fail(i);
          break;
        }
        if (!file.named) {
          drawLetters(file.temporary, entropy());
        }
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    NewFile& file = files[i];
    if (file.file != nullptr) {
      const bool flushed = std::fflush(file.file) == 0;
      if (std::fclose(file.file) != 0 || !flushed) {
        fail(i);
      }
      file.file = nullptr;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    NewFile& file = files[i];
    if (whole && failed == count && file.named) {
      if (putInPlace(file)) {
        file.named = file.holdsOld;
      } else {
        fail(i);
      }
    }
    if (!file.holdsOld) {
      removeTemporary(file);
    }
  }
#if defined(RENAME_EXCHANGE)
  // A rename refused after others went through, which nothing told before it was asked, would
  // leave a pair of two mazes: the exchanges before it are exchanged back, and their new files
  // go.
  for (std::size_t i = 0; i < failed && failed < count; ++i) {
    NewFile& file = files[i];
    if (file.holdsOld && renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.path.c_str(),
                                   RENAME_EXCHANGE) == 0) {
      file.holdsOld = false;
      removeTemporary(file);
    }
  }
#endif
  for (std::size_t i = 0; i < count; ++i) {
    dropPending(files[i].temporary);
    if (files[i].holdsOld) {
      keepPending(files[i].temporary);  // A stop before it is removed removes it.
    }
  }
  return failed;
}

void removeOldFiles(NewFile* files, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (files[i].holdsOld) {
      removeTemporary(files[i]);
      files[i].holdsOld = false;
      dropPending(files[i].temporary);
    }
  }
}

std::FILE* openKeepingContents(const char* name) {
  // Not waiting, so that a FIFO with no reader fails at once; writes wait as usual.
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd == -1) {
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  // Another program's pass holds it. Where a file system has no such locks, it is written as
  // it always was. A device (/dev/null, /dev/full) is every program's, none of them a maze's
  // file: it is never held, so that mazes writing to it at once do not shut each other out.
  struct stat status {};
  const bool device =
      fstat(fd, &status) == 0 && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode));
  const bool held = !device && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 || held) {
    const int error = held ? EBUSY : errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  return unbufferedStream(fd);
}

bool emptyFile(std::FILE* file) {
  const int fd = fileno(file);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return false;
  }
  return !S_ISREG(status.st_mode) || ftruncate(fd, 0) == 0;
}

const char textLineEnd[] = "\n";

namespace {

constexpr std::uint64_t stretchBytes = writeBehindCacheBytes / 2;

}  // namespace

WriteBehind startWriteBehind(std::FILE* stream) {
  const int fd = fileno(stream);
  struct stat status {};
  if (fd == -1 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return {};
  }
  // A stream that appends, as `2>>file` opens one, writes at the end wherever it stands.
  const int flags = fcntl(fd, F_GETFL);
  const off_t at = flags != -1 && (flags & O_APPEND) != 0 ? status.st_size : lseek(fd, 0, SEEK_CUR);
  return {fd, at > 0 ? static_cast<std::uint64_t>(at) : 0, 0};
}

void wroteBehind(WriteBehind& behind, std::size_t bytes) {
  if (behind.fd == -1) {
    return;
  }
  const std::uint64_t filledBefore = behind.written / stretchBytes;
  behind.written += bytes;
  for (std::uint64_t stretch = filledBefore; stretch < behind.written / stretchBytes; ++stretch) {
    const auto at = static_cast<off_t>(behind.start + stretch * stretchBytes);
    const auto length = static_cast<off_t>(stretchBytes);
#if defined(__linux__)
    sync_file_range(behind.fd, at, length, SYNC_FILE_RANGE_WRITE);
    if (stretch > 0) {
      sync_file_range(
          behind.fd, at - length, length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      posix_fadvise(behind.fd, at - length, length, POSIX_FADV_DONTNEED);
    }
#else
    static_cast<void>(at);
    static_cast<void>(length);
#endif
  }
}
