#pragma once

// Windows only: what the platform files there share about the error stream.

// Returns whether the error stream is a console window, where text goes through
// the console's own calls, rather than a pipe, a file or the null device.
bool errorStreamIsConsole();
