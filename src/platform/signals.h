#pragma once

// Makes a write that fails only fail: a reader of the error stream that goes away, or a file
// that reaches the size limit (ulimit -f), then gives the writer an error instead of ending
// the process, so that a maze half shown does not cost the files and the dialogue goes on.
// Does nothing where writes raise no such signals; cannot fail.
void ignoreWriteSignals();
