// The debug service: a line for the developer, and the modal chooser with its layout, its keys,
// its wrap, and the paused updates.
#include "app/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "engine/render/font_gx.h"
#include "engine/render/sprite_gx.h"
#include "platform/window/window.h"

namespace {

using apptest::AppTest;
namespace pi = plat::input;

// Both calls land in one capture, so the exact match shows two rules: the text gets no prefix or
// line end of its own, and a null pointer prints nothing.
TEST(Debug, PrintWritesTheTextAsItIs) {
    testing::internal::CaptureStderr();
    GetDebug()->Print("first line\nsecond");
    GetDebug()->Print(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first line\nsecond");
}

class Chooser : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        MakeWindow();
        ASSERT_EQ(InitServices(Services()), 1);
        // The scheduler's first step only opens a frame and draws nothing. Taking it here keeps it
        // out of the frames that the hooks count.
        GetTaskManager()->Frame();
    }
    const std::vector<std::string> entries_ = {"ONE", "TWO", "THREE"};
};

// Valid starts for three entries are 0 to 2, so -1 and 3 are both refused, and an empty list has
// no valid start. The zero frame count shows that Select returns before it steps a frame.
TEST_F(Chooser, NothingToChooseFromGivesNoChoiceAtOnce) {
    int frames = 0;
    apptest::FrameHook hook([&](int) { ++frames; });
    EXPECT_EQ(GetDebug()->Select({}, 0), -1);
    EXPECT_EQ(GetDebug()->Select(entries_, -1), -1);
    EXPECT_EQ(GetDebug()->Select(entries_, 3), -1);
    EXPECT_EQ(frames, 0);
}

// Select does not return until a choice is made, so the keys have to come from inside its own
// frames, through the hook.
TEST_F(Chooser, KeysMoveWrapAcceptAndCancel) {
    const int up = pi::kKeyUp, down = pi::kKeyDown, z = pi::kKeyZ, x = pi::kKeyX;
    struct Case {
        const char* name;
        int start;
        std::vector<int> keys; // one key per two frames (pressed, then let go)
        int result;
    };
    // Choices count from 0 and wrap over three entries: three downs from 0 go 1, 2, 0. A cancel
    // gives -1 wherever the mark stands, and an empty key list means that both keys go down
    // together.
    const Case cases[] = {
        {"accept at once", 0, {z}, 0},
        {"down", 0, {down, z}, 1},
        {"up wraps to the last", 0, {up, z}, 2},
        {"down wraps to the first", 2, {down, z}, 0},
        {"down three times", 0, {down, down, down, z}, 0},
        {"cancel", 1, {down, x}, -1},
        {"decide wins over cancel", 1, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::FrameHook hook([&](int frame) {
            // Letting go on every frame leaves the odd ones without a key, so the same key twice
            // in a row arrives as two presses.
            input_.ReleaseAllKeys();
            const size_t i = static_cast<size_t>(frame / 2);
            // Frames 0 and 1 stay without keys. For {down, z}, down is set on frame 2 (i = 1,
            // keys[0]) and z on frame 4.
            if (frame % 2 == 0 && frame >= 2 && i - 1 < c.keys.size()) input_.SetKey(c.keys[i - 1], true);
            if (c.keys.empty() && frame == 2) {
                input_.SetKey(z, true);
                input_.SetKey(x, true);
            }
        });
        EXPECT_EQ(GetDebug()->Select(entries_, c.start), c.result);
        input_.ReleaseAllKeys();
        // One frame with no key down, so that the key that ended this case is not still held when
        // the next Select begins.
        GetTaskManager()->Frame();
    }
}

TEST_F(Chooser, EntriesAreCentredOverAHalfDarkBackdropWithTheCurrentOneGreen) {
    std::vector<const CSpriteGx*> sprites;
    std::vector<const CFontGx*> texts;
    int pause = 0;
    // The chooser's sprites and texts are looked at from within a frame, while Select is still
    // running, and are found by their type among the scheduler's tasks.
    apptest::FrameHook hook([&](int frame) {
        if (frame == 3) {
            pause = GetTaskManager()->GetUpdatePause();
            for (const CTaskEntry& e : GetTaskManager()->GetEntries()) {
                // A removed task can stay in the list marked dead, and would spoil the counts
                // below.
                if (e.dead) continue;
                if (auto* s = dynamic_cast<const CSpriteGx*>(e.task)) sprites.push_back(s);
                if (auto* t = dynamic_cast<const CFontGx*>(e.task)) texts.push_back(t);
            }
            ASSERT_EQ(sprites.size(), 1u);
            const CSpriteGx* backdrop = sprites[0];
            // Five characters at most, three lines, 32 pixels each: 160 x 96 in the middle.
            EXPECT_EQ(backdrop->GetX(), 240.0f);
            // Centred on 640 x 480: (640 - 160) / 2 = 240 across and (480 - 96) / 2 = 192 down.
            EXPECT_EQ(backdrop->GetY(), 192.0f);
            EXPECT_EQ(backdrop->GetWidth(), 160.0f);
            EXPECT_EQ(backdrop->GetHeight(), 96.0f);
            EXPECT_EQ(backdrop->GetZ(), 1.0f / 256.0f);
            EXPECT_EQ(*backdrop->GetColour(), CColor(0, 0, 0, 128));
            EXPECT_TRUE(backdrop->IsVisible());
            ASSERT_EQ(texts.size(), 3u);
            for (size_t i = 0; i < texts.size(); ++i) {
                EXPECT_EQ(texts[i]->GetText(), entries_[i]);
                // The longest entry, "THREE", sets the line length for all of them, "ONE"
                // included.
                EXPECT_EQ(texts[i]->GetLineLength(), 5);
                EXPECT_EQ(texts[i]->GetColour(), i == 1 ? CColor(0, 255, 0, 255) : CColor(255, 255, 255, 255));
            }
            input_.SetKey(pi::kKeyZ, true);
        }
    });
    EXPECT_EQ(GetDebug()->Select(entries_, 1), 1);
    EXPECT_EQ(pause, -1) << "no task is updated while choosing";
    EXPECT_EQ(GetTaskManager()->GetUpdatePause(), 0);
}

TEST_F(Chooser, QuitEndsTheChoiceWithout) {
    apptest::FrameHook hook([&](int frame) {
        // The message is posted in the middle of a choice with no key pressed, so only the quit
        // can end Select. The pause must be lifted on this way out too.
        if (frame == 4) plat::window::PostQuitMessage(0);
    });
    EXPECT_EQ(GetDebug()->Select(entries_, 2), -1);
    EXPECT_EQ(GetTaskManager()->GetUpdatePause(), 0);
}

} // namespace
