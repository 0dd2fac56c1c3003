// The swordsman's attacks: the gun's cadence with its muzzle flashes, the slash against the hard
// slash (which one a press starts, when each strikes, how long each lasts, that neither can be
// cancelled), the six waves and the burst of the hard slash in the update its striking row
// begins, and the attack lock that lets one swing hit once while the waves strike on their own.
#include "game/actors/swordman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/actors/burst_effects.h"
#include "game/actors/player_shot.h"
#include "game/actors/sheet_effects.h"
#include "hit_fixture.h"
#include "swordman_fixture.h"

namespace {

using swordtest::LiveOf;
using swordtest::QuadsAt;
using swordtest::SwordmanPlay;

// -------------------------------------------------------------------------------------------
// The gun

TEST_F(SwordmanPlay, GunFiresAtOnceThenEveryFifthFrameFromTheGroundRowsOnly) {
    struct Case {
        const char* name;
        std::vector<unsigned> words; // pad 0 in updates 1, 2, ...
        std::vector<int> shotIn;     // the updates that fire
    };
    const unsigned B0 = PadButton0;
    std::vector<unsigned> slashing(32, B0);
    slashing[0] = 0;
    slashing[1] = B0 | PadButton2;
    const Case cases[] = {
        {"held", std::vector<unsigned>(16, B0), {1, 6, 11, 16}},
        {"tapped inside the cooldown", {B0, 0, 0, B0, 0, B0}, {1, 6}},
        {"held while walking forward", std::vector<unsigned>(11, B0 | PadRight), {1, 6, 11}},
        {"held while walking backward", std::vector<unsigned>(6, B0 | PadLeft), {1, 6}},
        {"button 1 is no trigger", std::vector<unsigned>(6, PadButton1), {}},
        // The shot of the slash's first update, then nothing until the 28-frame swing is over.
        {"held through a slash", slashing, {2, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play_.StopPlay(); // a fresh play: no shots or flashes left from the case before
        ASSERT_EQ(play_.StartPlay(), 1);
        sw_ = dynamic_cast<CSwordman*>(GetPlayerManager()->Create(CPlayerManager::kTypeSwordman, 0));
        ASSERT_NE(sw_, nullptr);
        ASSERT_EQ(play_.Step(1), 1);
        PlaceAt(200.0f, 200.0f);

        std::vector<int> shotIn;
        size_t shots = 0;
        for (size_t u = 0; u < c.words.size(); ++u) {
            const int update = static_cast<int>(u) + 1;
            StepWith(c.words[u]);
            const auto gun = LiveOf<CPlayerShot00>(GetPlayerShotManager());
            if (gun.size() > shots) {
                shotIn.push_back(update);
                // 30 px ahead of where this update moved it, in flight from the next frame on.
                EXPECT_EQ(gun.back()->GetPosition(), sw_->GetPosition() + D3DXVECTOR2(30.0f, 0.0f));
                EXPECT_EQ(sw_->GetShotCooldown(), 5);
            }
            shots = gun.size();
            // Every shot has its flash, which lasts the 7 frames after the one that made it.
            const auto recent = std::count_if(shotIn.begin(), shotIn.end(), [&](int f) { return update - f <= 7; });
            EXPECT_EQ(static_cast<long>(LiveOf<CLaunch00>(GetEffectManager()).size()), recent) << "update " << update;
        }
        EXPECT_EQ(shotIn, c.shotIn);
    }
}

TEST_F(SwordmanPlay, GunShotFliesRightAtTwelvePixelsAFrame) {
    PlaceAt(200.0f, 150.0f);
    StepWith(PadButton0);
    auto gun = LiveOf<CPlayerShot00>(GetPlayerShotManager());
    ASSERT_EQ(gun.size(), 1u);
    CPlayerShot00* shot = gun[0];
    EXPECT_EQ(shot->GetPosition(), D3DXVECTOR2(230.0f, 150.0f));
    StepWith(0);
    StepWith(0);
    EXPECT_EQ(shot->GetPosition(), D3DXVECTOR2(254.0f, 150.0f));
    HitInfo record;
    shot->GetHitInfo(record);
    EXPECT_EQ(record.owner, sw_);
}

// -------------------------------------------------------------------------------------------
// Slash and hard slash

TEST_F(SwordmanPlay, SlashAgainstHardSlash) {
    struct Case {
        const char* name;
        unsigned press;       // pad 0 in the update that starts the swing
        unsigned during;      // pressed again in every second update of the swing
        int row;              // the row the press starts
        int firstStrike, lastStrike; // updates after the starting one whose sweeps see the attack
        float reach, radius;
        int damage, flags;
        int length; // the update after the starting one that returns to the standing rows
    };
    const Case cases[] = {
        {"button 2: the slash", PadButton2, 0, 20, 20, 21, 40, 40, 500, 0, 28},
        {"button 3: the hard slash", PadButton3, 0, 34, 42, 44, 50, 50, 1000, HitFlagKnock, 63},
        {"both at once: the hard slash", PadButton2 | PadButton3, 0, 34, 42, 44, 50, 50, 1000, HitFlagKnock, 63},
        {"a slash ignores new presses", PadButton2, PadButton2 | PadButton3, 20, 20, 21, 40, 40, 500, 0, 28},
        {"a hard slash ignores new presses", PadButton3, PadButton2, 34, 42, 44, 50, 50, 1000, HitFlagKnock, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceAt(300.0f, 240.0f);
        StepWith(c.press);
        ASSERT_EQ(sw_->GetRow(), c.row);
        EXPECT_EQ(sw_->GetAttackLock(), 0);
        std::vector<int> strikes;
        int back = 0;
        for (int u = 1; u <= 70 && !back; ++u) {
            StepWith(u % 2 ? c.during : 0);
            HitInfo record;
            sw_->GetHitInfo(record);
            if (record.attack.kind == HitShapeCircle) {
                strikes.push_back(u);
                EXPECT_EQ(record.attack.centre, D3DXVECTOR2(300.0f + c.reach, 240.0f));
                EXPECT_FLOAT_EQ(record.attack.radius, c.radius);
                EXPECT_EQ(record.damage, c.damage);
                EXPECT_EQ(record.flags, c.flags);
                EXPECT_EQ(record.owner, sw_);
                EXPECT_EQ(record.body.kind, HitShapeCircle); // it stays open to hits meanwhile
            }
            if (sw_->GetRow() < CSwordman::kRowSlash) back = u;
        }
        std::vector<int> expected;
        for (int u = c.firstStrike; u <= c.lastStrike; ++u) expected.push_back(u);
        EXPECT_EQ(strikes, expected);
        EXPECT_EQ(back, c.length);
        EXPECT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);
    }
}

TEST_F(SwordmanPlay, SwingsMoveAtThreeQuarterSpeedAndButtonOneDoesNothing) {
    PlaceAt(300.0f, 240.0f);
    StepWith(PadButton1);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);
    StepWith(PadButton2 | PadRight); // the swing is taken before the walk
    ASSERT_EQ(sw_->GetRow(), CSwordman::kRowSlash);
    StepWith(PadRight);
    EXPECT_FLOAT_EQ(sw_->GetVelocity().x, 3.75f);
    EXPECT_FLOAT_EQ(sw_->GetX(), 305.0f + 3.75f);
}

// -------------------------------------------------------------------------------------------
// The hard slash's waves

TEST_F(SwordmanPlay, HardSlashReleasesSixWavesAndABurstAsItsStrikingRowBegins) {
    PlaceAt(200.0f, 240.0f);
    StepWith(PadButton3);
    ASSERT_EQ(play_.Step(41), 1);
    EXPECT_TRUE(LiveOf<CPlayerShot01>(GetPlayerShotManager()).empty());
    EXPECT_TRUE(LiveOf<CParticle00>(GetEffectManager()).empty());

    ASSERT_EQ(play_.Step(1), 1); // update 42
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowHardSlashStrike);
    EXPECT_EQ(sw_->GetTick(), 0);
    const auto waves = LiveOf<CPlayerShot01>(GetPlayerShotManager());
    ASSERT_EQ(waves.size(), 6u);
    EXPECT_EQ(LiveOf<CParticle00>(GetEffectManager()).size(), 1u);
    std::vector<D3DXVECTOR2> at;
    for (CPlayerShot01* wave : waves) {
        HitInfo record;
        wave->GetHitInfo(record);
        ASSERT_EQ(record.attack.kind, HitShapeCircle);
        EXPECT_EQ(record.attack.centre, D3DXVECTOR2(250.0f, 240.0f)); // 50 px ahead
        EXPECT_EQ(record.owner, sw_);
        at.push_back(record.attack.centre);
    }

    // Their flights, and the look each flies with: its kind's cell turned to its heading.
    ASSERT_EQ(play_.Step(1), 1);
    std::vector<std::pair<float, float>> moved;
    for (size_t i = 0; i < waves.size(); ++i) {
        HitInfo record;
        waves[i]->GetHitInfo(record);
        moved.push_back({record.attack.centre.x - at[i].x, record.attack.centre.y - at[i].y});
    }
    std::sort(moved.begin(), moved.end());
    const std::vector<std::pair<float, float>> flights = {{-12, 0}, {-8, -8}, {-8, 8}, {10, -10}, {10, 10}, {16, 0}};
    EXPECT_EQ(moved, flights);

    const std::map<std::pair<int, int>, int> kindOfCell = {{{0, 0}, 0}, {{128, 0}, 1}, {{0, 64}, 2}, {{128, 64}, 3}};
    std::multimap<int, float> headings; // kind -> heading in degrees
    for (const auto& quad : QuadsAt(play_, 0.55f)) {
        const CRect src = quad.Src();
        auto kind = kindOfCell.find({src.left, src.top});
        ASSERT_NE(kind, kindOfCell.end());
        const float degrees = std::atan2(quad.topRight.y - quad.topLeft.y, quad.topRight.x - quad.topLeft.x) * 180.0f / 3.14159265f;
        headings.insert({kind->second, std::round(degrees)});
    }
    const std::multimap<int, float> expected = {{0, 180}, {1, 135}, {1, -135}, {2, 45}, {2, -45}, {3, 0}};
    ASSERT_EQ(headings.size(), expected.size());
    for (const auto& [kind, degrees] : expected) {
        auto range = headings.equal_range(kind);
        const bool found = std::any_of(range.first, range.second, [&](const auto& h) {
            return h.second == degrees || (std::abs(degrees) == 180 && std::abs(h.second) == 180);
        });
        EXPECT_TRUE(found) << "kind " << kind << " heading " << degrees;
    }

    // One release per hard slash.
    ASSERT_EQ(play_.Step(19), 1); // update 62
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowHardSlash + 16);
    EXPECT_EQ(LiveOf<CPlayerShot01>(GetPlayerShotManager()).size(), 6u);
    ASSERT_EQ(play_.Step(1), 1);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);
}

