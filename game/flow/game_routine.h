#pragma once
// One play, from the title's start command to its end: the main routine calls RunGame once after
// every front end whose player chose to start.

// Sets the play up, runs it to its clear, its game over or a quit, and takes it down again.
// Returns 1 when a play was run, 0 when none could be set up.
int RunGame();
