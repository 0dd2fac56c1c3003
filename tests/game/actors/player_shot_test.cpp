// The gun shot, the sword wave and the knocked-away projectile in real frames: their records and
// reactions against enemies in the hit worker's sweeps, their timelines, their chains, their draws
// and their deletion out of view.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/render/primitive.h"
#include "engine/render/scene.h"
#include "game/actors/burst_effects.h"
#include "game/actors/chain.h"
#include "game/actors/player_fixture.h"

namespace {

using playertest::AddEnemy;
using playertest::Made;
using playertest::TestEnemy;

// Renews the gun shots' shared batch at the start of every draw pass, as the stage does.
class BatchRenewal : public ITask {
public:
    BatchRenewal() { GetTaskManager()->Register(this, 100); }
    ~BatchRenewal() override {
        GetTaskManager()->Unregister(this);
        CPlayerShot00::ReleaseTextures(); // forgets the last frame's batch too
    }
    void Draw() override { CPlayerShot00::ResetSprites(); }
};

// The quads of the last frame's draw calls whose vertices lie at z.
std::vector<std::vector<CVertexUV2D>> CallsAt(const testsupport::PlayHarness& play, float z) {
    std::vector<std::vector<CVertexUV2D>> calls;
    for (const auto& call : play.LastDraws()) {
        auto v = testsupport::DrawnVertices<CVertexUV2D>(call);
        if (!v.empty() && std::fabs(v[0].z - z) < 0.02f) calls.push_back(v);
    }
    return calls;
}

class PlayerShotTest : public playertest::PlayTest {
protected:
    PlayerShotTest() : PlayTest(false) {}
    void SetUp() override {
        PlayTest::SetUp();
        if (HasFatalFailure()) return;
        owner_ = play_.AddPlayer(0, 320.0f, 460.0f);
        ASSERT_NE(owner_, nullptr);
        owner_->bodyRadius = 0.0f;
        renewal_.emplace();
    }
    void TearDown() override {
        renewal_.reset();
        PlayTest::TearDown();
    }

    // Ends the frame the test's objects were made in: they are swept in it with the records they
    // were made with, and first update and draw in the next.
    void Settle() { Step(); }

    testsupport::TestPlayer* owner_ = nullptr;
    std::optional<BatchRenewal> renewal_;
};

// ---------------------------------------------------------------------------------------------
// Gun shot

TEST_F(PlayerShotTest, AGunShotCyclesFourFramesOfFourUpdatesAndLeavesTheView) {
    auto* shot = new CPlayerShot00(owner_, D3DXVECTOR2(500.0f, 100.0f), D3DXVECTOR2(12.0f, 0.0f));
    HitInfo info;
    shot->GetHitInfo(info);
    EXPECT_EQ(info.attack.kind, HitShapeCircle);
    EXPECT_EQ(info.attack.radius, 10.0f);
    EXPECT_EQ(info.damage, 100);
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(info.owner, static_cast<IPlayer*>(owner_));
    EXPECT_EQ(info.body.kind, HitShapeNone);
    Settle();
    std::vector<int> frames;
    for (int update = 1; update <= 14; ++update) {
        Step();
        if (!Alive(shot)) break;
        frames.push_back(shot->GetFrame());
        EXPECT_EQ(shot->GetPosition(), D3DXVECTOR2(500.0f + 12.0f * update, 100.0f));
    }
    // x 668 after update 14 is the last place inside the widened view.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}));
    Step();
    EXPECT_FALSE(Alive(shot));
}

TEST_F(PlayerShotTest, AGunShotDamagesOnlyTheFirstEnemyOfASweepAndIsGoneInItsNextUpdate) {
    TestEnemy* first = AddEnemy(300.0f, 200.0f, 16.0f);
    TestEnemy* second = AddEnemy(305.0f, 200.0f, 16.0f);
    auto* shot = new CPlayerShot00(owner_, D3DXVECTOR2(288.0f, 200.0f), D3DXVECTOR2(12.0f, 0.0f));
    Step(); // swept already in the frame it was made in
    EXPECT_EQ(first->hitsTaken, 1);
    EXPECT_EQ(second->hitsTaken, 0);
    HitInfo info;
    shot->GetHitInfo(info);
    EXPECT_EQ(info.attack.kind, HitShapeNone);
    EXPECT_TRUE(Alive(shot));
    Step();
    EXPECT_FALSE(Alive(shot));
    EXPECT_EQ(second->hitsTaken, 0);
}

TEST_F(PlayerShotTest, GunShotsShareABatchThatSpillsAtCapacity) {
    for (int i = 0; i < 50; ++i) {
        new CPlayerShot00(owner_, D3DXVECTOR2(100.0f + 2.0f * i, 100.0f + 4.0f * i), D3DXVECTOR2(0.0f, 0.0f));
    }
    Settle();
    Step();
    const auto calls = CallsAt(play_, 0.55f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].size(), 42u * 6);
    EXPECT_EQ(calls[1].size(), 8u * 6);
    // The first shot: the 64 x 32 cell of frame 0 with its anchor (48, 16) on (100, 100).
    EXPECT_EQ(calls[0][0].x, 52.0f);
    EXPECT_EQ(calls[0][0].y, 84.0f);
    EXPECT_EQ(calls[0][5].x, 116.0f);
    EXPECT_EQ(calls[0][5].y, 116.0f);
    EXPECT_EQ(calls[0][5].u, 64.0f);
    EXPECT_EQ(calls[0][5].v, 32.0f);
}

