#pragma once

// The signals that end the program unless it handles them, which the files' renames hold back
// and the clean-up before an end is taken on.

#include <csignal>
#include <cstddef>

// A closed terminal, Ctrl-C, Ctrl-\, kill, and a reader gone, where that is not ignored.
constexpr int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};
constexpr std::size_t endingCount = sizeof endingSignals / sizeof endingSignals[0];
