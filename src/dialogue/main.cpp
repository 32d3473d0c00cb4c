#include <iostream>

#include "dialogue/dialogue.h"
#include "platform/standard_streams.h"

int main() {
  ensureStandardStreams();
  return runDialogue(std::cin);
}
