// The hero's bomb blast: its radius update by update, its attack record, its two fades (made
// with it, fading out, clearing when the blast ends and given back with it) and its deletion
// when spent or out of view.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/fade.h"
#include "game/actors/player.h"
#include "game/actors/player_shot.h"
#include "game/stage/stage.h"
#include "support/failing_heap.h"
#include "support/play_harness.h"
#include "support/render_fixture.h"

namespace {

using testsupport::RenderService;

class PlayerBombTest : public testsupport::RenderTest {
protected:
    PlayerBombTest() : RenderTest({"bomb test", {RenderService::kScene, RenderService::kTasks}}) {}

    // The stage has to be held before any blast updates, because the view test that may delete a
    // blast goes through it. The fade count is taken last, as the baseline for the tests that
    // check what a blast adds and gives back.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        GetStageProxy()->Hold(new testsupport::PlainStage); // the default area tests
        GetPlayerShotManager()->Start();
        fadesBefore_ = GetFadeManager()->GetFadeCount();
    }
    void TearDown() override {
        GetPlayerShotManager()->Stop();
        GetStageProxy()->Release();
        StopRender();
    }

    // The pointer is only looked up in the registry and not followed, so this may be asked after a
    // blast has deleted itself. An entry can still be listed while marked removed, which counts as
    // gone.
    static bool Alive(const IPlayerShot* shot) {
        auto it = GetPlayerShotManager()->Find(shot);
        return it != GetPlayerShotManager()->End() && !it->removed;
    }

    int fadesBefore_ = 0;
};

TEST_F(PlayerBombTest, TheRadiusGrowsByUpdateAndTheAttackEndsInTheFiftiethUpdate) {
    // The growth of 4.8 per update is 240 / 50, added to a starting 25.
    auto* bomb = new CPlayerBomb00(nullptr, D3DXVECTOR2(320, 240), 240.0f, 50);
    HitInfo info;
    bomb->GetHitInfo(info);
    EXPECT_EQ(info.attack.kind, HitShapeCircle);
    EXPECT_EQ(info.attack.radius, 0.0f); // before its first update

    // Updates 1 to 49: 25 + 4.8 per update, attacking; 50: the attack ends at 265; 51 to 55 grow
    // on by 4.8 while the fades clear; 56 deletes the blast.
    for (int update = 1; update <= 55; ++update) {
        SCOPED_TRACE(update);
        bomb->Update();
        // A fatal check, since Update can delete the blast and the lines below would then read
        // freed memory.
        ASSERT_TRUE(Alive(bomb));
        // Both branches lie on one line, as 25 + 4.8 * 50 = 265: the end of the attack must not
        // make the radius jump or pause.
        const float expected = update < 50 ? 25.0f + 4.8f * update : 265.0f + 4.8f * (update - 50);
        EXPECT_NEAR(bomb->GetRadius(), expected, 1e-3f);
        bomb->GetHitInfo(info);
        // The blast has no body in either phase, so nothing can hit it.
        EXPECT_EQ(info.body.kind, HitShapeNone);
        if (update < 50) {
            EXPECT_EQ(info.attack.kind, HitShapeCircle);
            EXPECT_EQ(info.attack.radius, bomb->GetRadius());
        } else {
            EXPECT_EQ(info.attack.kind, HitShapeNone);
        }
    }
    EXPECT_NEAR(bomb->GetRadius(), 289.0f, 1e-3f);
    EXPECT_EQ(bomb->GetPhase(), 1);
    bomb->Update();
    EXPECT_FALSE(Alive(bomb));
}

TEST_F(PlayerBombTest, TheRecordIsABombCircleOfTheOwnerAtTheCentre) {
    // The record only carries the owner's address, so empty answers are enough to satisfy the
    // interface.
    struct Owner : IPlayer {
        void GetHitInfo(HitInfo& i) override { i.Clear(); }
        void OnHitOther(const HitInfo&, const HitInfo&) override {}
        void OnHitBy(const HitInfo&, const HitInfo&) override {}
        int GetPlayerIndex() override { return 0; }
        float GetX() override { return 0; }
        float GetY() override { return 0; }
        int GetScore() override { return 0; }
        void AddScore(int) override {}
    } owner;
    auto* bomb = new CPlayerBomb00(&owner, D3DXVECTOR2(100, 50), 240.0f, 50);
    bomb->Update();
    HitInfo info;
    bomb->GetHitInfo(info);
    EXPECT_EQ(info.attack.kind, HitShapeCircle);
    EXPECT_EQ(info.attack.centre, D3DXVECTOR2(100, 50));
    EXPECT_EQ(info.flags, HitFlagBomb);
    EXPECT_EQ(info.damage, 3000);
    EXPECT_EQ(info.owner, static_cast<IPlayer*>(&owner));
    EXPECT_EQ(info.chain, nullptr);
    // Contacts change nothing.
    bomb->OnHitOther(info, info);
    bomb->GetHitInfo(info);
    EXPECT_EQ(info.attack.kind, HitShapeCircle);
}

