/*
 * Runs a modal list chooser that drives the task scheduler's frame loop itself, and writes plain
 * text to the error stream. Select builds its backdrop and texts, pauses all updates, calls Frame
 * until the player decides, then lifts the pause and drops what it built. The initialized_ flag
 * matters to Term alone; Print and Select work without Init.
 */
#include "app/debug.h"

#include <cstdio>
#include <memory>
#include <new>

#include "engine/core/task.h"
#include "engine/core/text.h"
#include "engine/render/device.h"
#include "engine/render/font_gx.h"
#include "engine/render/sprite_gx.h"
#include "game/flow/screen_input.h"

namespace {
// SetUpdatePause with this value stops every update until it is set back to 0.
constexpr int kPauseUpdates = -1;
const CColor kBackdropColour(0, 0, 0, 128);
const CColor kEntryColour(255, 255, 255, 255);
const CColor kCurrentColour(0, 255, 0, 255);
} // namespace

CDebug::CDebug() { Clear(); }

CDebug::~CDebug() { Term(); }

void CDebug::Clear() { initialized_ = 0; }

int CDebug::Init() {
    initialized_ = 1;
    return 1;
}

void CDebug::Term() {
    if (initialized_) Clear();
}

void CDebug::Print(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

int CDebug::Select(const std::vector<std::string>& entries, int start) {
    const int n = static_cast<int>(entries.size());
    if (n == 0 || start < 0 || start >= n) return -1;
    const int m = GetMaxStringLength(entries);
    // Ten characters on a device 640 wide start at (640 - 320) / 2 = 160. A list larger than the
    // screen gives a negative start, so it overhangs evenly on both sides.
    const int x = (GetDevice()->GetWidth() - kCell * m) / 2;
    const int y = (GetDevice()->GetHeight() - kCell * n) / 2;

    std::unique_ptr<CFontGx[]> texts(new (std::nothrow) CFontGx[static_cast<size_t>(n)]);
    // Returning here leaves nothing to undo: the pause is not set yet.
    if (!texts) return -1;
    CSpriteGx backdrop;
    backdrop.Create();
    backdrop.SetPosition(static_cast<float>(x), static_cast<float>(y));
    backdrop.SetSize(static_cast<float>(kCell * m), static_cast<float>(kCell * n));
    backdrop.SetZ(kBackdropZ);
    backdrop.SetColour(&kBackdropColour);
    backdrop.Show();
    for (int i = 0; i < n; ++i) {
        CFontGx& text = texts[i];
        text.Create();
        text.SetText(entries[static_cast<size_t>(i)], kFace, kCell);
        text.SetPosition(static_cast<float>(x), static_cast<float>(y + kCell * i));
        text.SetCellSize(static_cast<float>(kCell), static_cast<float>(kCell));
        text.SetSpacing(0.0f, 0.0f);
        text.SetLineCount(1);
        text.SetLineLength(m);
        text.SetColour(kEntryColour);
        text.Show();
    }

    CTaskManager* tasks = GetTaskManager();
    tasks->SetUpdatePause(kPauseUpdates);
    int index = start;
    int accepted = 0;
    while (tasks->Frame()) {
        if (IsScreenPressed(ScreenButton::kDecide)) {
            accepted = 1;
            break;
        }
        if (IsScreenPressed(ScreenButton::kBack)) break;
        // With three entries, up from 0 gives 2 and down from 2 gives 0. Up wins when both are
        // pressed.
        if (IsScreenStep(ScreenButton::kUp)) index = index == 0 ? n - 1 : index - 1;
        else if (IsScreenStep(ScreenButton::kDown)) index = index == n - 1 ? 0 : index + 1;
        for (int i = 0; i < n; ++i) texts[i].SetColour(i == index ? kCurrentColour : kEntryColour);
    }
    // Both breaks and the end of the frame loop pass here, so no way out of the loop leaves the
    // updates stopped.
    tasks->SetUpdatePause(0);
    texts.reset();
    backdrop.Release();
    return accepted ? index : -1;
}

CDebug* GetDebug() {
    static CDebug debug;
    return &debug;
}
