// The boss: its entry, the pattern succession and the dash, the hit reactions (invulnerability,
// flash, emitter, the damage that starts a dash), and its death: the kill score through the lock,
// the time bonus and the cleared stage, all within the killing hit.
#include "game/actors/koumori.h"

#include <set>
#include <vector>

#include "engine/core/rand.h"
#include "enemy_fixture.h"
#include "game/stage/player_manager.h"

namespace {

using enemytest::AttackRecord;
using enemytest::Attacker;
using enemytest::EnemyTest;
using enemytest::V;

constexpr int kPlayRate = 50;

int P(KoumoriPattern p) { return static_cast<int>(p); }

class KoumoriTest : public EnemyTest {
protected:
    // A boss whose creation frame has ended: the next step runs its first update.
    CKoumori* Boss() {
        auto* boss = new CKoumori();
        EndCreationFrame();
        return boss;
    }
    // The boss through its entry, in pattern 1.
    CKoumori* BossInPlay() {
        CKoumori* boss = Boss();
        Step(80);
        EXPECT_EQ(boss->GetPattern(), P(KoumoriPattern::kSweep));
        return boss;
    }

    // One hit on the boss in the next step's sweep, by an attacker standing where the boss is.
    void Hit(CKoumori* boss, int damage, int flags = 0, IPlayer* owner = nullptr) {
        auto* attacker = new Attacker(nullptr, "attacker");
        attacker->record = AttackRecord(boss->GetX(), boss->GetY(), 10, damage, flags, owner, nullptr);
        Step();
        EXPECT_EQ(attacker->hitsGiven, 1);
        delete attacker;
    }

