// The hit worker: the shape dispatch, the order and records of both reactions, the three sweeps,
// what a reaction changes for later pairs, which new objects a frame sees, and the overlay.
#include "game/actors/hit_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/render/primitive.h"
#include "engine/render/scene.h"
#include "game/actors/registries.h"
#include "game/stage/player_manager.h"
#include "hit_fixture.h"
#include "support/play_harness.h"
#include "support/render_fixture.h"

namespace {

using namespace hittest;

// ---- Shapes --------------------------------------------------------------------------------------

// Every shape overlaps every other around (5, 5): the body shapes are the attack shapes' twins
// (the body segment crosses the attack segment). A shape of kind none is empty wherever it is.
HitShape Overlapping(int kind, bool body) {
    switch (kind) {
    case HitShapeSegment: return body ? Segment(0, 10, 10, 0) : Segment(0, 0, 10, 10);
    case HitShapeRect: return Rect(0, 0, 10, 10);
    case HitShapeCircle: return Circle(5, 5, 5);
    default: return None();
    }
}

// Shifts the points of each kind without looking at the kind; the unused ones were zeroed by the
// builders. With dx = 100 a shape spanning 0 to 10 lands on 100 to 110, clear of its partner.
HitShape Moved(HitShape s, float dx) {
    const D3DXVECTOR2 d(dx, 0.0f);
    s.start += d;
    s.end += d;
    s.min += d;
    s.max += d;
    s.centre += d;
    return s;
}

TEST(Collide, AllSixteenKindPairs) {
    // Rows: attack kind, columns: body kind (none, segment, rectangle, circle).
    const int expected[4][4] = {
        {0, 0, 0, 0},
        {0, 1, 1, 1},
        {0, 0, 1, 1},
        {0, 0, 0, 1},
    };
    // The kinds index the table directly, so they must stay numbered 0 to 3 in the order of its
    // rows. The table is not symmetric: a segment attack hits a rectangle body, but a rectangle
    // attack against a segment body gives 0 although the two overlap.
    for (int attack = HitShapeNone; attack <= HitShapeCircle; ++attack) {
        for (int body = HitShapeNone; body <= HitShapeCircle; ++body) {
            SCOPED_TRACE("attack kind " + std::to_string(attack) + ", body kind " + std::to_string(body));
            const HitInfo x = Record(Overlapping(attack, false), None());
            const HitInfo touching = Record(None(), Overlapping(body, true));
            const HitInfo apart = Record(None(), Moved(Overlapping(body, true), 100.0f));
            EXPECT_EQ(CHitWorker::Collide(x, touching), expected[attack][body]);
            EXPECT_EQ(CHitWorker::Collide(x, apart), 0);
            // Only x's attack and y's body count: the same shapes the other way round do not.
            EXPECT_EQ(CHitWorker::Collide(Record(None(), Overlapping(attack, true)), Record(Overlapping(body, false), None())), 0);
        }
    }
}

TEST(Collide, CirclesThatOnlyTouchDoNotCollide) {
    struct Case {
        float distance;
        int hit;
    };
    // The radii add up to 4 + 8 = 12 and the comparison is strict: 11.9 apart is a hit, exactly 12
    // is not. Distance 0 checks that coinciding centres count.
    for (const Case& c : {Case{12.0f, 0}, Case{11.9f, 1}, Case{12.1f, 0}, Case{0.0f, 1}}) {
        const HitInfo bullet = Record(Circle(100, 100, 4), None());
        const HitInfo player = Record(None(), Circle(100 + c.distance, 100, 8));
        EXPECT_EQ(CHitWorker::Collide(bullet, player), c.hit) << c.distance;
    }
}

// ---- One pair ------------------------------------------------------------------------------------

class PairTest : public ::testing::Test {
protected:
    // Constructing an enemy or enemy shot enters it in its registry, so these tests touch the
    // shared managers although they call TestPair directly. Clearing keeps that from reaching the
    // next test.
    void TearDown() override {
        GetEnemyManager()->Clear();
        GetEnemyShotManager()->Clear();
    }
    Log log_;
};

TEST_F(PairTest, BothReactionsInOrderWithTheirOwnRecordFirst) {
    Enemy a(&log_, "A");
    EnemyShot b(&log_, "B");
    // Both carry an attack and a body, 5 apart with radii of 10, so both directions hit. The
    // damage values 11 and 22 tell the two records apart in the hooks.
    a.record = Record(Circle(0, 0, 10), Circle(0, 0, 10), 11);
    b.record = Record(Circle(5, 0, 10), Circle(5, 0, 10), 22);
    a.onHitOther = [](const HitInfo& mine, const HitInfo& other) {
        EXPECT_EQ(mine.damage, 11);
        EXPECT_EQ(other.damage, 22);
    };
    a.onHitBy = a.onHitOther;
    b.onHitOther = [](const HitInfo& mine, const HitInfo& other) {
        EXPECT_EQ(mine.damage, 22);
        EXPECT_EQ(other.damage, 11);
    };
    b.onHitBy = b.onHitOther;
    CHitWorker::TestPair(&a, &b);
    EXPECT_EQ(log_, (Log{"A?", "B?", "A hits", "B is hit", "B hits", "A is hit"}));
}

TEST_F(PairTest, SecondDirectionUsesTheRecordFilledBeforeTheFirst) {
    Enemy player(&log_, "P");
    EnemyShot enemy(&log_, "E");
    player.record = Record(Circle(0, 0, 40), Circle(0, 0, 8));
    // At distance 10 both directions are in range: P's attack reaches E's body up to 40 + 16 = 56,
    // and E's attack reaches P's body up to 16 + 8 = 24.
    enemy.record = Record(Circle(10, 0, 16), Circle(10, 0, 16));
    // Destroyed by the first direction: from now on the enemy reports nothing.
    enemy.onHitBy = [&enemy](const HitInfo&, const HitInfo&) { enemy.record.Clear(); };
    // TestPair fetches both records before either reaction runs and goes on using those copies. E
    // has emptied its record by the time its own attack is tested, yet that attack still lands, so
    // two objects can destroy each other in one pair.
    CHitWorker::TestPair(&player, &enemy);
    EXPECT_EQ(log_, (Log{"P?", "E?", "P hits", "E is hit", "E hits", "P is hit"}));
    // The next pair asks afresh.
    log_.clear();
    CHitWorker::TestPair(&player, &enemy);
    EXPECT_EQ(log_, (Log{"P?", "E?"}));
}

TEST_F(PairTest, OnlyAnAttackHurtsAndOnlyABodyIsHurt) {
    struct Case {
        const char* name;
        HitInfo a, b;
        Log calls; // after the two records
    };
    // The circles all sit at (0, 0), so distance cannot explain a miss: what decides is whether an
    // attack on one side meets a body on the other.
    const Case cases[] = {
        {"BothEmpty", Record(None(), None()), Record(None(), None()), {}},
        {"AttackOnlyAgainstBodyOnly", Record(Circle(0, 0, 4), None()), Record(None(), Circle(0, 0, 8)),
         {"A hits", "B is hit"}},
        {"BodyOnlyAgainstAttackOnly", Record(None(), Circle(0, 0, 8)), Record(Circle(0, 0, 4), None()),
         {"B hits", "A is hit"}},
        {"TwoAttacks", Record(Circle(0, 0, 4), None()), Record(Circle(0, 0, 4), None()), {}},
        {"TwoBodies", Record(None(), Circle(0, 0, 8)), Record(None(), Circle(0, 0, 8)), {}},
    };
    for (const Case& c : cases) {
        log_.clear();
        Enemy a(&log_, "A");
        EnemyShot b(&log_, "B");
        a.record = c.a;
        b.record = c.b;
        CHitWorker::TestPair(&a, &b);
        Log expected{"A?", "B?"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(log_, expected) << c.name;
    }
}

// ---- Sweeps --------------------------------------------------------------------------------------

class SweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The task manager comes first because the registries enter themselves there when started,
        // and TearDown ends it last. The hit worker is not started here: most tests call its
        // Update directly, and the lifecycle test starts it itself.
        ASSERT_EQ(GetTaskManager()->Init(), 1);
        GetPlayerManager()->Start();
        GetPlayerShotManager()->Start();
        GetEnemyManager()->Start();
        GetEnemyShotManager()->Start();
    }
    void TearDown() override {
        GetEnemyShotManager()->Stop();
        GetEnemyManager()->Stop();
        GetPlayerShotManager()->Stop();
        GetPlayerManager()->Stop();
        GetHitWorker()->Stop();
        GetTaskManager()->Term();
    }
    // The registries' update: what was made so far becomes live.
    static void Age() {
        // The player manager is left out: a player takes part in the sweeps as soon as AddPlayer
        // has added it. Enemies and shots register themselves on construction but are passed over
        // until this update.
        GetPlayerShotManager()->Update();
        GetEnemyManager()->Update();
        GetEnemyShotManager()->Update();
    }
    Player* AddPlayer(const std::string& name, int index) {
        auto* p = new Player(&log_, name, index);
        GetPlayerManager()->Add(p);
        return p;
    }
    Log log_;
};

