#include "memory/pass_room.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

#include "memory/saturating.h"
#include "output/maze_picture.h"
#include "output/maze_text.h"
#include "output/pass_files.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace {

// Takes a size and the output options; returns the most bytes a pass at that size writes into
// each of passFileNames.
std::array<std::uint64_t, 4> passFileBytes(std::int32_t width, std::int32_t height,
                                           const OutputOptions& options) {
  const std::uint64_t text =
      options.utf8Files ? viewBytes(width, height) : textFileBytes(width, height);
  return {text, text, pictureBytesAtMost(width, height, false),
          pictureBytesAtMost(width, height, true)};
}

// Takes a size, the memory cap and the output options; returns the memory check's plan for a
// pass at that size, in what this process can have now: its files included where they are kept
// in memory, and written behind where what it writes to a disk cannot wait in the page cache
// beside it.
PassPlan planThisPass(std::int32_t width, std::int32_t height, std::uint64_t memoryCap,
                      const OutputOptions& options) {
  MemoryRoom room = availableMemory();
  room.mapped = std::min(room.mapped, memoryCap);
  room.resident = std::min(room.resident, memoryCap);
  const std::array<std::uint64_t, 4> fileBytes = passFileBytes(width, height, options);
  const char* const folder = options.folder.empty() ? "." : options.folder.c_str();
  std::uint64_t memoryBytes = 0;
  std::uint64_t givenBack = 0;  // What emptying the files kept in memory gives back.
  std::uint64_t diskBytes = 0;
  std::uint64_t behindBytes = 0;
  for (std::size_t i = 0; i < passFileCount(options); ++i) {
    const FileMemory file = fileMemory(pathIn(options.folder, passFileNames[i]).c_str(), folder);
    if (file.inMemory) {
      const std::uint64_t taken = fileMemoryBytes({true, 0}, fileBytes[i]);
      memoryBytes = saturatingPlus(memoryBytes, taken);
      givenBack += taken - fileMemoryBytes(file, fileBytes[i]);
    } else {
      diskBytes = saturatingPlus(diskBytes, fileBytes[i]);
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

// Takes a size and the output options; returns whether the files of a pass at that size fit in
// what their folder's file system has free, counting what the files they overwrite give back.
// Filling a disk would harm every other program on the machine.
bool filesFitOnDisk(std::int32_t width, std::int32_t height, const OutputOptions& options) {
  const DiskRoom room = diskRoom(options.folder);
  const std::array<std::uint64_t, 4> fileBytes = passFileBytes(width, height, options);
  std::uint64_t need = 0;
  std::uint64_t givenBack = 0;
  for (std::size_t i = 0; i < passFileCount(options); ++i) {
    const std::uint64_t blocks =
        saturatingPlus(fileBytes[i], room.blockBytes - 1) / room.blockBytes;
    need = saturatingPlus(need, saturatingTimes(blocks, room.blockBytes));
    givenBack += fileDiskBytes(pathIn(options.folder, passFileNames[i]).c_str());
  }
  return need <= saturatingPlus(room.freeBytes, givenBack);
}

}  // namespace

PassRoom roomForPass(std::int32_t width, std::int32_t height, std::uint64_t memoryCap,
                     const OutputOptions& options, PassPlan& plan) {
  try {
    // The files' paths take memory too, which may be what is short.
    plan = planThisPass(width, height, memoryCap, options);
    if (!plan.fits) {
      return PassRoom::MemoryShort;
    }
    return filesFitOnDisk(width, height, options) ? PassRoom::Enough : PassRoom::DiskShort;
  } catch (const std::bad_alloc&) {
    return PassRoom::MemoryShort;
  }
}
