// The particle emitter: emission rates and durations, prewarm, capacity, trails filling and
// draining, head fading, start offsets, stopping, texture references, and the primitives each
// draw mode fills and chains.
#include "game/actors/emitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect_fixture.h"
#include "support/failing_heap.h"

namespace {

using effecttest::EffectTest;
namespace gfx = plat::gfx;

// Drives a CParticle by hand, calling Update and Draw directly instead of running whole frames,
// and reads its particle array to see what happened. Each emitter test starts from Configure,
// overrides single settings, calls Emit with a number of prewarm updates and then steps Update;
// settings made after Configure must come before Emit to shape the first particles. Drawing goes
// through the shared scene: DrawOnce lets the emitter fill primitives and then records what
// rendering them sends to the device. The texture test skips Configure and follows reference
// counts instead.
class EmitterTest : public EffectTest {
protected:
    // A created emitter straight along +x at speed 1, life 1000, no trail, full capacity.
    static void Configure(CParticle& e, int capacity, float rate, int duration) {
        e.Create();
        e.SetRate(rate).SetDuration(duration).SetSpeed(1.0f).SetPolar(std::numbers::pi_v<float> / 2.0f);
        // A life of 1000 is longer than any run in these tests, so particles die only where a test
        // sets a shorter one.
        e.SetLife(1000.0f).SetSize(4.0f).SetPosition(100.0f, 100.0f, 0.5f);
        e.SetCapacity(capacity);
    }

    static int Alive(const CParticle& e) {
        int n = 0;
        for (const auto& item : e.GetItems()) n += item.alive;
        return n;
    }

    // Point 0 is the head. Dead points stay in the vector with alive at 0, so its size says
    // nothing about how many are showing.
    static int AlivePoints(const CParticleItem& item) {
        int n = 0;
        for (const auto& p : item.trail) n += p.alive;
        return n;
    }

