#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <limits>
#include <new>
#include <string>

#include "platform/files.h"
#include "platform/new_files.h"
#include "platform/process.h"
#include "platform/windows_text.h"

std::string pathIn(const std::string& folder, const char* name) {
  if (folder.empty()) {
    return name;
  }
  const char last = folder.back();
  return last == '/' || last == '\\' || last == ':' ? folder + name : folder + '\\' + name;
}

const char* folderProblem(const std::string& folder) {
  if (folder.empty()) {
    return nullptr;
  }
  const DWORD attributes = GetFileAttributesW(wideFromUtf8(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return "No such file or directory";
  }
  // Whether it may be written is the access list's to say, when a file is opened.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? "Not a directory" : nullptr;
}

namespace {

// Takes a Windows error; returns the errno value nearest it, for the messages.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// Takes a path; returns its folder with its separator, "." for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\:");
  if (slash == std::string::npos) {
    return ".";
  }
  return path.substr(0, slash + 1);
}

// Returns a value that differs from call to call and run to run, for temporary names.
std::uint64_t entropy() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart) ^
         static_cast<std::uint64_t>(GetCurrentProcessId()) << 40U;
}

// Takes a path that exists, or a folder; returns the headroom of the volume it is on and that
// volume's serial number.
FileSpot spotOf(const std::wstring& where) {
  FileSpot spot;
  spot.headroom = {std::numeric_limits<std::uint64_t>::max(), 1};
  wchar_t volume[MAX_PATH + 1] = {};
  if (GetVolumePathNameW(where.c_str(), volume, MAX_PATH) == 0) {
    return spot;
  }
  // The volume's serial number, asked of the file or folder itself.
  const HANDLE opened =
      CreateFileW(where.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  if (opened != INVALID_HANDLE_VALUE) {
    if (GetFileInformationByHandle(opened, &information) != 0) {
      spot.device = information.dwVolumeSerialNumber;
    }
    CloseHandle(opened);
  }
  ULARGE_INTEGER available{};
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD clusters = 0;
  const std::uint64_t cluster =
      GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) != 0
          ? std::uint64_t{sectorsPerCluster} * bytesPerSector
          : 4096;
  if (GetDiskFreeSpaceExW(where.c_str(), &available, nullptr, nullptr) != 0) {
    spot.headroom = {available.QuadPart, cluster != 0 ? cluster : 4096};
  }
  return spot;
}

// Takes a path that exists; returns whether it is a plain file of its own: a file on a disk
// (no device, as a link to one may lead to) with no other name.
bool plainFile(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool plain =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) != 0 &&
      information.nNumberOfLinks == 1 &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
          0;
  CloseHandle(file);
  return plain;
}

// Takes a file open for deleting and whether it goes when its last handle closes; says so to the
// system. Returns false on failure.
bool deleteOnClose(HANDLE file, bool goes) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = goes ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

// Held while a pass's new files are put in place, and by a console event that would end the
// program, which takes it and keeps it: Ctrl-C, Ctrl-Break or a closed console ends the program
// before the first rename or after the last.
SRWLOCK namesChanging = SRWLOCK_INIT;

// Waits for the new files being put in place, if any, and keeps them from changing after:
// the clean-up's step before a console event ends the program.
void waitForNamesToChange() {
  AcquireSRWLockExclusive(&namesChanging);
}

// Takes a path; returns 0 when the file there, if any, may be replaced now, else the Windows
// error its replacing would meet: a file another program holds open (an editor, a shell's
// redirection) cannot be renamed over. Opened unshared, it is open to no one else.
DWORD replaceRefusal(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
  }
  CloseHandle(file);
  return 0;
}

// Takes a new file; removes its temporary name, if it has taken it.
void removeTemporary(NewFile& file) {
  if (file.named) {
    DeleteFileW(file.wideTemporary.c_str());
    file.named = false;
  }
}

}  // namespace

FileSpot fileSpot(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) == 0) {
    return spotOf(wideFromUtf8(folderOf(path)));
  }
  FileSpot spot = spotOf(wide);
  spot.exists = true;
  if (plainFile(wide)) {
    const std::uint64_t bytes = std::uint64_t{data.nFileSizeHigh} << 32U | data.nFileSizeLow;
    spot.oldBytes = (bytes + spot.headroom.blockBytes - 1) / spot.headroom.blockBytes *
                    spot.headroom.blockBytes;
  }
  return spot;
}

bool streamSpot(std::FILE* stream, FileSpot& spot) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
    return false;
  }
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH, FILE_NAME_NORMALIZED);
  if (length == 0 || length > MAX_PATH) {
    return false;
  }
  spot = spotOf(path);
  spot.oldBytes = 0;
  return true;
}

// NTFS tells its free space as it is.
bool settleFreeSpace(const std::string& path) {
  static_cast<void>(path);
  return false;
}

bool holdFolder(const std::string& folder, FolderHold& hold) {
  hold.handle = -1;
  const std::wstring wide = wideFromUtf8(folder.empty() ? "." : folder);
  // The folder by what it is, its volume and its number there, not by the text of its path: a
  // link to it, or another spelling of it, names the same folder, and a folder whose name
  // differs only in case, where the file system tells cases apart, is another.
  const HANDLE opened = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return true;  // A folder that cannot be opened cannot be held; its files still can be.
  }
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known = GetFileInformationByHandle(opened, &identity) != 0;
  CloseHandle(opened);
  if (!known) {
    return true;
  }
  // A mutex named for the folder: an object of the session, gone with the last program that
  // holds it, so that nothing is left on the disk.
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\maze-folder-%08lx-%08lx%08lx",
                static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                static_cast<unsigned long>(identity.nFileIndexHigh),
                static_cast<unsigned long>(identity.nFileIndexLow));
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    return true;
  }
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return false;
  }
  hold.handle = reinterpret_cast<std::intptr_t>(mutex);
  return true;
}

