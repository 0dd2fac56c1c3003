// The small enemies: what a hit does for every kind of attacker record (impact, explosion, chain
// index, score, knock-away, sound), the hit record, leaving the area, the animation cells, the
// mirroring and the shared batches.
#include "game/actors/zako.h"

#include <cmath>
#include <string>
#include <vector>

#include "enemy_fixture.h"

namespace {

using enemytest::AttackRecord;
using enemytest::Attacker;
using enemytest::EnemyTest;
using enemytest::Quad;
using enemytest::QuadsAt;
using enemytest::V;

// Depth at which both enemy classes draw. The drawing tests pick the frame's quads by it, which
// keeps out quads at other depths, such as the projectile's at 0.55.
constexpr float kEnemyZ = 0.6f;

// A member standing in a chain for an earlier kill; the chain deletes it with itself.
struct Member final : IChain {};

// Selects the concrete class in the case tables, so one loop can run both through the shared
// CSmallEnemy interface.
enum class Class { kZako, kShiromaru };

// Gives the enemy a move with -1 as its life, meaning no time limit: an enemy whose moves have run
// out is removed, so without this one it would not last through a test. The play takes part in its
// ownership: a killed enemy is removed after its next update, so a test deletes just the enemies
// that are still alive.
CSmallEnemy* MakeEnemy(Class c, int kind, D3DXVECTOR2 position) {
    CSmallEnemy* enemy = c == Class::kZako ? static_cast<CSmallEnemy*>(new CZako(kind)) : new CShiromaru(kind);
    enemy->SetPosition(position);
    enemy->Add(new CMoveInertia(-1));
    return enemy;
}

class ZakoTest : public EnemyTest {
protected:
    // A chain of n earlier members.
    static CChainManager* ChainOf(int members) {
        // The next object to join gets index members + 1. ChainOf(0) is therefore not the same as
        // no chain: the first kill in it already counts as number 1.
        auto* chain = new CChainManager();
        for (int i = 0; i < members; ++i) chain->Add(new Member());
        return chain;
    }

    // Ends the play with everything in it and starts a new one with the scoring player.
    testsupport::TestPlayer* Restart() {
        // Every pointer into the old play (player, enemy, projectile, effects) is stale after this
        // call, so the caller must go on with the returned player.
        play_.StopPlay();
        EXPECT_EQ(play_.StartPlay(), 1);
        testsupport::TestPlayer* player = play_.AddPlayer(0, 600, 400);
        Step();
        return player;
    }

