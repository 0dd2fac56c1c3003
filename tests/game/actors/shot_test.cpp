// Shot patterns: the channels and the shot-area gate, the volley's fan, ticks and life, what each
// member of the family gives a spawned object, and the split budget; spawned objects are fakes
// made through the volley factory.
#include "game/actors/shot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/stage/player_manager.h"
#include "support/play_harness.h"

namespace {

// Calls shot patterns step by step and checks what they send, when, and with what movement. SetUp
// makes MakeFake the volley factory, so objects spawned by a pattern collect in g_made in spawning
// order. Tests either call a step directly with the carrier's position and velocity or push it
// into a holder's channel. They then update the fakes to see their movement, or fire the fakes'
// own channels to reach split children. Timing tests use LoggingTriger instead, which records ways
// and spawns nothing. TearDown must empty g_made and restore the earlier factory, because both
// outlive a single test.
constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

// A spawned object: the movement and shot parts of an enemy or a bullet.
class Fake : public CMoveBase, public CShotBase {
public:
    Fake(VolleyObject o, int v) : object(o), variant(v) {}
    VolleyObject object;
    int variant;
};

// Owns every fake. Holding them by pointer keeps a Fake& or a child pattern valid while later
// volleys make the vector grow.
std::vector<std::unique_ptr<Fake>> g_made;

// The same object is returned twice because a Fake is both the part that moves and the part that
// shoots.
VolleySpawn MakeFake(VolleyObject object, int variant) {
    g_made.push_back(std::make_unique<Fake>(object, variant));
    return {g_made.back().get(), g_made.back().get()};
}

// The carrier: the volley's position and velocity.
struct Carrier {
    D3DXVECTOR3 position{320.0f, 240.0f, 0.0f};
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
};

// Logs each way it sends: the call's tick and the way's angle.
class LoggingTriger : public IShotTriger {
public:
    using IShotTriger::IShotTriger;
    struct Way {
        int tick;
        float degrees;
    };
    // Replaces the spawning of a way, so g_made stays empty. The tick logged is the count before
    // the current call is added: the first call logs 0.
    void AddMove(D3DXVECTOR3*, D3DXVECTOR3*, CMoveBase*, float angle) override {
        ways.push_back({tick_, angle / kDegree});
    }
    std::vector<Way> ways;
};

// Channel 0 of a carrier logs the calls that reach it.
class LoggingShot : public IShot {
public:
    LoggingShot(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    // Returning 1 keeps the step at the front of its channel, so a step queued behind this one
    // never runs.
    int Fire(D3DXVECTOR3*, D3DXVECTOR3*) override {
        log_->push_back(name_);
        return 1;
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class ShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The earlier factory is kept so that TearDown can put it back for tests outside this
        // fixture.
        previous_ = SetVolleyFactory(MakeFake);
        ASSERT_EQ(play_.Start(), 1);
        ASSERT_EQ(play_.StartPlay(), 1);
    }
    void TearDown() override {
        // The fakes go while the play is still running, since they hold moves and steps made
        // during it.
        g_made.clear();
        play_.Stop();
        SetVolleyFactory(previous_);
    }
    // One call of a step at the carrier.
    static int Call(IShot& step, Carrier& c) { return step.Fire(&c.position, &c.velocity); }
    // The velocity a spawned object takes in its first frame.
    static D3DXVECTOR3 FirstVelocity(Fake& fake) {
        // Runs one real update, so calling this again on the same fake gives the velocity of its
        // next frame, not the first one again.
        fake.Update();
        return *fake.GetVelocity();
    }

    testsupport::PlayHarness play_;
    Carrier carrier_;
    VolleyFactory previous_ = nullptr;
};

class Holder : public CShotBase {};

// The gate is tested with a wait in front of the shot: if calls from outside counted, the 100 of
// them would use up the 60-call wait and the volley would leave early.
TEST_F(ShotTest, FiresOnlyInsideTheShotAreaAndWaitsPauseOutside) {
    Holder holder;
    holder.Push(new CShotStop(60), 0);
    holder.Push(new CShotDir(0, 4.0f, 0.0f, 0.0f, 1, 0, 100, -1), 0);
    D3DXVECTOR3 inside(320.0f, 240.0f, 0.0f), outside(700.0f, 240.0f, 0.0f), velocity;
    for (int i = 0; i < 100; ++i) holder.Fire(&outside, &velocity, CShotBase::kBoth);
    EXPECT_TRUE(g_made.empty());
    EXPECT_NE(dynamic_cast<CShotStop*>(holder.GetFront(0)), nullptr); // the wait has not advanced
    // Calls 1 to 60 use up the wait and call 61 is the first to reach the shot. Its period of 100
    // keeps a second volley out of the loop.
    for (int frame = 1; frame <= 61; ++frame) {
        holder.Fire(&inside, &velocity, CShotBase::kBoth);
        EXPECT_EQ(g_made.size(), frame == 61 ? 1u : 0u) << "frame " << frame;
    }
    EXPECT_EQ(g_made[0]->GetX(), 320.0f); // placed at the carrier
    EXPECT_EQ(g_made[0]->GetY(), 240.0f);
    const D3DXVECTOR3 v = FirstVelocity(*g_made[0]);
    EXPECT_FLOAT_EQ(v.x, 4.0f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
}

TEST_F(ShotTest, ChannelsRunTheirFrontStepBothWithMinusOneChannelZeroFirst) {
    std::vector<std::string> log;
    Holder holder;
    holder.Push(new LoggingShot(&log, "zero"), 0);
    holder.Push(new LoggingShot(&log, "zero behind"), 0);
    holder.Push(new LoggingShot(&log, "one"), 1);
    D3DXVECTOR3 p(320.0f, 240.0f, 0.0f), v;
    holder.Fire(&p, &v, CShotBase::kBoth);
    holder.Fire(&p, &v, 1);
    // The call for both channels logs "zero" then "one", and the call for channel 1 adds the
    // second "one". "zero behind" is missing because the step before it has not ended.
    EXPECT_EQ(log, (std::vector<std::string>{"zero", "one", "one"}));
    EXPECT_NE(holder.IsBusy(CShotBase::kBoth), 0);
    holder.Clear(0);
    EXPECT_EQ(holder.IsBusy(0), 0);
    // Asked about both channels, the holder is busy as long as either one has a step; here only
    // channel 1 does.
    EXPECT_NE(holder.IsBusy(CShotBase::kBoth), 0);
    // Set puts the new step in place of "one", where Push would have queued it behind a step that
    // never ends.
    holder.Set(new LoggingShot(&log, "replaced"), 1);
    holder.Fire(&p, &v, 1);
    EXPECT_EQ(log.back(), "replaced");
    // No such channel: nothing happens and a step pushed there is not kept.
    const int free = StepPoolFreeCount();
    holder.Push(new CShotStop(1), 2);
    // The count was read before the step was made, so an equal count means that Push itself gave
    // the rejected step back.
    EXPECT_EQ(StepPoolFreeCount(), free);
    EXPECT_EQ(holder.GetFront(5), nullptr);
    EXPECT_EQ(holder.IsBusy(7), 0);
}

TEST_F(ShotTest, FiveWayVolleyFansAndSpacesItsWays) {
    // The ways are spread evenly over the fan, centred on the angle: 30 degrees over 4 gaps is
    // 7.5, from -195 to -165. Volleys start at ticks 0, 60 and 120, and the last way leaves at
    // 128, just inside the 130 calls.
    LoggingTriger volley(0, -180.0f * kDegree, 30.0f * kDegree, 5, 2, 60, -1);
    for (int call = 0; call < 130; ++call) ASSERT_EQ(Call(volley, carrier_), 1);
    const double angles[] = {-195.0, -187.5, -180.0, -172.5, -165.0};
    ASSERT_EQ(volley.ways.size(), 15u); // calls 0 to 129 hold three volleys
    for (size_t i = 0; i < volley.ways.size(); ++i) {
        // Entry 7, for example, is cycle 1, way 2: tick 60 + 4 = 64 at -180 degrees.
        const int cycle = static_cast<int>(i / 5), way = static_cast<int>(i % 5);
        EXPECT_EQ(volley.ways[i].tick, 60 * cycle + 2 * way);
        EXPECT_NEAR(volley.ways[i].degrees, angles[way], 1e-3);
    }
    EXPECT_EQ(volley.GetTick(), 130);
}

TEST_F(ShotTest, WaysAndLife) {
    struct Case {
        const char* name;
        int ways, interval, period, life;
        int calls;         // calls until the step ends (limit 50: never)
        size_t spawned;    // ways sent in those calls
        float firstDegree; // the first way's angle
    };
    // The angle is 30 and the fan 40 degrees, so several ways start at 30 - 20 = 10, while a
    // single way ignores the fan. Life counts calls, not volleys: life 3 with period 2 covers
    // ticks 0, 1 and 2 and sends volleys at 0 and 2, 6 ways in all. In the last case the ways are
    // due at 0, 5, 10 and 15, but the cycle restarts at 10, so only two leave.
    const Case cases[] = {
        {"OneWayFliesAlongTheAngle", 1, 0, 10, 1, 1, 1, 30.0f},
        {"NoWaysStillCount", 0, 0, 10, 3, 3, 0, 0.0f},
        {"LifeZeroIsOneCall", 3, 0, 10, 0, 1, 3, 10.0f},
        {"LifeThree", 3, 0, 2, 3, 3, 6, 10.0f},
        {"ForeverWithPeriodOne", 2, 0, 1, -1, 50, 100, 10.0f},
        {"PeriodZeroCountsAsOne", 2, 0, 0, -1, 50, 100, 10.0f},
        {"WaysPastThePeriodNeverLeave", 4, 5, 10, 10, 10, 2, 10.0f},
    };
    for (const Case& c : cases) {
        LoggingTriger volley(0, 30.0f * kDegree, 40.0f * kDegree, c.ways, c.interval, c.period, c.life);
        int calls = 0;
        while (calls < 50) {
            // Counted before the call, so the call that returns 0 and ends the pattern is
            // included.
            ++calls;
            if (!Call(volley, carrier_)) break;
        }
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(volley.GetTick(), calls) << c.name;
        ASSERT_EQ(volley.ways.size(), c.spawned) << c.name;
        if (c.spawned) {
            EXPECT_NEAR(volley.ways[0].degrees, c.firstDegree, 1e-3) << c.name;
        }
    }
}

TEST_F(ShotTest, BulletKindsPickWhatIsSpawned) {
    struct Case {
        int kind;
        VolleyObject object;
        int variant;
    };
    // Kinds 3 to 6 become small enemies with variant kind - 3, and 7 to 10 become kShiromaru with
    // variant kind - 7. Kinds on either side, -1 included, stay enemy shots with the kind itself
    // as variant.
    const Case cases[] = {
        {0, VolleyObject::kEnemyShot, 0}, {2, VolleyObject::kEnemyShot, 2},  {3, VolleyObject::kZako, 0},
        {5, VolleyObject::kZako, 2},      {6, VolleyObject::kZako, 3},        {7, VolleyObject::kShiromaru, 0},
        {9, VolleyObject::kShiromaru, 2}, {10, VolleyObject::kShiromaru, 3}, {11, VolleyObject::kEnemyShot, 11},
        {-1, VolleyObject::kEnemyShot, -1},
    };
    for (const Case& c : cases) {
        const VolleyTarget t = GetVolleyTarget(c.kind);
        EXPECT_EQ(t.object, c.object) << c.kind;
        EXPECT_EQ(t.variant, c.variant) << c.kind;
    }
    // Through a volley: kind 5 makes a small enemy of variant 2 with the pattern's movement.
    CShotDir volley(5, 3.0f, kPi, 0.0f, 1, 0, 10, 1);
    Call(volley, carrier_);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0]->object, VolleyObject::kZako);
    EXPECT_EQ(g_made[0]->variant, 2);
    // An angle of pi points left, so speed 3 gives x = -3.
    EXPECT_NEAR(FirstVelocity(*g_made[0]).x, -3.0f, 1e-5f);
}

TEST_F(ShotTest, AimedVolleyAimsAtThePlayerOnEveryCallAndEndsWithoutOne) {
    CShotPlayer none(0, 5.0f, 0.0f, 1, 0, 1, -1);
    // With no player the pattern ends before it counts the call or sends anything: tick and life
    // keep their starting values.
    EXPECT_EQ(Call(none, carrier_), 0);
    EXPECT_TRUE(g_made.empty());
    EXPECT_EQ(none.GetTick(), 0);
    EXPECT_EQ(none.GetLife(), -1);

    testsupport::TestPlayer* player = play_.AddPlayer(0, 320.0f, 340.0f);
    CShotPlayer aimed(0, 5.0f, 0.0f, 1, 0, 1, -1);
    ASSERT_EQ(Call(aimed, carrier_), 1);
    // The player moves from straight below the carrier to straight left of it between two calls.
    // With period 1 each call is a volley, so the second must aim anew.
    player->x = 220.0f;
    player->y = 240.0f;
    ASSERT_EQ(Call(aimed, carrier_), 1);
    ASSERT_EQ(g_made.size(), 2u);
    // Both velocities are read after the player has moved; the first bullet still flies down, so
    // the aim is fixed when a bullet is spawned. Positive y is down the screen.
    const D3DXVECTOR3 down = FirstVelocity(*g_made[0]), left = FirstVelocity(*g_made[1]);
    EXPECT_NEAR(down.x, 0.0f, 1e-5f);
    EXPECT_NEAR(down.y, 5.0f, 1e-5f);
    EXPECT_NEAR(left.x, -5.0f, 1e-5f);
    EXPECT_NEAR(left.y, 0.0f, 1e-4f);
}

TEST_F(ShotTest, HomingWaysLaunchHomeAndCoast) {
    play_.AddPlayer(1, 320.0f, 440.0f);
    CShotHoming homing(0, 0.0f, 0.0f, 1, 0, 10, -1);
    // Speed 4, a turn of up to pi per frame and 2 homing frames. The large turn lets the bullet
    // swing the full 90 degrees towards the player in a single frame.
    homing.SetHoming(4.0f, kPi, 2);
    ASSERT_EQ(Call(homing, carrier_), 1);
    ASSERT_EQ(g_made.size(), 1u);
    Fake& bullet = *g_made[0];
    std::vector<D3DXVECTOR3> v;
    for (int i = 0; i < 5; ++i) v.push_back(FirstVelocity(bullet));
    EXPECT_NEAR(v[0].x, 4.0f, 1e-5f); // one frame along its way
    EXPECT_NEAR(v[1].y, 4.0f, 1e-3f); // then turned to the player below
    EXPECT_NEAR(v[2].y, 4.0f, 1e-3f);
    EXPECT_NEAR(v[4].x, v[2].x, 1e-5f); // then it keeps its last velocity
    EXPECT_NEAR(v[4].y, v[2].y, 1e-5f);
    // The coasting move has no end, so the bullet still counts as moving after its homing frames
    // are over.
    EXPECT_NE(bullet.IsMoving(), 0);
}

TEST_F(ShotTest, HomingWithNoPlayerFliesLeftAndEndsAfterThatVolley) {
    CShotHoming homing(0, 0.0f, 10.0f * kDegree, 3, 0, 1, -1);
    homing.SetHoming(6.0f, 0.1f, 30);
    // Unlike the aimed volley, which sends nothing without a player, this one sends its three ways
    // first and only then reports its end.
    EXPECT_EQ(Call(homing, carrier_), 0);
    ASSERT_EQ(g_made.size(), 3u); // the whole volley leaves
    for (auto& fake : g_made) {
        const D3DXVECTOR3 v = FirstVelocity(*fake);
        // Each way flies straight left at full speed; neither the angle of 0 nor the 10 degree fan
        // shows.
        EXPECT_FLOAT_EQ(v.x, -6.0f);
        EXPECT_FLOAT_EQ(v.y, 0.0f);
    }
}

TEST_F(ShotTest, WaveWaysWeave) {
    CShotDirWave wave(0, 2.0f, 0.0f, 0.0f, 1, 0, 10, 1);
    // Ten frames are a quarter of the 40-frame period, where the sine is 1: the wave has moved 20
    // along and its full 10 across. With period 1, each whole frame falls on a zero of the sine,
    // so the flat one stays on its line.
    wave.SetWave(D3DXVECTOR2(0.0f, 10.0f), 40);
    CShotDirWave flat(0, 2.0f, 0.0f, 0.0f, 1, 0, 10, 1);
    flat.SetWave(D3DXVECTOR2(0.0f, 10.0f), 0); // a period below one counts as one
    Call(wave, carrier_);
    Call(flat, carrier_);
    ASSERT_EQ(g_made.size(), 2u);
    for (int t = 1; t <= 10; ++t) {
        g_made[0]->Update();
        g_made[1]->Update();
    }
    EXPECT_NEAR(g_made[0]->GetX(), 320.0f + 20.0f, 1e-3f);
    EXPECT_NEAR(g_made[0]->GetY(), 240.0f + 10.0f * std::sin(2.0f * kPi * 10.0f / 40.0f), 1e-3f);
    EXPECT_NEAR(g_made[1]->GetX(), 320.0f + 20.0f, 1e-3f);
    EXPECT_NEAR(g_made[1]->GetY(), 240.0f, 1e-3f);
}

// ---- Splitting -----------------------------------------------------------------------------------

// Runs a spawned bullet's wait down (its channel's front is then its child, if any) and returns
// the child.
template <class Child>
Child* ChildOf(Fake& bullet, int wait) {
    IShot* front = bullet.GetFront(0);
    // An empty channel means that the bullet was spawned without a child pattern.
    if (!front) return nullptr;
    EXPECT_NE(dynamic_cast<CShotStop*>(front), nullptr);
    D3DXVECTOR3 p(320.0f, 240.0f, 0.0f), v(1.0f, 0.0f, 0.0f);
    // Exactly as many calls as the wait lasts: the child comes to the front but has not fired yet,
    // so its tick and budget are untouched.
    for (int i = 0; i < wait; ++i) bullet.Fire(&p, &v, 0);
    return dynamic_cast<Child*>(bullet.GetFront(0));
}

TEST_F(ShotTest, SplitBudgetCountsBulletsInWholeVolleys) {
    play_.AddPlayer(0, 100.0f, 240.0f);
    CShotHomingSplit parent(0, 0.0f, 20.0f * kDegree, 2, 0, 10, -1);
    // The budget is counted in bullets: 2 volleys of 2 ways make 4.
    parent.SetSplit(3.0f, 0.05f, 40, 2, 50, 0);
    EXPECT_EQ(parent.GetSplit().count, 4);
    for (int call = 0; call < 30; ++call) Call(parent, carrier_); // volleys at calls 0, 10, 20
    ASSERT_EQ(g_made.size(), 6u);
    // Each bullet takes one from the budget, and its child gets what is left rounded down to whole
    // volleys. From 4 the remainders are 3, 2, 1 and 0, giving (3 / 2) * 2 = 2, then 2, 0 and 0.
    // The last volley finds the budget empty, so its bullets get no child.
    const int budgets[] = {2, 2, 0, 0, -1, -1}; // -1: no child
    for (size_t i = 0; i < g_made.size(); ++i) {
        SCOPED_TRACE("bullet " + std::to_string(i));
        auto* child = ChildOf<CShotHomingSplit>(*g_made[i], 50);
        if (budgets[i] < 0) {
            EXPECT_EQ(g_made[i]->IsBusy(0), 0);
            continue;
        }
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetSplit().count, budgets[i]);
        EXPECT_EQ(child->GetSplit().forever, 0);
        // The wait before the split also becomes the child's period: 50 here, not the parent's 10.
        EXPECT_EQ(child->GetPeriod(), 50);
        EXPECT_EQ(child->GetLife(), -1);
        EXPECT_EQ(child->GetWays(), 2);
    }
    // Without the forever flag the count stops at zero instead of going below it.
    EXPECT_EQ(parent.GetSplit().count, 0);
}

