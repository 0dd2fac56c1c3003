// What every effect class shares: leaving the near area ends an effect in the update that moved it
// there, before it draws; a scene with no primitive left is skipped by every draw, and drawing
// resumes when primitives are back; the texture hooks take and give back every image.
#include <functional>
#include <optional>

#include "effect_fixture.h"
#include "game/actors/emitter.h"
#include "game/actors/player.h"

namespace {

using effecttest::EffectTest;
using effecttest::V;
using effecttest::LoadEffectTextures;
using effecttest::ReleaseEffectTextures;

// Runs the effect classes through whole frames of the EffectTest fixture and judges them by the
// draws that reach the device. Effects are made with a bare new and no test here deletes one; at
// most a pointer is kept to look one up later. The order matters: make the objects, call
// EndCreationFrame to close the frame they were made in, then call Step, whose returned draws are
// checked. The scene, the texture manager and the task list are shared by everything a test makes.
class LifecycleTest : public EffectTest {};

const CColor kWhite(255, 255, 255, 255);

// The name only labels a failure; make builds a new object on each call, so one entry serves both
// halves of the near-area test.
struct Maker {
    const char* name;
    std::function<IEffect*(const D3DXVECTOR2& at, const D3DXVECTOR2& velocity)> make;
};

// Every class that tests the near area, made at a point with a velocity (the rings that do not
// move ignore it and are placed one velocity further on).
std::vector<Maker> NearTestingEffects() {
    // The [=] lambdas copy this, because they are called after the function has returned and its
    // locals are gone.
    const D3DXVECTOR2 size(64, 64);
    return {
        {"explosion", [=](auto at, auto v) { return new CExplosion(at, v, size); }},
        {"impact", [=](auto at, auto v) { return new CImpact(at, v, size); }},
        {"cloud", [](auto at, auto v) { return new CCloud(1, at, v, 0.5f); }},
        {"chain number", [](auto at, auto v) { return new CChainNumber(3, at, v, V(16, 16)); }},
        {"streaks", [=](auto at, auto v) { return new CParticle00(at, v, size, 15, 6); }},
        {"two-phase streaks", [=](auto at, auto v) { return new CParticle01(at, v, size, 15, 30, 6); }},
        {"chips", [=](auto at, auto v) { return new CParticle02(at, v, size, 30, 6); }},
        {"spark", [=](auto at, auto v) { return new CSpark00(at, v, size, kWhite, 20, 6); }},
        {"stardust", [=](auto at, auto v) { return new CStardust(at, v, size, 20, 6); }},
        {"disc", [=](auto at, auto v) { return new CRing00(at, v, size, kWhite, 30); }},
        {"tilted ring", [=](auto at, auto v) { return new CRing01(at + v, size, kWhite, 50); }},
        {"two-image ring", [=](auto at, auto v) { return new CRing02(at + v, size, kWhite, 50); }},
        {"knock ring", [=](auto at, auto v) { return new CRing03(at, v, size, 20); }},
    };
}

TEST_F(LifecycleTest, EffectLeavingTheNearAreaEndsInThatUpdateAndIsNotDrawn) {
    for (const Maker& m : NearTestingEffects()) {
        SCOPED_TRACE(m.name);
        // The near area ends at x = 960: 955 is inside, 965 is not.
        IEffect* staying = m.make(V(955, 100), V(0, 0));
        EndCreationFrame();
        EXPECT_FALSE(Step().empty());
        EXPECT_TRUE(IsLive(staying));
        // The staying effect would go on drawing and spoil the empty Step expected below, so the
        // manager is restarted between the halves.
        GetEffectManager()->Stop();
        GetEffectManager()->Start();

        // The first update moves it from 955 to 965, past the limit of 960; the two rings made at
        // at + v stand at 965 from the start.
        IEffect* leaving = m.make(V(955, 100), V(10, 0));
        EndCreationFrame();
        EXPECT_TRUE(Step().empty());
        // The object may already be gone, so the test uses the pointer only as an address to look
        // up.
        EXPECT_FALSE(IsLive(leaving));
    }
}

class FixedPlayer final : public IPlayer {
public:
    void GetHitInfo(HitInfo& info) override { info.Clear(); }
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo&) override {}
    int GetPlayerIndex() override { return 0; }
    float GetX() override { return 200.0f; }
    float GetY() override { return 200.0f; }
    int GetScore() override { return 0; }
    void AddScore(int) override {}
};

// Takes every primitive the draw pass could use at its start (before the stage renews the shared
// batches) and gives the heap back at its end.
class ExhaustDrawPass {
public:
    ExhaustDrawPass() : start_(this, 1000), end_(this, -1000) {}
    // Read in each draw pass, not at registration: the tasks stay registered and a test switches
    // the exhaustion between two Steps.
    bool on = false;

private:
    class Edge final : public ITask {
    public:
        // One class serves both ends of the pass: the sign of the priority decides whether this
        // task takes the primitives or gives them back.
        Edge(ExhaustDrawPass* owner, int priority) : owner_(owner), start_(priority > 0) {
            GetTaskManager()->Register(this, priority);
        }
        ~Edge() override { GetTaskManager()->Unregister(this); }
        void Draw() override {
            if (!owner_->on) return;
            if (start_) {
                owner_->scope_.emplace(&CScene::CreateSprite2D, &CScene::CreateSprite3D, &CScene::CreatePolygon2D,
                                       &CScene::CreateLine2D, &CScene::CreateLine3D, &CScene::CreateEllipsePm,
                                       &CScene::CreateSplinePm);
            } else {
                owner_->scope_.reset();
            }
        }

