// A play on the harness with the swordsman as player 0 against three waves of enemies placed by
// the test: a column walking into the gun's line of fire, a group standing in reach of the hard
// slash, and one enemy that walks into the swordsman. Every kill scores for the swordsman through
// the owner named in the blow's record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/task.h"
#include "game/actors/registries.h"
#include "game/actors/swordman.h"
#include "game/stage/stage.h"
#include "swordman_fixture.h"

namespace {

using swordtest::LiveOf;
using swordtest::SwordmanPlay;

// What became of one placed enemy.
struct Fate {
    int killedInFrame = 0; // 0 while alive or when it walked out of the view
    int killingDamage = 0;
    int killingFlags = 0;
    int escaped = 0;
};

// An enemy that walks at a constant velocity, hurts what it touches with 200, takes the damage of
// every blow and, killed, credits the blow's owner with 100 and leaves in its next update.
class Walker : public IEnemy, public ITask {
public:
    static constexpr int kScore = 100;
    static constexpr int kDamage = 200;

    Walker(const D3DXVECTOR2& at, const D3DXVECTOR2& velocity, int life, Fate* fate, const testsupport::PlayHarness* play)
        : position_(at), velocity_(velocity), life_(life), fate_(fate), play_(play) {
        GetTaskManager()->Register(this, 50);
    }
    ~Walker() override { GetTaskManager()->Unregister(this); }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    void GetHitInfo(HitInfo& info) override {
        info.Clear();
        if (life_ <= 0) return;
        info.attack.kind = HitShapeCircle;
        info.attack.centre = position_;
        info.attack.radius = 12.0f;
        info.damage = kDamage;
        info.body = info.attack;
    }
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo& attacker) override {
        life_ -= attacker.damage;
        if (life_ > 0) return;
        fate_->killedInFrame = play_->GetFrame();
        fate_->killingDamage = attacker.damage;
        fate_->killingFlags = attacker.flags;
        if (attacker.owner) attacker.owner->AddScore(kScore);
    }

    void Update() override {
        if (life_ <= 0) {
            delete this;
            return;
        }
        position_ += velocity_;
        if (!GetStageProxy()->IsInView(&position_)) {
            fate_->escaped = 1;
            delete this;
        }
    }

private:
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
    int life_;
    Fate* fate_;
    const testsupport::PlayHarness* play_;
};

TEST_F(SwordmanPlay, PlaysThreeWavesAsPlayerZero) {
    ASSERT_EQ(GetPlayerManager()->Find(0), sw_);
    PlaceAt(100.0f, 240.0f);
    const int start = play_.GetFrame();
    auto frame = [&] { return play_.GetFrame() - start; };

    // Wave 1: a column walking in on the swordsman's line, three gun shots each.
    Fate column[3];
    for (int i = 0; i < 3; ++i) new Walker(D3DXVECTOR2(500.0f + 60.0f * i, 240.0f), D3DXVECTOR2(-2.0f, 0.0f), 300, &column[i], &play_);
    play_.HoldPad(0, PadButton0);
    while (frame() < 100) ASSERT_EQ(play_.Step(1), 1);
    for (const Fate& f : column) {
        EXPECT_GT(f.killedInFrame, 0);
        EXPECT_EQ(f.killingDamage, 100);
    }
    EXPECT_EQ(sw_->GetScore(), 300);
    EXPECT_EQ(sw_->GetLife(), 1000); // none came near

    // Wave 2: three standing in reach of the hard slash, pressed now, released 42 frames on
    // 50 px ahead: the circle takes the one in the middle, the waves the two beside it.
    Fate group[3];
    new Walker(D3DXVECTOR2(150.0f, 240.0f), D3DXVECTOR2(0.0f, 0.0f), 300, &group[0], &play_);
    new Walker(D3DXVECTOR2(160.0f, 205.0f), D3DXVECTOR2(0.0f, 0.0f), 100, &group[1], &play_);
    new Walker(D3DXVECTOR2(160.0f, 275.0f), D3DXVECTOR2(0.0f, 0.0f), 100, &group[2], &play_);
    play_.HoldPad(0, PadButton3);
    ASSERT_EQ(play_.Step(1), 1);
    const int pressed = frame();
    play_.HoldPad(0, 0);
    while (frame() < pressed + 42) ASSERT_EQ(play_.Step(1), 1);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowHardSlashStrike);
    EXPECT_EQ(group[0].killedInFrame - start, pressed + 42);
    EXPECT_EQ(group[0].killingDamage, 1000);
    EXPECT_EQ(group[0].killingFlags, HitFlagKnock);
    while (frame() < pressed + 63) ASSERT_EQ(play_.Step(1), 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(group[i].killedInFrame - start, pressed + 42);
        EXPECT_EQ(group[i].killingDamage, 100);
    }
    EXPECT_EQ(sw_->GetScore(), 600);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);

    // Wave 3: one walks into the swordsman, throws it back and walks on through it while it
    // blinks, out of the view.
    Fate runner;
    new Walker(D3DXVECTOR2(300.0f, 240.0f), D3DXVECTOR2(-4.0f, 0.0f), 300, &runner, &play_);
    int hitIn = 0;
    for (int i = 0; i < 150 && !runner.escaped; ++i) {
        ASSERT_EQ(play_.Step(1), 1);
        if (!hitIn && sw_->GetRow() == CSwordman::kRowHit) hitIn = frame();
    }
    EXPECT_GT(hitIn, 0);
    EXPECT_EQ(runner.escaped, 1);
    EXPECT_EQ(runner.killedInFrame, 0);
    EXPECT_EQ(sw_->GetLife(), 1000 - Walker::kDamage);
    EXPECT_EQ(sw_->GetScore(), 600);
    EXPECT_EQ(sw_->IsDead(), 0);

    // Nothing of the waves is left; what the swordsman made runs out or is swept by the stop.
    EXPECT_TRUE(LiveOf<Walker>(GetEnemyManager()).empty());
    play_.StopPlay();
    EXPECT_EQ(GetPlayerManager()->GetCount(), 0);
    EXPECT_TRUE(GetPlayerShotManager()->GetEntries().empty());
    EXPECT_TRUE(GetEffectManager()->GetEntries().empty());
}

} // namespace
