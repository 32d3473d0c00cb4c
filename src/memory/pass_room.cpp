#include "memory/pass_room.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <string>

#include "memory/saturating.h"
#include "output/maze_picture.h"
#include "output/maze_text.h"
#include "output/pass_files.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace {

// The files a pass writes, in the order of passFileNames: how many, their paths, and the most
// bytes it writes into each.
struct PassFileSizes {
  std::size_t count = 0;
  std::string paths[4];
  std::array<std::uint64_t, 4> bytes{};
};

// Takes a size and the output options; returns the files a pass at that size writes. Throws
// std::bad_alloc when there is no memory for their paths.
PassFileSizes passFileSizes(std::int32_t width, std::int32_t height, const OutputOptions& options) {
  PassFileSizes files;
  files.count = passFileCount(options);
  for (std::size_t i = 0; i < files.count; ++i) {
    files.paths[i] = pathIn(options.folder, passFileNames[i]);
  }
  const std::uint64_t text =
      options.utf8Files ? viewBytes(width, height) : textFileBytes(width, height);
  files.bytes = {text, text, pictureBytesAtMost(width, height, false),
                 pictureBytesAtMost(width, height, true)};
  return files;
}

// Takes a size, the memory cap, the output options and the pass's files; returns the memory
// check's plan for a pass at that size, in what this process can have now: its files included
// where they are kept in memory, and written behind where what it writes to a disk cannot wait
// in the page cache beside it.
PassPlan planThisPass(std::int32_t width, std::int32_t height, std::uint64_t memoryCap,
                      const OutputOptions& options, const PassFileSizes& files) {
  MemoryRoom room = availableMemory();
  room.mapped = std::min(room.mapped, memoryCap);
  room.resident = std::min(room.resident, memoryCap);
  const char* const folder = options.folder.empty() ? "." : options.folder.c_str();
  std::uint64_t memoryBytes = 0;
  std::uint64_t givenBack = 0;  // What emptying the files kept in memory gives back.
  std::uint64_t diskBytes = 0;
  std::uint64_t behindBytes = 0;
  for (std::size_t i = 0; i < files.count; ++i) {
    const FileMemory file = fileMemory(files.paths[i].c_str(), folder);
    if (file.inMemory) {
      const std::uint64_t taken = fileMemoryBytes({true, 0}, files.bytes[i]);
      memoryBytes = saturatingPlus(memoryBytes, taken);
      givenBack += taken - fileMemoryBytes(file, files.bytes[i]);
    } else {
      diskBytes = saturatingPlus(diskBytes, files.bytes[i]);
      behindBytes += writeBehindCacheBytes;
    }
  }
  // No more than the control groups have charged of such files: those another group's process
  // wrote give back to that group.
  memoryBytes -= std::min(givenBack, controlGroupFileMemory(""));
  if (options.view && streamInMemory(stderr)) {  // The view goes to a file kept in memory.
    memoryBytes = saturatingPlus(memoryBytes, fileMemoryBytes({true, 0}, viewBytes(width, height)));
  } else if (options.view && startWriteBehind(stderr).fd != -1) {  // To a file on a disk.
    diskBytes = saturatingPlus(diskBytes, viewBytes(width, height));
    behindBytes += writeBehindCacheBytes;
  }
  const unsigned spellers =
      spellersFor(width, height, options, std::min(maxSpellers, usableProcessors()));
  return planPass(width, height, options, spellers, room, memoryBytes, diskBytes, behindBytes);
}

// Takes the folder and the pass's files; returns whether they fit in what the folder's file
// system has free, counting what the files they overwrite give back. Filling a disk would harm
// every other program on the machine.
bool filesFitOnDisk(const std::string& folder, const PassFileSizes& files) {
  const DiskRoom room = diskRoom(folder);
  std::uint64_t need = 0;
  std::uint64_t givenBack = 0;
  for (std::size_t i = 0; i < files.count; ++i) {
    const std::uint64_t blocks =
        saturatingPlus(files.bytes[i], room.blockBytes - 1) / room.blockBytes;
    need = saturatingPlus(need, saturatingTimes(blocks, room.blockBytes));
    givenBack += fileDiskBytes(files.paths[i].c_str());
  }
  return need <= saturatingPlus(room.freeBytes, givenBack);
}

}  // namespace

PassRoom roomForPass(std::int32_t width, std::int32_t height, std::uint64_t memoryCap,
                     const OutputOptions& options, PassPlan& plan) {
  try {
    // The files' paths take memory too, which may be what is short.
    const PassFileSizes files = passFileSizes(width, height, options);
    plan = planThisPass(width, height, memoryCap, options, files);
    if (!plan.fits) {
      return PassRoom::MemoryShort;
    }
    return filesFitOnDisk(options.folder, files) ? PassRoom::Enough : PassRoom::DiskShort;
  } catch (const std::bad_alloc&) {
    return PassRoom::MemoryShort;
  }
}
