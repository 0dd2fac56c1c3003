// Rings and the laser: radii, sizes and alphas over their lives, the two-image ring's switch, the
// knock rings' shared batch beyond one primitive, the laser's control points per phase, its
// width and texels, and paths it cannot close.
#include "game/actors/ring_effects.h"

#include <cmath>
#include <numbers>

#include "effect_fixture.h"
#include "engine/core/interpolate.h"

namespace {

using effecttest::EffectTest;
using effecttest::V;
namespace gfx = plat::gfx;

// Steps effects one update at a time and checks the geometry, colour and blend of the draws
// recorded in each. An effect is created, EndCreationFrame closes the frame it was made in, and
// each later Step returns the draws of one update, so update numbers count from there. The rings
// tested for their whole life draw in one update fewer than that life, and their first draw
// already stands at step 2. The laser tests rebuild the number of control points from the vertex
// count to follow its head and tail.
class RingTest : public EffectTest {};

float Distance(const CVertexUV2D& a, const CVertexUV2D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(RingTest, DiscWidensQuicklyThenSlowlyWithItsRimHalfAsOpaque) {
    new CRing00(V(300, 200), V(0, 0), V(100, 100), CColor(255, 255, 255, 255), 30);
    EndCreationFrame();
    std::vector<gfx::RecordedCall> draws;
    // The loop runs one update past the life of 30, so a disc that lived too long would give more
    // than the 29 draws expected below.
    for (int i = 0; i < 31; ++i) {
        auto frame = Step();
        if (frame.empty()) break;
        ASSERT_EQ(frame.size(), 1u);
        draws.push_back(frame[0]);
    }
    ASSERT_EQ(draws.size(), 29u);
    EXPECT_EQ(LiveEffects(), 0);
    struct Case {
        size_t draw;
        float radius;
        uint32_t centreAlpha, rimAlpha;
    };
    // Step 2 of 30 on a sine curve gives 100 * sin(6 degrees) = 10.4528 for the radius and 255 *
    // (1 - 0.104528), cut to 228, for the centre alpha; the rim has half of that, 114. Draw 28 is
    // step 30 of 30: full radius and nothing left of the alpha.
    for (const Case& c : {Case{0, 10.4528f, 228, 114}, Case{28, 100.0f, 0, 0}}) {
        SCOPED_TRACE(c.draw);
        const auto v = Vertices<CVertexUV2D>(draws[c.draw]);
        ASSERT_EQ(v.size(), 34u) << "the centre and a closed rim of 33 points";
        EXPECT_FLOAT_EQ(v[0].x, 300.0f);
        EXPECT_FLOAT_EQ(v[0].z, 0.42f);
        // Vertex 0 is the centre and vertex 1 the first rim point, so their distance is the
        // radius.
        EXPECT_NEAR(Distance(v[0], v[1]), c.radius, 1e-3);
        EXPECT_EQ(v[0].color >> 24, c.centreAlpha);
        EXPECT_EQ(v[1].color >> 24, c.rimAlpha);
        EXPECT_EQ(DestBlend(draws[c.draw]), static_cast<uint32_t>(gfx::kBlendOne));
    }
}

TEST_F(RingTest, TiltedRingFadesWhileTurningAboutItsCentre) {
    new CRing01(V(340, 200), V(400, 400), CColor(255, 255, 255, 255), 50);
    EndCreationFrame();
    int drawn = 0;
    for (int t = 1; t <= 50; ++t) {
        SCOPED_TRACE(t);
        const auto draws = Step();
        if (t == 50) {
            EXPECT_TRUE(draws.empty());
            break;
        }
        ASSERT_EQ(draws.size(), 1u);
        ++drawn;
        const auto v = Vertices<CVertexUV2D>(draws[0]);
        ASSERT_EQ(v.size(), 6u);
        // The step is t + 1, so the last drawn update, 49, uses step 50 of 50. The alpha is cut to
        // a whole number, not rounded.
        const float f = StepEaseInFloat(1.0f, 0.0f, t + 1, 50);
        EXPECT_EQ(v[0].color >> 24, static_cast<uint32_t>(static_cast<int>(255.0f * f)));
        // The quad stays centred on the ring; its corners leave the depth of the pivot by at most k.
        const float cx = (v[0].x + v[1].x + v[2].x + v[5].x) / 4.0f;
        const float cy = (v[0].y + v[1].y + v[2].y + v[5].y) / 4.0f;
        EXPECT_NEAR(cx, 340.0f, 1.0f);
        EXPECT_NEAR(cy, 200.0f, 1.0f);
        // The largest distance of a vertex from the pivot depth 0.5. It must be above zero, or the
        // ring would lie flat, and may reach 0.05.
        float spread = 0.0f;
        for (const auto& p : v) spread = std::max(spread, std::fabs(p.z - 0.5f));
        EXPECT_GT(spread, 0.0f) << "tilted in depth";
        EXPECT_LE(spread, 0.05f + 1e-6f);
    }
    EXPECT_EQ(drawn, 49);
}

// Both files are written before the ring is made, in different sizes, so that two real textures
// exist to switch between.
TEST_F(RingTest, TwoImageRingSwitchesImagesHalfwayThroughItsLife) {
    WriteImage("effect/ring01.bmp", 16, 16);
    WriteImage("effect/ring02.bmp", 32, 32);
    new CRing02(V(340, 200), V(300, 300), CColor(255, 255, 255, 255), 50);
    EndCreationFrame();
    std::vector<const void*> textures;
    for (int t = 1; t < 50; ++t) {
        const auto draws = Step();
        ASSERT_EQ(draws.size(), 1u);
        const auto q = Quads(draws[0]);
        EXPECT_FLOAT_EQ(q[0].z, 0.3f);
        // Vertex 1 lies at the same height as the top edge, which a turned quad would not have.
        EXPECT_EQ(q[0].top, Vertices<CVertexUV2D>(draws[0])[1].y) << "not turned";
        textures.push_back(draws[0].state.texture);
    }
    ASSERT_NE(textures[0], nullptr);
    ASSERT_NE(textures[24], nullptr);
    EXPECT_NE(textures[0], textures[24]);
    // Entry t - 1 belongs to update t. Updates 1 to 24 share the first image and 25 to 49 the
    // second, so the switch comes at half of 50 and happens once.
    for (int t = 1; t < 50; ++t) EXPECT_EQ(textures[static_cast<size_t>(t - 1)], textures[t < 25 ? 0 : 24]) << t;
    EXPECT_TRUE(Step().empty());
}

TEST_F(RingTest, KnockRingGrowsToTwiceItsSizeFullyFadedAndSharesBatches) {
    new CRing03(V(300, 200), V(0, 0), V(200, 200), 20);
    EndCreationFrame();
    const auto frames = Steps(20);
    struct Case {
        size_t frame;
        float size;
        int alpha;
    };
    // Size and alpha run in straight lines to twice the given 200 and to zero. Step 2 of 20 gives
    // 400 * 2 / 20 = 40 and 255 * 0.9 = 229.5, cut to 229; frame index 18 is step 20 of 20.
    for (const Case& c : {Case{0, 40.0f, 229}, Case{18, 400.0f, 0}}) {
        SCOPED_TRACE(c.frame);
        const auto q = AllQuads(frames[c.frame]);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].Width(), c.size);
        EXPECT_EQ(q[0].Height(), c.size);
        EXPECT_EQ(q[0].left, 300.0f - c.size / 2.0f);
        EXPECT_EQ(q[0].Alpha(), c.alpha);
        EXPECT_FLOAT_EQ(q[0].z, 0.44f);
    }
    EXPECT_TRUE(frames[19].empty());

