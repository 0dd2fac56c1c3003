// The game-over screen: the background fades in over 50 frames, the picture appears over 50 and
// only then takes the decision, everything fades out over 50; the background changes picture
// every four frames throughout.
#include "game/flow/game_over.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/interpolate.h"
#include "engine/io/sound.h"
#include "flow_fixture.h"
#include "game/flow/screen_loop.h"

namespace {

using flowtest::FlowTest;
using flowtest::Script;
namespace pi = plat::input;

class GameOverTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WriteScreenFiles();
    }
};

TEST_F(GameOverTest, LayoutCentresEverySprite) {
    CGameOver screen;
    for (int i = 0; i < CGameOver::kBackgrounds; ++i) {
        const CSpriteGx& b = screen.GetBackground(i);
        EXPECT_EQ(b.GetX(), 320.0f);
        EXPECT_EQ(b.GetY(), 240.0f);
        EXPECT_EQ(*b.GetCenter(), CSize(32, 24));
        EXPECT_EQ(b.GetDepth(), 0.5f);
    }
    const CSpriteGx& p = screen.GetPicture();
    EXPECT_EQ(*p.GetCenter(), CSize(256, 64));
    EXPECT_EQ(p.GetDepth(), 0.25f);
    EXPECT_EQ(p.GetZ(), 0.25f);
    EXPECT_EQ(p.GetTransitionDirection(), 3);
    EXPECT_FALSE(p.IsVisible());
}

TEST_F(GameOverTest, FadesInWaitsForTheDecisionAndFadesOut) {
    CGameOver screen;
    struct Seen {
        int state;
        int alpha;          // background 0's
        int background;     // the one shown, -1 for none or several
        int picture;        // the picture's transition, -1 while hidden
    };
    std::vector<Seen> seen;
    Script script([&](int frame) {
        int shown = -1, count = 0;
        for (int i = 0; i < CGameOver::kBackgrounds; ++i) {
            if (screen.GetBackground(i).IsVisible()) {
                shown = i;
                ++count;
            }
        }
        const CSpriteGx& p = screen.GetPicture();
        seen.push_back({screen.GetState(), static_cast<int>(screen.GetBackground(0).GetColour()->color >> 24),
                        count == 1 ? shown : -1, p.IsVisible() ? p.GetTransition() : -1});
        // One press while the picture still appears (ignored), one once it waits.
        Key(pi::kKeyZ, frame == 80 || frame == 150);
    });
    RunScreen(&screen);
    ASSERT_GT(seen.size(), 200u);

    // The screen's first update comes in the second frame, after the script: seen[i] shows the
    // screen after i - 1 updates.
    int background = 0, picture = 0, leaving = 0, appearing = 0;
    for (size_t i = 2; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        const size_t updates = i - 1;
        switch (s.state) {
        case 0:
            ++background;
            EXPECT_EQ(s.alpha, StepLerpInt(0, 255, background, 50)) << i;
            EXPECT_EQ(s.picture, -1);
            break;
        case 1:
            ++picture;
            if (s.picture == 1) ++appearing;
            break;
        case 2:
            ++leaving;
            EXPECT_EQ(s.alpha, StepLerpInt(255, 0, leaving - 1, 50)) << i;
            break;
        }
        EXPECT_EQ(s.background, static_cast<int>((updates / 4) % 3)) << i;
    }
    EXPECT_EQ(background + 1, 50);
    EXPECT_EQ(appearing, 50);
    // The press of frame 80 came while the picture appeared; the one of frame 150 left.
    EXPECT_EQ(picture, 150 - 50);
    EXPECT_EQ(leaving, 50);
    EXPECT_EQ(screen.GetPicture().GetTransitionDirection(), 0);
    EXPECT_EQ(screen.IsAlive(), 0);
}

TEST_F(GameOverTest, QuitEndsTheScreenAndItsMusic) {
    {
        CGameOver screen;
        Script script([&](int frame) {
            if (frame == 10) Quit();
        });
        RunScreen(&screen);
        EXPECT_EQ(screen.IsAlive(), 1);
    }
    EXPECT_EQ(GetSoundManager()->GetCount(), 0);
}

} // namespace