TEST_F(SweepTest, ThreePairingsInTheirOrder) {
    AddPlayer("P0", 0);
    AddPlayer("P1", 1);
    new Enemy(&log_, "E0");
    new Enemy(&log_, "E1");
    new EnemyShot(&log_, "B0");
    new PlayerShot(&log_, "S0");
    new PlayerShot(&log_, "S1");
    Age();
    // The records are still empty, so the log shows requests alone: 4 + 2 + 4 pairs with two
    // requests each make 20 entries. The first side is the outer loop, and its object is asked
    // again for each partner rather than once per sweep.
    GetHitWorker()->Update();
    const Log expected = {
        // players against enemies
        "P0?", "E0?", "P0?", "E1?", "P1?", "E0?", "P1?", "E1?",
        // players against enemy shots
        "P0?", "B0?", "P1?", "B0?",
        // enemies against player shots
        "E0?", "S0?", "E0?", "S1?", "E1?", "S0?", "E1?", "S1?"};
    EXPECT_EQ(log_, expected);
    EXPECT_EQ(GetHitWorker()->GetFrame(), 1);
}

TEST_F(SweepTest, EmptySidesMakeNoPairs) {
    AddPlayer("P0", 0);
    new PlayerShot(&log_, "S0");
    Age();
    GetHitWorker()->Update();
    EXPECT_TRUE(log_.empty()); // no enemy and no enemy shot: players and player shots never meet
}