// -------------------------------------------------------------------------------------------
// One swing, one hit

struct Taken {
    int frame, damage, flags;
    bool fromSwordsman;
};

// An enemy standing at (x, y) with a body of radius 8 that writes down every blow it takes.
hittest::Enemy* Target(float x, float y, std::vector<Taken>* blows, const testsupport::PlayHarness* play,
                       const IHit* swordsman) {
    auto* enemy = new hittest::Enemy(nullptr, "target");
    enemy->record = hittest::Record(hittest::None(), hittest::Circle(x, y, 8.0f));
    enemy->onHitBy = [=](const HitInfo&, const HitInfo& attacker) {
        blows->push_back({play->GetFrame(), attacker.damage, attacker.flags, attacker.owner == swordsman});
    };
    return enemy;
}

TEST_F(SwordmanPlay, ASlashHitsOneEnemyOncePerSwing) {
    PlaceAt(300.0f, 240.0f);
    std::vector<Taken> first, second;
    // Both inside the slash circle (centre 340, radius 40); the first registered is swept first.
    Target(330.0f, 240.0f, &first, &play_, sw_);
    Target(350.0f, 240.0f, &second, &play_, sw_);

    for (int swing = 1; swing <= 2; ++swing) {
        SCOPED_TRACE("swing " + std::to_string(swing));
        StepWith(0);
        StepWith(PadButton2);
        ASSERT_EQ(play_.Step(28), 1);
        ASSERT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);
        ASSERT_EQ(first.size(), static_cast<size_t>(swing));
        EXPECT_EQ(first.back().damage, 500);
        EXPECT_EQ(first.back().flags, 0);
        EXPECT_TRUE(first.back().fromSwordsman);
        EXPECT_TRUE(second.empty());
        EXPECT_GT(sw_->GetAttackLock(), 1000); // connected: no attack until the next swing
    }
}

