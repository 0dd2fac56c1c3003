// The swordsman hit: thrown back into the hit row, invulnerable and without a body for 150
// frames, deaf to the pad for 45, life clamped at 0 with no way out of play; through the hit
// worker as well as by a direct blow.
#include "game/actors/swordman.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/actors/ring_effects.h"
#include "hit_fixture.h"
#include "swordman_fixture.h"

namespace {

using swordtest::Blow;
using swordtest::SwordmanPlay;

TEST_F(SwordmanPlay, LifeStopsAtZeroAndTheSwordsmanPlaysOn) {
    struct Case {
        const char* name;
        std::vector<int> damages;
        int life;
    };
    const Case cases[] = {
        {"one blow", {500}, 500},
        {"300 left, then 500", {700, 500}, 0},
        {"exactly all of it", {1000}, 0},
        {"far more than all of it", {3000}, 0},
        {"a blow of nothing still throws it back", {0}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(GetPlayerManager()->Find(1) == nullptr);
        auto* sw = dynamic_cast<CSwordman*>(GetPlayerManager()->Create(CPlayerManager::kTypeSwordman, 1));
        ASSERT_NE(sw, nullptr);
        for (int damage : c.damages) sw->OnHitBy(HitInfo{}, Blow(damage));
        EXPECT_EQ(sw->GetLife(), c.life);
        EXPECT_EQ(sw->IsDead(), 0);
        EXPECT_EQ(sw->GetRow(), CSwordman::kRowHit);
        GetPlayerManager()->Remove(sw);
    }

    // Beaten to 0 it still walks and can still be hit, and its panel shows 0.
    PlaceAt(200.0f, 200.0f);
    sw_->OnHitBy(HitInfo{}, Blow(5000));
    ASSERT_EQ(play_.Step(45), 1);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);
    const float x = sw_->GetX();
    StepWith(PadRight);
    EXPECT_FLOAT_EQ(sw_->GetX(), x + 5.0f);
    EXPECT_EQ(sw_->GetLife(), 0);
    EXPECT_EQ(sw_->IsDead(), 0);
    sw_->OnHitBy(HitInfo{}, Blow(100));
    EXPECT_EQ(sw_->GetLife(), 0);
}

TEST_F(SwordmanPlay, AHitThrowsItBackAndMakesItInvulnerableFor150Frames) {
    PlaceAt(200.0f, 200.0f);
    sw_->OnHitBy(HitInfo{}, Blow(100));
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowHit);
    EXPECT_EQ(sw_->GetTick(), 0);
    EXPECT_EQ(sw_->GetVelocity(), D3DXVECTOR2(-4.0f, 0.0f));
    EXPECT_EQ(sw_->GetInvulnerability(), 150);
    const auto rings = swordtest::LiveOf<CRing00>(GetEffectManager());
    EXPECT_EQ(rings.size(), 1u);

    // No body while invulnerable; the pad is ignored for the 45 frames of the hit row, in which
    // the knock-back comes to rest after carrying it 30 px.
    HitInfo record;
    sw_->GetHitInfo(record);
    EXPECT_EQ(record.body.kind, HitShapeNone);
    for (int i = 1; i <= 45; ++i) {
        StepWith(PadUp | PadButton2);
        if (i < 45) {
            ASSERT_EQ(sw_->GetRow(), CSwordman::kRowHit) << "update " << i;
        }
    }
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);
    EXPECT_FLOAT_EQ(sw_->GetX(), 170.0f);
    EXPECT_FLOAT_EQ(sw_->GetY(), 200.0f);
    EXPECT_EQ(sw_->GetVelocity(), D3DXVECTOR2(0.0f, 0.0f));

    ASSERT_EQ(play_.Step(104), 1);
    EXPECT_EQ(sw_->GetInvulnerability(), 1);
    sw_->GetHitInfo(record);
    EXPECT_EQ(record.body.kind, HitShapeNone);
    ASSERT_EQ(play_.Step(1), 1);
    sw_->GetHitInfo(record);
    EXPECT_EQ(record.body.kind, HitShapeCircle);
    EXPECT_EQ(record.body.centre, sw_->GetPosition());
    EXPECT_FLOAT_EQ(record.body.radius, 10.0f);
    EXPECT_EQ(record.attack.kind, HitShapeNone);
}

TEST_F(SwordmanPlay, AnEnemyShotHitsItThroughTheHitWorker) {
    PlaceAt(300.0f, 300.0f);
    auto* bullet = new hittest::EnemyShot(nullptr, "bullet");
    bullet->record = hittest::Record(hittest::Circle(305.0f, 300.0f, 4.0f), hittest::None(), 250);
    ASSERT_EQ(play_.Step(1), 1);
    EXPECT_EQ(bullet->hitsGiven, 1);
    EXPECT_EQ(sw_->GetLife(), 750);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowHit);
    // Invulnerable: the same bullet goes through it from now on.
    ASSERT_EQ(play_.Step(5), 1);
    EXPECT_EQ(bullet->hitsGiven, 1);
    EXPECT_EQ(sw_->GetLife(), 750);
}

} // namespace