    // The draws of one emitter draw in a fresh frame.
    static std::vector<gfx::RecordedCall> DrawOnce(CParticle& e) {
        // The calls are cleared between Draw and Render, so the result holds only what rendering
        // the filled primitives sent.
        GetScene()->Begin();
        e.Draw();
        Rec()->ClearCalls();
        GetScene()->Render();
        return Draws();
    }
};

TEST_F(EmitterTest, RateDurationPrewarmAndCapacityDecideWhatIsEmitted) {
    struct Case {
        const char* name;
        int capacity;
        float rate;
        int duration;
        int prewarm;
        std::vector<int> alive; // after Emit, then after each update
    };
    // A duration of d emits in d - 1 updates: 10 at rate 6 gives 9 x 6 = 54, and 1 gives none.
    // Fractions carry over, so rate 0.5 emits in every second update. With capacity 10 the second
    // batch of six finds only four free slots.
    const Case cases[] = {
        {"half a particle per update", 100, 0.5f, 100, 0, {0, 0, 1, 1, 2, 2, 3}},
        {"six per update for ten updates", 100, 6.0f, 10, 0, {0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 54, 54}},
        {"duration 1 stops before emitting", 100, 6.0f, 1, 0, {0, 0, 0}},
        {"duration 0 too", 100, 6.0f, 0, 0, {0, 0, 0}},
        {"also while prewarming", 100, 6.0f, 1, 4, {0, 0}},
        {"prewarm does not use the duration up", 100, 1.0f, 2, 5, {5, 6, 6}},
        {"capacity 0 emits nothing", 0, 6.0f, 10, 0, {0, 0, 0}},
        {"a full array drops the rest", 10, 6.0f, 10, 0, {0, 6, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticle e;
        Configure(e, c.capacity, c.rate, c.duration);
        e.Emit(c.prewarm);
        std::vector<int> alive = {Alive(e)};
        // Starts at 1 because entry 0 is the state right after Emit, before any update.
        for (size_t i = 1; i < c.alive.size(); ++i) {
            e.Update();
            alive.push_back(Alive(e));
        }
        EXPECT_EQ(alive, c.alive);
    }
}

TEST_F(EmitterTest, TrailFillsOverItsLengthAndDrainsAfterTheHeadDies) {
    struct Case {
        float trail;
        std::vector<int> points; // alive trail points after each update
    };
    // With life 6 the head shows for six updates. A trail of 3 adds one point per update up to
    // four, then loses one per update once the head is dead, so the last is gone in the tenth. A
    // negative trail acts as none.
    for (const Case& c : {Case{0.0f, {1, 1, 1, 1, 1, 1, 0}}, Case{3.0f, {1, 2, 3, 4, 4, 4, 3, 2, 1, 0}},
                          Case{-2.0f, {1, 1, 1, 1, 1, 1, 0}}}) {
        SCOPED_TRACE(c.trail);
        CParticle e;
        // Rate 1 with duration 2 emits exactly one particle, in the first update, so item 0 is the
        // one to watch.
        Configure(e, 4, 1.0f, 2);
        e.SetLife(6.0f).SetTrail(c.trail);
        e.Emit(0);
        std::vector<int> points;
        for (size_t i = 0; i < c.points.size(); ++i) {
            e.Update();
            points.push_back(e.GetItems()[0].alive ? AlivePoints(e.GetItems()[0]) : 0);
        }
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(e.IsAlive(), 0);
    }
}

TEST_F(EmitterTest, ParticlesBornWithRandomTrailsTakeNothingFromTheHeap) {
    // Trails of 1 to 9 points picked at random: the records were given room for the longest when
    // the settings were made, so a long run of births and deaths allocates nothing.
    CParticle e;
    // Eight births per update with a life of ten would need 80 slots, more than the 64 here, so
    // slots are reused all along. Emission ends after 299 updates, and the rest of the 400 lets
    // the last trails drain.
    Configure(e, 64, 8.0f, 300);
    e.SetLife(10.0f).SetTrail(4.0f).SetTrailSpread(4.0f);
    e.Emit(0);
    // Taken after Emit, so that memory reserved by the settings is not counted.
    const long before = testsupport::AllocationCount();
    for (int i = 0; i < 400; ++i) e.Update();
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
    // Shows that the run really used long trails; with short ones alone, the allocation check
    // would prove little.
    size_t longest = 0;
    for (const auto& item : e.GetItems()) longest = std::max(longest, item.trail.size());
    EXPECT_GE(longest, 8u); // long trails were picked
}

TEST_F(EmitterTest, HeadKeepsFullAlphaUntilItsFadeAndTheTrailFadesBehindIt) {
    CParticle e;
    Configure(e, 1, 1.0f, 2);
    e.SetLife(15.0f).SetFade(10.0f).SetTrail(2.0f);
    e.Emit(0);
    e.Update(); // emitted
    // Alpha is 255 times the remaining life over the fade of 10, capped at 255 and rounded. In the
    // sixth update after birth 9 of 15 remain: 229.5 gives 230. In the fourteenth 1 remains: 25.5
    // gives 26.
    const std::vector<int> head = {255, 255, 255, 255, 255, 230, 204, 179, 153, 128, 102, 77, 51, 26};
    int previous = 255;
    for (size_t j = 0; j < head.size(); ++j) {
        SCOPED_TRACE(j + 1);
        e.Update();
        const auto& trail = e.GetItems()[0].trail;
        ASSERT_EQ(trail.size(), 3u);
        EXPECT_EQ(static_cast<int>(trail[0].color.color >> 24), head[j]);
        // Point r of n takes (n - r) / n of the head's alpha before this update.
        EXPECT_EQ(static_cast<int>(trail[1].color.color >> 24), previous - previous / 3);
        // The third point comes alive only in the second update after birth, so there is nothing
        // to compare before that.
        if (j >= 1) {
            EXPECT_EQ(static_cast<int>(trail[2].color.color >> 24), previous - 2 * previous / 3);
        }
        previous = head[j];
    }
    e.Update();
    EXPECT_EQ(e.GetItems()[0].trail[0].alive, 0) << "the head dies in its fifteenth update";
    // The two trail points behind the dead head still have to drain, which keeps the emitter
    // alive.
    EXPECT_EQ(e.IsAlive(), 1);
}

TEST_F(EmitterTest, NegativeSpeedAndAdvanceStartFarOutAndFlyInwards) {
    CParticle e;
    Configure(e, 1, 1.0f, 2);
    // The start offset is advance times speed, -20 x -15 = 300 along +x, without acceleration: y
    // is still 100 at birth. The next update first raises the y velocity to 0.5 and then moves,
    // giving 385 and 100.5.
    e.SetSpeed(-15.0f).SetAdvance(-20.0f).SetAcceleration(D3DXVECTOR3(0.0f, 0.5f, 0.0f));
    e.Emit(0);
    e.Update();
    const auto& item = e.GetItems()[0];
    EXPECT_NEAR(item.trail[0].position.x, 400.0f, 1e-3) << "300 units out";
    EXPECT_NEAR(item.trail[0].position.y, 100.0f, 1e-3);
    e.Update();
    EXPECT_NEAR(item.trail[0].position.x, 385.0f, 1e-3);
    EXPECT_NEAR(item.trail[0].position.y, 100.5f, 1e-3) << "accelerated before it moved";
}

TEST_F(EmitterTest, StopKillsAtOnceOrLetsTheParticlesFinish) {
    CParticle e;
    Configure(e, 10, 2.0f, 100);
    e.SetLife(3.0f);
    e.Emit(0);
    e.Update();
    e.Stop(0);
    EXPECT_EQ(e.IsAlive(), 1);
    // Life 3 ends in the third update after birth; a particle emitted after the stop would still
    // be alive here.
    for (int i = 0; i < 3; ++i) e.Update();
    EXPECT_EQ(e.IsAlive(), 0) << "finished by themselves, none emitted after the stop";
    // Emit starts a stopped emitter again with the settings it already has.
    e.Emit(0);
    e.Update();
    EXPECT_EQ(e.IsAlive(), 1);
    e.Stop(1);
    EXPECT_EQ(e.IsAlive(), 0);
}

TEST_F(EmitterTest, TextureReferencesAreTakenBeforeTheHeldOneIsGivenBack) {
    dir_.Write("a.bmp", testsupport::PlainBmp24(16, 8, 0x112233));
    dir_.Write("b.bmp", testsupport::PlainBmp24(32, 4, 0x445566));
    CTextureManager* textures = GetTextureManager();
    ITexture* a = textures->Load("a.bmp");
    ITexture* b = textures->Load("b.bmp");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    {
        CParticle e;
        e.Create();
        e.SetTexture(a);
        EXPECT_EQ(textures->GetCount(a), 2);
        e.SetTexture(b);
        EXPECT_EQ(textures->GetCount(a), 1) << "the old texture is given back";
        EXPECT_EQ(textures->GetCount(b), 2);
        EXPECT_EQ(e.GetSource(), CRect(0, 0, 32, 4));
        // The emitter becomes b's only holder, then is handed b again.
        textures->Release(b);
        // Giving back the held reference first would drop b's count to 0 and delete it before it
        // could be taken again.
        e.SetTexture(b);
        EXPECT_EQ(textures->GetCount(b), 1) << "still held, not deleted on the way";
        EXPECT_EQ(e.GetTexture(), b);
        e.LoadTexture("a.bmp");
        EXPECT_EQ(textures->GetCount(b), 0);
        EXPECT_EQ(textures->GetCount(a), 2);
        EXPECT_EQ(e.GetSource(), CRect(0, 0, 16, 8));
        // A failed load still gives back the texture held before and leaves the emitter with none.
        e.LoadTexture("missing.bmp");
        EXPECT_EQ(e.GetTexture(), nullptr);
        EXPECT_EQ(textures->GetCount(a), 1);
        e.SetTexture(a);
        e.Release();
        EXPECT_EQ(textures->GetCount(a), 1);
        EXPECT_EQ(GetTaskManager()->FindTask(&e)->dead, 1);
    }
    {
        // Never created: the destructor still gives its texture back.
        CParticle e;
        e.SetTexture(a);
    }
    // Still only the test's own reference: the destructor that ran after Release gave nothing back
    // a second time.
    EXPECT_EQ(textures->GetCount(a), 1);
    textures->Release(a);
}

TEST_F(EmitterTest, EachDrawModeFillsItsPrimitivesToCapacityAndChainsThem) {
    struct Case {
        const char* name;
        int mode;
        float trail;
        int updates;
        std::vector<size_t> items; // per draw: segments or squares
        uint32_t fvf;
    };
    // All 100 particles are born in the first update. Squares fill primitives of 42, so 100 split
    // into 42, 42 and 16. A trail of 1 gives each particle two points by the second update, and
    // the 200 segments split into 128 and 72.
    const Case cases[] = {
        {"screen squares", CParticle::kScreenSquares, 0.0f, 1, {42, 42, 16}, CVertexUV2D::kFvf},
        {"world squares", CParticle::kWorldSquares, 0.0f, 1, {42, 42, 16}, CVertexUV3D::kFvf},
        {"screen segments", CParticle::kScreenLines, 0.0f, 1, {100}, CVertex2D::kFvf},
        {"screen segments with trails", CParticle::kScreenLines, 1.0f, 2, {128, 72}, CVertex2D::kFvf},
        {"world segments with trails", CParticle::kWorldLines, 1.0f, 2, {128, 72}, CVertex3D::kFvf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticle e;
        Configure(e, 100, 100.0f, 2);
        // Depth 0.3 differs from the position's z of 0.5 on purpose, so the z check below can tell
        // which of them reached the vertices.
        e.SetDrawMode(c.mode).SetTrail(c.trail).SetDepth(0.3f).SetBlend(kBlendAdd);
        e.Emit(0);
        for (int i = 0; i < c.updates; ++i) e.Update();
        const auto draws = DrawOnce(e);
        ASSERT_EQ(draws.size(), c.items.size());
        const bool squares = c.mode == CParticle::kScreenSquares || c.mode == CParticle::kWorldSquares;
        for (size_t d = 0; d < draws.size(); ++d) {
            EXPECT_EQ(draws[d].state.fvf, c.fvf);
            EXPECT_EQ(DestBlend(draws[d]), static_cast<uint32_t>(gfx::kBlendOne));
            // A square is two triangles, so 42 squares count as 84 primitives; a segment counts as
            // one.
            EXPECT_EQ(draws[d].b, static_cast<uint32_t>(squares ? 2 * c.items[d] : c.items[d])) << "primitive count";
        }
        if (c.mode == CParticle::kScreenSquares) {
            const auto q = Quads(draws[0])[0];
            EXPECT_EQ(q.Width(), 4.0f);
            EXPECT_FLOAT_EQ(q.z, 0.5f) << "the point's own z";
        }
        if (c.mode == CParticle::kScreenLines) {
            const auto v = Vertices<CVertex2D>(draws[0]);
            EXPECT_FLOAT_EQ(std::hypot(v[1].x - v[0].x, v[1].y - v[0].y), 4.0f) << "the size, along the velocity";
            EXPECT_FLOAT_EQ(v[1].y, v[0].y);
        }
    }
}

} // namespace
