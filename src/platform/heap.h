#pragma once

// Asks the heap to keep the memory the program gives back, for the next stage of a pass and
// the next pass to use again, rather than returning it to the system and having fresh pages
// faulted in each time. Does nothing where the heap offers no such setting; cannot fail.
void keepFreedMemory();

// Gives the memory the heap has kept back to the system, for when the program is about to
// wait with little in use. Does nothing where the heap offers no such call; cannot fail.
void returnFreedMemory();
