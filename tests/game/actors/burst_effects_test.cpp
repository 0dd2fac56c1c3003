// Particle bursts: random draws in piece order, the streaks' timelines and shapes, chips, spark
// rays and the stardust ring, and counts beyond one primitive.
#include "game/actors/burst_effects.h"

#include <cmath>
#include <numbers>

#include "effect_fixture.h"
#include "engine/core/interpolate.h"
#include "engine/core/rand.h"

namespace {

using effecttest::EffectTest;
using effecttest::V;
namespace gfx = plat::gfx;

constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// Keeps two generators started from one seed: the shared one that the effects draw from and
// expected_, which the test advances by itself. They agree only while both make the same draws in
// the same order, so a draw added, dropped or moved on one side puts the later values out.
class BurstTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        GetRand()->Seed(77);
        expected_.Seed(77);
    }
    // Each call uses up one draw, a whole number of degrees turned into radians, so call it
    // exactly once per expected heading.
    float Heading() { return static_cast<float>(expected_.Int(360)) * kDeg; }
    float Real(float x) { return static_cast<float>(expected_.Real(x)); }

    // The same sequence as the shared generator, for the values a burst should have drawn.
    CRand expected_;
};

// A corner of a turned quad in the frame of its piece: along the heading and across it.
D3DXVECTOR2 InPieceFrame(const CVertexUV2D& v, float px, float py, float angle) {
    // Turns the offset back by the heading: at an angle of 90 degrees a corner 10 pixels below the
    // piece, offset (0, 10), comes out as (10, 0), that is 10 ahead and 0 across.
    const float dx = v.x - px;
    const float dy = v.y - py;
    return V(dx * std::cos(angle) + dy * std::sin(angle), -dx * std::sin(angle) + dy * std::cos(angle));
}

