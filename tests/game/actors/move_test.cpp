// Movement: the controller's queue (one step a frame, ownership of what it holds), the frame
// counts, each step's path, and the actors' area test.
#include "game/actors/move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/stage/player_manager.h"
#include "support/play_harness.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Logs each frame it runs and its deletion.
class CountingStep : public IMove {
public:
    // The counters belong to the test and are reached through pointers, because the queue deletes
    // the step and its own members can't be read afterwards. Both ints must therefore outlive the
    // controller that holds the step.
    CountingStep(int* deletions, int* runs, int frames) : deletions_(deletions), runs_(runs), frames_(frames) {}
    ~CountingStep() override { ++*deletions_; }
    int Move(D3DXVECTOR3*, D3DXVECTOR3*) override {
        ++*runs_;
        // CountFrame decides when the step ends: a count of 0 ends it in its first run, as the
        // ownership test relies on, while -1 keeps it going until something else removes it.
        return CountFrame(frames_);
    }

private:
    int* deletions_;
    int* runs_;
    int frames_;
};

class Actor : public CMoveBase {};

// Frames until the queue is empty (at most `limit`).
int RunToEnd(CMove& move, int limit = 1000) {
    // An empty queue gives 0, since no update is made. An endless step gives exactly `limit`, so
    // that result alone can't tell a step that ended in the last permitted frame from one still
    // running.
    int frames = 0;
    while (move.IsMoving() && frames < limit) {
        move.Update();
        ++frames;
    }
    return frames;
}

// x and y allow for rounding, but z is compared exactly: 2D movement must leave the depth at
// precisely zero.
void ExpectNear(const D3DXVECTOR3& v, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(Move, EmptyQueueLeavesEverythingAlone) {
    CMove move;
    move.SetPosition(3.0f, 4.0f, 0.0f);
    *move.GetVelocity() = D3DXVECTOR3(1.0f, 2.0f, 0.0f);
    // With no step queued the update must not apply the velocity itself: one addition would give
    // (4, 6) instead of (3, 4).
    move.Update();
    ExpectNear(*move.GetPosition(), 3.0f, 4.0f);
    ExpectNear(*move.GetVelocity(), 1.0f, 2.0f);
    EXPECT_EQ(move.IsMoving(), 0);
    EXPECT_EQ(move.GetCurrent(), nullptr);
}

TEST(Move, FrameCounts) {
    struct Case {
        int frames;
        int ran; // frames until the step ended (limit 100: never)
    };
    // Counts 0 and 1 both mean one frame, because the step runs before its count can end it. A
    // count of -1 has no end, so RunToEnd stops at its limit of 100.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{-1, 100}}) {
        Actor actor;
        actor.Add(new CMoveGo(D3DXVECTOR2(2.0f, 0.0f), c.frames));
        EXPECT_EQ(RunToEnd(actor, 100), c.ran) << c.frames;
        // The distance confirms the frame count independently: at 2 a frame, three frames give x =
        // 6, and the endless flight reaches 200 when the limit stops it.
        ExpectNear(*actor.GetPosition(), 2.0f * c.ran, 0.0f);
    }
}

TEST(Move, LastFrameStillMovesThenTheVelocityIsZero) {
    Actor actor;
    actor.Add(new CMoveGo(D3DXVECTOR3(1.0f, -1.0f, 0.0f), 2));
    actor.Update();
    ExpectNear(*actor.GetVelocity(), 1.0f, -1.0f);
    // The second update adds the velocity once more, from (1, -1) to (2, -2), and then empties the
    // queue. Clearing the velocity before moving would leave the actor at (1, -1).
    actor.Update();
    ExpectNear(*actor.GetPosition(), 2.0f, -2.0f);
    ExpectNear(*actor.GetVelocity(), 0.0f, 0.0f);
    EXPECT_EQ(actor.IsMoving(), 0);
}

