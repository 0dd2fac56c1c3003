#pragma once
// The front end the main routine runs before every play: the logo once per run, then the title
// menu, with the ranking screen between two titles as often as the player asks for it.

// Runs the front end; 1 when the player chose to start a play, 0 when it ended any other way
// (a quit, or a frame loop that ended on a device that could not be reset).
int RunFrontEnd();
// The front end's set-up and take-down: nothing to do, so InitFrontEnd returns 1.
int InitFrontEnd();
void TermFrontEnd();
// The logo (first pass of the run only) and the titles: the last title's result, CTitle::kStart
// or CTitle::kEnded.
int ShowFrontEnd();