float Distance(const CVertexUV2D& a, const CVertexUV2D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(BurstTest, PiecesDrawFromTheSharedGeneratorInPieceOrder) {
    auto* streaks = new CParticle00(V(300, 200), V(0, 0), V(128, 128), 15, 6);
    for (const BurstParticle& p : streaks->GetPieces()) {
        EXPECT_EQ(p.angle, Heading());
        EXPECT_EQ(p.x, 300.0f);
    }
    auto* chips = new CParticle02(V(300, 200), V(0, 0), V(64, 32), 30, 6);
    for (const BurstChip& c : chips->GetPieces()) {
        // One factor serves both reaches and the size, and it is drawn before the heading. A draw
        // of 0.25 gives f = 0.75, so the reaches are 48 and 24 and the size is 7.5.
        const float f = Real(0.5f) + 0.5f;
        EXPECT_EQ(c.reachX, f * 64.0f);
        EXPECT_EQ(c.reachY, f * 32.0f);
        EXPECT_EQ(c.size, 10.0f * f);
        EXPECT_EQ(c.angle, Heading());
    }
    auto* spark = new CSpark00(V(300, 200), V(0, 0), V(100, 50), CColor(255, 255, 255, 200), 20, 6);
    for (const SparkRay& r : spark->GetRays()) {
        const float f = Real(0.5f) + 0.5f;
        EXPECT_EQ(r.reachX, f * 100.0f);
        EXPECT_EQ(r.reachY, f * 50.0f);
        // A ray takes four draws in this order: f, half-width, heading, spin. The checks make the
        // draws themselves, so reordering these lines breaks the test.
        EXPECT_EQ(r.halfWidth, (Real(3.0f) + 4.0f) * kDeg);
        EXPECT_EQ(r.angle, Heading());
        EXPECT_EQ(r.spin, (Real(2.0f) + 3.0f) * kDeg);
    }
    EXPECT_TRUE((new CParticle00(V(0, 0), V(0, 0), V(1, 1), 15, -3))->GetPieces().empty());
}

TEST_F(BurstTest, StreaksFlyOutAlongTheirHeadingThinningForFourteenDraws) {
    auto* burst = new CParticle00(V(300, 200), V(0, 0), V(128, 128), 15, 6);
    EndCreationFrame();
    for (int t = 1; t <= 14; ++t) {
        SCOPED_TRACE(t);
        const auto draws = Step();
        ASSERT_EQ(draws.size(), 6u) << "one turned primitive per piece";
        // Thickness falls evenly, alpha and travel follow eased curves, all over 15 steps. At t =
        // 3, s is 0.8, which puts the long sides 25.6 pixels either side of the piece.
        const float s = StepLerpFloat(1.0f, 0.0f, t, 15);
        const int alpha = StepEaseInInt(255, 0, t, 15);
        const float k = StepEaseOutFloat(0.0f, 1.0f, t, 15);
        for (size_t i = 0; i < draws.size(); ++i) {
            const BurstParticle& p = burst->GetPieces()[i];
            EXPECT_NEAR(p.x, std::cos(p.angle) * 128.0f * k + 300.0f, 1e-3);
            const auto v = Vertices<CVertexUV2D>(draws[i]);
            ASSERT_EQ(v.size(), 6u);
            // From 44 pixels behind the piece to 84 ahead, 32 s to each side.
            const D3DXVECTOR2 tl = InPieceFrame(v[0], p.x, p.y, p.angle);
            const D3DXVECTOR2 br = InPieceFrame(v[5], p.x, p.y, p.angle);
            EXPECT_NEAR(tl.x, -44.0f, 1.01f);
            EXPECT_NEAR(br.x, 84.0f, 1.01f);
            EXPECT_NEAR(tl.y, -32.0f * s, 1.01f);
            EXPECT_NEAR(br.y, 32.0f * s, 2.01f);
            EXPECT_FLOAT_EQ(v[0].z, 0.43f);
            EXPECT_EQ(v[0].color >> 24, static_cast<uint32_t>(alpha));
            EXPECT_EQ(DestBlend(draws[i]), static_cast<uint32_t>(gfx::kBlendOne));
        }
    }
    EXPECT_TRUE(Step().empty());
    EXPECT_FALSE(IsLive(burst)) << "deleted in the 15th update before moving its pieces";
}

TEST_F(BurstTest, TwoPhaseStreaksShortenThenStandAndStretchAcross) {
    auto* burst = new CParticle01(V(300, 200), V(0, 0), V(128, 128), 15, 30, 6);
    EndCreationFrame();
    std::vector<BurstParticle> atFourteen;
    int draws = 0;
    for (int update = 1; update <= 50 && IsLive(burst); ++update) {
        SCOPED_TRACE(update);
        const auto frame = Step();
        // Update 45 deletes the burst during the step, so leave before GetPieces is called on it.
        if (!IsLive(burst)) {
            EXPECT_TRUE(frame.empty());
            EXPECT_EQ(update, 45);
            break;
        }
        ASSERT_EQ(frame.size(), 6u);
        ++draws;
        const auto v = Vertices<CVertexUV2D>(frame[0]);
        float width = 0.0f, height = 0.0f;
        int alpha = 255;
        if (update < 15) {
            const float k = StepEaseInFloat(1.0f, 0.0f, update, 15);
            width = static_cast<float>(static_cast<int>(70.0f * k + 5.0f));
            height = 12.0f;
        } else {
            // The second phase counts from 0 at update 15, where k is 1 and the piece is 5 by 12
            // and opaque, so it takes over where the first left off. At k = 0.25 it is 1 wide and
            // 312 high.
            const int t = update - 15;
            const float k = StepEaseInFloat(1.0f, 0.0f, t, 30);
            width = static_cast<float>(static_cast<int>(5.0f * k));
            height = static_cast<float>(static_cast<int>((1.0f - k) * 400.0f + 12.0f));
            alpha = StepEaseInInt(255, 0, t, 30);
        }
        EXPECT_NEAR(Distance(v[0], v[1]), width, 1e-3) << "along the heading";
        EXPECT_NEAR(Distance(v[0], v[2]), height, 1e-3) << "across it";
        EXPECT_EQ(v[0].color >> 24, static_cast<uint32_t>(alpha));
        EXPECT_FLOAT_EQ(v[0].z, 0.44f);
        // The positions are copied, because comparing the live pieces with themselves would prove
        // nothing.
        if (update == 14) atFourteen = std::vector<BurstParticle>(burst->GetPieces().begin(), burst->GetPieces().end());
        if (update > 14) {
            // Holding pieces stay where the last flying update put them.
            EXPECT_EQ(burst->GetPieces()[0].x, atFourteen[0].x);
            EXPECT_EQ(burst->GetPieces()[0].y, atFourteen[0].y);
        }
    }
    EXPECT_EQ(draws, 44);
}

TEST_F(BurstTest, ChipsShareOnePrimitiveAndSpillBeyondIt) {
    struct Case {
        int count;
        std::vector<size_t> perDraw;
    };
    // 42 chips of six vertices make 252, and the remaining 8 of the 50 go into a second draw.
    for (const Case& c : {Case{6, {6}}, Case{50, {42, 8}}}) {
        SCOPED_TRACE(c.count);
        auto* chips = new CParticle02(V(300, 200), V(0, 0), V(64, 64), 30, c.count);
        EndCreationFrame();
        const auto draws = Step();
        ASSERT_EQ(draws.size(), c.perDraw.size());
        size_t i = 0;
        for (size_t d = 0; d < draws.size(); ++d) {
            const auto quads = Quads(draws[d]);
            ASSERT_EQ(quads.size(), c.perDraw[d]);
            EXPECT_EQ(DestBlend(draws[d]), static_cast<uint32_t>(gfx::kBlendOne));
            for (const auto& q : quads) {
                const BurstChip& chip = chips->GetPieces()[i++];
                // The size is cut to whole pixels and halved as an integer: 7.5 becomes 7 with a
                // half of 3, so a chip at x = 310.6 starts at 307.
                const int b = static_cast<int>(chip.size);
                EXPECT_EQ(q.Width(), static_cast<float>(b));
                EXPECT_EQ(q.left, static_cast<float>(static_cast<int>(chip.x - static_cast<float>(b / 2))));
                EXPECT_EQ(q.Alpha(), StepEaseInInt(255, 0, 1, 30));
                EXPECT_FLOAT_EQ(q.z, 0.45f);
            }
        }
        // Chips last longer than the one step taken, so the manager is restarted to keep them out
        // of the next case's draws.
        GetEffectManager()->Stop();
        GetEffectManager()->Start();
    }
}

TEST_F(BurstTest, SparkRaysFadeFromTheCentreAndSpillBeyondOneList) {
    struct Case {
        int count;
        std::vector<size_t> trianglesPerDraw;
    };
    // 85 triangles of three vertices make 255; the other 15 rays follow in a second draw.
    for (const Case& c : {Case{6, {6}}, Case{100, {85, 15}}}) {
        SCOPED_TRACE(c.count);
        auto* spark = new CSpark00(V(300, 200), V(0, 0), V(100, 100), CColor(10, 20, 30, 200), 20, c.count);
        EndCreationFrame();
        const auto frames = Steps(10);
        const auto& draws = frames[9];
        ASSERT_EQ(draws.size(), c.trianglesPerDraw.size());
        size_t ray = 0;
        for (size_t d = 0; d < draws.size(); ++d) {
            const auto v = Vertices<CVertexUV2D>(draws[d]);
            ASSERT_EQ(v.size(), 3 * c.trianglesPerDraw[d]);
            EXPECT_EQ(draws[d].state.texture, nullptr);
            EXPECT_EQ(DestBlend(draws[d]), static_cast<uint32_t>(gfx::kBlendOne));
            for (size_t i = 0; i < v.size(); i += 3) {
                const SparkRay& r = spark->GetRays()[ray++];
                // Packed as alpha, red, green, blue: 0x64 is 100, half of 200, and the rest is 10,
                // 20, 30. The outer corners keep the colour with alpha 0, which makes the fade.
                EXPECT_EQ(v[i].color, 0x640A141Eu) << "the colour at half its alpha after update 10 of 20";
                EXPECT_EQ(v[i + 1].color, 0x000A141Eu);
                EXPECT_FLOAT_EQ(v[i].x, 300.0f);
                EXPECT_NEAR(v[i + 1].x, std::cos(r.angle - r.halfWidth) * r.reachX + 300.0f, 1e-3);
                EXPECT_NEAR(v[i + 2].y, std::sin(r.angle + r.halfWidth) * r.reachY + 200.0f, 1e-3);
            }
        }
        GetEffectManager()->Stop();
        GetEffectManager()->Start();
    }
}

TEST_F(BurstTest, StardustRingWidensWhileTurningAQuarterTurn) {
    struct Case {
        int count;
        size_t draws;
    };
    for (const Case& c : {Case{4, 1}, Case{50, 2}}) {
        SCOPED_TRACE(c.count);
        new CStardust(V(300, 200), V(0, 0), V(100, 50), 20, c.count);
        EndCreationFrame();
        for (int t = 1; t <= 19; ++t) {
            SCOPED_TRACE(t);
            const auto draws = Step();
            ASSERT_EQ(draws.size(), c.draws);
            const auto quads = AllQuads(draws);
            ASSERT_EQ(quads.size(), static_cast<size_t>(c.count));
            // The size runs one step ahead of the turn: at t = 1 it is already 0.1, and at t = 19
            // it is full while the turn is at 85.5 degrees.
            const float a = static_cast<float>(t + 1) / 20.0f;
            const float turn = static_cast<float>(t) / 20.0f * std::numbers::pi_v<float> / 2.0f;
            for (int i = 0; i < c.count; ++i) {
                const float around = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(c.count);
                // The ring is flattened to 100 by 50 first and turned afterwards, so the ellipse
                // itself tilts. Star 0 at t = 10 has ex = 55 and ey = 0, and a turn of 45 degrees
                // puts it near (338.9, 238.9).
                const float ex = std::cos(around) * a * 100.0f;
                const float ey = std::sin(around) * a * 50.0f;
                const float wantX = 300.0f + ex * std::cos(turn) - ey * std::sin(turn);
                const float wantY = 200.0f + ex * std::sin(turn) + ey * std::cos(turn);
                const auto& q = quads[static_cast<size_t>(i)];
                EXPECT_NEAR((q.left + q.right) / 2.0f, wantX, 1.5f);
                EXPECT_NEAR((q.top + q.bottom) / 2.0f, wantY, 1.5f);
                EXPECT_EQ(q.Alpha(), StepLerpInt(255, 0, t, 20));
            }
            if (t == 1) {
                // 255 less a twentieth is 242.25; 243 is what remains when the drop of 12.75 is
                // cut to 12.
                EXPECT_EQ(quads[0].Alpha(), 243);
            }
        }
        // The 20th update ends the ring, so the next case starts with no effects and needs no
        // restart.
        EXPECT_TRUE(Step().empty());
        EXPECT_EQ(LiveEffects(), 0);
    }
}

} // namespace
