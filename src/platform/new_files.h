#pragma once

// What the POSIX and the Windows files share of a pass's new files: the temporary names they
// are written under, the same on every system (beside the file, ".NAME.maze-" and six letters
// or digits, so that a later run can tell what a killed pass left from every other file), and
// opening a file to be written in place.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

// Takes a path, what the system holds of its folder's separators ("/" or "/\\") and a value
// that differs from call to call and run to run; returns a temporary name beside the path.
std::string temporaryNameFor(const std::string& path, const char* separators,
                             std::uint64_t entropy);

// Takes a temporary name and such a value; draws its letters afresh, in place. Takes no memory.
void drawLetters(std::string& name, std::uint64_t entropy);

// Takes a name in a folder; returns whether it is a temporary name of a file of this program's,
// whichever file's.
bool isTemporaryName(const std::string& name);

// Takes a path and the file to set; opens the file at the path to be written in place, as
// openKeepingContents does. Returns false, with `error` set, when it cannot be opened.
bool openInPlace(const std::string& path, NewFile& file);