TEST_F(PlayerShotTest, AGunShotDrawnWithoutABatchTakesOneOrDrawsNothing) {
    auto* shot = new CPlayerShot00(owner_, D3DXVECTOR2(200.0f, 200.0f), D3DXVECTOR2(0.0f, 0.0f));
    CPlayerShot00::ReleaseTextures(); // no batch held: as before the stage's first renewal
    int queued = GetScene()->GetQueueCount();
    {
        testsupport::ScopedSceneExhaustion none(&CScene::CreateSprite2D);
        const int before = GetScene()->GetQueueCount();
        shot->Draw();
        EXPECT_EQ(GetScene()->GetQueueCount(), before);
        queued = GetScene()->GetQueueCount();
    }
    shot->Draw(); // the scene gives primitives again
    EXPECT_EQ(GetScene()->GetQueueCount(), queued + 1);
}

// ---------------------------------------------------------------------------------------------
// Sword wave

TEST_F(PlayerShotTest, AWaveTouchingAnEnemyStrikesEverySecondFrame) {
    TestEnemy* enemy = AddEnemy(300.0f, 200.0f, 200.0f);
    auto* wave = new CPlayerShot01(owner_, 2, D3DXVECTOR2(300.0f, 200.0f), D3DXVECTOR2(1.0f, 0.0f));
    std::vector<int> strikes;
    for (int frame = 0; frame < 9; ++frame) {
        const int before = enemy->hitsTaken;
        Step();
        strikes.push_back(enemy->hitsTaken - before);
    }
    EXPECT_EQ(strikes, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1}));
    HitInfo info;
    wave->GetHitInfo(info);
    EXPECT_EQ(info.attack.kind, HitShapeNone); // resting after this frame's strike
    EXPECT_EQ(wave->GetRest(), 2);
}

TEST_F(PlayerShotTest, AWaveIsDrawnAdditivelyTurnedToItsFlight) {
    struct Row {
        int kind;
        D3DXVECTOR2 velocity;
        CRect src;
        D3DXVECTOR2 firstCorner; // the cell's top-left corner as drawn
    } rows[] = {
        {0, {12.0f, 0.0f}, CRect(0, 0, 128, 64), {200.0f - 96, 200.0f - 32}},
        {3, {12.0f, 0.0f}, CRect(128, 64, 256, 128), {200.0f - 96, 200.0f - 32}},
        // Flying down: turned a quarter turn about the position, (-96, -32) goes to (32, -96).
        {1, {0.0f, 12.0f}, CRect(128, 0, 256, 64), {200.0f + 32, 200.0f - 96}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        auto* wave = new CPlayerShot01(owner_, r.kind, D3DXVECTOR2(200.0f - r.velocity.x, 200.0f - r.velocity.y), r.velocity);
        Settle();
        Step();
        const auto calls = CallsAt(play_, 0.55f);
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].size(), 6u);
        EXPECT_NEAR(calls[0][0].x, r.firstCorner.x, 1e-3f);
        EXPECT_NEAR(calls[0][0].y, r.firstCorner.y, 1e-3f);
        EXPECT_EQ(CRect(int(calls[0][0].u), int(calls[0][0].v), int(calls[0][5].u), int(calls[0][5].v)), r.src);
        delete wave;
    }
}