TEST_F(SweepTest, OneSlashHurtsOnlyTheFirstEnemyInSweepOrder) {
    Player* hero = AddPlayer("P", 0);
    hero->record = Record(Circle(40, 0, 40), Circle(0, 0, 8));
    // Dropping the attack here ends the slash within the same sweep, since the next pair asks for
    // the record again. Without it all three enemies would be hit: they are 0, 5 and 10 from the
    // slash's centre, within 40 + 16 = 56.
    hero->onHitOther = [hero](const HitInfo&, const HitInfo&) { hero->record.attack.kind = HitShapeNone; };
    Enemy* enemies[3];
    for (int i = 0; i < 3; ++i) {
        enemies[i] = new Enemy(nullptr, "E");
        enemies[i]->record = Record(None(), Circle(40.0f + 5.0f * i, 0, 16));
    }
    Age();
    GetHitWorker()->Update();
    EXPECT_EQ(enemies[0]->hitsTaken, 1);
    EXPECT_EQ(enemies[1]->hitsTaken, 0);
    EXPECT_EQ(enemies[2]->hitsTaken, 0);
    EXPECT_EQ(hero->hitsGiven, 1);
}

TEST_F(SweepTest, AReactionMayVisitThePlayersDuringTheSweep) {
    Player* p0 = AddPlayer("P0", 0);
    Player* p1 = AddPlayer("P1", 1);
    p0->record = Record(Circle(0, 0, 40), None());
    p1->record = Record(Circle(0, 0, 40), None());
    // A boss killed by the first player gives every player its bonus at once.
    Enemy* boss = new Enemy(nullptr, "boss");
    boss->record = Record(None(), Circle(0, 0, 16));
    int visited = 0;
    boss->onHitBy = [&visited](const HitInfo&, const HitInfo&) {
        CPlayerManager* players = GetPlayerManager();
        // First and Next move a position held in the manager itself, so this walk leaves it at the
        // end while the worker is still pairing players. The sweep must not depend on that
        // position.
        for (players->First(); !players->IsEnd(); players->Next()) ++visited;
    };
    Enemy* other = new Enemy(nullptr, "other");
    other->record = Record(None(), Circle(0, 0, 16));
    Age();
    GetHitWorker()->Update();
    // The boss keeps its body, so both players hit it, and the two hits visit two players each: 2
    // * 2 = 4. The counts below show that no pair was lost after the first walk.
    EXPECT_EQ(visited, 4);
    EXPECT_EQ(p0->hitsGiven, 2);
    EXPECT_EQ(p1->hitsGiven, 2);
    EXPECT_EQ(other->hitsTaken, 2);
}

