#include "memory/pass_headroom.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "output/file_names.h"
#include "output/maze_text.h"
#include "output/outputs.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "util/saturating.h"

namespace {

// What the disk check leaves free on a file system, at the least: its blocks, or its bytes,
// and files.
constexpr std::uint64_t diskReserveBlocks = 16;
constexpr std::uint64_t diskReserveBytes = std::uint64_t{64} << 10U;
constexpr std::uint64_t diskReserveFiles = 16;

// The files a pass writes, or with --count the whole run: their paths, the most bytes written
// into each, where each lands and what it takes of memory; and the bytes of the run's views.
struct PassFileSizes {
  std::size_t count = 0;
  std::vector<std::string> paths;
  std::vector<std::uint64_t> bytes;
  std::vector<FileSpot> spots;
  std::vector<FileMemory> memories;
  std::uint64_t viewBytes = 0;  // Every maze of the run is shown; 0 without the view.
  std::size_t filesAtOnce = 0;  // The files a pass of the run writes, the run's own among them.
};

// Takes the files so far, the folder, the names and the bytes of each; adds them.
void addFiles(PassFileSizes& files, const std::string& folder, const PassFileNames& names,
              const std::uint64_t* bytes) {
  for (std::size_t i = 0; i < names.count; ++i) {
    files.paths.push_back(pathIn(folder, names.names[i].c_str()));
    files.spots.push_back(fileSpot(files.paths.back()));
    files.memories.push_back(
        fileMemory(files.paths.back().c_str(), folder.empty() ? "." : folder.c_str()));
    files.bytes.push_back(bytes[i]);
  }
  files.count = files.paths.size();
}

// Takes a size, the output options and the bytes each file takes as measured (or null); returns
// the files a pass at that size writes, and with --count those of every pass of the run and its
// PDFs, each with its bytes as measured or else the most it could take. Throws std::bad_alloc
// when there is no memory for their paths.
PassFileSizes passFileSizes(std::int32_t width, std::int32_t height, const OutputOptions& options,
                            const std::vector<std::uint64_t>* measured) {
  PassFileSizes files;
  files.viewBytes = options.view ? saturatingTimes(viewBytes(width, height), mazesOf(options)) : 0;
  // Takes the names of a pass's files or the run's and which outputs they are the files of, in
  // the table's order; adds them, each with the most bytes of its output.
  const auto add = [&](const PassFileNames& names, auto writes) {
    std::uint64_t bytes[maxPassFiles] = {};
    std::size_t count = 0;
    for (const OutputForm& form : outputForms) {
      if (writes(form)) {
        bytes[count++] = form.bytesAtMost(width, height, options, false);
        bytes[count++] = form.bytesAtMost(width, height, options, true);
      }
    }
    addFiles(files, options.folder, names, bytes);
  };
  const bool runHoldsPerRun = options.count > 0;
  const auto passFiles = [&](const OutputForm& form) {
    return passWrites(form, options, runHoldsPerRun);
  };
  // Takes the files as counted; gives them their measured bytes, where there are as many.
  const auto measuredIn = [&](PassFileSizes& counted) {
    if (measured != nullptr && measured->size() == counted.count) {
      counted.bytes = *measured;
    }
  };
  if (options.count == 0) {
    add(passFileNames(options, 0, false), passFiles);
    files.filesAtOnce = files.count;
    measuredIn(files);
    return files;
  }
  for (unsigned sheet = 1; sheet <= options.count; ++sheet) {
    add(passFileNames(options, sheet, true), passFiles);
  }
  files.filesAtOnce = files.count / options.count;
  const PassFileNames runNames = runFileNames(options);
  add(runNames, [&](const OutputForm& form) { return form.perRun && form.asked(options); });
  files.filesAtOnce += runNames.count;
  measuredIn(files);
  return files;
}

// What the system offers a pass, read once for each size asked about.
struct SystemHeadroom {
  MemoryHeadroom memory;
  std::uint64_t groupFileMemory;  // Files kept in memory charged to the control groups.
  unsigned processors;
};

// Takes the memory cap; returns what the system offers a pass now, within the cap. Throws
// std::bad_alloc when there is no memory to read it.
SystemHeadroom systemHeadroom(std::uint64_t memoryCap) {
  const ControlGroups groups = controlGroups("");
  MemoryHeadroom memory = availableMemory(groups);
  memory.mapped = std::min(memory.mapped, memoryCap);
  memory.resident = std::min(memory.resident, memoryCap);
  return {memory, groups.fileMemory, usableProcessors(groups)};
}

// Takes a size, what the system offers, the output options, the pass's files and whether they
// are written beside the old ones; returns the memory check's plan for a pass at that size: its
// files included where they are kept in memory (the old ones too, while the new are written
// beside them), and written behind where what it writes to a disk cannot wait in the page cache
// beside it.
PassPlan planThisPass(std::int32_t width, std::int32_t height, const SystemHeadroom& system,
                      const OutputOptions& options, const PassFileSizes& files, bool replacing) {
  std::uint64_t memoryBytes = 0;
  std::uint64_t givenBack = 0;  // What emptying the files kept in memory gives back.
  std::uint64_t diskBytes = 0;
  std::uint64_t behindBytes = 0;
  std::size_t onDisk = 0;  // Files on a disk, of which one pass writes filesAtOnce at most.
  for (std::size_t i = 0; i < files.count; ++i) {
    const FileMemory& file = files.memories[i];
    if (file.inMemory) {
      const std::uint64_t taken = fileMemoryBytes({true, 0}, files.bytes[i]);
      memoryBytes = saturatingPlus(memoryBytes, taken);
      if (!replacing) {
        givenBack += taken - fileMemoryBytes(file, files.bytes[i]);
      }
    } else {
      diskBytes = saturatingPlus(diskBytes, files.bytes[i]);
      behindBytes += ++onDisk <= files.filesAtOnce ? writeBehindCacheBytes : 0;
    }
  }
  // No more than the control groups have charged of such files: those another group's process
  // wrote give back to that group.
  memoryBytes -= std::min(givenBack, system.groupFileMemory);
  if (options.view && streamInMemory(stderr)) {  // The view goes to a file kept in memory.
    memoryBytes = saturatingPlus(memoryBytes, fileMemoryBytes({true, 0}, files.viewBytes));
  } else if (options.view && startWriteBehind(stderr).fd != -1) {  // To a file on a disk.
    diskBytes = saturatingPlus(diskBytes, files.viewBytes);
    behindBytes += writeBehindCacheBytes;
  }
  PassPlan plan = planPass(width, height, options, system.processors, system.memory, memoryBytes,
                           diskBytes, behindBytes);
  plan.replaceFiles = replacing;
  return plan;
}

// What a file system is asked for by a pass: the headroom it needs there, and what the old files
// there give back once they are emptied; the new files made there beside the old ones, and those
// made there when every file that exists is written in place.
struct DiskNeed {
  FileSpot spot;
  std::uint64_t need = 0;
  std::uint64_t givenBack = 0;
  std::uint64_t filesBeside = 0;
  std::uint64_t filesInPlace = 0;
};

// Takes the needs found so far, their count, a spot, what is needed and given back there and
// whether a file is made there; adds them to the need of its file system.
void addNeed(std::vector<DiskNeed>& needs, const FileSpot& spot, std::uint64_t bytes,
             std::uint64_t givenBack, bool made) {
  std::size_t at = 0;
  while (at < needs.size() && needs[at].spot.device != spot.device) {
    ++at;
  }
  if (at == needs.size()) {
    needs.push_back(DiskNeed{spot});
  }
  needs[at].need = saturatingPlus(needs[at].need, diskBytesOf(bytes, spot.headroom.blockBytes));
  needs[at].givenBack = saturatingPlus(needs[at].givenBack, givenBack);
  needs[at].filesBeside += made ? 1 : 0;
  needs[at].filesInPlace += made && !spot.exists ? 1 : 0;
}

// Where the files of a pass fit on their disks: beside the old ones, or only in their place;
// and whether on some disk they would take more than half of what is free, where a free count
// that lags the disk's writes could be what decides.
struct DiskFit {
  bool beside;
  bool inPlace;
  bool close;
};

// Takes the options and the pass's files; returns whether they fit in what their file
// systems have free, in bytes and in files, with the view too where the error stream is a
// regular file, and a reserve of both left on each, so that no disk is filled to its last byte
// or inode: filling one would harm every other program on the machine.
DiskFit filesFitOnDisk(const OutputOptions& options, const PassFileSizes& files) {
  std::vector<DiskNeed> needs;
  for (std::size_t i = 0; i < files.count; ++i) {
    addNeed(needs, files.spots[i], files.bytes[i], files.spots[i].oldBytes, true);
  }
  FileSpot view;
  if (options.view && streamSpot(stderr, view)) {
    addNeed(needs, view, files.viewBytes, 0, false);
  }
  DiskFit fit{true, true, false};
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const DiskHeadroom& headroom = needs[i].spot.headroom;
    const std::uint64_t need = saturatingPlus(
        needs[i].need, std::max(diskReserveBlocks * headroom.blockBytes, diskReserveBytes));
    const std::uint64_t freeFiles = headroom.freeFiles;
    fit.beside = fit.beside && need <= headroom.freeBytes &&
                 saturatingPlus(needs[i].filesBeside, diskReserveFiles) <= freeFiles;
    fit.inPlace = fit.inPlace && need <= saturatingPlus(headroom.freeBytes, needs[i].givenBack) &&
                  saturatingPlus(needs[i].filesInPlace, diskReserveFiles) <= freeFiles;
    fit.close = fit.close || need > headroom.freeBytes / 2;
  }
  return fit;
}

