#include "platform/write_behind.h"

// Windows' cache manager holds back a writer whose pages wait for the disk by itself.
WriteBehind startWriteBehind(std::FILE* stream) {
  static_cast<void>(stream);
  return {};
}

void wroteBehind(WriteBehind& behind, std::size_t bytes) {
  static_cast<void>(behind);
  static_cast<void>(bytes);
}