TEST_F(ShotTest, ChildWithABudgetSplitsOnceMore) {
    play_.AddPlayer(0, 100.0f, 240.0f);
    CShotHomingSplit parent(0, 0.0f, 0.0f, 2, 0, 10, -1);
    parent.SetSplit(3.0f, 0.05f, 40, 2, 5, 0);
    Call(parent, carrier_);
    auto* child = ChildOf<CShotHomingSplit>(*g_made[0], 5);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->GetSplit().count, 2);
    // The child's first volley: both grandchildren get (1 / 2) * 2 = 0 and (0 / 2) * 2 = 0.
    const size_t before = g_made.size();
    D3DXVECTOR3 p(320.0f, 240.0f, 0.0f), v(1.0f, 0.0f, 0.0f);
    // ChildOf has already run the wait down, so this single call is the child's first volley.
    g_made[0]->Fire(&p, &v, 0);
    ASSERT_EQ(g_made.size(), before + 2);
    for (size_t i = before; i < g_made.size(); ++i) {
        auto* grandchild = ChildOf<CShotHomingSplit>(*g_made[i], 5);
        ASSERT_NE(grandchild, nullptr);
        EXPECT_EQ(grandchild->GetSplit().count, 0);
    }
    // Its next volley, a period later, makes no children.
    for (int i = 0; i < 5; ++i) g_made[0]->Fire(&p, &v, 0);
    // The five calls are the child's ticks 1 to 5, and with period 5 only tick 5 sends a volley:
    // two more bullets.
    ASSERT_EQ(g_made.size(), before + 4);
    EXPECT_EQ(g_made[before + 2]->IsBusy(0), 0);
    EXPECT_EQ(g_made[before + 3]->IsBusy(0), 0);
}

