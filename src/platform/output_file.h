#pragma once

#include <cstdio>

// Takes a file name; opens the file for writing in binary mode, creating it when it is absent
// but keeping what it holds, and holds it against other passes until it is closed: while one
// program writes it, another cannot open it. A FIFO with no reader cannot be opened either,
// rather than being waited for. The stream is unbuffered: each write goes to the file as it
// is. Returns null when the file cannot be opened.
std::FILE* openKeepingContents(const char* name);

// Takes a file from openKeepingContents; empties it, so that what is written next is all it
// holds. Devices, which cannot be emptied, are left as they are. Returns false on failure.
bool emptyFile(std::FILE* file);

// The line end of the platform's text files, written by the program itself into binary files.
extern const char textLineEnd[];