TEST(Move, OneStepAFrameAndTheNextSeesTheVelocityLeft) {
    Actor actor;
    actor.Add(new CMoveGo(D3DXVECTOR2(5.0f, 0.0f), 0));
    // Inertia has no speed of its own and goes on with the 5 that the first step left. The
    // velocity is thus not cleared between two queued steps, unlike when the queue runs empty. x
    // goes 5, 10, 15.
    actor.Add(new CMoveInertia(2));
    actor.Update();
    ExpectNear(*actor.GetPosition(), 5.0f, 0.0f); // the inertia has not run yet
    actor.Update();
    actor.Update();
    ExpectNear(*actor.GetPosition(), 15.0f, 0.0f);
    EXPECT_EQ(actor.IsMoving(), 0);
}

TEST(Move, QueueDeletesWhatItHoldsStartedOrNot) {
    int deletions = 0, runs = 0;
    {
        // The inner scope makes the destructor run before the check, so both deletions must come
        // from the controller going away with its steps still waiting.
        CMove never; // never started
        never.Add(new CountingStep(&deletions, &runs, -1));
        never.Add(new CountingStep(&deletions, &runs, -1));
    }
    EXPECT_EQ(deletions, 2);

    Actor actor;
    actor.Add(new CountingStep(&deletions, &runs, -1));
    actor.Set(new CountingStep(&deletions, &runs, 0)); // Set deletes what was queued
    EXPECT_EQ(deletions, 3);
    actor.Update(); // the step ends and is deleted
    // One run in total also shows that the three steps deleted earlier were never executed, only
    // released.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deletions, 4);
    actor.Add(new CountingStep(&deletions, &runs, -1));
    actor.Add(nullptr); // no step: ignored
    actor.Stop();
    EXPECT_EQ(deletions, 5);
    EXPECT_EQ(actor.IsMoving(), 0);
}

TEST(Move, StepsComeFromThePoolAndGoBack) {
    // The pool is shared by the whole program, so the test compares with the count at its start
    // rather than with a fixed size.
    const int free = StepPoolFreeCount();
    {
        Actor actor;
        actor.Add(new CMoveInertia(-1));
        actor.Add(new CMoveWave(D3DXVECTOR2(1, 0), D3DXVECTOR2(0, 1), 10, -1));
        // Neither step has been updated, so each takes its place in the pool when it is created.
        // The destructor of the actor must then return both, including the one that was not at the
        // front.
        EXPECT_EQ(StepPoolFreeCount(), free - 2);
    }
    EXPECT_EQ(StepPoolFreeCount(), free);
}

TEST(Move, SetPositionFromAPointHasZeroDepth) {
    CMove move;
    move.SetPosition(1.0f, 2.0f, 7.0f);
    // The depth of 7 set just before must be overwritten, not kept; the exact z check in
    // ExpectNear would catch a leftover.
    move.SetPosition(D3DXVECTOR2(5.0f, 6.0f));
    ExpectNear(*move.GetPosition(), 5.0f, 6.0f);
    EXPECT_EQ(move.GetX(), 5.0f);
    EXPECT_EQ(move.GetY(), 6.0f);
}

TEST(MoveRoute, RelativeRouteEndsOnItsLastOffset) {
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(500.0f, 100.0f));
    // A key holds its time in frames first, then the offset. The last key at time 40 gives 40
    // frames, and its offset of -200 takes x from 500 to 300.
    const RouteKey keys[] = {RouteKey(0.0f, 0.0f, 0.0f, 0.0f), RouteKey(40.0f, -200.0f, 0.0f, 0.0f)};
    actor.Add(new CMoveRoute(keys, 2, 0));
    EXPECT_EQ(RunToEnd(actor), 40);
    ExpectNear(*actor.GetPosition(), 300.0f, 100.0f);
}

