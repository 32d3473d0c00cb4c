/*
 * Holds the one state that rand15() advances with each draw.
 */
#include "platform/rand15.h"

std::uint32_t rand15State = 1;
