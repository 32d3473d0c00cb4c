/*
 * Sets both dispositions process-wide, so failed writes return EPIPE or EFBIG.
 */
#include <csignal>

#include "platform/signals.h"

void ignoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}
