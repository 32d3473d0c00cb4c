#pragma once

// Makes sure standard input, output and error are open, putting the null device (or, without
// one, something else that gives no input and takes no output) on any that is closed, so that
// no file the program opens later takes one of their places and receives text meant for the
// console. Failures are ignored: there is nowhere to report them. Returns whether standard
// output was closed, which a program that answers there must report as a write error.
bool ensureStandardStreams();