TEST_F(SweepTest, StartRegistersOnceAfterTheRegistriesAndStopForgetsTheFrames) {
    CHitWorker* worker = GetHitWorker();
    ASSERT_EQ(worker->Start(), 1);
    ASSERT_EQ(worker->Start(), 1);
    EXPECT_EQ(testsupport::LivePriorities(worker), std::vector<int>{10});
    const ITask* last = nullptr;
    // Entries are read in list order and the last match wins. Dead ones are skipped, since an
    // unregistered task can still be listed.
    for (const CTaskEntry& e : GetTaskManager()->GetEntries()) {
        if (!e.dead && e.priority == 10) last = e.task;
    }
    EXPECT_EQ(last, worker); // last of priority 10: after the manager and the registries
    const int before = worker->GetFrame(); // counted since the last clear
    worker->Update();
    worker->Update();
    EXPECT_EQ(worker->GetFrame(), before + 2);
    worker->Stop();
    EXPECT_EQ(worker->IsRunning(), 0);
    EXPECT_EQ(worker->GetFrame(), 0);
    worker->Stop(); // idle: nothing
}

// ---- In real frames ------------------------------------------------------------------------------

// A task of the actors' priority that runs a hook in its update.
class Spawner : public ITask {
public:
    // 50 places the hook ahead of the registries and the worker, which run at 10, so what it makes
    // is live by the time of the sweep.
    Spawner() { GetTaskManager()->Register(this, 50); }
    ~Spawner() override { GetTaskManager()->Unregister(this); }
    void Update() override {
        if (hook) hook();
        // Cleared after the call so that further steps do not spawn again; a hook set from inside
        // the hook is dropped too.
        hook = nullptr;
    }
    std::function<void()> hook;
};

class PlayFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        ASSERT_EQ(play_.StartPlay(), 1);
        player_ = play_.AddPlayer(0, 100.0f, 100.0f);
        ASSERT_NE(player_, nullptr);
        player_->attackRadius = 20.0f;
        player_->damage = 100;
        ASSERT_EQ(play_.Step(1), 1);
    }
    void TearDown() override {
        // The overlay switch belongs to the shared worker and would carry over into later tests,
        // such as the one that first expects no draws.
        GetHitWorker()->SetDebugOverlay(0);
        play_.Stop();
    }
    static Enemy* NewEnemyAt(float x, float y) {
        auto* e = new Enemy(nullptr, "E");
        e->record = Record(None(), Circle(x, y, 8));
        return e;
    }

    testsupport::PlayHarness play_;
    testsupport::TestPlayer* player_ = nullptr;
};

TEST_F(PlayFrameTest, AnObjectMadeInTheUpdatePassIsTestedInTheSameFrame) {
    Spawner spawner;
    ASSERT_EQ(play_.Step(1), 1); // the spawner becomes live
    Enemy* made = nullptr;
    spawner.hook = [&made] { made = NewEnemyAt(110.0f, 100.0f); };
    // Within this step the hook makes the enemy, its registry makes it live and the worker tests
    // it, in that order. It stands 10 from the player, inside the reach of 20 + 8 = 28.
    ASSERT_EQ(play_.Step(1), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->hitsTaken, 1);
    EXPECT_EQ(player_->hitsGiven, 1);
}