TEST_F(PlayerBombTest, TheFadesCoverOverSixFramesClearWhenTheAttackEndsAndGoWithTheBlast) {
    auto* bomb = new CPlayerBomb00(nullptr, D3DXVECTOR2(320, 240), 240.0f, 50);
    // The cast gives null both for a missing fade and for one of another class, so the two checks
    // below cover either case before the pointers are used.
    auto* dark = dynamic_cast<CFade*>(bomb->GetDarkFade());
    auto* streak = dynamic_cast<CFadeNoise*>(bomb->GetStreakFade());
    ASSERT_NE(dark, nullptr);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(GetFadeManager()->GetFadeCount(), fadesBefore_ + 2);
    EXPECT_EQ(dark->GetFrames(), 6);
    EXPECT_EQ(dark->GetDepth(), 0.7f);
    EXPECT_EQ(dark->GetColor(), CColor(0, 0, 0, 64));
    EXPECT_EQ(streak->GetDepth(), 0.3f);
    EXPECT_TRUE(dark->IsFadingOut());
    EXPECT_TRUE(streak->IsFadingOut());
    // After 49 updates the attack is still on and the dark fade must not be clearing yet; the
    // single update that follows has to turn both fades round.
    for (int update = 1; update < 50; ++update) bomb->Update();
    EXPECT_FALSE(dark->IsFadingIn());
    bomb->Update();
    EXPECT_TRUE(dark->IsFadingIn());
    EXPECT_TRUE(streak->IsFadingIn());
    // Updates 51 to 56 match the fade's 6 frames, and the last one deletes the blast. The fade
    // pointers must not be used after this, so only the manager's count is checked.
    for (int update = 51; update <= 56; ++update) bomb->Update();
    EXPECT_FALSE(Alive(bomb));
    EXPECT_EQ(GetFadeManager()->GetFadeCount(), fadesBefore_);
}

TEST_F(PlayerBombTest, ABlastCentredOutsideTheWidenedViewGoesInItsFirstUpdate) {
    struct Row {
        D3DXVECTOR2 centre;
        // The low edges belong to the view and the high ones do not: a centre at -32 stays, while
        // 672 across or 512 down is already outside.
        bool kept;
    } rows[] = {
        {{-32, 240}, true},  {{-32.5f, 240}, false}, {{671.9f, 240}, true}, {{672, 240}, false},
        {{320, -32}, true},  {{320, -33}, false},    {{320, 511}, true},    {{320, 512}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.centre.x << ", " << r.centre.y);
        auto* bomb = new CPlayerBomb00(nullptr, r.centre, 240.0f, 50);
        bomb->Update();
        EXPECT_EQ(Alive(bomb), r.kept);
        // A blast that left the view has deleted itself, so only a kept one may be deleted here.
        // Both ways must return the two fades, which the count after the loop confirms.
        if (r.kept) delete bomb;
    }
    EXPECT_EQ(GetFadeManager()->GetFadeCount(), fadesBefore_);
}

TEST_F(PlayerBombTest, ABlastWhoseFadesCouldNotBeMadeRunsItsCourseWithoutThem) {
    // One blast made and gone first, so the registry and the scheduler have their entries pooled;
    // the second is built in memory taken beforehand while the heap refuses, so the fade manager
    // alone cannot make anything.
    delete new CPlayerBomb00(nullptr, D3DXVECTOR2(320, 240), 240.0f, 50);
    void* memory = ::operator new(sizeof(CPlayerBomb00));
    CPlayerBomb00* bomb = nullptr;
    {
        // The refusal covers construction only. Placement new needs no memory for the blast
        // itself, and the heap works again before the updates and checks begin.
        testsupport::ScopedHeapFailure refused(testsupport::HeapFailure::kPlain);
        bomb = new (memory) CPlayerBomb00(nullptr, D3DXVECTOR2(320, 240), 240.0f, 50);
    }
    EXPECT_EQ(bomb->GetDarkFade(), nullptr);
    EXPECT_EQ(bomb->GetStreakFade(), nullptr);
    EXPECT_EQ(GetFadeManager()->GetFadeCount(), fadesBefore_);
    // The same 55 updates pass as with fades, so the blast's lifetime depends on its own count and
    // does not wait for a fade to finish.
    for (int update = 1; update <= 55; ++update) {
        bomb->Update();
        ASSERT_TRUE(Alive(bomb)) << update;
    }
    EXPECT_NEAR(bomb->GetRadius(), 289.0f, 1e-3f);
    bomb->Update(); // deletes itself, giving back no fade
    EXPECT_FALSE(Alive(bomb));
}

} // namespace