    private:
        ExhaustDrawPass* owner_;
        bool start_;
    };

    // Declared before the two edges, so it is built before them and destroyed after them; their
    // tasks are unregistered while it still exists.
    std::optional<testsupport::ScopedSceneExhaustion> scope_;
    Edge start_;
    Edge end_;
};

TEST_F(LifecycleTest, DrawsSkipAMissingPrimitiveAndResumeWhenPrimitivesAreBack) {
    ExhaustDrawPass exhaust;
    FixedPlayer owner;
    const D3DXVECTOR2 at(300, 200), still(0, 0), size(64, 64);
    const RouteKey path[2] = {RouteKey(0.0f, 100.0f, 100.0f, 0.45f), RouteKey(12.0f, 400.0f, 200.0f, 0.45f)};
    new CExplosion(at, still, size);
    new CImpact(at, still, size);
    new CLaunch00(&owner, V(40, 0));
    new CCloud(0, at, still, 0.5f);
    new CChainNumber(12, at, still, V(16, 16));
    new CParticle00(at, still, size, 15, 6);
    new CParticle01(at, still, size, 15, 30, 6);
    new CParticle02(at, still, size, 30, 6);
    new CSpark00(at, still, size, kWhite, 20, 6);
    new CStardust(at, still, size, 20, 6);
    new CRing00(at, still, size, kWhite, 30);
    new CRing01(at, size, kWhite, 50);
    new CRing02(at, size, kWhite, 50);
    new CRing03(at, still, size, 20);
    new CLaser(path, 2);
    CParticle emitters[4];
    const int modes[4] = {CParticle::kScreenLines, CParticle::kWorldLines, CParticle::kScreenSquares,
                          CParticle::kWorldSquares};
    for (int i = 0; i < 4; ++i) {
        emitters[i].Create();
        // Life and duration of 100 outlast the few frames run here. Two prewarm updates at rate 5
        // give 10 particles and each later update adds 5, so an emitter stays below the 42 squares
        // one primitive holds and its number of draws does not change between the Steps compared.
        emitters[i].SetDrawMode(modes[i]).SetRate(5.0f).SetDuration(100).SetLife(100.0f).SetSize(4.0f);
        emitters[i].SetPosition(300.0f, 200.0f, 0.5f).SetSpeed(1.0f);
        emitters[i].SetCapacity(50);
        emitters[i].Emit(2);
    }
    EndCreationFrame();
    const size_t normal = Step().size();
    // Fifteen effects and four emitters, at least one draw each; a smaller baseline would mean
    // that something never drew and the later comparison proved nothing.
    ASSERT_GE(normal, 15u + 4u);

    exhaust.on = true;
    // Only the ellipses the exhaustion itself took draw: their default outline, all at (0, 0).
    for (const auto& d : Step()) {
        // An assertion rather than an expectation, since the loop below reads the vertices as
        // CVertex2D and would misread any other format.
        ASSERT_EQ(d.state.fvf, CVertex2D::kFvf) << "nothing of the effects drawn, nothing dereferenced";
        for (const auto& v : Vertices<CVertex2D>(d)) {
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(v.y, 0.0f);
        }
    }
    exhaust.on = false;
    // Compared with the full baseline, so a single effect that failed to take a primitive again is
    // noticed.
    EXPECT_EQ(Step().size(), normal) << "every effect draws again";
}

TEST_F(LifecycleTest, TextureHooksTakeEveryImageAndGiveEveryReferenceBack) {
    const int before = GetTextureManager()->GetTextureCount();
    const char* images[] = {"chainnumber00", "explosion00", "particle00", "particle01", "particle02",
                            "ring00",        "ring01",      "ring02",     "ring03",     "launch00",
                            "stardust00",    "cloud00",     "impact00",   "laser00"};
    for (const char* name : images) dir_.Write(std::string("effect/") + name + ".bmp", testsupport::PlainBmp24(16, 16, 0x808080));
    // Released before loading so that the classes load again now that the image files exist on
    // disk.
    ReleaseEffectTextures();
    LoadEffectTextures();
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), before + 14);

    // Every textured class draws with its image bound.
    FixedPlayer owner;
    const D3DXVECTOR2 at(300, 200), still(0, 0), size(64, 64);
    const RouteKey path[2] = {RouteKey(0.0f, 100.0f, 100.0f, 0.45f), RouteKey(12.0f, 400.0f, 200.0f, 0.45f)};
    new CChainNumber(12, at, still, V(16, 16));
    new CExplosion(at, still, size);
    new CParticle00(at, still, size, 15, 1);
    new CParticle01(at, still, size, 15, 30, 1);
    new CParticle02(at, still, size, 30, 1);
    new CRing01(at, size, kWhite, 50);
    new CRing02(at, size, kWhite, 50);
    new CRing03(at, still, size, 20);
    new CLaunch00(&owner, V(40, 0));
    new CStardust(at, still, size, 20, 1);
    new CCloud(0, at, still, 0.5f);
    new CImpact(at, still, size);
    new CLaser(path, 2);
    EndCreationFrame();
    const auto draws = Step();
    // Thirteen objects, one draw each; with the count exact, the texture check below covers every
    // one of them.
    EXPECT_EQ(draws.size(), 13u);
    for (const auto& d : draws) EXPECT_NE(d.state.texture, nullptr);

    // The effects go before the hooks release the images, so the count below shows only what the
    // hooks themselves still hold.
    GetEffectManager()->Stop();
    ReleaseEffectTextures();
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), before);
    GetEffectManager()->Start();
}

} // namespace
