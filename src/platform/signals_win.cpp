#include "platform/signals.h"

// A write to a pipe whose reader is gone, or past a size limit, only fails there.
void ignoreWriteSignals() {}
