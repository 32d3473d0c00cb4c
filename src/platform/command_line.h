#pragma once

#include <string>
#include <vector>

// Takes main's arguments; returns those after the program's name as the user typed them: on
// Windows read again from the wide command line and held in UTF-8, so that no character becomes
// a look-alike from the ANSI code page and every folder name can be opened; elsewhere as they
// stand.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);