    // The first ring has ended by now, so exactly 43 quads are due. One primitive takes 42, and
    // the last goes into a second draw that must keep the additive blend.
    for (int i = 0; i < 43; ++i) new CRing03(V(300, 200), V(0, 0), V(200, 200), 20);
    EndCreationFrame();
    const auto draws = Step();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Quads(draws[0]).size(), 42u);
    EXPECT_EQ(Quads(draws[1]).size(), 1u);
    EXPECT_EQ(DestBlend(draws[1]), static_cast<uint32_t>(gfx::kBlendOne));
}

class LaserTest : public EffectTest {
protected:
    // The bomb's path: 400, 300 and 200 units from the target at quarter turns, then the target.
    static std::vector<RouteKey> BombPath(float endTime = 12.0f) {
        const D3DXVECTOR2 target(340, 240);
        std::vector<RouteKey> keys;
        const float radii[3] = {400, 300, 200};
        // The keys are a third of the end time apart, at 0, 4, 8 and 12 for the default, with the
        // target as the last one.
        for (int i = 0; i < 3; ++i) {
            const float a = 0.3f + static_cast<float>(i) * std::numbers::pi_v<float> / 2.0f;
            keys.emplace_back(endTime * static_cast<float>(i) / 3.0f, target.x + std::cos(a) * radii[i],
                              target.y + std::sin(a) * radii[i], 0.45f);
        }
        keys.emplace_back(endTime, target.x, target.y, 0.45f);
        return keys;
    }