TEST_F(PlayFrameTest, AnObjectMadeDuringTheSweepsWaitsForTheNextFrame) {
    Enemy* first = NewEnemyAt(105.0f, 100.0f);
    Enemy* second = nullptr;
    // The guard keeps a repeated hit from making another enemy. Clearing the record stops the
    // first enemy, which is 5 from the player, from being hit again in the next step, so its count
    // stays at 1.
    first->onHitBy = [first, &second](const HitInfo&, const HitInfo&) {
        if (!second) second = NewEnemyAt(95.0f, 100.0f);
        first->record.Clear();
    };
    ASSERT_EQ(play_.Step(1), 1);
    EXPECT_EQ(first->hitsTaken, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->hitsTaken, 0); // joined as new during the sweep
    ASSERT_EQ(play_.Step(1), 1);
    EXPECT_EQ(second->hitsTaken, 1);
    EXPECT_EQ(first->hitsTaken, 1);
}

TEST_F(PlayFrameTest, OverlayDrawsAttacksRedAndBodiesGreen) {
    ASSERT_EQ(play_.Step(1), 1);
    EXPECT_TRUE(play_.LastDraws().empty()); // switched off: nothing

    auto* enemy = new EnemyShot(nullptr, "B");
    enemy->record = Record(Segment(300, 10, 340, 30), Rect(0, 0, 50, 50)); // the rectangle is not drawn
    GetHitWorker()->SetDebugOverlay(1);
    ASSERT_EQ(play_.Step(2), 1);

    struct Drawn {
        size_t vertices;
        uint32_t colour;
        float x0, y0;
    };
    std::vector<Drawn> drawn;
    for (const auto& call : play_.LastDraws()) {
        std::vector<CVertex2D> v = testsupport::DrawnVertices<CVertex2D>(call);
        ASSERT_FALSE(v.empty());
        drawn.push_back({v.size(), v[0].color, v[0].x, v[0].y});
    }
    // The player's attack circle (r 20) and body circle (r 8) as rims of 33 points starting at
    // angle 0, and the bullet's segment as one line.
    ASSERT_EQ(drawn.size(), 3u);
    // The player is drawn before the enemy shot, and its attack before its body. A rim's first
    // point is the centre moved right by the radius: 100 + 20 = 120 for the attack, 100 + 8 = 108
    // for the body.
    EXPECT_EQ(drawn[0].vertices, 33u);
    EXPECT_EQ(drawn[0].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(drawn[0].x0, 120.0f);
    EXPECT_FLOAT_EQ(drawn[0].y0, 100.0f);
    EXPECT_EQ(drawn[1].vertices, 33u);
    EXPECT_EQ(drawn[1].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(drawn[1].x0, 108.0f);
    EXPECT_EQ(drawn[2].vertices, 2u);
    EXPECT_EQ(drawn[2].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(drawn[2].x0, 300.0f);
    EXPECT_FLOAT_EQ(drawn[2].y0, 10.0f);
}

TEST_F(PlayFrameTest, OverlaySkipsShapesWhosePrimitiveIsMissing) {
    auto* enemy = new EnemyShot(nullptr, "B");
    enemy->record = Record(Segment(300, 10, 340, 30), None());
    ASSERT_EQ(play_.Step(1), 1);
    const int queued = GetScene()->GetQueueCount();
    {
        // While this object lives, lines and ellipses cannot be created; the block ends its life
        // before the later checks. The baseline is read after it is set up, so whatever it queues
        // itself is not counted against the overlay.
        testsupport::ScopedSceneExhaustion none(&CScene::CreateLine2D, &CScene::CreateEllipsePm);
        const int exhausted = GetScene()->GetQueueCount();
        // Called directly because the overlay is still switched off. A shape whose primitive could
        // not be created has to be passed over without queueing anything.
        GetHitWorker()->DrawHitShapes();
        EXPECT_EQ(GetScene()->GetQueueCount(), exhausted);
    }
    EXPECT_GE(GetScene()->GetQueueCount(), queued);
    // The next frame draws again.
    GetHitWorker()->SetDebugOverlay(1);
    ASSERT_EQ(play_.Step(2), 1);
    // The player's two circles and the bullet's line: the failed pass has not stopped later
    // drawing.
    EXPECT_EQ(play_.LastDraws().size(), 3u);
}

} // namespace