void releaseFolder(FolderHold& hold) {
  if (hold.handle != -1) {
    const auto mutex = reinterpret_cast<HANDLE>(hold.handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    hold.handle = -1;
  }
}

void removeStaleFiles(const std::string& folder) {
  const std::string prefix = folder.empty() ? "" : pathIn(folder, "");
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(wideFromUtf8(prefix + ".*.maze-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::string name = narrowFromWide(found.cFileName, CP_UTF8);
    if (isTemporaryName(name)) {
      // A running pass holds its new files open, unshared for deleting: only stale ones go.
      DeleteFileW(wideFromUtf8(prefix + name).c_str());
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

bool openNewFile(const std::string& path, bool replace, NewFile& file) {
  file = NewFile{};
  file.path = path;
  file.widePath = wideFromUtf8(path);
  const std::wstring& wide = file.widePath;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    file.error = EACCES;  // A file this user may not write is not replaced behind its back.
    return false;
  }
  const bool plain =
      !exists || ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0 &&
                  plainFile(wide));
  if (replace && plain) {
    file.temporary = temporaryNameFor(path, "/\\:", entropy());
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 16 && handle == INVALID_HANDLE_VALUE; ++tries) {
      file.wideTemporary = wideFromUtf8(file.temporary);
      handle = CreateFileW(file.wideTemporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
        break;
      }
      if (handle == INVALID_HANDLE_VALUE) {
        drawLetters(file.temporary, entropy());
      }
    }
    if (handle != INVALID_HANDLE_VALUE) {
      file.named = true;
      // Gone with its handle until it is put in place, however the program ends: by Ctrl-C, by
      // a closed console, by the task manager.
      deleteOnClose(handle, true);
      cleanUpOnEnding(waitForNamesToChange);
      const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
      file.file = fd != -1 ? _fdopen(fd, "wb") : nullptr;
      if (file.file == nullptr) {
        if (fd != -1) {
          _close(fd);
        } else {
          CloseHandle(handle);
        }
        file.error = EIO;
        removeTemporary(file);
        return false;
      }
      // Written in large pieces already, which go straight to the descriptor.
      std::setvbuf(file.file, nullptr, _IONBF, 0);
      return true;
    }
    file.temporary.clear();
  }
  return openInPlace(path, file);
}

void cutNewFile(NewFile& file, std::uint64_t bytes) {
  const int fd = _fileno(file.file);
  struct _stat64 status {};
  if (file.inPlace && _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFREG) != 0) {
    _chsize_s(fd, static_cast<__int64>(bytes));
  }
}

std::size_t finishNewFiles(NewFile* files, std::size_t count, bool whole) {
  std::size_t failed = count;
  const auto fail = [&](std::size_t i, int error) {
    if (failed == count) {
      failed = i;
      files[i].error = error;
    }
  };
  AcquireSRWLockExclusive(&namesChanging);
  for (std::size_t i = 0; i < count; ++i) {
    NewFile& file = files[i];
    if (file.file != nullptr) {
      // Kept once closed, to be put in place.
      if (whole && file.named &&
          !deleteOnClose(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.file))), false)) {
        fail(i, errnoOf(GetLastError()));
      }
      const bool flushed = std::fflush(file.file) == 0;
      if (std::fclose(file.file) != 0 || !flushed) {
        fail(i, errno);
      }
      file.file = nullptr;
    }
  }
  // A rename that fails after others cannot be undone, the files they replaced being gone: what
  // would refuse one refuses them all first.
  for (std::size_t i = 0; i < count && whole && failed == count; ++i) {
    const DWORD refusal = files[i].named ? replaceRefusal(files[i].widePath) : 0;
    if (refusal != 0) {
      fail(i, errnoOf(refusal));
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    NewFile& file = files[i];
    if (whole && failed == count && file.named) {
      if (MoveFileExW(file.wideTemporary.c_str(), file.widePath.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        file.named = false;
      } else {
        fail(i, errnoOf(GetLastError()));
      }
    }
    removeTemporary(file);
  }
  ReleaseSRWLockExclusive(&namesChanging);
  return failed;
}

std::FILE* openKeepingContents(const char* name) {
  // Binary: the line ends are in the text already, and the runtime's translation would write
  // a byte at a time. Shared for reading only, as fopen_s shares a file it opens for writing:
  // another program that would write it meanwhile cannot open it.
  std::wstring wide;
  try {
    wide = wideFromUtf8(name);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;  // As a file that cannot be opened: nothing is left open.
  }
  int fd = -1;
  const errno_t opened =
      _wsopen_s(&fd, wide.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYWR,
                _S_IREAD | _S_IWRITE);
  if (opened != 0) {
    errno = opened;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    _close(fd);
    return nullptr;
  }
  // Written in large pieces already, which go straight to the descriptor.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool emptyFile(std::FILE* file) {
  const int fd = _fileno(file);
  struct _stat64 status {};
  if (_fstat64(fd, &status) != 0) {
    return false;
  }
  return (status.st_mode & _S_IFREG) == 0 || _chsize_s(fd, 0) == 0;
}

const char textLineEnd[] = "\r\n";

// MoveFileExW replaces the old file itself.
void removeOldFiles(NewFile* files, std::size_t count) {
  static_cast<void>(files);
  static_cast<void>(count);
}

// Windows' cache manager holds back a writer whose pages wait for the disk by itself.
WriteBehind startWriteBehind(std::FILE* stream) {
  static_cast<void>(stream);
  return {};
}

void wroteBehind(WriteBehind& behind, std::size_t bytes) {
  static_cast<void>(behind);
  static_cast<void>(bytes);
}
