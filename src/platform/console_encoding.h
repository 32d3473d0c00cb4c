#pragma once

enum class ConsoleEncoding { ShiftJis, Utf8 };

// Takes a character set name as nl_langinfo gives it (null allowed); returns ShiftJis for the
// names of Shift_JIS and its code page 932 variant, Utf8 for everything else.
ConsoleEncoding encodingForCodeset(const char* codeset);

// Returns the encoding the console is written in, asked of the operating system on the first
// call (the locale's character set, or the console's code page) and kept from then on.
ConsoleEncoding consoleEncoding();

// Takes an encoding; makes consoleEncoding return it from now on.
void setConsoleEncoding(ConsoleEncoding encoding);
