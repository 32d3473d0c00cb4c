#pragma once

#include <cstddef>

// Clears the terminal and its scrollback when the error stream is one, and writes
// nothing when it is a pipe or a file. Errors are ignored.
void clearConsole();

// Takes text of the given length; writes it to the error stream as it stands. Returns whether
// all of it was written; a caller with more to show stops there, the others need not look.
bool writeConsole(const char* text, std::size_t length);

// Takes a null-terminated text; writes it to the error stream as it stands. Returns whether all
// of it was written.
bool writeConsole(const char* text);
