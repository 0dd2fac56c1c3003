// The title screen: its entrance in order (the title picture hidden until its own wipe), the menu
// with its wrap, the repeat of a held direction as the input service defines it, presses during
// the entrance, the cursor's cells (also with a missing or a narrow strip), the line animation,
// and the ways the menu ends without a choice.
#include "game/flow/title.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/io/input.h"
#include "engine/io/sound.h"
#include "engine/render/fade.h"
#include "flow_fixture.h"

namespace {

using flowtest::FlowTest;
using flowtest::Script;
namespace pi = plat::input;

class TitleTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WriteScreenFiles();
    }
};

// Frames of the entrance: the fade from black, then three 30-frame transitions in turn.
constexpr int kEntranceFrames = 30 + 3 * CTitle::kWipeLength;

TEST_F(TitleTest, EntranceRunsInOrderAndTheTitleStaysHiddenUntilItsWipe) {
    CTitle title;
    EXPECT_FALSE(title.GetTitle().IsVisible());
    EXPECT_FALSE(title.GetMenu().IsVisible());
    EXPECT_FALSE(title.GetCursor().IsVisible());
    IFade* fade = GetFadeManager()->GetDefaultFade();
    enum Phase { kFade, kTitleWipe, kMenuWipe, kCursorWipe, kMenu };
    std::vector<Phase> phases;
    Script script([&](int frame) {
        Phase phase = kMenu;
        if (fade->IsFadingIn()) phase = kFade;
        else if (title.GetTitle().IsInTransition()) phase = kTitleWipe;
        else if (title.GetMenu().IsInTransition()) phase = kMenuWipe;
        else if (title.GetCursor().IsInTransition()) phase = kCursorWipe;
        phases.push_back(phase);
        // What is shown follows the phase: nothing but the lines before the title's wipe.
        EXPECT_EQ(title.GetTitle().IsVisible(), phase >= kTitleWipe ? 1 : 0) << frame;
        EXPECT_EQ(title.GetMenu().IsVisible(), phase >= kMenuWipe ? 1 : 0) << frame;
        EXPECT_EQ(title.GetCursor().IsVisible(), phase >= kCursorWipe ? 1 : 0) << frame;
        EXPECT_EQ(title.IsCursorActive(), phase >= kCursorWipe ? 1 : 0) << frame;
        if (frame == kEntranceFrames + 10) Key(pi::kKeyZ, true);
    });
    EXPECT_EQ(title.Run(), CTitle::kStart);
    // Each phase comes once, in order, and none is skipped.
    std::vector<Phase> order;
    for (Phase p : phases) {
        if (order.empty() || order.back() != p) order.push_back(p);
    }
    EXPECT_EQ(order, (std::vector<Phase>{kFade, kTitleWipe, kMenuWipe, kCursorWipe, kMenu}));
    EXPECT_FALSE(fade->IsFadingOut()) << "the fade to black has ended when Run returns";
}

struct MenuCase {
    const char* name;
    std::vector<std::vector<int>> frames; // keys held in each frame after the entrance, in turn
    int result;
};

TEST_F(TitleTest, DirectionsMoveTheSelectionWithWrap) {
    const int up = pi::kKeyUp, down = pi::kKeyDown;
    const MenuCase cases[] = {
        {"decide at once", {}, CTitle::kStart},
        {"down", {{down}, {}}, CTitle::kRanking},
        {"down wraps", {{down}, {}, {down}, {}}, CTitle::kStart},
        {"up wraps", {{up}, {}}, CTitle::kRanking},
        {"up twice", {{up}, {}, {up}, {}}, CTitle::kStart},
        {"up and down together cancel out", {{up, down}, {}}, CTitle::kStart},
        {"down then up", {{down}, {}, {up}, {}}, CTitle::kStart},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTitle title;
        Script script([&](int frame) {
            input_.ReleaseAllKeys();
            const int i = frame - kEntranceFrames - 5;
            if (i >= 0 && i < static_cast<int>(c.frames.size())) {
                for (int key : c.frames[static_cast<size_t>(i)]) Key(key, true);
            } else if (i == static_cast<int>(c.frames.size()) + 2) {
                Key(pi::kKeyZ, true);
            }
        });
        EXPECT_EQ(title.Run(), c.result);
        input_.ReleaseAllKeys();
    }
}