TEST(MoveRoute, MirroredSpawnRouteFromTheBottomEdge) {
    // Offsets of a stage route, mirrored, from (650, 480): every point is start + offset.
    const float offsets[][2] = {{0, 0}, {-300, -50}, {0, -150}, {-300, -250}, {0, -350}, {-660, -400}};
    RouteKey keys[6];
    float t = 0.0f;
    for (int i = 0; i < 6; ++i) {
        // Key times grow by distance / 8, so each leg averages 8 pixels a frame. The first leg is
        // about 304.1 long and takes about 38.0 frames; all five add up to about 239.3.
        if (i > 0) t += std::hypot(offsets[i][0] - offsets[i - 1][0], offsets[i][1] - offsets[i - 1][1]) / 8.0f;
        keys[i] = RouteKey(t, offsets[i][0], offsets[i][1], 0.0f);
    }
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(650.0f, 480.0f));
    actor.Add(new CMoveRoute(keys, 6, 0));
    const int frames = RunToEnd(actor);
    // The last key falls between two frames, at about 239.3, so the route ends in frame 240. It
    // must still stop exactly on the last offset: 650 - 660 = -10 and 480 - 400 = 80.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(t)));
    ExpectNear(*actor.GetPosition(), -10.0f, 80.0f, 1e-2f);
}

TEST(MoveRoute, JumpPutsTheActorOnTheRouteAtTimeOne) {
    // A linear route, so the point at t = 1 is known: a tenth of the way.
    const RouteKey keys[] = {RouteKey(0.0f, 100.0f, 100.0f, 0.0f), RouteKey(10.0f, 200.0f, 150.0f, 0.0f)};
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(0.0f, 0.0f));
    actor.Add(new CMoveRoute(kLinearRoute, keys, 2, 1));
    actor.Update();
    ExpectNear(*actor.GetPosition(), 110.0f, 105.0f);
    // The velocity is the change of position in the frame. The first one therefore spans the whole
    // way from the origin to the route, and only the second shows the route's own pace of (10, 5).
    ExpectNear(*actor.GetVelocity(), 110.0f, 105.0f); // the jump itself
    actor.Update();
    ExpectNear(*actor.GetVelocity(), 10.0f, 5.0f);
    EXPECT_EQ(RunToEnd(actor), 8); // frames 3 to 10
    ExpectNear(*actor.GetPosition(), 200.0f, 150.0f);
}

TEST(MoveRoute, RouteWithoutKeysEndsAtOnce) {
    Actor actor;
    actor.Add(new CMoveRoute(nullptr, 0, 0));
    EXPECT_EQ(RunToEnd(actor), 1);
}

TEST(MoveAiming, SnapLandsOnTheTargetWithinOneStepEvenWithoutACount) {
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(0.0f, 0.0f));
    // The actor goes to 5 and 10, and the remaining 2 are less than a step of 5, so it lands on
    // 12. Arrival ends the step although its count of -1 would not.
    actor.Add(new CMoveAiming(5.0f, D3DXVECTOR3(12.0f, 0.0f, 0.0f), -1, 1));
    EXPECT_EQ(RunToEnd(actor), 3);
    ExpectNear(*actor.GetPosition(), 12.0f, 0.0f);
}

TEST(MoveAiming, WithoutSnapItPassesTheTargetAndSwingsBack) {
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(0.0f, 0.0f));
    actor.Add(new CMoveAiming(5.0f, D3DXVECTOR3(12.0f, 0.0f, 0.0f), 5, 0));
    std::vector<float> xs;
    while (actor.IsMoving()) {
        actor.Update();
        xs.push_back(actor.GetX());
    }
    // From 10 it overshoots 12 to 15, turns back to 10 and passes again. Without the snap only the
    // count of 5 ends this swing.
    const std::vector<float> expected = {5.0f, 10.0f, 15.0f, 10.0f, 15.0f};
    EXPECT_EQ(xs, expected);
}

