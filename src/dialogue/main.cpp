#include <iostream>

#include "dialogue/dialogue.h"

int main() {
  return runDialogue(std::cin);
}
