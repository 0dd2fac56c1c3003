#pragma once
// How the routines step the frame for a modal screen or a wait. Every wait ends as soon as a
// frame step returns 0 (a quit, or a device that could not be reset), so that every loop above
// it unwinds too.
#include "engine/core/task.h"
#include "engine/render/sprite_gx.h"

// Arms the screen, then steps frames while it reports itself alive.
template <class Screen>
void RunScreen(Screen* screen) {
    screen->Init();
    while (screen->IsAlive() && GetTaskManager()->Frame()) {
    }
}

// Steps frames while the sprite is in transition; 1 when the transition ended, 0 when a frame
// step ended the wait first.
inline int WaitForTransition(const CSpriteGx* sprite) {
    while (sprite->IsInTransition()) {
        if (!GetTaskManager()->Frame()) return 0;
    }
    return 1;
}