TEST(MoveAiming, OnTheTargetItKeepsItsDirection) {
    struct Case {
        D3DXVECTOR3 velocity, expected;
    };
    // On the target there is no direction to aim in. A moving actor keeps its heading at the
    // imposed speed, so (0, 2) becomes (0, 5); one at rest has no heading either and must stay
    // put, without a division by zero length.
    for (const Case& c : {Case{{0.0f, 2.0f, 0.0f}, {0.0f, 5.0f, 0.0f}}, Case{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}}) {
        Actor actor;
        actor.SetPosition(D3DXVECTOR2(7.0f, 7.0f));
        *actor.GetVelocity() = c.velocity;
        actor.Add(new CMoveAiming(5.0f, D3DXVECTOR3(7.0f, 7.0f, 0.0f), 1, 0));
        actor.Update();
        ExpectNear(*actor.GetPosition(), 7.0f + c.expected.x, 7.0f + c.expected.y);
    }
}

TEST(MoveWave, StraightFlightWithASineOffset) {
    const D3DXVECTOR2 base(-3.0f, 0.0f), amplitude(0.0f, 20.0f);
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(600.0f, 240.0f));
    actor.Add(new CMoveWave(base, amplitude, 60, -1));
    for (int t = 1; t <= 90; ++t) {
        actor.Update();
        // The wave is an offset from the straight line at time t, not a sum of pushes. At t = 15
        // the sine is 1, giving (555, 260); at t = 45 it is -1, giving (465, 220).
        const float s = std::sin(2.0f * kPi * static_cast<float>(t) / 60.0f);
        ExpectNear(*actor.GetPosition(), 600.0f - 3.0f * t, 240.0f + 20.0f * s, 1e-2f);
    }
}

TEST(MoveWave, PeriodBelowOneCountsAsOne) {
    Actor actor;
    // A period of 0 would divide by zero. Taken as 1, every frame completes a full turn, the sine
    // is near 0 and only the base flight remains: x = 3 after three frames.
    actor.Add(new CMoveWave(D3DXVECTOR2(1.0f, 0.0f), D3DXVECTOR2(0.0f, 20.0f), 0, 3));
    RunToEnd(actor);
    EXPECT_TRUE(std::isfinite(actor.GetY()));
    ExpectNear(*actor.GetPosition(), 3.0f, 0.0f, 1e-3f);
}

TEST(MoveHoming, FromRestItHeadsStraightForTheTarget) {
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(0.0f, 0.0f));
    // Without a heading there is nothing to turn from, so the limit of 0.1 does not apply. The
    // direction (30, 40) / 50 at speed 5 gives (3, 4) at once.
    actor.Add(new CMoveHoming(5.0f, 0.1f, D3DXVECTOR3(30.0f, 40.0f, 0.0f), 2, 0));
    actor.Update();
    ExpectNear(*actor.GetPosition(), 3.0f, 4.0f);
    ExpectNear(*actor.GetVelocity(), 3.0f, 4.0f);
}

TEST(MoveHoming, TurnsAtMostItsAngleAndKeepsItsSpeed) {
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(0.0f, 0.0f));
    *actor.GetVelocity() = D3DXVECTOR3(2.0f, 0.0f, 0.0f); // any length: the speed is imposed
    actor.Add(new CMoveHoming(4.0f, 0.1f, D3DXVECTOR3(0.0f, 100.0f, 0.0f), -1, 0));
    float heading = 0.0f;
    for (int i = 0; i < 10; ++i) {
        actor.Update();
        const D3DXVECTOR3* v = actor.GetVelocity();
        EXPECT_NEAR(std::hypot(v->x, v->y), 4.0f, 1e-3f);
        const float now = std::atan2(v->y, v->x);
        EXPECT_LE(now - heading, 0.1f + 1e-4f);
        heading = now;
    }
    // The target stays more than 1 radian away from the initial heading, so no turn is cut short
    // and ten turns of 0.1 add up to 1.0.
    EXPECT_NEAR(heading, 1.0f, 1e-3f); // ten full turns toward the target
}

