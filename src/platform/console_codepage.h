#pragma once

#include "platform/console_encoding.h"

// Returns the encoding the user's console expects, as the operating system
// tells it. Leaves every process-wide setting as it found it.
ConsoleEncoding detectConsoleEncoding();
