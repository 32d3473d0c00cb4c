#pragma once

// The console: what the program shows the user, through the error stream, and in which
// encoding.

#include <cstddef>

// Returns whether the error stream is a terminal that takes escape sequences and rewritten
// lines: not a pipe or a file, nor a dumb terminal (TERM=dumb or unset).
bool consoleIsLiveTerminal();

// Clears the terminal and its scrollback when the error stream is a live terminal, and writes
// nothing otherwise. Errors are ignored.
void clearConsole();

// Takes a short line of ASCII text; shows it in place of the line shown before, the cursor left
// at the line's start, on a live terminal only. Errors are ignored.
void showProgressLine(const char* text);

// Erases what showProgressLine showed. Errors are ignored.
void eraseProgressLine();

// Takes text of the given length; writes it to the error stream as it stands. Returns whether
// all of it was written; a caller with more to show stops there, the others need not look.
bool writeConsole(const char* text, std::size_t length);

// Takes a null-terminated text; writes it to the error stream as it stands. Returns whether all
// of it was written.
bool writeConsole(const char* text);

// Takes text from the command line; writes it to the error stream, in the console's encoding
// where the command line's is another (Windows, whose arguments are held in UTF-8). Returns
// whether all of it was written.
bool writeConsoleArgument(const char* text);

// The platform's own way of asking a program for its usage, beside --help and -h: "/?" on
// Windows, "" (none) elsewhere.
extern const char platformHelpSwitch[];

// The console's encoding.

enum class ConsoleEncoding { ShiftJis, Utf8 };

// Takes a character set name as nl_langinfo gives it (null allowed); returns ShiftJis for the
// names of Shift_JIS and its code page 932 variant, Utf8 for everything else.
ConsoleEncoding encodingForCodeset(const char* codeset);

// Returns the encoding the console is written in, asked of the operating system on the first
// call (the locale's character set, or the console's code page) and kept from then on.
ConsoleEncoding consoleEncoding();

// Takes an encoding; makes consoleEncoding return it from now on.
void setConsoleEncoding(ConsoleEncoding encoding);

// Returns the encoding the user's console expects, as the operating system
// tells it. Leaves every process-wide setting as it found it.
ConsoleEncoding detectConsoleEncoding();