// Takes the pass's files; has each file system they land on that tells its free space late
// commit it. Returns whether one did.
bool settleFileSystems(const PassFileSizes& files) {
  bool settled = false;
  std::vector<std::uint64_t> devices;
  for (std::size_t i = 0; i < files.count; ++i) {
    const std::uint64_t device = files.spots[i].device;
    if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
      devices.push_back(device);
      settled = settleFreeSpace(files.paths[i]) || settled;
    }
  }
  return settled;
}

}  // namespace

PassHeadroom headroomForPass(std::int32_t width, std::int32_t height, std::uint64_t memoryCap,
                             const OutputOptions& options, PassPlan& plan,
                             const std::vector<std::uint64_t>* measured) {
  try {
    // The files' paths take memory too, which may be what is short.
    PassFileSizes files = passFileSizes(width, height, options, measured);
    DiskFit disk = filesFitOnDisk(options, files);
    // Right after a pass, btrfs still counts what its files will take as free.
    if (disk.close && settleFileSystems(files)) {
      files = passFileSizes(width, height, options, measured);
      disk = filesFitOnDisk(options, files);
    }
    const SystemHeadroom system = systemHeadroom(memoryCap);
    plan = planThisPass(width, height, system, options, files, disk.beside);
    if (!plan.fits && disk.beside) {
      // Files kept in memory may fit in place of the old ones where they do not beside them.
      plan = planThisPass(width, height, system, options, files, false);
    }
    if (!plan.fits) {
      return PassHeadroom::MemoryShort;
    }
    return disk.inPlace ? PassHeadroom::Enough : PassHeadroom::DiskShort;
  } catch (const std::bad_alloc&) {
    return PassHeadroom::MemoryShort;
  }
}

std::uint64_t diskBytesOf(std::uint64_t bytes, std::uint64_t block) {
  const std::uint64_t data = saturatingPlus(bytes, block - 1) / block;
  const std::uint64_t numbers = std::max<std::uint64_t>(2, block / 4);
  std::uint64_t blocks = data;
  for (std::uint64_t level = data; level > 1;) {
    level = (level + numbers - 1) / numbers;
    blocks = saturatingPlus(blocks, level);
  }
  return saturatingTimes(blocks, block);
}