TEST_F(SwordmanPlay, HardSlashCircleHitsOnceAndEachWaveStrikesOnItsOwn) {
    PlaceAt(300.0f, 240.0f);
    std::vector<Taken> blows;
    Target(350.0f, 240.0f, &blows, &play_, sw_);
    StepWith(PadButton3);
    ASSERT_EQ(play_.Step(41), 1);
    EXPECT_TRUE(blows.empty());
    ASSERT_EQ(play_.Step(1), 1);
    const int strike = play_.GetFrame();

    // In the striking frame: the circle's blow, then one from each of the six waves, which start
    // on the enemy; the next frame the waves rest and the circle is locked.
    ASSERT_EQ(play_.Step(1), 1);
    ASSERT_EQ(blows.size(), 7u);
    EXPECT_EQ(blows[0].damage, 1000);
    EXPECT_EQ(blows[0].flags, HitFlagKnock);
    for (const Taken& b : blows) {
        EXPECT_EQ(b.frame, strike);
        EXPECT_TRUE(b.fromSwordsman);
    }
    for (size_t i = 1; i < blows.size(); ++i) {
        EXPECT_EQ(blows[i].damage, 100);
        EXPECT_EQ(blows[i].flags, 0);
    }
    // The rest of the swing adds no blow of the circle.
    ASSERT_EQ(play_.Step(25), 1);
    EXPECT_EQ(std::count_if(blows.begin(), blows.end(), [](const Taken& b) { return b.damage == 1000; }), 1);
}

} // namespace