TEST(MoveHoming, SnapLandsWhenPassingTheTarget) {
    Actor actor;
    actor.SetPosition(D3DXVECTOR2(0.0f, 0.0f));
    actor.Add(new CMoveHoming(4.0f, 0.5f, D3DXVECTOR3(10.0f, 0.0f, 0.0f), -1, 1));
    EXPECT_EQ(RunToEnd(actor, 50), 3); // 4, 8, then 12 would pass 10
    ExpectNear(*actor.GetPosition(), 10.0f, 0.0f);
}

// ---- Steps that read the play --------------------------------------------------------------------

class PlayMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        ASSERT_EQ(play_.StartPlay(), 1);
    }
    testsupport::PlayHarness play_;
};

TEST_F(PlayMoveTest, PlayerHomingFollowsThePlayerAndEndsWhenItIsGone) {
    testsupport::TestPlayer* player = play_.AddPlayer(2, 100.0f, 0.0f);
    Actor actor;
    // A turn limit of kPi lets the heading reach any direction in one frame, so the velocity shows
    // directly where the step read the player.
    actor.Add(new CMovePlayerHoming(5.0f, kPi, 2, -1));
    actor.Update();
    ExpectNear(*actor.GetVelocity(), 5.0f, 0.0f);
    player->x = 5.0f;
    player->y = 100.0f; // read afresh: the next frame turns down
    actor.Update();
    ExpectNear(*actor.GetVelocity(), 0.0f, 5.0f);

    GetPlayerManager()->Remove(player);
    actor.Update(); // one more frame along the velocity, then the step ends
    // With the player gone, the last velocity (0, 5) carries the actor from (5, 5) to (5, 10), and
    // the step ends despite its endless count.
    ExpectNear(*actor.GetPosition(), 5.0f, 10.0f);
    EXPECT_EQ(actor.IsMoving(), 0);
}

TEST_F(PlayMoveTest, PlayerHomingWithNoSuchPlayerMovesOnceAndEnds) {
    Actor actor;
    *actor.GetVelocity() = D3DXVECTOR3(-2.0f, 1.0f, 0.0f);
    actor.Add(new CMovePlayerHoming(5.0f, 0.1f, 3, -1));
    EXPECT_EQ(RunToEnd(actor), 1);
    // The velocity is used as it stands, (-2, 1), and not brought to the step's speed of 5.
    ExpectNear(*actor.GetPosition(), -2.0f, 1.0f);
}

TEST_F(PlayMoveTest, AreaTestsOfTheActors) {
    const RouteKey keys[] = {RouteKey(0.0f, 0.0f, 0.0f, 0.0f), RouteKey(100.0f, 10.0f, 0.0f, 0.0f)};
    struct Case {
        const char* name;
        float x;
        int route; // 1: a route at the front, 0: a straight flight, -1: no step
        int enemyArea, shotArea;
    };
    const Case cases[] = {
        {"NoStep", 320.0f, -1, 0, 0},        {"Inside", 320.0f, 0, 1, 1},
        {"EnemyOnlyRight", 690.0f, 0, 1, 0}, {"OutsideBoth", 720.0f, 0, 0, 0},
        {"RouteAnywhere", 5000.0f, 1, 1, 1},
    };
    // No update is made: the answers depend only on the position and the step at the front. At x =
    // 690 an actor is still in the enemy area but outside the narrower shot area, and a route
    // counts as inside even at 5000.
    for (const Case& c : cases) {
        Actor actor;
        actor.SetPosition(D3DXVECTOR2(c.x, 240.0f));
        if (c.route == 1) actor.Add(new CMoveRoute(keys, 2, 0));
        if (c.route == 0) actor.Add(new CMoveGo(D3DXVECTOR2(-1.0f, 0.0f), -1));
        EXPECT_EQ(actor.IsInEnemyArea(), c.enemyArea) << c.name;
        EXPECT_EQ(actor.IsInShotArea(), c.shotArea) << c.name;
    }
}

} // namespace