TEST_F(PlayerShotTest, AWaveLeavesWhenItsCentreLeavesTheWidenedView) {
    auto* wave = new CPlayerShot01(owner_, 0, D3DXVECTOR2(320.0f, -20.0f), D3DXVECTOR2(0.0f, -6.0f));
    Settle();
    Step();
    EXPECT_TRUE(Alive(wave)); // y -26
    Step();
    EXPECT_TRUE(Alive(wave)); // y -32
    Step();
    EXPECT_FALSE(Alive(wave));
}

// ---------------------------------------------------------------------------------------------
// Knocked-away projectile

TEST_F(PlayerShotTest, AProjectileFlightRadiusIsItsKindsAndItStartsOrJoinsAChain) {
    struct Row {
        int kind;
        float radius;
    } rows[] = {{0, 20.0f}, {1, 18.0f}, {2, 10.0f}, {3, 16.0f}, {7, 20.0f}, {-1, 20.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        auto* shot = new CShiromaruShot(owner_, r.kind, D3DXVECTOR2(100.0f, 100.0f), D3DXVECTOR2(12.0f, 0.0f), nullptr);
        HitInfo info;
        shot->GetHitInfo(info);
        EXPECT_EQ(info.attack.kind, HitShapeCircle);
        EXPECT_EQ(info.attack.radius, r.radius);
        EXPECT_EQ(info.damage, 0);
        EXPECT_EQ(info.flags, 0);
        EXPECT_EQ(info.owner, static_cast<IPlayer*>(owner_));
        ASSERT_NE(shot->GetChain(), nullptr);
        EXPECT_EQ(info.chain, shot->GetChain());
        EXPECT_EQ(shot->GetChain()->IndexOf(shot), 1);
        // A projectile knocked away by this one's explosion joins its chain as the next member.
        auto* next = new CShiromaruShot(owner_, 0, D3DXVECTOR2(100.0f, 150.0f), D3DXVECTOR2(0.0f, 12.0f), shot->GetChain());
        EXPECT_EQ(next->GetChain(), shot->GetChain());
        EXPECT_EQ(shot->GetChain()->IndexOf(next), 2);
        delete next;
        delete shot;
    }
}

TEST_F(PlayerShotTest, AProjectileExplodesAtItsFirstContactStrikesOnceAndIsGoneEighteenUpdatesLater) {
    // The first enemy lies in the flight path; two more lie within 40 px of where the projectile
    // stops, one just outside.
    TestEnemy* target = AddEnemy(200.0f, 200.0f, 8.0f);
    std::vector<int> damages;
    target->onHitBy = [&](const HitInfo&, const HitInfo& attacker) { damages.push_back(attacker.damage); };
    auto* shot = new CShiromaruShot(owner_, 1, D3DXVECTOR2(160.0f, 200.0f), D3DXVECTOR2(12.0f, 0.0f), nullptr);
    CChainManager* chain = shot->GetChain();
    Settle(); // 40 px away: no contact
    std::vector<Made> made;
    made.push_back(Step()); // x 172: 28 px from the target, no contact yet (18 + 8 = 26)
    EXPECT_EQ(shot->GetPhase(), 0);
    made.push_back(Step()); // x 184: the first contact
    ASSERT_EQ(shot->GetPhase(), 1);
    EXPECT_EQ(shot->GetCounter(), 0);
    EXPECT_EQ(made.back().Sounds(), (std::vector<int>{2}));
    EXPECT_EQ(damages, (std::vector<int>{0}));
    const D3DXVECTOR2 stop = shot->GetPosition();
    TestEnemy* near1 = AddEnemy(stop.x + 30.0f, stop.y, 8.0f);
    TestEnemy* near2 = AddEnemy(stop.x, stop.y - 40.0f, 8.0f);
    TestEnemy* far = AddEnemy(stop.x - 60.0f, stop.y, 8.0f);

    // F + 1: the striking frame.
    made.push_back(Step());
    EXPECT_EQ(shot->GetPosition(), stop);
    HitInfo info;
    shot->GetHitInfo(info);
    EXPECT_EQ(info.attack.kind, HitShapeCircle);
    EXPECT_EQ(info.attack.radius, 40.0f);
    EXPECT_EQ(info.flags, HitFlagKnock | HitFlagRadial);
    EXPECT_EQ(info.damage, 1000);
    EXPECT_EQ(info.chain, chain);
    EXPECT_EQ(damages, (std::vector<int>{0, 1000}));
    EXPECT_EQ(near1->hitsTaken, 1);
    EXPECT_EQ(near2->hitsTaken, 1);
    EXPECT_EQ(far->hitsTaken, 0);
    // Three bursts for each enemy hit.
    EXPECT_EQ(made.back().Count<CParticle00>(), 3);
    EXPECT_EQ(made.back().Count<CParticle01>(), 3);
    EXPECT_EQ(made.back().Count<CParticle02>(), 3);

    // F + 2 on: no attack; deleted in the update of F + 18.
    for (int counter = 2; counter <= 17; ++counter) {
        Step();
        ASSERT_TRUE(Alive(shot)) << counter;
        shot->GetHitInfo(info);
        EXPECT_EQ(info.attack.kind, HitShapeNone) << counter;
    }
    EXPECT_EQ(target->hitsTaken, 2);
    EXPECT_TRUE(Alive(chain));
    Step();
    EXPECT_FALSE(Alive(shot));
    // The chain had only this member: its update in the same frame (priority 30) deletes it.
    EXPECT_FALSE(Alive(chain));
}

TEST_F(PlayerShotTest, AProjectileLeavingTheViewIsDeletedWithoutExplodingAndItsChainGoes) {
    auto* shot = new CShiromaruShot(owner_, 0, D3DXVECTOR2(650.0f, 100.0f), D3DXVECTOR2(12.0f, 0.0f), nullptr);
    CChainManager* chain = shot->GetChain();
    Settle();
    Step(); // x 662
    EXPECT_TRUE(Alive(shot));
    EXPECT_TRUE(Alive(chain));
    const Made made = Step(); // x 674
    EXPECT_FALSE(Alive(shot));
    EXPECT_TRUE(made.Sounds().empty());
    EXPECT_FALSE(Alive(chain)); // its last member gone
}

TEST_F(PlayerShotTest, AProjectileShowsElevenFlightFramesThenSixExplosionFramesThreeUpdatesEach) {
    AddEnemy(400.0f, 300.0f, 8.0f);
    auto* shot = new CShiromaruShot(owner_, 2, D3DXVECTOR2(100.0f, 300.0f), D3DXVECTOR2(6.0f, 0.0f), nullptr);
    Settle();
    auto cellOf = [](int frame) {
        const int k = frame < 11 ? frame : frame - 11;
        return CRect(128 * (k % 4), 128 * (k / 4), 128 * (k % 4) + 128, 128 * (k / 4) + 128);
    };
    for (int update = 1; update <= 60 && Alive(shot); ++update) {
        Step();
        if (!Alive(shot)) break;
        const auto calls = CallsAt(play_, 0.55f);
        ASSERT_EQ(calls.size(), 1u) << update;
        const int counter = shot->GetCounter();
        const int frame = shot->GetPhase() == 0 ? (counter / 3) % 11 : 11 + (counter / 3) % 6;
        EXPECT_EQ(CRect(int(calls[0][0].u), int(calls[0][0].v), int(calls[0][5].u), int(calls[0][5].v)), cellOf(frame))
            << update;
        if (shot->GetPhase() == 0) {
            // Centred on the position, flying right: not turned.
            EXPECT_NEAR(calls[0][0].x, shot->GetPosition().x - 64.0f, 1e-3f) << update;
        }
    }
    EXPECT_EQ(shot->GetPhase(), 1);
}

TEST_F(PlayerShotTest, StoppingThePlayDuringAnExplosionDeletesTheProjectileAndItsChain) {
    AddEnemy(200.0f, 200.0f, 8.0f);
    auto* shot = new CShiromaruShot(owner_, 0, D3DXVECTOR2(190.0f, 200.0f), D3DXVECTOR2(1.0f, 0.0f), nullptr);
    Step(); // the first contact comes in the sweep of the frame it was made in
    ASSERT_EQ(shot->GetPhase(), 1);
    play_.StopPlay();
    EXPECT_TRUE(GetPlayerShotManager()->GetEntries().empty());
    EXPECT_TRUE(GetEffectManager()->GetEntries().empty());
}

} // namespace