TEST_F(TitleTest, HeldDirectionRepeatsWhenTheInputServiceRepeats) {
    CTitle title;
    constexpr int kHoldFrom = kEntranceFrames + 5;
    constexpr int kHeld = 60;
    std::vector<int> moves; // how many frames the key had been polled held when the cursor moved
    int last = title.GetSelected();
    Script script([&](int frame) {
        if (title.GetSelected() != last) moves.push_back(frame - kHoldFrom);
        last = title.GetSelected();
        if (frame == kHoldFrom) Key(pi::kKeyDown, true);
        if (frame == kHoldFrom + kHeld) Key(pi::kKeyDown, false);
        if (frame == kHoldFrom + kHeld + 2) Key(pi::kKeyZ, true);
    });
    title.Run();
    // Once on the press, then on every frame the input service reports a repeat.
    std::vector<int> expected = {1};
    for (int held = CInputButton::kRepeatDelay; held <= kHeld; held += CInputButton::kRepeatPeriod) {
        expected.push_back(held);
    }
    EXPECT_EQ(moves, expected);
}

TEST_F(TitleTest, DecisionIsReadOnlyAsANewPressAfterTheEntrance) {
    CTitle title;
    int chosenAt = 0;
    Script script([&](int frame) {
        // A tap during the fade and Z held through the rest of the entrance and beyond.
        if (frame == 5) Key(pi::kKeyZ, true);
        if (frame == 6) Key(pi::kKeyZ, false);
        if (frame == 20) Key(pi::kKeyZ, true);
        if (frame == kEntranceFrames + 30) Key(pi::kKeyZ, false);
        if (frame == kEntranceFrames + 40) Key(pi::kKeyZ, true);
        if (!chosenAt && GetFadeManager()->GetDefaultFade()->IsFadingOut()) chosenAt = frame;
    });
    EXPECT_EQ(title.Run(), CTitle::kStart);
    EXPECT_EQ(chosenAt, kEntranceFrames + 41) << "only the new press after the entrance chose";
}

TEST_F(TitleTest, CursorFollowsTheItemAndCyclesItsCells) {
    CTitle title;
    struct Seen {
        int y;
        CRect source;
    };
    std::vector<Seen> seen;
    Script script([&](int frame) {
        if (title.IsCursorActive()) seen.push_back({static_cast<int>(title.GetCursor().GetY()),
                                                    *title.GetCursor().GetSourceRect()});
        if (frame == kEntranceFrames + 20) Key(pi::kKeyDown, true);
        if (frame == kEntranceFrames + 21) Key(pi::kKeyDown, false);
        if (frame == kEntranceFrames + 40) Key(pi::kKeyZ, true);
    });
    EXPECT_EQ(title.Run(), CTitle::kRanking);
    ASSERT_GT(seen.size(), 40u);
    EXPECT_EQ(title.GetCursor().GetX(), 202.0f);
    EXPECT_EQ(title.GetCursor().GetWidth(), 32.0f);
    EXPECT_EQ(title.GetCursor().GetCenter()->x, 16);
    // Eight 32 x 32 cells, two frames each, in order.
    for (size_t i = 1; i < seen.size(); ++i) {
        const int cell = seen[i].source.left / 32;
        const int before = seen[i - 1].source.left / 32;
        EXPECT_TRUE(cell == before || cell == (before + 1) % 8) << i;
        EXPECT_EQ(seen[i].source.Width(), 32);
        EXPECT_EQ(seen[i].source.Height(), 32);
    }
    std::set<int> cells;
    for (const Seen& s : seen) cells.insert(s.source.left);
    EXPECT_EQ(cells.size(), 8u);
    EXPECT_EQ(seen.front().y, CTitle::kCursorY[CTitle::kStart]);
    EXPECT_EQ(seen.back().y, CTitle::kCursorY[CTitle::kRanking]);
}

