#include "platform/console_encoding.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <optional>
#include <string>

namespace {

std::optional<ConsoleEncoding> chosenEncoding;

// Returns the encoding of the user's LC_CTYPE, leaving the C library's locale as it found it.
ConsoleEncoding detectEncoding() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  ConsoleEncoding encoding = ConsoleEncoding::Utf8;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    encoding = encodingForCodeset(nl_langinfo(CODESET));
  }
  // Nothing else in the program is to depend on the user's locale.
  std::setlocale(LC_CTYPE, previous.c_str());
  return encoding;
}

}  // namespace

ConsoleEncoding encodingForCodeset(const char* codeset) {
  if (codeset == nullptr) {
    return ConsoleEncoding::Utf8;
  }
  std::string name;
  for (const char* c = codeset; *c != '\0'; ++c) {
    if (*c != '-' && *c != '_') {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
  }
  const bool shiftJis = name == "SHIFTJIS" || name == "SJIS" || name == "CP932" ||
                        name == "WINDOWS31J" || name == "MSKANJI" || name == "IBM943";
  return shiftJis ? ConsoleEncoding::ShiftJis : ConsoleEncoding::Utf8;
}

ConsoleEncoding consoleEncoding() {
  if (!chosenEncoding) {
    chosenEncoding = detectEncoding();
  }
  return *chosenEncoding;
}

void setConsoleEncoding(ConsoleEncoding encoding) {
  chosenEncoding = encoding;
}
