// The enemy bullet: the direction table, the cells of the three kinds, one contact and then
// deletion, the end of its flight, and its batched drawing.
#include "game/actors/enemy_shot.h"

#include <cmath>
#include <limits>

#include "enemy_fixture.h"

namespace {

using enemytest::EnemyTest;
using enemytest::Quad;
using enemytest::QuadsAt;
using enemytest::V;

constexpr double kPi = 3.14159265358979323846;
constexpr float kShotZ = 0.48f;

float Deg(double d) { return static_cast<float>(d * kPi / 180.0); }

TEST(AngleToDirection, BinsOf22AndAHalfDegreesWithAPeriodOf180) {
    struct Case {
        float angle;
        int cell;
    };
    const float below = std::nextafter(Deg(11.25), 0.0f);
    const Case cases[] = {
        {0.0f, 4},          {Deg(90), 0},       {Deg(-90), 0},       {Deg(45), 6},       {Deg(-45), 2},
        {Deg(22.5), 5},     {Deg(67.5), 7},     {Deg(112.5), 1},     {Deg(135), 2},      {Deg(157.5), 3},
        {Deg(-22.5), 3},    {Deg(-67.5), 1},    {Deg(-112.5), 7},    {Deg(-135), 6},     {Deg(-157.5), 5},
        // The lower bound of a bin belongs to it; just below, the bin before.
        {Deg(11.25), 5},    {below, 4},         {Deg(-11.25), 4},    {Deg(168.75), 4},   {Deg(-168.75), 5},
        // -pi is in the first row; +pi, anything beyond and not-a-number are in none and give 4.
        {static_cast<float>(-kPi), 4},          {static_cast<float>(kPi), 4},            {4.0f, 4},
        {-4.0f, 4},         {std::numeric_limits<float>::quiet_NaN(), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(AngleToDirection(c.angle), c.cell) << c.angle;
}

TEST(AngleToDirection, OppositeDirectionsShareACell) {
    for (int k = -7; k <= 7; ++k) {
        const float a = Deg(22.5 * k);
        const float opposite = a > 0 ? a - static_cast<float>(kPi) : a + static_cast<float>(kPi);
        EXPECT_EQ(AngleToDirection(a), AngleToDirection(opposite)) << k;
        EXPECT_EQ(AngleToDirection(a), ((k % 8) + 8 + 4) % 8) << k;
    }
}

class EnemyShotTest : public EnemyTest {
protected:
    // A bullet of the kind at the position flying with the velocity for the given frames.
    static CEnemyShot* Shoot(int kind, D3DXVECTOR2 position, D3DXVECTOR2 velocity, int frames = -1) {
        auto* shot = new CEnemyShot(kind);
        shot->SetPosition(position);
        shot->Add(new CMoveGo(velocity, frames));
        return shot;
    }
};

TEST_F(EnemyShotTest, AimedBulletTurnsItsCellToItsFlightAndKeepsItAtRest) {
    struct Case {
        D3DXVECTOR2 velocity;
        int cell;
    };
    const Case cases[] = {{V(-4, 0), 4}, {V(0, 5), 0}, {V(3, 3), 6}, {V(3, -3), 2}, {V(4, 0), 4}, {V(0, -5), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity.x << ", " << c.velocity.y);
        CEnemyShot* shot = Shoot(0, V(320, 240), c.velocity, 3);
        shot->Add(new CMoveInertia(-1));
        EndCreationFrame();
        // The cell follows the velocity the last update left, so it turns in the second.
        Step();
        EXPECT_EQ(shot->GetFrame(), 0);
        Step();
        EXPECT_EQ(shot->GetFrame(), c.cell);
        // Stopped: the cell stays.
        shot->CMove::Set(new CMoveGo(V(0, 0), -1));
        Step(3);
        EXPECT_EQ(shot->GetFrame(), c.cell);
        delete shot;
    }
}

TEST_F(EnemyShotTest, CyclingBulletsStepEverySecondUpdate) {
    struct Case {
        int kind;
        int cells;
    };
    for (const Case& c : {Case{1, 8}, Case{2, 4}}) {
        SCOPED_TRACE(c.kind);
        CEnemyShot* shot = Shoot(c.kind, V(320, 240), V(0, 0));
        EndCreationFrame();
        for (int update = 1; update <= 2 * c.cells + 1; ++update) {
            Step();
            // The cell steps on the 2nd, 4th, 6th ... update.
            EXPECT_EQ(shot->GetFrame(), (update / 2) % c.cells) << "update " << update;
        }
        delete shot;
    }
}

TEST_F(EnemyShotTest, HurtsOnePlayerOnceAndIsDeletedInItsNextUpdate) {
    testsupport::TestPlayer* first = play_.AddPlayer(0, 200, 240);
    testsupport::TestPlayer* second = play_.AddPlayer(1, 200, 240);
    CEnemyShot* shot = Shoot(0, V(200, 240), V(0, 0));
    // Seen by the sweep of the next frame, before its first update.
    Step();
    EXPECT_EQ(first->hitsTaken, 1);
    EXPECT_EQ(first->lastAttacker.damage, CEnemyShot::kDamage);
    EXPECT_EQ(second->hitsTaken, 0) << "spent by the first contact within the sweep";
    EXPECT_EQ(shot->IsAlive(), 0);
    HitInfo record;
    shot->GetHitInfo(record);
    EXPECT_EQ(record.attack.kind, HitShapeNone);
    EXPECT_EQ(record.body.kind, HitShapeNone);
    Step();
    EXPECT_FALSE(IsLiveShot(shot));
    EXPECT_EQ(first->hitsTaken, 1);
}

TEST_F(EnemyShotTest, PlayerWithoutABodyIsNotToldAndTheBulletFliesOn) {
    testsupport::TestPlayer* player = play_.AddPlayer(0, 200, 240);
    player->bodyRadius = 0.0f;
    CEnemyShot* shot = Shoot(0, V(190, 240), V(2, 0));
    Step(10);
    EXPECT_EQ(player->hitsTaken, 0);
    EXPECT_EQ(shot->IsAlive(), 1);
    EXPECT_GT(shot->GetX(), 200.0f);
}

TEST_F(EnemyShotTest, RecordIsARadius4AttackWithoutABody) {
    CEnemyShot* shot = Shoot(2, V(50, 60), V(0, 0));
    HitInfo record;
    shot->GetHitInfo(record);
    EXPECT_EQ(record.attack.kind, HitShapeCircle);
    EXPECT_EQ(record.attack.centre, V(50, 60));
    EXPECT_EQ(record.attack.radius, 4.0f);
    EXPECT_EQ(record.damage, 200);
    EXPECT_EQ(record.flags, 0);
    EXPECT_EQ(record.owner, nullptr);
    EXPECT_EQ(record.chain, nullptr);
    EXPECT_EQ(record.body.kind, HitShapeNone);
}

TEST_F(EnemyShotTest, FlightThatEndsOrLeavesTheShotAreaDeletesTheBulletInThatUpdate) {
    // Three frames of flight: the third update ends the queue and the bullet with it.
    CEnemyShot* ending = Shoot(0, V(320, 240), V(1, 0), 3);
    // Leaves the view (x below -32) in its second update.
    CEnemyShot* leaving = Shoot(0, V(-20, 240), V(-10, 0));
    EndCreationFrame();
    Step(2);
    EXPECT_TRUE(IsLiveShot(ending));
    EXPECT_FALSE(IsLiveShot(leaving));
    Step();
    EXPECT_FALSE(IsLiveShot(ending));
}

TEST_F(EnemyShotTest, AnyOtherKindBehavesAsKindZero) {
    for (int kind : {-1, 3, 11}) {
        CEnemyShot* shot = Shoot(kind, V(320, 240), V(-4, 0));
        EXPECT_EQ(shot->GetKind(), 0) << kind;
        EndCreationFrame();
        // Turned to its flight (a cycling kind would show cell 1 here).
        Step(2);
        EXPECT_EQ(shot->GetFrame(), 4) << kind;
        delete shot;
    }
}

TEST_F(EnemyShotTest, DrawsItsCellCentredOnTheTruncatedPositionIntoTheSheetsBatch) {
    // Sheets of different heights tell the two textures apart in the texture coordinates.
    WriteImage("enemyshot/enemyshot00.bmp", 64, 32);
    WriteImage("enemyshot/enemyshot01.bmp", 64, 16);
    struct Case {
        int kind;
        D3DXVECTOR2 position;
        D3DXVECTOR2 velocity;
        CRect screen;    // the quad on the screen
        CSize source;    // the cell's top-left pixel
        float sheetHeight;
    };
    const Case cases[] = {
        // Flying down: cell 0 of the first sheet.
        {0, V(100.7f, 50.2f), V(0, 0.001f), CRect(92, 42, 108, 58), CSize(0, 0), 32},
        // Flying left: cell 4, the second row.
        {0, V(300.5f, 200), V(-0.001f, 0), CRect(292, 192, 308, 208), CSize(0, 16), 32},
        // Kind 2 after its first update: cell 0 of the second sheet.
        {2, V(10.9f, 400.5f), V(0, 0), CRect(2, 392, 18, 408), CSize(0, 0), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CEnemyShot* shot = Shoot(c.kind, c.position, c.velocity);
        shot->CMove::Set(new CMoveInertia(-1));
        shot->GetVelocity()->x = c.velocity.x;
        shot->GetVelocity()->y = c.velocity.y;
        EndCreationFrame();
        Quad q;
        ASSERT_NO_FATAL_FAILURE(enemytest::OnlyQuadAt(Step(), kShotZ, &q));
        enemytest::ExpectWhiteQuad(q, c.screen);
        // Texels sample pixel centres: a 16 x 16 cell of a 64-wide sheet of the expected height.
        EXPECT_FLOAT_EQ(q.u0 * 64 - 0.5f, static_cast<float>(c.source.x));
        EXPECT_FLOAT_EQ(q.v0 * c.sheetHeight - 0.5f, static_cast<float>(c.source.y));
        EXPECT_FLOAT_EQ((q.u1 - q.u0) * 64, 16.0f);
        EXPECT_FLOAT_EQ((q.v1 - q.v0) * c.sheetHeight, 16.0f);
        delete shot;
        Step();
    }
}

TEST_F(EnemyShotTest, BulletSpentInTheSweepIsNotDrawnInThatFrame) {
    testsupport::TestPlayer* player = play_.AddPlayer(0, 100, 100);
    CEnemyShot* shot = Shoot(1, V(300, 200), V(0, 0));
    EndCreationFrame();
    EXPECT_EQ(QuadsAt(Step(), kShotZ).size(), 1u);
    player->x = 300;
    player->y = 200;
    EXPECT_TRUE(QuadsAt(Step(), kShotZ).empty());
    EXPECT_EQ(player->hitsTaken, 1);
    EXPECT_EQ(shot->IsAlive(), 0);
}

TEST_F(EnemyShotTest, DrawWithoutAPrimitiveIsSkippedAndTheBatchIsTakenAgainLater) {
    CEnemyShot* shot = Shoot(2, V(100, 100), V(0, 0));
    ExpectDrawRetriedAfterNoPrimitive(shot, CEnemyShot::ResetSprites, kShotZ);
}

} // namespace
