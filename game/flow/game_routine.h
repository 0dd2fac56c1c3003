#pragma once
// One play, from the title's start command to its end: the frame rate is 50 during the play;
// every part of the play starts in a fixed order and stops in the reverse order; a clear shows
// the result screen over a half-dark cover, every player out shows the game-over screen once
// the previous rate is back; a quit skips both screens but still stops everything in order.

// Runs one play; returns once it and its closing screen have ended: 1 when a play was run, 0
// when none could be set up.
int RunGame();
int InitGame();
void PlayGame();
void TermGame();
// 1 when no player reports alive (also with no player at all).
int IsAllOut();