TEST_F(ShotTest, ForeverFlagSplitsEveryBulletAndKeepsTheAim) {
    play_.AddPlayer(0, 100.0f, 240.0f);
    CShotHomingSplit parent(0, 90.0f * kDegree, 0.0f, 1, 0, 1, -1);
    parent.SetSplit(3.0f, 0.05f, 40, 1, 2, 1);
    carrier_.velocity = D3DXVECTOR3(-1.0f, 0.0f, 0.0f);
    for (int call = 0; call < 4; ++call) Call(parent, carrier_);
    EXPECT_NEAR(parent.GetAngle(), 90.0f * kDegree, 1e-6f); // not turned to the flight
    // The budget starts at 1 way times 1 volley and each of the four bullets still takes one: 1 -
    // 4 = -3. With the flag set, an empty budget does not stop the splitting.
    EXPECT_EQ(parent.GetSplit().count, -3);
    for (auto& bullet : g_made) EXPECT_NE(ChildOf<CShotHomingSplit>(*bullet, 2), nullptr);

    // Without the flag, the fan opens around the carrier's direction of flight.
    CShotHomingSplit follower(0, 90.0f * kDegree, 0.0f, 1, 0, 1, -1);
    follower.SetSplit(3.0f, 0.05f, 40, 1, 2, 0);
    Call(follower, carrier_);
    // The carrier flies left, so its direction, pi, replaces the 90 degrees given at construction.
    EXPECT_NEAR(follower.GetAngle(), kPi, 1e-6f);
}

