#pragma once

enum class ConsoleEncoding { ShiftJis, Utf8 };

// Takes a character set name as nl_langinfo gives it (null allowed); returns ShiftJis for the
// names of Shift_JIS and its code page 932 variant, Utf8 for everything else.
ConsoleEncoding encodingForCodeset(const char* codeset);

// Takes nothing; returns the encoding the console is written in. The first call reads it from
// the user's LC_CTYPE and puts the C library's locale back as it was.
ConsoleEncoding consoleEncoding();

// Takes an encoding; makes consoleEncoding return it from now on.
void setConsoleEncoding(ConsoleEncoding encoding);
