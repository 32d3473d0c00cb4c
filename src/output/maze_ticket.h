#pragma once

#include <cstdint>
#include <optional>

// What one maze of a run is: its seed, which makes it as `--seed` makes it alone (none: its
// start room from the system's source), and with --count its sheet among the run's, from 1
// (0 without), which numbers its files and is shown under its pictures with the count.
struct MazeTicket {
  std::optional<std::uint64_t> seed;
  unsigned sheet = 0;
};