TEST_F(TitleTest, CursorStripWithoutACellIsDrawnWithoutOne) {
    const std::pair<int, int> sizes[] = {{0, 0}, {16, 32}}; // missing, narrower than tall
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::filesystem::remove(dir_.Path() / "title" / "cursor.bmp");
        if (w > 0) WriteImage(CTitle::kCursorImage, w, h);
        CTitle title;
        const CRect before = *title.GetCursor().GetSourceRect();
        Script script([&](int frame) {
            if (frame == kEntranceFrames + 10) Key(pi::kKeyZ, true);
        });
        EXPECT_EQ(title.Run(), CTitle::kStart);
        EXPECT_EQ(*title.GetCursor().GetSourceRect(), before);
        Key(pi::kKeyZ, false);
    }
}

TEST_F(TitleTest, OneLinePictureAtATimeTwoFramesEach) {
    CTitle title;
    std::vector<int> shown;
    Script script([&](int frame) {
        int visible = -1, count = 0;
        for (int i = 0; i < CTitle::kLineCount; ++i) {
            if (title.GetLine(i).IsVisible()) {
                visible = i;
                ++count;
            }
        }
        // The title's first update is in its second frame, after this script's.
        if (frame > 2) {
            EXPECT_EQ(count, 1) << frame;
            shown.push_back(visible);
        }
        if (frame == 90) Quit();
    });
    title.Run();
    ASSERT_GE(shown.size(), 80u);
    // The counter is k after k updates: picture (k / 2) mod 19, so the cycle is 38 frames and
    // every picture shows twice in it.
    const int first = shown[0];
    for (size_t i = 0; i + 38 < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i + 38]) << i;
    std::vector<int> times(CTitle::kLineCount, 0);
    for (size_t i = 1; i <= 38; ++i) ++times[static_cast<size_t>(shown[i])];
    EXPECT_EQ(times, std::vector<int>(CTitle::kLineCount, 2));
    EXPECT_EQ(title.GetLine(first).GetWidth(), 640.0f) << "stretched over the screen";
    EXPECT_EQ(title.GetLine(first).GetHeight(), 480.0f);
}

TEST_F(TitleTest, TitleSoundPlaysOnceWhenTheTitleIsBuilt) {
    CTitle title;
    ISound* sound = GetSoundManager()->FindByName(CTitle::kTitleSound);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(TitleTest, MenuRunsWithEverySoundMissing) {
    for (const char* name : {CTitle::kChangeSound, CTitle::kDecideSound, CTitle::kTitleSound}) {
        std::string path = name;
        path[5] = '/';
        std::filesystem::remove(dir_.Path() / path);
    }
    CTitle title;
    Script script([&](int frame) {
        input_.ReleaseAllKeys();
        if (frame == kEntranceFrames + 5) Key(pi::kKeyDown, true);
        if (frame == kEntranceFrames + 7) Key(pi::kKeyZ, true);
    });
    EXPECT_EQ(title.Run(), CTitle::kRanking);
    EXPECT_EQ(GetSoundManager()->GetCount(), 0);
}

struct EndCase {
    const char* name;
    int at;    // the frame of the event
    bool quit; // a quit, else a device that cannot be reset
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class TitleEnd : public TitleTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TitleEnd, MenuEndsWithoutAChoiceWhenTheFrameLoopEnds) {
    const EndCase& c = GetParam();
    CTitle title;
    int frames = 0;
    Script script([&](int frame) {
        frames = frame;
        if (frame == c.at) {
            if (c.quit) Quit();
            else host_.lostFrames = 1;
        }
        // Z is held from the frame after: a choice would be made if the menu went on.
        if (frame == c.at + 1) Key(pi::kKeyZ, true);
    });
    EXPECT_EQ(title.Run(), CTitle::kEnded);
    if (c.quit) {
        EXPECT_EQ(frames, c.at) << "nothing runs after the quit";
    }
    EXPECT_EQ(GetTaskManager()->IsQuit(), c.quit ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Title, TitleEnd,
                         ::testing::Values(EndCase{"QuitDuringTheFade", 10, true},
                                           EndCase{"QuitDuringTheWipes", 70, true},
                                           EndCase{"QuitInTheMenu", kEntranceFrames + 10, true},
                                           EndCase{"LostDeviceDuringTheWipes", 70, false},
                                           EndCase{"LostDeviceInTheMenu", kEntranceFrames + 10, false}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
