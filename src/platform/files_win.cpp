#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <limits>
#include <new>
#include <string>

#include "platform/files.h"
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

DiskRoom diskRoom(const std::string& folder) {
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW(wideFromUtf8(folder.empty() ? "." : folder).c_str(), &available, nullptr,
                          nullptr) == 0) {
    return {std::numeric_limits<std::uint64_t>::max(), 1};
  }
  // NTFS's cluster: a pass's few files lose at most a cluster each to it.
  return {available.QuadPart, 4096};
}

std::uint64_t fileDiskBytes(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data) == 0 ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return 0;
  }
  return std::uint64_t{data.nFileSizeHigh} << 32U | data.nFileSizeLow;
}

std::FILE* openKeepingContents(const char* name) {
  // Binary: the line ends are in the text already, and the runtime's translation would write
  // a byte at a time. Shared for reading only, as fopen_s shares a file it opens for writing:
  // another program that would write it meanwhile cannot open it.
  std::wstring wide;
  try {
    wide = wideFromUtf8(name);
  } catch (const std::bad_alloc&) {
    return nullptr;  // As a file that cannot be opened: nothing is left open.
  }
  int fd = -1;
  if (_wsopen_s(&fd, wide.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYWR,
                _S_IREAD | _S_IWRITE) != 0) {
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

// Windows' cache manager holds back a writer whose pages wait for the disk by itself.
WriteBehind startWriteBehind(std::FILE* stream) {
  static_cast<void>(stream);
  return {};
}

void wroteBehind(WriteBehind& behind, std::size_t bytes) {
  static_cast<void>(behind);
  static_cast<void>(bytes);
}
