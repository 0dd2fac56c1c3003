/*
 * Alternates the front end and play with the archive open, until the task scheduler reports quit.
 * The test task is registered around the whole run.
 */
#include "app/main_routine.h"

#include "app/test_task.h"
#include "engine/core/task.h"
#include "engine/io/archive.h"
#include "game/flow/front_end.h"
#include "game/flow/game_routine.h"

namespace {
constexpr const char* kArchive = "data.pak";
}

MainRoutines GetGameRoutines() { return MainRoutines{RunFrontEnd, RunGame}; }

void Main(const MainRoutines& routines) {
    GetTest()->Start();
    MainRoutine(routines);
    GetTest()->Stop();
}

void MainRoutine(const MainRoutines& routines) {
    if (MainInit()) {
        MainLoop(routines);
        MainTerm();
    }
}

int MainInit() { return 1; }

void MainTerm() {}

void MainLoop(const MainRoutines& routines) {
    CArchive* archive = GetArchiveManager()->Open(kArchive);
    CTaskManager* tasks = GetTaskManager();
    do {
        const int start = routines.frontEnd();
        // Quit is checked before the start value, so a quit during the front end starts no play
        // even if it returned 1.
        if (tasks->IsQuit()) break;
        if (start) routines.game();
    } while (!tasks->IsQuit());
    GetArchiveManager()->Close(archive);
}
