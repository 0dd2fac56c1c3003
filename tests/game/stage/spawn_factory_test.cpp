// The spawn factory: route timing and mirroring, the movement and volley each record asks for,
// and the records that make nothing.
#include "game/stage/spawn_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/task.h"
#include "game/actors/move.h"
#include "game/actors/shot.h"
#include "game/actors/zako.h"
#include "game/stage/spawn_script.h"
#include "platform/clock/clock.h"
#include "support/play_harness.h"

namespace {

// A bare carrier of both views, as an enemy is.
class Carrier : public CMoveBase, public CShotBase {
public:
    // Runs the queued steps until none is left (or the limit), returning the frames run.
    int RunOut(int limit = 10000) {
        int frames = 0;
        while (IsMoving() && frames < limit) {
            Update();
            ++frames;
        }
        return frames;
    }
};


TEST(SpawnFactoryTest, RouteKeyTimesFollowTheChordsAtTheSpeed) {
    // Pattern 18 at speed 3: both chords are 304.138 px long.
    RouteKey keys[3] = {RouteKey(9, 0, 0, 0), RouteKey(9, -300, 50, 7), RouteKey(9, 0, 100, -7)};
    SetRouteKeyTimes(keys, 3, 3.0f);
    EXPECT_EQ(keys[0].t, 0.0f);
    EXPECT_NEAR(keys[1].t, 101.379f, 0.001f);
    EXPECT_NEAR(keys[2].t, 202.759f, 0.001f);

    RouteKey mirrored[2] = {RouteKey(0, 3, 4, 5), RouteKey(0, -1, -2, 6)};
    MirrorRouteY(mirrored, 2);
    EXPECT_EQ(mirrored[0].x, 3.0f);
    EXPECT_EQ(mirrored[0].y, -4.0f);
    EXPECT_EQ(mirrored[0].z, 5.0f);
    EXPECT_EQ(mirrored[1].y, 2.0f);
}

struct RouteCase {
    const char* name;
    int pattern;
    D3DXVECTOR2 start;
    float speed;
    int frames;        // the route's last frame
    D3DXVECTOR2 end;   // where it ends
};

class RoutePatternTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RoutePatternTest, EndsWhereItsKeysLeadInItsFrameCount) {
    const RouteCase& c = GetParam();
    Carrier carrier;
    AddMovePattern(&carrier, c.pattern, c.start, c.speed);
    EXPECT_EQ(carrier.GetX(), c.start.x);
    EXPECT_EQ(carrier.GetY(), c.start.y);
    EXPECT_EQ(carrier.RunOut(), c.frames);
    EXPECT_NEAR(carrier.GetX(), c.end.x, 0.01f);
    EXPECT_NEAR(carrier.GetY(), c.end.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RoutePatternTest,
    ::testing::Values(
        // Swings 300 px in and back to 100 px lower, ending in frame 203.
        RouteCase{"Pattern18", 18, D3DXVECTOR2(650, 80), 3.0f, 203, D3DXVECTOR2(650, 180)},
        // Mirrored: from the bottom edge up.
        RouteCase{"Pattern11", 11, D3DXVECTOR2(700, 480), 3.0f, 346, D3DXVECTOR2(40, 480)},
        RouteCase{"Pattern17", 17, D3DXVECTOR2(650, 480), 8.0f, 240, D3DXVECTOR2(-10, 80)},
        RouteCase{"Pattern22InAndBack", 22, D3DXVECTOR2(650, 120), 5.0f, 80, D3DXVECTOR2(650, 120)}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(SpawnFactoryTest, MirroredRouteHeadsForItsMirroredKey) {
    // Pattern 11 from (700, 480) passes (370, 80), its first key mirrored.
    Carrier carrier;
    AddMovePattern(&carrier, 11, D3DXVECTOR2(700, 480), 3.0f);
    const float chord = std::sqrt(330.0f * 330.0f + 400.0f * 400.0f) / 3.0f;
    float nearest = 1e9f;
    for (int i = 0; i < 400 && carrier.IsMoving(); ++i) {
        carrier.Update();
        if (std::fabs(static_cast<float>(i + 1) - chord) <= 0.5f) {
            nearest = std::hypot(carrier.GetX() - 370.0f, carrier.GetY() - 80.0f);
        }
    }
    EXPECT_LT(nearest, 3.0f);
}

TEST(SpawnFactoryTest, MirroringNeverChangesTheSharedRoute) {
    // The same mirrored pattern twice ends in the same place, and the unmirrored one is intact.
    for (int round = 0; round < 2; ++round) {
        Carrier mirrored;
        AddMovePattern(&mirrored, 19, D3DXVECTOR2(650, 400), 3.0f);
        mirrored.RunOut();
        EXPECT_NEAR(mirrored.GetY(), 300.0f, 0.01f) << round;
        Carrier plain;
        AddMovePattern(&plain, 18, D3DXVECTOR2(650, 80), 3.0f);
        plain.RunOut();
        EXPECT_NEAR(plain.GetY(), 180.0f, 0.01f) << round;
    }
}

TEST(SpawnFactoryTest, StraightAndWavePatternsFlyOnWithTheirVelocity) {
    struct Row {
        int pattern;
        float vx, vy; // velocity of the first frame
    };
    const float d = 4.0f * std::sqrt(0.5f);
    const Row rows[] = {{1, -4, 0}, {2, -d, -d}, {3, -d, d}, {4, 0, -4}, {5, 0, 4}};
    for (const Row& row : rows) {
        Carrier carrier;
        AddMovePattern(&carrier, row.pattern, D3DXVECTOR2(100, 200), 4.0f);
        carrier.Update();
        EXPECT_NEAR(carrier.GetX() - 100.0f, row.vx, 1e-4f) << row.pattern;
        EXPECT_NEAR(carrier.GetY() - 200.0f, row.vy, 1e-4f) << row.pattern;
        for (int i = 0; i < 500; ++i) carrier.Update();
        EXPECT_TRUE(carrier.IsMoving()) << row.pattern; // forever
    }
    // Pattern 6 weaves 20 px about a straight flight left, with a period of 60 frames.
    Carrier wave;
    AddMovePattern(&wave, 6, D3DXVECTOR2(600, 240), 2.0f);
    for (int i = 0; i < 15; ++i) wave.Update();
    EXPECT_NEAR(wave.GetX(), 570.0f, 1e-3f);
    EXPECT_NEAR(wave.GetY(), 260.0f, 1e-3f);
}

TEST(SpawnFactoryTest, PatternsWithoutStepsAndRoutesAtSpeedZeroQueueNothing) {
    for (int pattern : {0, 23, -1, 100}) {
        Carrier carrier;
        AddMovePattern(&carrier, pattern, D3DXVECTOR2(10, 20), 3.0f);
        EXPECT_EQ(carrier.IsMoving(), 0) << pattern;
        EXPECT_EQ(carrier.GetX(), 10.0f);
    }
    // A route cannot be timed at speed 0: no step rather than a division by zero.
    for (int pattern : {10, 11, 22}) {
        Carrier carrier;
        AddMovePattern(&carrier, pattern, D3DXVECTOR2(10, 20), 0.0f);
        EXPECT_EQ(carrier.IsMoving(), 0) << pattern;
    }
}

class SpawnPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        ASSERT_EQ(play_.StartPlay(), 1);
    }
    testsupport::PlayHarness play_;
};

TEST_F(SpawnPlayTest, AimedPatternTakesThePlayersPositionAtTheSpawn) {
    testsupport::TestPlayer* player = play_.AddPlayer(0, 300.0f, 100.0f);
    ASSERT_NE(player, nullptr);
    Carrier carrier;
    AddMovePattern(&carrier, 9, D3DXVECTOR2(600, 100), 5.0f);
    player->y = 400.0f; // moving later changes nothing
    for (int i = 0; i < 10; ++i) carrier.Update();
    EXPECT_NEAR(carrier.GetX(), 550.0f, 1e-3f);
    EXPECT_NEAR(carrier.GetY(), 100.0f, 1e-3f);
    EXPECT_EQ(carrier.IsMoving(), 1);
}

TEST_F(SpawnPlayTest, AimedPatternWithoutAPlayerFliesStraightLeft) {
    Carrier carrier;
    AddMovePattern(&carrier, 9, D3DXVECTOR2(600, 100), 5.0f);
    for (int i = 0; i < 4; ++i) carrier.Update();
    EXPECT_NEAR(carrier.GetX(), 580.0f, 1e-3f);
    EXPECT_NEAR(carrier.GetY(), 100.0f, 1e-3f);
}

TEST(SpawnFactoryTest, ShotTypesPushAWaitThenTheirVolley) {
    {
        Carrier carrier;
        AddShotPattern(&carrier, 1, 1, 5.0f, -3.14159f, 1.0f, 3, 5, 40, -1);
        EXPECT_NE(dynamic_cast<CShotStop*>(carrier.GetFront(0)), nullptr);
        EXPECT_EQ(carrier.IsBusy(1), 0);
    }
    {
        Carrier carrier;
        AddShotPattern(&carrier, 2, 0, 5.0f, 0.0f, 1.0f, 9, 2, 40, -1);
        EXPECT_NE(dynamic_cast<CShotStop*>(carrier.GetFront(0)), nullptr);
    }
    for (int type : {0, 3, -1}) {
        Carrier carrier;
        AddShotPattern(&carrier, type, 0, 5.0f, 0.0f, 1.0f, 9, 2, 40, -1);
        EXPECT_EQ(carrier.IsBusy(CShotBase::kBoth), 0) << type;
    }
}

TEST_F(SpawnPlayTest, KindsMakeTheirEnemyAndOtherKindsMakeNothing) {
    const CEnemyManager* enemies = GetEnemyManager();
    for (int kind : {0, 9, 10, -3}) {
        CMoveBase* move = reinterpret_cast<CMoveBase*>(1);
        CShotBase* shot = reinterpret_cast<CShotBase*>(1);
        CreateEnemyByKind(kind, &move, &shot);
        EXPECT_EQ(move, nullptr) << kind;
        EXPECT_EQ(shot, nullptr) << kind;
    }
    EXPECT_TRUE(enemies->GetEntries().empty());
    // A record with a shot type but kind 0 creates nothing at all.
    SpawnFromRecord(CSpawnRecord(0, 0, 1, 650, 240, 4, 1, 1, 5, -3.14f, 1.0f, 3, 5, 40, -1));
    EXPECT_TRUE(enemies->GetEntries().empty());

    for (int kind = 1; kind <= 8; ++kind) {
        CMoveBase* move = nullptr;
        CShotBase* shot = nullptr;
        CreateEnemyByKind(kind, &move, &shot);
        ASSERT_NE(move, nullptr) << kind;
        ASSERT_NE(shot, nullptr) << kind;
        if (kind <= 4) {
            EXPECT_NE(dynamic_cast<CZako*>(move), nullptr) << kind;
        } else {
            EXPECT_NE(dynamic_cast<CShiromaru*>(move), nullptr) << kind;
        }
    }
    EXPECT_EQ(enemies->GetEntries().size(), 8u);
}

TEST_F(SpawnPlayTest, ScriptedEnemyTakesItsPositionRouteAndVolley) {
    // Kind 3, pattern 17 at (650, 480), speed 8: a small enemy of variant 2 on the mirrored
    // zig-zag from the bottom edge upwards.
    SpawnFromRecord(CSpawnRecord(2100, 3, 17, 650, 480, 8, 2, 0, 2, 0, 0.785398f, 5, 1, 60, -1));
    ASSERT_EQ(GetEnemyManager()->GetEntries().size(), 1u);
    auto* zako = dynamic_cast<CZako*>(GetEnemyManager()->GetEntries().front().object);
    ASSERT_NE(zako, nullptr);
    EXPECT_EQ(zako->GetX(), 650.0f);
    EXPECT_EQ(zako->GetY(), 480.0f);
    EXPECT_NE(dynamic_cast<CMoveRoute*>(zako->GetCurrent()), nullptr);
    EXPECT_NE(dynamic_cast<CShotStop*>(zako->GetFront(0)), nullptr);
}

} // namespace
