#pragma once
// The buttons the screens read: pad 0 only, and only presses and auto-repeats (when a held
// button repeats is CInput's to say).
#include "engine/io/input.h"

enum class ScreenButton : int {
    kUp = 0,
    kDown = 1,
    kDecide = 4, // the first action button
    kBack = 5,   // the second action button
};

constexpr int kScreenPad = 0;

// The button went down this frame.
inline int IsScreenPressed(ScreenButton button) {
    return GetInput()->IsPressed(static_cast<int>(button), kScreenPad);
}
// The button went down this frame or repeats while held: one step of a selection.
inline int IsScreenStep(ScreenButton button) {
    return IsScreenPressed(button) || GetInput()->IsRepeat(static_cast<int>(button), kScreenPad);
}
