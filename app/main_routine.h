#pragma once
// The main routine: with "data.pak" open, front end and play in turn until the player quits.

// The two halves of one pass; the program uses the game's own, tests their stand-ins.
struct MainRoutines {
    // 1 when the player chose to start a play.
    int (*frontEnd)();
    int (*game)();
};
MainRoutines GetGameRoutines();

// CTest registered around the main routine.
void Main(const MainRoutines& routines = GetGameRoutines());
// MainLoop between MainInit (1, nothing else) and MainTerm (nothing).
void MainRoutine(const MainRoutines& routines);
int MainInit();
void MainTerm();
// Opens "data.pak" (without it every data file is read from the disk), then runs the front end
// and, when the player chose to start, one play, until the task scheduler reports quit; a front
// end that ended any other way starts no play. Closes the archive.
void MainLoop(const MainRoutines& routines);
