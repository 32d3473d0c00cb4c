#pragma once

// What the process starts with: its arguments, its standard streams, the signals it is sent.

#include <cstddef>
#include <string>
#include <vector>

// Takes main's arguments; returns those after the program's name as the user typed them: on
// Windows read again from the wide command line and held in UTF-8, so that no character becomes
// a look-alike from the ANSI code page and every folder name can be opened; elsewhere as they
// stand.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

// Makes sure standard input, output and error are open, putting the null device (or, without
// one, something else that gives no input and takes no output) on any that is closed, so that
// no file the program opens later takes one of their places and receives text meant for the
// console. Failures are ignored: there is nowhere to report them. Returns whether standard
// output was closed, which a program that answers there must report as a write error.
bool ensureStandardStreams();

// Makes a write that fails only fail: a reader of the error stream that goes away, or a file
// that reaches the size limit (ulimit -f), then gives the writer an error instead of ending
// the process, so that a maze half shown does not cost the files and the dialogue goes on.
// Does nothing where writes raise no such signals; cannot fail.
void ignoreWriteSignals();

// A step of the clean-up before a signal ends the program (a closed terminal, Ctrl-C, Ctrl-\,
// kill; on Windows a console's Ctrl-C, Ctrl-Break or closing). A signal's handler runs it: it
// makes only the calls that are safe there.
using EndingStep = void (*)();

// Takes a step; has every such signal that is not ignored take it, after the steps given before
// it, and then end the program as it would have. The handler is set the first time, once; a step
// given again is taken once. Cannot fail: past the few steps there is room for, a step is not
// taken.
void cleanUpOnEnding(EndingStep step);

// The stack the program's threads, its first among them, are given at the least: many times
// what its deepest call takes, since the system's own calls (the dynamic linker's first lookups
// among them) take more than the program's.
constexpr std::size_t programStackBytes = std::size_t{1} << 20U;

// Takes a function and what it works on; runs it with at least programStackBytes of stack for it
// and for every thread it starts, however small the stack limit (ulimit -s 16): where the limit
// is smaller, on a thread of its own, to which every signal the process is sent then goes.
// Returns what the function returns; where no such thread can be had, runs it here as it stands.
int runWithStack(int (*body)(void*), void* context);