    // One hit of the record on the enemy in the next frame's sweep; the attacker then stops.
    void HitOnce(const HitInfo& record) {
        // The attacker has to go after a single frame. Left alive it would still be there for the
        // later Step calls, and checks such as 1000 - damage hold for exactly one hit.
        auto* attacker = new Attacker(nullptr, "attacker");
        attacker->record = record;
        Step();
        delete attacker;
    }
};

// Each row makes one enemy at (300, 200), lets one record hit it for one frame and compares
// everything the hit leaves behind. There are three outcomes: the enemy survives with an impact,
// dies with an explosion, or, for a CShiromaru with the knock flag, dies by turning into a
// projectile with neither of the two effects.
TEST_F(ZakoTest, AttackerRecordsAgainstOutcomes) {
    testsupport::TestPlayer* player = play_.AddPlayer(0, 600, 400);
    struct Case {
        const char* name;
        Class enemyClass;
        int kind;
        int damage;
        int flags;
        bool owner;
        // 0 is a chain without members, in which this kill becomes number 1. It doubles as the
        // count that the expected index is worked out from.
        int chainMembers; // -1: no chain
        // Outcomes.
        int impacts;
        int explosions;
        int chainNumber; // 0: none shown
        int score;
        int sound; // -1: none
        bool knocked;
        // Read just for rows with knocked set; the others leave it empty.
        D3DXVECTOR2 knockVelocity;
    };
    // Score is the kind's base value times the chain index, and goes to the record's owner;
    // without an owner the player keeps 0. The third of a chain at base 100 gives 100 * 3 = 300,
    // while the fourth at base 300 is doubled as well: 300 * 4 * 2 = 2400. A CZako ignores the
    // knock flag and explodes. Sound 9 replaces sound 4 when a bomb kills, and a knock plays none.
    // A bomb's 3000 damage also shows that more damage than hit points is fine.
    const Case cases[] = {
        {"surviving hit", Class::kZako, 0, 999, 0, true, -1, 1, 0, 0, 0, -1, false, {}},
        {"damage 0", Class::kShiromaru, 0, 0, 0, true, -1, 1, 0, 0, 0, -1, false, {}},
        {"exact remaining hp", Class::kZako, 0, 1000, 0, true, -1, 0, 1, 0, 100, 4, false, {}},
        {"bomb", Class::kZako, 3, 3000, HitFlagBomb, true, -1, 0, 1, 0, 200, 9, false, {}},
        {"no owner, no chain", Class::kZako, 1, 1000, 0, false, -1, 0, 1, 0, 0, 4, false, {}},
        {"third of a chain", Class::kZako, 0, 1000, HitFlagKnock | HitFlagRadial, true, 2, 0, 1, 3, 300, 4, false, {}},
        {"fourth of a chain", Class::kZako, 2, 1000, 0, true, 3, 0, 1, 4, 300 * 4 * 2, 4, false, {}},
        {"chain without owner", Class::kZako, 0, 1000, 0, false, 0, 0, 1, 1, 0, 4, false, {}},
        {"light enemy bombed", Class::kShiromaru, 1, 3000, HitFlagBomb, true, -1, 0, 1, 0, 100, 9, false, {}},
        {"light enemy survives a knock", Class::kShiromaru, 0, 500, HitFlagKnock, true, -1, 1, 0, 0, 0, -1, false, {}},
        {"slash knocks right", Class::kShiromaru, 0, 1000, HitFlagKnock, true, -1, 0, 0, 0, 100, -1, true, V(12, 0)},
        {"knocked into a chain", Class::kShiromaru, 2, 1000, HitFlagKnock | HitFlagRadial, true, 1, 0, 0, 2, 600, -1,
         true, V(0, -12)},
        {"knocked, no owner", Class::kShiromaru, 3, 1000, HitFlagKnock, false, -1, 0, 0, 0, 0, -1, true, V(12, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->score = 0;
        CSmallEnemy* enemy = MakeEnemy(c.enemyClass, c.kind, V(300, 200));
        // The kill joins this chain during the sweep, so the pointer is kept to ask for the index
        // afterwards.
        CChainManager* chain = c.chainMembers >= 0 ? ChainOf(c.chainMembers) : nullptr;
        // A radial blast centred below the enemy pushes it straight up.
        HitInfo record = AttackRecord(300, 210, 20, c.damage, c.flags, c.owner ? player : nullptr, chain);
        HitOnce(record);

        // An impact marks a hit that was survived, even one of damage 0; an explosion marks a
        // death on the spot. No row expects both.
        EXPECT_EQ(Effects<CImpact>().size(), static_cast<size_t>(c.impacts));
        EXPECT_EQ(Effects<CExplosion>().size(), static_cast<size_t>(c.explosions));
        const auto numbers = Effects<CChainNumber>();
        if (c.chainNumber) {
            // Fatal, because the next line indexes the list.
            ASSERT_EQ(numbers.size(), 1u);
            EXPECT_EQ(numbers[0]->GetNumber(), c.chainNumber);
        } else {
            EXPECT_TRUE(numbers.empty());
        }
        EXPECT_EQ(player->score, c.score);
        if (c.sound >= 0) {
            // The whole list is compared, so a second sound in the same frame fails as well.
            EXPECT_EQ(Sounds(), std::vector<int>{c.sound});
        } else {
            EXPECT_TRUE(Sounds().empty());
        }
        // Exploding and being knocked away both count as death. Neither flag is set in the rows
        // where the enemy survives.
        const bool killed = c.explosions + (c.knocked ? 1 : 0) > 0;
        EXPECT_EQ(enemy->IsDead(), killed ? 1 : 0);
        // Hit points stop at 0: 3000 damage on 1000 leaves 0, not -2000. The row with 999 damage
        // leaves 1, and the enemy lives.
        EXPECT_EQ(enemy->GetHP(), killed ? 0 : 1000 - c.damage);
        // A dead enemy reports nothing.
        HitInfo after;
        enemy->GetHitInfo(after);
        EXPECT_EQ(after.attack.kind, killed ? HitShapeNone : HitShapeCircle);
        EXPECT_EQ(after.body.kind, killed ? HitShapeNone : HitShapeCircle);

        const auto shots = PlayerShots<CShiromaruShot>();
        EXPECT_EQ(Effects<CRing03>().size(), c.knocked ? 1u : 0u);
        if (c.knocked) {
            // Fatal, since shots[0] is used for the rest of the block.
            ASSERT_EQ(shots.size(), 1u);
            CShiromaruShot* shot = shots[0];
            if (chain) {
                EXPECT_EQ(shot->GetChain(), chain);
                // With one earlier member the projectile is number 2, the same number the effect
                // showed.
                EXPECT_EQ(chain->IndexOf(shot), c.chainMembers + 1);
            } else {
                // Without a chain in the record the projectile starts a new one and is its first
                // member, so later kills by it can count on from there. No chain number is shown
                // for this first one.
                ASSERT_NE(shot->GetChain(), nullptr);
                EXPECT_EQ(shot->GetChain()->IndexOf(shot), 1) << "a chain of its own";
            }
            EXPECT_EQ(enemy->GetChain(), nullptr) << "the projectile joins the chain, not the enemy";
            // The projectile's first update moves it by its velocity.
            Step();
            EXPECT_FLOAT_EQ(shot->GetPosition().x, 300 + c.knockVelocity.x);
            EXPECT_FLOAT_EQ(shot->GetPosition().y, 200 + c.knockVelocity.y);
        } else {
            EXPECT_TRUE(shots.empty());
            if (chain && killed) {
                // An enemy that explodes joins the chain itself, behind the earlier members: three
                // of them make it number 4.
                EXPECT_EQ(chain->IndexOf(enemy), c.chainMembers + 1);
            }
            // Matches the Step in the knocked branch, so in both cases exactly one frame has
            // passed since the hit when the enemy's removal is checked.
            Step();
        }
        // A dead enemy is gone after its next update.
        EXPECT_EQ(IsLiveEnemy(enemy), !killed);
        // A killed enemy has already been removed by the play, and deleting it here would free it
        // twice. From this point the pointer must not be followed.
        if (!killed) delete enemy;
        // Ends the play's objects before the next case.
        player = Restart();
    }
}

// The knock keeps a speed of 12 and takes the nearest of eight directions, so the borders lie at
// 22.5 degrees to each side. An offset of (10, 3) is about 17 degrees and snaps to 0; (10, 5) is
// about 27 degrees and snaps to 45. Positive y points down the screen, so positive angles turn
// downwards.
TEST_F(ZakoTest, RadialKnockSnapsAwayFromTheBlastToEightDirections) {
    struct Case {
        D3DXVECTOR2 offset; // enemy minus blast centre
        // 4 and -4 are the same direction, straight left. Both appear because offsets just below
        // and just above the axis, (-10, 1) and (-10, -1), reach it from opposite ends of the
        // angle range.
        float angle;        // of the knock, in eighths of a turn
    };
    const Case cases[] = {
        {V(10, 0), 0}, {V(10, 3), 0}, {V(10, 5), 1}, {V(0, 10), 2}, {V(-10, 9), 3}, {V(-10, 1), 4},
        {V(-10, -1), -4}, {V(-3, -10), -2}, {V(7, -7), -1},
    };
    for (const Case& c : cases) {
        HitInfo record = AttackRecord(100, 100, 40, 1000, HitFlagKnock | HitFlagRadial, nullptr, nullptr);
        const D3DXVECTOR2 v = CShiromaru::KnockVelocity(V(100, 100) + c.offset, record);
        const float a = c.angle * 3.14159265f / 4.0f;
        // Compared with a tolerance, because the float cosine of a quarter turn is not exactly 0.
        EXPECT_NEAR(v.x, 12.0f * std::cos(a), 1e-4f) << c.offset.x << ", " << c.offset.y;
        EXPECT_NEAR(v.y, 12.0f * std::sin(a), 1e-4f) << c.offset.x << ", " << c.offset.y;
    }
    // Radial from a shape that is not a circle: no push at all; without the radial bit: right.
    HitInfo rect = hittest::Record(hittest::Rect(0, 0, 200, 200), hittest::None(), 1000);
    rect.flags = HitFlagKnock | HitFlagRadial;
    // The position is up and to the right of the rectangle's middle at (100, 100), so a push
    // measured from that middle would give a diagonal instead of zero.
    EXPECT_EQ(CShiromaru::KnockVelocity(V(150, 50), rect), V(0, 0));
    rect.flags = HitFlagKnock;
    EXPECT_EQ(CShiromaru::KnockVelocity(V(150, 50), rect), V(12, 0));
}

// The kinds cover a value below the range, the first one above it and one further up. All must act
// as kind 0 in score, in GetKind and in the sheet of the projectile a knocked enemy turns into.
TEST_F(ZakoTest, KindOutsideZeroToThreeIsKindZeroUpToTheProjectile) {
    // Projectile sheets of distinct widths: slot 0 (kind 0's flight) is the only 256 wide one.
    for (int slot = 0; slot < 8; ++slot) {
        images_.Write("playershot/shiromarushot0" + std::to_string(slot) + ".bmp",
                      testsupport::PlainBmp24(slot == 0 ? 256 : 1024, 512, 0x808080));
    }
    // Textures are read while loading, so the sheets just written take effect after a release and
    // a new load.
    ReleaseAll();
    LoadAll();
    testsupport::TestPlayer* player = play_.AddPlayer(0, 600, 400);
    for (int kind : {-3, 4, 7}) {
        SCOPED_TRACE(kind);
        CSmallEnemy* zako = MakeEnemy(Class::kZako, kind, V(200, 200));
        EXPECT_EQ(zako->GetKind(), 0);
        EXPECT_EQ(zako->GetScore(), 100);
        delete zako;
        CSmallEnemy* light = MakeEnemy(Class::kShiromaru, kind, V(300, 200));
        EXPECT_EQ(light->GetKind(), 0);
        // Without the radial flag the direction does not depend on the blast's centre, which here
        // is the enemy's own position.
        HitOnce(AttackRecord(300, 200, 10, 1000, HitFlagKnock, player, nullptr));
        const auto shots = PlayerShots<CShiromaruShot>();
        ASSERT_EQ(shots.size(), 1u);
        // Kind 0's flight sheet: the 128-pixel cell is half the sheet's width.
        const auto draws = Step();
        bool drawn = false;
        for (const auto& d : draws) {
            for (const Quad& q : enemytest::Quads(d)) {
                // 0.55 is the projectile's depth. Other quads of the frame are passed over.
                if (q.z != 0.55f) continue;
                drawn = true;
                // 128 / 256 = 0.5. Any other slot is 1024 wide and would give 128 / 1024 = 0.125.
                EXPECT_FLOAT_EQ(q.u1 - q.u0, 0.5f);
            }
        }
        // Without this check a frame that draws no projectile would pass, as the comparison in the
        // loop would never run.
        EXPECT_TRUE(drawn);
        player = Restart();
    }
}

// Attack and body are the same circle around the enemy's position, with a radius that depends on
// class and kind. No frame runs before the record is read, so the centre is exactly the position
// that was set. What the record holds after death is checked together with the hits above.
TEST_F(ZakoTest, RecordIsTheKindsCircleUntilDeath) {
    struct Case {
        Class enemyClass;
        int kind;
        float radius;
    };
    const Case cases[] = {
        {Class::kZako, 0, 16}, {Class::kZako, 1, 10}, {Class::kZako, 2, 15}, {Class::kZako, 3, 16},
        {Class::kShiromaru, 0, 15}, {Class::kShiromaru, 1, 16}, {Class::kShiromaru, 2, 10}, {Class::kShiromaru, 3, 16},
    };
    for (const Case& c : cases) {
        CSmallEnemy* enemy = MakeEnemy(c.enemyClass, c.kind, V(40, 50));
        HitInfo r;
        enemy->GetHitInfo(r);
        EXPECT_EQ(r.attack.kind, HitShapeCircle);
        EXPECT_EQ(r.body.kind, HitShapeCircle);
        EXPECT_EQ(r.attack.centre, V(40, 50));
        EXPECT_EQ(r.body.centre, V(40, 50));
        EXPECT_EQ(r.attack.radius, c.radius);
        EXPECT_EQ(r.body.radius, c.radius);
        // What the enemy deals to whatever it touches: the same 200 for both classes and each
        // kind, without flags, and credited to no owner or chain.
        EXPECT_EQ(r.damage, 200);
        EXPECT_EQ(r.flags, 0);
        EXPECT_EQ(r.owner, nullptr);
        EXPECT_EQ(r.chain, nullptr);
        delete enemy;
    }
}

TEST_F(ZakoTest, EnemyOnARouteIsNeverCulledOthersLeaveTheArea) {
    // A relative route 2000 pixels to the left over 100 frames.
    const RouteKey keys[] = {{0, 0, 0, 0}, {100, -2000, 0, 0}};
    CZako* routed = new CZako(0);
    routed->SetPosition(V(100, 240));
    routed->Add(new CMoveRoute(keys, 2, 0));
    CZako* flying = new CZako(0);
    flying->SetPosition(V(100, 240));
    // From x = 100 at 20 pixels a frame it stands at -20 after the sixth update, past the border
    // at -16. Its move has no time limit, so leaving the area is what removes it, well within the
    // 13 frames before the check.
    flying->Add(new CMoveGo(V(-20, 0), -1));
    // Its moves end in its third update, and it goes with them.
    CZako* ending = new CZako(1);
    ending->SetPosition(V(300, 240));
    ending->Add(new CMoveGo(V(1, 0), 3));
    EndCreationFrame();
    Step(2);
    EXPECT_TRUE(IsLiveEnemy(ending));
    Step();
    EXPECT_FALSE(IsLiveEnemy(ending));
    Step(10);
    EXPECT_FALSE(IsLiveEnemy(flying)) << "left the enemy area at x < -16";
    Step(40);
    // Fatal, because the next line reads the enemy. By now 53 frames of the route have run, so it
    // is far outside the border that ended the flying one; -500 is a loose bound on the roughly
    // 1000 pixels travelled.
    ASSERT_TRUE(IsLiveEnemy(routed));
    EXPECT_LT(routed->GetX(), -500.0f);
}

TEST_F(ZakoTest, EnemyFiresItsPatternFromItsPosition) {
    CSmallEnemy* zako = MakeEnemy(Class::kZako, 0, V(400, 300));
    // The class name in the call chooses the enemy's shot list, as CMove::Set chooses its list of
    // moves in other tests.
    zako->CShotBase::Push(new CShotDir(0, 3.0f, 0.0f, 0.0f, 1, 0, 100, 0), 0);
    EndCreationFrame();
    Step();
    const auto shots = EnemyShots<CEnemyShot>();
    ASSERT_EQ(shots.size(), 1u);
    // The shot stands exactly on the enemy's position, so it has not moved yet in the frame that
    // fired it.
    EXPECT_EQ(shots[0]->GetX(), 400.0f);
    EXPECT_EQ(shots[0]->GetY(), 300.0f);
    EXPECT_EQ(zako->IsBusy(-1), 0) << "a life of 0 allows one volley";
}

// The cell follows from the number of updates since creation, and for kind 1 of CZako and kind 2
// of CShiromaru also from the speed: from 1 upwards they use cells 2 and 3 instead of 0 and 1. The
// speed is the length of the velocity, so (0.5, 0.5) is about 0.71 and still counts as slow.
TEST_F(ZakoTest, AnimationCellsByKindCounterAndSpeed) {
    struct Case {
        Class enemyClass;
        int kind;
        D3DXVECTOR2 velocity;
        std::vector<int> cells; // after updates 1, 2, 3, ...
    };
    // Builds the expected cells: each is held for ticks updates, count of them in a loop, starting
    // at offset. every(8, 5, 0, 45) gives 0 for updates 1 to 7, 1 from update 8, 4 from 32 and 0
    // again from 40. Update 0 is not in the list, so the first cell appears one time less in the
    // first round. n is chosen larger than ticks * count, so the wrap is covered.
    auto every = [](int ticks, int count, int offset, int n) {
        std::vector<int> v;
        for (int u = 1; u <= n; ++u) v.push_back((u / ticks) % count + offset);
        return v;
    };
    const Case cases[] = {
        {Class::kZako, 0, V(0, 0), every(8, 5, 0, 45)},
        {Class::kZako, 1, V(0, 0), every(4, 2, 0, 20)},
        {Class::kZako, 1, V(0, -1), every(4, 2, 2, 20)},       // speed exactly 1
        {Class::kZako, 1, V(0.5f, 0.5f), every(4, 2, 0, 20)},  // speed below 1
        {Class::kZako, 2, V(-3, 0), every(8, 4, 0, 40)},
        {Class::kShiromaru, 0, V(0, 0), every(6, 8, 0, 50)},
        {Class::kShiromaru, 2, V(-2, 1), every(4, 2, 2, 20)},
        {Class::kShiromaru, 3, V(0, 0), every(8, 5, 0, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.enemyClass) << " kind " << c.kind);
        CSmallEnemy* enemy = MakeEnemy(c.enemyClass, c.kind, V(320, 240));
        // -1 lets the enemy live through all the updates of the case, up to 50.
        enemy->CMove::Set(new CMoveGo(c.velocity, -1));
        EndCreationFrame();
        for (size_t u = 0; u < c.cells.size(); ++u) {
            Step();
            // Fatal, because one shifted cell would make many of the later comparisons fail too.
            ASSERT_EQ(enemy->GetCellIndex(), c.cells[u]) << "update " << u + 1;
        }
        delete enemy;
    }
}

// The quad is centred on the position with its fraction cut off. Standing still at 200.9 gives
// 200, so a 64 pixel wide cell runs from 168 to 232; moving right by 0.5 gives 201.4, cut to 201,
// and runs from 169 to 233.
TEST_F(ZakoTest, DrawsTheCellAtItsAnchorMirroredWhileMovingRight) {
    struct Case {
        const char* name;
        Class enemyClass;
        int kind;
        float vx;
        // Left greater than right means mirrored: the screen edges are swapped while the source
        // stays as it is. Any movement to the right does it, even 0.05 a frame; standing still or
        // moving left does not.
        CRect screen;
        CRect source; // untextured: the texels are the cell's image pixels
    };
    // Positions after the first update: (200.9, 100.4) plus one frame of velocity.
    const Case cases[] = {
        {"still", Class::kZako, 0, 0.0f, CRect(168, 68, 232, 132), CRect(0, 0, 64, 64)},
        {"moving left", Class::kZako, 2, -0.5f, CRect(168, 84, 232, 116), CRect(0, 0, 64, 32)},
        {"moving right", Class::kZako, 0, 0.5f, CRect(233, 68, 169, 132), CRect(0, 0, 64, 64)},
        {"light, moving right", Class::kShiromaru, 2, 0.05f, CRect(216, 84, 184, 116), CRect(0, 0, 32, 32)},
        {"light kind 0", Class::kShiromaru, 0, 0.0f, CRect(136, 36, 264, 164), CRect(0, 0, 128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSmallEnemy* enemy = MakeEnemy(c.enemyClass, c.kind, V(200.9f, 100.4f));
        enemy->CMove::Set(new CMoveGo(V(c.vx, 0), -1));
        EndCreationFrame();
        Quad q;
        // OnlyQuadAt fills q. A fatal failure inside a helper ends just the helper, so this
        // wrapper is needed to stop the test before it reads an unfilled quad.
        ASSERT_NO_FATAL_FAILURE(enemytest::OnlyQuadAt(Step(), kEnemyZ, &q));
        enemytest::ExpectWhiteQuad(q, c.screen);
        EXPECT_EQ(q.u0, c.source.left);
        EXPECT_EQ(q.v0, c.source.top);
        EXPECT_EQ(q.u1, c.source.right);
        EXPECT_EQ(q.v1, c.source.bottom);
        delete enemy;
        Step();
    }
}

TEST_F(ZakoTest, EachKindDrawsFromItsOwnSheet) {
    struct Case {
        Class enemyClass;
        int kind;
        const char* image;
        // The width tells which sheet was bound: the test multiplies the drawn share of the sheet
        // by it and must get the cell's width back.
        int sheetWidth; // distinct within a class
        int cellWidth;
    };
    const Case cases[] = {
        {Class::kZako, 0, "enemy/gummet00.bmp", 512, 64},     {Class::kZako, 1, "enemy/buzzling00.bmp", 256, 32},
        {Class::kZako, 2, "enemy/hopsik00.bmp", 1024, 64},    {Class::kZako, 3, "enemy/vultek00.bmp", 128, 64},
        {Class::kShiromaru, 0, "enemy/shiromaru00.bmp", 1024, 128},
        {Class::kShiromaru, 1, "enemy/shiromaru01.bmp", 256, 64},
        {Class::kShiromaru, 2, "enemy/shiromaru02.bmp", 512, 32},
        {Class::kShiromaru, 3, "enemy/shiromaru03.bmp", 128, 64},
    };
    for (const Case& c : cases) images_.Write(c.image, testsupport::PlainBmp24(c.sheetWidth, 256, 0x808080));
    ReleaseAll();
    LoadAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        CSmallEnemy* enemy = MakeEnemy(c.enemyClass, c.kind, V(300, 200));
        EndCreationFrame();
        Quad q;
        ASSERT_NO_FATAL_FAILURE(enemytest::OnlyQuadAt(Step(), kEnemyZ, &q));
        // Kind 0 of CZako covers 64 / 512 = 0.125 of its sheet, and 0.125 * 512 = 64. Drawn from
        // the 256 wide sheet it would cover 0.25 and give 128.
        EXPECT_FLOAT_EQ((q.u1 - q.u0) * static_cast<float>(c.sheetWidth), static_cast<float>(c.cellWidth));
        delete enemy;
    }
}

TEST_F(ZakoTest, QuadsOfOneTextureSpillIntoASecondBatch) {
    std::vector<CSmallEnemy*> enemies;
    // One more than the 42 quads a batch holds, all from one sheet. They stand 10 pixels apart, so
    // a quad can be recognised by its left edge.
    for (int i = 0; i < 43; ++i) enemies.push_back(MakeEnemy(Class::kZako, 3, V(10.0f * i, 240)));
    // Another texture fills a batch of its own.
    enemies.push_back(MakeEnemy(Class::kZako, 1, V(100, 100)));
    EndCreationFrame();
    const auto batches = QuadsAt(Step(), kEnemyZ);
    // Fatal, because batches[2] is read below.
    ASSERT_EQ(batches.size(), 3u);
    std::vector<size_t> sizes;
    for (const auto& b : batches) sizes.push_back(b.size());
    // Kind 1's batch was taken before kind 3's, at the same depth.
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 42, 1}));
    // The quad that spilled over is the last of the 43: x = 420, less half of the 64 pixel cell,
    // is 388.
    EXPECT_EQ(batches[2][0].left, 10.0f * 42 - 32);
    for (CSmallEnemy* e : enemies) delete e;
}

TEST_F(ZakoTest, DrawWithoutAPrimitiveIsSkippedAndTheBatchIsTakenAgainLater) {
    for (Class c : {Class::kZako, Class::kShiromaru}) {
        SCOPED_TRACE(static_cast<int>(c));
        CSmallEnemy* enemy = MakeEnemy(c, 1, V(100, 100));
        // Each class keeps its own shared batches, so the reset that belongs to the class under
        // test is handed to the helper.
        ExpectDrawRetriedAfterNoPrimitive(enemy, c == Class::kZako ? CZako::ResetSprites : CShiromaru::ResetSprites,
                                          kEnemyZ);
        delete enemy;
    }
}

TEST_F(ZakoTest, ReleasingTexturesThatNeverLoadedIsHarmless) {
    // The images are missing, so every slot is empty; releasing twice changes nothing.
    CZako::ReleaseTextures();
    // The second release meets slots that are already empty and must leave them so; the same goes
    // for the other class.
    CZako::ReleaseTextures();
    CShiromaru::ReleaseTextures();
    CShiromaru::ReleaseTextures();
    CZako::LoadTextures();
    CShiromaru::LoadTextures();
    CSmallEnemy* enemy = MakeEnemy(Class::kShiromaru, 0, V(100, 100));
    EndCreationFrame();
    // Shows that drawing still works after the repeated release and reload: the enemy gets its
    // batch even without an image.
    EXPECT_EQ(QuadsAt(Step(), kEnemyZ).size(), 1u);
    delete enemy;
}

} // namespace
