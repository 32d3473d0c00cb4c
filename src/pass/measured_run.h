#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "maze/grid.h"
#include "memory/pass_memory.h"
#include "output/output_options.h"

// Takes the size, the options (with --count's count), the first maze's seed and the plan of a
// pass of the size; makes every maze of the run as its passes would, with the seeds they will
// have, into no file and no view. Returns the bytes each of its files would take, in the order
// the disk check counts them (each maze's files, then the run's own), or nothing when memory ran
// out.
std::optional<std::vector<std::uint64_t>> measureRunFiles(MazeSize size,
                                                          const OutputOptions& options,
                                                          std::uint64_t firstSeed,
                                                          const PassPlan& plan);
