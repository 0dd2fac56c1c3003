// The front end: the logo's timing (and that nothing shortens it), the logo once per run, and how
// the front end ends: a start choice, a quit at the logo, a ranking and back, a lost device.
#include "game/flow/front_end.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/io/sound.h"
#include "flow_fixture.h"
#include "game/flow/context.h"
#include "game/flow/logo.h"
#include "game/flow/ranking.h"
#include "game/flow/screen_loop.h"
#include "game/flow/title.h"

namespace {

using flowtest::FlowTest;
using flowtest::Script;
namespace pi = plat::input;

class FrontEndTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WriteScreenFiles();
    }

    // Runs a front end that starts a play once its title has settled; the frames it took before
    // the title was built.
    int FramesBeforeTheTitle(bool* start) {
        int titleAt = -1;
        Script script([&](int frame) {
            if (titleAt < 0 && GetSoundManager()->FindByName(CTitle::kTitleSound)) titleAt = frame;
            if (titleAt >= 0) Key(pi::kKeyZ, frame == titleAt + 200);
        });
        *start = RunFrontEnd() == 1;
        return titleAt;
    }
};

TEST_F(FrontEndTest, LogoFadesInHoldsAndFadesOutWhateverIsPressed) {
    CLogo logo;
    EXPECT_FALSE(logo.GetLogo().IsVisible());
    EXPECT_EQ(logo.GetLogo().GetWidth(), 256.0f);
    EXPECT_EQ(logo.GetLogo().GetX(), 320.0f);
    EXPECT_EQ(logo.GetLogo().GetCenter()->x, 128);
    // Per frame: the logo's transition, or 0 while plainly shown, or -1 while hidden.
    std::vector<int> seen;
    Script script([&](int frame) {
        seen.push_back(logo.GetLogo().IsVisible() ? logo.GetLogo().GetTransition() : -1);
        Key(pi::kKeyZ, frame % 2 == 0); // a button pressed every other frame changes nothing
    });
    RunScreen(&logo);
    std::vector<std::pair<int, int>> runs; // (what, frames) in order
    for (int s : seen) {
        if (runs.empty() || runs.back().first != s) runs.emplace_back(s, 0);
        ++runs.back().second;
    }
    // Hidden until its first update, 60 frames appearing, two seconds shown, 60 disappearing.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].first, -1);
    EXPECT_EQ(runs[1], std::make_pair(1, CLogo::kFadeFrames));
    EXPECT_EQ(runs[2].first, 0);
    EXPECT_GE(runs[2].second, CLogo::kHoldFrames);
    EXPECT_LE(runs[2].second, CLogo::kHoldFrames + 1);
    EXPECT_EQ(runs[3], std::make_pair(2, CLogo::kFadeFrames));
    EXPECT_FALSE(logo.GetLogo().IsVisible());
}

TEST_F(FrontEndTest, LogoShowsOnlyOnTheFirstFrontEndOfTheRun) {
    bool start = false;
    EXPECT_EQ(GetContext()->IsLogoShown(), 0);
    const int first = FramesBeforeTheTitle(&start);
    EXPECT_TRUE(start);
    EXPECT_EQ(GetContext()->IsLogoShown(), 1);
    EXPECT_GT(first, 2 * CLogo::kFadeFrames + CLogo::kHoldFrames);
    const int second = FramesBeforeTheTitle(&start);
    EXPECT_TRUE(start);
    EXPECT_LE(second, 2);
}

TEST_F(FrontEndTest, QuitAtTheLogoEndsTheFrontEndWithoutATitle) {
    bool titleBuilt = false;
    Script script([&](int frame) {
        if (GetSoundManager()->FindByName(CTitle::kTitleSound)) titleBuilt = true;
        if (frame == 30) Quit();
    });
    EXPECT_EQ(RunFrontEnd(), 0);
    EXPECT_FALSE(titleBuilt);
    EXPECT_EQ(GetContext()->IsLogoShown(), 1) << "cut short, it still counts as shown";
}

TEST_F(FrontEndTest, RankingComesBetweenTwoTitlesAndTheSecondStarts) {
    GetContext()->SetLogoShown(1);
    int titles = 0, rankings = 0;
    bool hadTitle = false, hadRanking = false;
    int lastChange = 0;
    Script script([&](int frame) {
        const bool title = GetSoundManager()->FindByName(CTitle::kTitleSound) != nullptr;
        const bool ranking = GetSoundManager()->FindByName(CRanking::kDecideSound) != nullptr;
        if (title && !hadTitle) {
            ++titles;
            lastChange = frame;
        }
        if (ranking && !hadRanking) {
            ++rankings;
            lastChange = frame;
        }
        hadTitle = title;
        hadRanking = ranking;
        input_.ReleaseAllKeys();
        // In each screen, once it has settled: down then decide on the first title, decide on the
        // ranking and on the second title.
        if (frame == lastChange + 150 && titles == 1 && title) Key(pi::kKeyDown, true);
        if (frame == lastChange + 160) Key(pi::kKeyZ, true);
    });
    EXPECT_EQ(RunFrontEnd(), 1);
    EXPECT_EQ(titles, 2);
    EXPECT_EQ(rankings, 1);
}

TEST_F(FrontEndTest, FrontEndThatEndsOnALostDeviceStartsNothing) {
    GetContext()->SetLogoShown(1);
    Script script([&](int frame) {
        if (frame == 200) host_.lostFrames = 1;
    });
    EXPECT_EQ(RunFrontEnd(), 0);
    EXPECT_EQ(GetTaskManager()->IsQuit(), 0);
}

} // namespace