    // Control points of a one-strip ribbon draw: 8 vertex pairs per segment and the last pair.
    static int ControlPoints(const gfx::RecordedCall& draw) {
        // A strip of n control points has 8 * (n - 1) + 1 pairs, which is solved for n here: 34
        // vertices are 17 pairs, so 3 points.
        const int pairs = static_cast<int>(Vertices<CVertexUV2D>(draw).size()) / 2;
        return (pairs - 1) / 8 + 1;
    }
};

TEST_F(LaserTest, HeadRunsTheWholePathThenTheTailCatchesUpInHalfTheTime) {
    const auto keys = BombPath();
    auto* laser = new CLaser(keys.data(), static_cast<int>(keys.size()));
    EndCreationFrame();
    std::vector<int> points;
    for (int update = 1; update <= 20; ++update) {
        const auto draws = Step();
        if (draws.empty()) break;
        ASSERT_EQ(draws.size(), 1u);
        const auto v = Vertices<CVertexUV2D>(draws[0]);
        points.push_back(ControlPoints(draws[0]));
        // 48 pixels across at every control point; column 255 at the tail, 0 at the head.
        EXPECT_NEAR(Distance(v[0], v[1]), 2.0f * CLaser::kHalfWidth, 1e-2);
        EXPECT_NEAR(Distance(v[v.size() - 2], v[v.size() - 1]), 48.0f, 1e-2);
        EXPECT_EQ(v[0].u, 255.0f);
        EXPECT_EQ(v[0].v, 0.0f);
        EXPECT_EQ(v[1].v, 32.0f);
        EXPECT_EQ(v[v.size() - 1].u, 0.0f);
        EXPECT_FLOAT_EQ(v[0].z, 0.45f);
        EXPECT_EQ(DestBlend(draws[0]), static_cast<uint32_t>(gfx::kBlendOne));
    }
    // The head adds one point an update until 13 stand at update 12. The tail then drops two an
    // update, which leaves 3 at update 17 and too few to draw at 18.
    EXPECT_EQ(points, std::vector<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 11, 9, 7, 5, 3}));
    // The laser has deleted itself by now, so the pointer serves only to look it up and must not
    // be dereferenced.
    EXPECT_FALSE(IsLive(laser)) << "deleted in its 18th update";
}

TEST_F(LaserTest, PathLongerThanOneStripGoesOnInAnother) {
    const auto keys = BombPath(20.0f);
    new CLaser(keys.data(), static_cast<int>(keys.size()));
    EndCreationFrame();
    const auto frames = Steps(20);
    const auto& draws = frames[19];
    ASSERT_EQ(draws.size(), 2u) << "21 control points";
    // 242 vertices are 121 pairs, or 16 control points. The second strip has 6, one of them the
    // joint repeated from the first, so 16 + 6 - 1 = 21.
    EXPECT_EQ(Vertices<CVertexUV2D>(draws[0]).size(), 242u);
    EXPECT_EQ(Vertices<CVertexUV2D>(draws[1]).size(), 2u * (8u * 5u + 1u));
}

TEST_F(LaserTest, PathThatCannotCloseDrawsNothingAndEnds) {
    const RouteKey one[1] = {RouteKey(0.0f, 100.0f, 100.0f, 0.45f)};
    const RouteKey shortPath[2] = {RouteKey(0.0f, 100.0f, 100.0f, 0.45f), RouteKey(1.0f, 200.0f, 100.0f, 0.45f)};
    struct Case {
        const char* name;
        const RouteKey* keys;
        int count;
    };
    // Too few keys, too short a time and a null array with a positive count all end the same way:
    // no draw, and the laser gone after its first update.
    for (const Case& c : {Case{"one key", one, 1}, Case{"ends at frame 1", shortPath, 2}, Case{"no keys", nullptr, 0},
                          Case{"null keys", nullptr, 4}}) {
        SCOPED_TRACE(c.name);
        auto* laser = new CLaser(c.keys, c.count);
        EndCreationFrame();
        EXPECT_TRUE(Step().empty());
        EXPECT_FALSE(IsLive(laser));
    }
}

} // namespace
