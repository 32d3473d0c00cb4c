#include <cctype>
#include <cstring>
#include <optional>

#include "platform/console.h"

namespace {

std::optional<ConsoleEncoding> chosenEncoding;

}  // namespace

ConsoleEncoding encodingForCodeset(const char* codeset) {
  if (codeset == nullptr) {
    return ConsoleEncoding::Utf8;
  }
  // The name in capitals without '-' and '_', in a buffer of its own: no allocation, since
  // this also runs when memory has run out. Longer names are none of Shift_JIS's.
  char name[16] = {};
  std::size_t length = 0;
  for (const char* c = codeset; *c != '\0'; ++c) {
    if (*c == '-' || *c == '_') {
      continue;
    }
    if (length + 1 == sizeof name) {
      return ConsoleEncoding::Utf8;
    }
    name[length++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  for (const char* shiftJis : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI", "IBM943"}) {
    if (std::strcmp(name, shiftJis) == 0) {
      return ConsoleEncoding::ShiftJis;
    }
  }
  return ConsoleEncoding::Utf8;
}

ConsoleEncoding consoleEncoding() {
  if (!chosenEncoding) {
    chosenEncoding = detectConsoleEncoding();
  }
  return *chosenEncoding;
}

void setConsoleEncoding(ConsoleEncoding encoding) {
  chosenEncoding = encoding;
}
