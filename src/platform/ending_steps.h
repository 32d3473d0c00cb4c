#pragma once

// The clean-up's steps before an end, which each platform's handler takes.

// Takes every step given to cleanUpOnEnding, in the order given. Makes only the calls that are
// safe in a signal's handler; safe too on a console's handler thread while a step is given.
void takeEndingSteps();

// Has the ending signals that are not ignored (on Windows, a console's events) take the steps and
// then end the program as they would have. Called once, as the first step is given; each
// platform's own.
void handleEndings();