TEST_F(ShotTest, DirectedSplitChildrenTakeTheirWaysAngle) {
    CShotDirSplit parent(1, 2.0f, 0.0f, 90.0f * kDegree, 3, 0, 10, 5);
    parent.SetSplit(1, 0, 0); // a wait below one counts as one
    Call(parent, carrier_);
    ASSERT_EQ(g_made.size(), 3u);
    // Three ways over a 90 degree fan leave 45 degrees between neighbours. The carrier stands
    // still here, and the fan stays centred on the given angle of 0.
    const float angles[] = {-45.0f, 0.0f, 45.0f};
    for (int i = 0; i < 3; ++i) {
        auto* child = ChildOf<CShotDirSplit>(*g_made[i], 1);
        ASSERT_NE(child, nullptr);
        EXPECT_NEAR(child->GetAngle(), angles[i] * kDegree, 1e-5f);
        EXPECT_EQ(child->GetKind(), 1);
        EXPECT_EQ(child->GetPeriod(), 1);
        EXPECT_EQ(child->GetLife(), 5); // the parent's life before this call's count
        // The budget was 3 * 1; after the first bullet 2 are left, and (2 / 3) * 3 is 0.
        EXPECT_EQ(child->GetSplit().count, 0);
    }

    CShotPlayerSplit aimed(0, 2.0f, 0.0f, 1, 0, 10, -1);
    aimed.SetSplit(1, 3, 0);
    // An aimed pattern ends at once without a player, so one has to be in play before the call.
    play_.AddPlayer(0, 320.0f, 0.0f);
    Call(aimed, carrier_);
    auto* child = ChildOf<CShotPlayerSplit>(*g_made.back(), 3);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetPeriod(), 3);
}

TEST_F(ShotTest, ChannelsDeleteTheirStepsAndSplitsGiveThemBack) {
    // Read before any step exists, so the final comparison covers both channels' steps as well as
    // the waits and child patterns of the two bullets.
    const int free = StepPoolFreeCount();
    {
        play_.AddPlayer(0, 100.0f, 240.0f);
        Holder holder;
        auto* split = new CShotHomingSplit(0, 0.0f, 0.0f, 2, 0, 10, -1);
        split->SetSplit(3.0f, 0.05f, 40, 2, 5, 0);
        holder.Push(split, 0);
        holder.Push(new CShotStop(-1), 1);
        D3DXVECTOR3 p(320.0f, 240.0f, 0.0f), v(1.0f, 0.0f, 0.0f);
        // The split fires its first volley here, which gives each of the two bullets a wait and a
        // child to be returned.
        holder.Fire(&p, &v, CShotBase::kBoth);
        g_made.clear(); // the bullets go with their moves and child patterns
    }
    EXPECT_EQ(StepPoolFreeCount(), free);
}

} // namespace
