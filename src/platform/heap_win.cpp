#include "platform/heap.h"

// The C runtime's heap keeps and gives back memory by its own rules.
void keepFreedMemory() {}

void returnFreedMemory() {}