    // Steps until the boss leaves the pattern (at most `limit` steps); the steps taken.
    int StepWhilePattern(CKoumori* boss, int pattern, int limit) {
        int n = 0;
        while (boss->GetPattern() == pattern && n < limit) {
            Step();
            ++n;
        }
        return n;
    }
};

TEST_F(KoumoriTest, EntrySlidesInHoldsTheBurstAndLastsSeventyOneUpdates) {
    CKoumori* boss = Boss();
    std::vector<int> patterns;
    for (int update = 1; update <= 73; ++update) {
        Step();
        patterns.push_back(boss->GetPattern());
        if (update == 1) {
            // On the entry route from (740, 240), the burst's first cell held.
            EXPECT_LT(boss->GetX(), 740.0f);
            EXPECT_GT(boss->GetX(), 500.0f);
            EXPECT_EQ(boss->GetAnimState(), CKoumori::kAnimBurst);
        }
        if (update == 30) {
            EXPECT_EQ(D3DXVECTOR2(boss->GetX(), boss->GetY()), V(500, 240));
        }
        if (update == 59) {
            EXPECT_EQ(boss->GetAnimState(), CKoumori::kAnimBurst);
        }
    }
    // The burst plays out over updates 60 to 70 (cells 6, 7, 8 of 4 updates each), the step is done
    // in update 71, and pattern 1 starts in update 72.
    for (int update = 1; update <= 71; ++update) EXPECT_EQ(patterns[update - 1], 0) << update;
    EXPECT_EQ(patterns[71], P(KoumoriPattern::kSweep));
    EXPECT_EQ(patterns[72], P(KoumoriPattern::kSweep));
    EXPECT_EQ(boss->GetPreviousPattern(), P(KoumoriPattern::kEntry));
}

TEST_F(KoumoriTest, ReportsNoShapesBeforeItsFirstUpdate) {
    // A blast at the top-left corner in the boss's creation frame: the unplaced boss stands at
    // (0, 0), but must not be hit there.
    auto* boss = new CKoumori();
    HitInfo before;
    boss->GetHitInfo(before);
    EXPECT_EQ(before.attack.kind, HitShapeNone);
    EXPECT_EQ(before.body.kind, HitShapeNone);
    auto* blast = new Attacker(nullptr, "blast");
    blast->record = AttackRecord(0, 0, 100, 3000, HitFlagBomb | HitFlagKnock, nullptr, nullptr);
    Step();
    EXPECT_EQ(blast->hitsGiven, 0);
    EXPECT_EQ(boss->GetHP(), CKoumori::kHitPoints);
    EXPECT_EQ(boss->GetInvulnerableTimer(), 0);
    EXPECT_TRUE(Effects<CImpact>().empty());
    EXPECT_TRUE(Sounds().empty());
    delete blast;
    Step();
    HitInfo after;
    boss->GetHitInfo(after);
    EXPECT_EQ(after.attack.kind, HitShapeCircle);
    EXPECT_EQ(after.attack.radius, 16.0f);
    EXPECT_EQ(after.damage, 400);
    EXPECT_EQ(after.body.kind, HitShapeCircle);
    EXPECT_EQ(after.body.centre, V(boss->GetX(), boss->GetY()));
}

TEST(KoumoriBonus, FallsBy500PerWholeSecondToZeroAt200) {
    struct Case {
        int frames;
        int rate;
        int bonus;
    };
    const Case cases[] = {
        {0, kPlayRate, 100000},
        {95 * kPlayRate, kPlayRate, 100000 - 500 * 95},
        {95 * kPlayRate + 49, kPlayRate, 100000 - 500 * 95}, // a fraction of a second does not count
        {199 * kPlayRate, kPlayRate, 500},
        {200 * kPlayRate, kPlayRate, 0},
        {300 * kPlayRate, kPlayRate, 0},
        {95 * 60, 60, 100000 - 500 * 95},
        // No frame rate: counted at the play's 50 frames a second rather than divided by zero.
        {95 * kPlayRate, 0, 100000 - 500 * 95},
        {95 * kPlayRate, -5, 100000 - 500 * 95},
    };
    for (const Case& c : cases) EXPECT_EQ(CKoumori::TimeBonus(c.frames, c.rate), c.bonus) << c.frames << " / " << c.rate;
}

TEST_F(KoumoriTest, KillingHitScoresThroughTheLockPaysEveryoneAndClearsTheStageAtOnce) {
    testsupport::TestPlayer* killer = play_.AddPlayer(0, 40, 460);
    testsupport::TestPlayer* other = play_.AddPlayer(1, 40, 20);
    killer->locked = 1;
    other->locked = 1;
    CKoumori* boss = Boss();
    // The killing hit comes in the sweep after the boss's 4750th update: 95 seconds at 50.
    Step(95 * kPlayRate - 1);
    Hit(boss, CKoumori::kHitPoints, 0, killer);
    EXPECT_EQ(boss->GetFramesAlive(), 95 * kPlayRate);
    EXPECT_EQ(boss->IsDestroyed(), 1);
    // Within the hit: no update of the boss in between, so a frame that also kills the last
    // player still ends as a clear.
    EXPECT_EQ(play_.GetPlainStage()->cleared, 1);
    EXPECT_EQ(killer->score, 50000);
    EXPECT_EQ(killer->locked, 1) << "the lock is put back";
    EXPECT_EQ(other->score, 0);
    EXPECT_EQ(killer->bonus, 52500);
    EXPECT_EQ(other->bonus, 52500);
    EXPECT_EQ(Effects<CExplosion>().size(), 1u);
    EXPECT_TRUE(IsLiveEnemy(boss));
    HitInfo record;
    boss->GetHitInfo(record);
    EXPECT_EQ(record.attack.kind, HitShapeNone);
    EXPECT_EQ(record.body.kind, HitShapeNone);
    EXPECT_FALSE(boss->GetBody()->IsVisible());
    EXPECT_FALSE(boss->GetBoard()->IsVisible());
    // The next update only deletes it: nothing is paid twice.
    Step();
    EXPECT_FALSE(IsLiveEnemy(boss));
    EXPECT_EQ(killer->bonus, 52500);
    EXPECT_EQ(killer->score, 50000);
}

TEST_F(KoumoriTest, KillInTheHitSweepPaysEveryPlayerAndTheSweepGoesOn) {
    // Player 0 slashes the boss to death in the players-against-enemies sweep; player 1, whom the
    // hit worker tests next in that sweep, stands on a small enemy and must still be hit by it.
    CKoumori* boss = BossInPlay();
    testsupport::TestPlayer* slasher = play_.AddPlayer(0, boss->GetX(), boss->GetY());
    slasher->bodyRadius = 0.0f;
    testsupport::TestPlayer* next = play_.AddPlayer(1, 100, 400);
    auto* zako = new CZako(0);
    zako->SetPosition(V(100, 400));
    zako->Add(new CMoveInertia(-1));
    EndCreationFrame();
    EXPECT_EQ(next->hitsTaken, 1);
    slasher->attackRadius = 20.0f;
    slasher->damage = CKoumori::kHitPoints;
    slasher->x = boss->GetX();
    slasher->y = boss->GetY();
    const int before = next->hitsTaken;
    Step();
    EXPECT_EQ(boss->IsDestroyed(), 1);
    EXPECT_EQ(next->hitsTaken, before + 1);
    EXPECT_EQ(next->bonus, slasher->bonus);
    EXPECT_GT(next->bonus, 0);
}

TEST_F(KoumoriTest, BombMakesItInvulnerableAndBlinkingFor60Updates) {
    CKoumori* boss = BossInPlay();
    Hit(boss, 3000, HitFlagBomb);
    EXPECT_EQ(boss->GetInvulnerableTimer(), 60);
    const int hp = boss->GetHP();
    EXPECT_EQ(hp, CKoumori::kHitPoints - 3000);
    // A second attacker stays on the boss all the time: it cannot reach the body while the timer
    // runs (the rest of the bomb's sweep and 59 more), and reaches it again when the timer is 0.
    auto* poker = new Attacker(nullptr, "poker");
    std::vector<int> alphas;
    for (int update = 1; update <= 60; ++update) {
        poker->record = AttackRecord(boss->GetX(), boss->GetY(), 10, 1, 0, nullptr, nullptr);
        Step();
        alphas.push_back(static_cast<int>(boss->GetBody()->GetColour()->color >> 24));
        EXPECT_EQ(boss->GetInvulnerableTimer(), 60 - update);
        EXPECT_EQ(poker->hitsGiven, update < 60 ? 0 : 1) << update;
        HitInfo r;
        boss->GetHitInfo(r);
        EXPECT_EQ(r.attack.kind, HitShapeCircle) << "it still hurts";
    }
    EXPECT_EQ(boss->GetHP(), hp - 1);
    // Odd timer values draw the body transparent: it blinks every other frame.
    for (int update = 1; update <= 60; ++update) EXPECT_EQ(alphas[update - 1], (60 - update) % 2 ? 0 : 255) << update;
    delete poker;
}

TEST_F(KoumoriTest, EveryHitRestartsTheTimersAndOnlyRealDamageSounds) {
    CKoumori* boss = BossInPlay();
    struct Case {
        int damage;
        int flags;
        bool sound;
        bool emits;
    };
    for (const Case& c : {Case{0, 0, false, false}, Case{250, 0, true, false}, Case{0, HitFlagKnock, false, true},
                          Case{1000, HitFlagKnock | HitFlagRadial, true, true}}) {
        SCOPED_TRACE(c.damage);
        const int hp = boss->GetHP();
        Hit(boss, c.damage, c.flags);
        EXPECT_EQ(boss->GetHP(), hp - c.damage);
        EXPECT_EQ(boss->GetHitTimer(), 120);
        EXPECT_EQ(boss->GetFlashTimer(), 5);
        EXPECT_EQ(Effects<CImpact>().size(), 1u);
        EXPECT_EQ(Sounds(), c.sound ? std::vector<int>{8} : std::vector<int>{});
        EXPECT_EQ(boss->GetEmitter()->IsEmitting(), c.emits ? 1 : 0);
        // The flash: flat colour while the timer runs, drawn in this frame already.
        EXPECT_EQ(boss->GetBody()->GetBlend(), 4);
        Step(5);
        EXPECT_EQ(boss->GetBody()->GetBlend(), 0);
        Step(20); // the impact, the sound and the burst are over
    }
}

TEST_F(KoumoriTest, FourThousandDamageWithoutAPauseStartsADash) {
    struct Case {
        int gap; // steps from the first hit to the second
        bool dash;
    };
    for (const Case& c : {Case{119, true}, Case{120, false}}) {
        SCOPED_TRACE(c.gap);
        CKoumori* boss = BossInPlay();
        Hit(boss, 3000);
        Step(c.gap - 1);
        EXPECT_EQ(boss->GetDamageSinceCharge(), 3000);
        EXPECT_EQ(boss->GetHitTimer(), 120 - (c.gap - 1));
        Hit(boss, 1000);
        Step();
        EXPECT_EQ(boss->GetPattern(), c.dash ? P(KoumoriPattern::kDash) : P(KoumoriPattern::kSweep));
        EXPECT_EQ(boss->GetDamageSinceCharge(), c.dash ? 0 : 1000);
        delete boss;
        Step();
    }
}

TEST_F(KoumoriTest, DamageDuringTheEntryStartsTheDashOnceTheEntryIsDone) {
    CKoumori* boss = Boss();
    Step(5);
    Hit(boss, CKoumori::kChargeDamage);
    EXPECT_EQ(boss->GetPattern(), P(KoumoriPattern::kEntry));
    Step(65); // update 71: the entry's step is done
    EXPECT_EQ(boss->GetPattern(), P(KoumoriPattern::kEntry));
    Step();
    EXPECT_EQ(boss->GetPattern(), P(KoumoriPattern::kSweep)) << "the entry always gives way to pattern 1";
    Step();
    EXPECT_EQ(boss->GetPattern(), P(KoumoriPattern::kDash));
    EXPECT_EQ(boss->GetPreviousPattern(), P(KoumoriPattern::kSweep));
}

TEST_F(KoumoriTest, DashIsIntangibleUntilItsFadeInAndTheInterruptedPatternsSuccessorFollows) {
    play_.AddPlayer(0, 60, 240);
    struct Case {
        KoumoriPattern from;
        KoumoriPattern next;
    };
    const Case cases[] = {
        {KoumoriPattern::kHover, KoumoriPattern::kSweep},
        {KoumoriPattern::kZigzag, KoumoriPattern::kCircle},
        {KoumoriPattern::kSweep, KoumoriPattern::kZigzag},
        {KoumoriPattern::kLine, KoumoriPattern::kHover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(P(c.from));
        CKoumori* boss = BossInPlay();
        boss->StartPattern(P(c.from));
        Step(3);
        Hit(boss, CKoumori::kChargeDamage);
        Step();
        ASSERT_EQ(boss->GetPattern(), P(KoumoriPattern::kDash));
        EXPECT_EQ(boss->GetPreviousPattern(), P(c.from));
        EXPECT_EQ(boss->IsCharging(), 1);
        EXPECT_EQ(boss->GetAnimState(), CKoumori::kAnimCharge);
        // Coasting 30 frames, then flying at speed 5 to the target: intangible all the way.
        int dash = 0;
        while (boss->IsCharging() && dash < 400) {
            HitInfo r;
            boss->GetHitInfo(r);
            EXPECT_EQ(r.attack.kind, HitShapeNone);
            EXPECT_EQ(r.body.kind, HitShapeNone);
            Step();
            ++dash;
        }
        ASSERT_EQ(boss->IsCharging(), 0);
        EXPECT_GT(dash, 30);
        // Landed on one of the five points, facing the screen's centre.
        const std::set<std::pair<float, float>> targets = {{80, 80}, {80, 400}, {560, 80}, {560, 240}, {560, 400}};
        EXPECT_EQ(targets.count({boss->GetX(), boss->GetY()}), 1u) << boss->GetX() << ", " << boss->GetY();
        EXPECT_EQ(boss->GetFacing(), boss->GetX() > 320 ? 0 : 1);
        EXPECT_EQ(boss->IsAttackOn(), 0) << "fading in";
        Step(31);
        EXPECT_EQ(boss->IsAttackOn(), 1);
        EXPECT_EQ(boss->IsBodyOn(), 1);
        // The pattern after the interrupted one, once 200 frames have passed since the update that
        // ended the dash.
        const int rest = StepWhilePattern(boss, P(KoumoriPattern::kDash), 400);
        EXPECT_EQ(rest + 31, 201);
        EXPECT_EQ(boss->GetPattern(), P(c.next));
        delete boss;
        Step();
    }
}

TEST_F(KoumoriTest, SuccessiveChargeTargetsDifferAndAreFixedForTheDefaultSeed) {
    GetRand()->Seed(CRand::kDefaultSeed);
    auto* boss = new CKoumori();
    std::vector<std::pair<float, float>> targets;
    for (int i = 0; i < 12; ++i) {
        const D3DXVECTOR3 t = boss->ChooseChargeTarget();
        EXPECT_EQ(t.z, 0.0f);
        targets.push_back({t.x, t.y});
        if (i > 0) {
            EXPECT_NE(targets[i], targets[i - 1]) << i;
        }
    }
    // The generator's draws from the default seed, mod 5, are 4, 2, 4, 4, 3, 1, 3, 4, 1, 2, 1, 2: the
    // fourth repeats the third and steps on to the next point, wrapping to 0.
    const std::vector<std::pair<float, float>> expected = {
        {560, 400}, {560, 80}, {560, 400}, {80, 80},   {560, 240}, {80, 400},
        {560, 240}, {560, 400}, {80, 400}, {560, 80}, {80, 400},  {560, 80},
    };
    EXPECT_EQ(targets, expected);
    delete boss;
}

TEST_F(KoumoriTest, FiresFromItsMuzzleAheadOfIt) {
    CKoumori* boss = BossInPlay();
    // Pattern 3's single way leaves at the start of every 15-frame period.
    boss->StartPattern(P(KoumoriPattern::kCircle));
    Step();
    const auto shots = EnemyShots<CEnemyShot>();
    ASSERT_FALSE(shots.empty());
    const CEnemyShot* newest = shots.back();
    EXPECT_EQ(boss->GetFacing(), 0);
    EXPECT_FLOAT_EQ(newest->GetX(), boss->GetX() - 90);
    EXPECT_FLOAT_EQ(newest->GetY(), boss->GetY() - 8);
}

TEST_F(KoumoriTest, EveryBulletOfItsSplittingVolleysSplitsWhateverTheBudget) {
    play_.AddPlayer(0, 60, 240);
    // Pattern 1 starts in update 72 and its 2-way volleys leave every 75 frames: the third, in
    // update 222, comes after the split budget of two volleys is spent.
    CKoumori* boss = BossInPlay();
    Step(222 - 80 - 1);
    const auto before = EnemyShots<CEnemyShot>();
    const std::set<CEnemyShot*> old(before.begin(), before.end());
    Step();
    const D3DXVECTOR2 muzzle(boss->GetX() - 90, boss->GetY() - 8);
    int volley = 0;
    for (CEnemyShot* shot : EnemyShots<CEnemyShot>()) {
        if (old.count(shot) || D3DXVECTOR2(shot->GetX(), shot->GetY()) != muzzle) continue;
        ++volley;
        EXPECT_EQ(shot->IsBusy(0), 1) << "its split pattern is queued";
    }
    EXPECT_EQ(volley, 2);
}

TEST_F(KoumoriTest, SidePairLeavesAtRightAnglesToThePlayer) {
    CKoumori* boss = BossInPlay();
    play_.AddPlayer(0, boss->GetX() - 100, boss->GetY());
    const D3DXVECTOR2 at(boss->GetX(), boss->GetY());
    boss->FireSidePair();
    const auto shots = EnemyShots<CEnemyShot>();
    ASSERT_GE(shots.size(), 2u);
    CEnemyShot* a = shots[shots.size() - 2];
    CEnemyShot* b = shots[shots.size() - 1];
    EXPECT_EQ(a->GetKind(), 2);
    EXPECT_EQ(b->GetKind(), 2);
    EndCreationFrame();
    Step();
    // One frame along (0, 5) and (0, -5): the line to the player crossed with the screen's normal.
    EXPECT_FLOAT_EQ(a->GetX(), at.x);
    EXPECT_FLOAT_EQ(a->GetY(), at.y + 5);
    EXPECT_FLOAT_EQ(b->GetX(), at.x);
    EXPECT_FLOAT_EQ(b->GetY(), at.y - 5);
}

TEST_F(KoumoriTest, DrawSetsTheSpritesFromTheCellsOfItsStates) {
    CKoumori* boss = Boss();
    Step();
    // The burst's first cell on the tall sheet, the board's first cell.
    const CSpriteGx* body = boss->GetBody();
    EXPECT_EQ(*body->GetSourceRect(), CRect(0, 0, 128, 256));
    EXPECT_EQ(*body->GetCenter(), CSize(95, 195));
    EXPECT_EQ(body->GetWidth(), 128.0f);
    EXPECT_EQ(body->GetHeight(), 256.0f);
    EXPECT_EQ(body->GetX(), static_cast<float>(static_cast<int>(boss->GetX())));
    EXPECT_EQ(body->GetDepth(), 0.58f);
    const CSpriteGx* board = boss->GetBoard();
    EXPECT_EQ(board->GetDepth(), 0.59f);
    // Board cells change every 4 updates: 0 after updates 1 to 3, 1 from update 4.
    const CRect boardCells[] = {CRect(276, 0, 414, 128), CRect(138, 0, 276, 128), CRect(0, 0, 138, 128)};
    EXPECT_EQ(*board->GetSourceRect(), boardCells[0]);
    EXPECT_EQ(*board->GetCenter(), CSize(72, 42));
    Step(3);
    EXPECT_EQ(*board->GetSourceRect(), boardCells[1]);
    Step(4);
    EXPECT_EQ(*board->GetSourceRect(), boardCells[2]);
    // Idle after the entry: the first idle cell of the small sheet.
    Step(75);
    ASSERT_LT(boss->GetAnimState(), CKoumori::kAnimBurst);
    const int state = boss->GetAnimState();
    const CRect idle[] = {CRect(0, 0, 128, 128), CRect(128, 0, 256, 128), CRect(256, 0, 384, 128),
                          CRect(384, 0, 512, 128), CRect(0, 128, 128, 256), CRect(128, 128, 256, 256)};
    EXPECT_EQ(*body->GetSourceRect(), idle[state]);
    EXPECT_EQ(*body->GetCenter(), CSize(94, 68));
}

} // namespace
