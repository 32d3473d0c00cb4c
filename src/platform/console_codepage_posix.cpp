#include <langinfo.h>

#include <clocale>
#include <new>
#include <string>

#include "platform/console_codepage.h"

ConsoleEncoding detectConsoleEncoding() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string previous;
  try {
    previous = current != nullptr ? current : "C";
  } catch (const std::bad_alloc&) {
    return ConsoleEncoding::Utf8;  // No memory to put the locale back with: leave it alone.
  }
  ConsoleEncoding encoding = ConsoleEncoding::Utf8;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    encoding = encodingForCodeset(nl_langinfo(CODESET));
  }
  // Nothing else in the program is to depend on the user's locale.
  std::setlocale(LC_CTYPE, previous.c_str());
  return encoding;
}
