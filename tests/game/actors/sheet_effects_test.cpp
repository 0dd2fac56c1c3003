// Sprite-sheet effects: the cell timelines with their first quads, shared batches beyond one
// primitive, the launch flash following its owner, and the clouds' scale, alpha and depth.
#include "game/actors/sheet_effects.h"

#include <functional>

#include "effect_fixture.h"
#include "game/actors/player.h"

namespace {

using effecttest::EffectTest;
using effecttest::Quad;
using effecttest::V;
namespace gfx = plat::gfx;

// Drives each sheet effect through its life and reads the sheet cell, rectangle, depth and blend
// back from the recorded quads. The fake player supplies only a position that the tests can move;
// its other answers are zero or empty. Effects are made, EndCreationFrame closes that frame, and
// each Step then gives the draws of one update. The expected cell lists therefore fix both the
// order of the cells and how many updates each one stays.
class FakePlayer final : public IPlayer {
public:
    void GetHitInfo(HitInfo& info) override { info.Clear(); }
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo&) override {}
    int GetPlayerIndex() override { return 0; }
    float GetX() override { return x; }
    float GetY() override { return y; }
    int GetScore() override { return 0; }
    void AddScore(int) override {}

    float x = 0.0f;
    float y = 0.0f;
};

class SheetEffectTest : public EffectTest {
protected:
    // A member, not a local, because the launch flash takes its address and can still be alive
    // when a test body ends.
    FakePlayer owner_;
};

// The cell of a sheet of 64 x 64 cells four to a row, from a quad's top-left texel.
int Cell64(const Quad& q) { return static_cast<int>(q.u0) / 64 + 4 * (static_cast<int>(q.v0) / 64); }
// These cells lie in a single row, so only the column counts: u0 = 96 is cell 3.
int Cell32(const Quad& q) { return static_cast<int>(q.u0) / 32; }

TEST_F(SheetEffectTest, CellsRunTheirTimelineAndTheEffectEnds) {
    struct Case {
        const char* name;
        std::function<void(FakePlayer*)> make;
        std::function<int(const Quad&)> cellOf;
        std::vector<int> cells; // the cell of each draw
        CRect first;            // the first quad's rectangle
        float depth;
        uint32_t destBlend;
    };
    // Appends each cell from first to last the given number of times after the leading cells. For
    // the explosion this makes one draw of cell 0 and two each of 1 to 15, 31 in all.
    auto repeat = [](std::vector<int> cells, int first, int last, int times) {
        for (int c = first; c <= last; ++c) cells.insert(cells.end(), times, c);
        return cells;
    };
    const Case cases[] = {
        {"explosion", [](FakePlayer*) { new CExplosion(V(100, 100), V(0, 0), V(64, 64)); }, Cell64,
         repeat({0}, 1, 15, 2), CRect(36, 36, 164, 164), 0.4f, gfx::kBlendInvSrcAlpha},
        {"impact", [](FakePlayer*) { new CImpact(V(100, 100), V(0, 0), V(32, 32)); }, Cell32,
         repeat({0, 0}, 1, 4, 3), CRect(68, 68, 132, 132), 0.4f, gfx::kBlendInvSrcAlpha},
        {"launch", [](FakePlayer* p) { new CLaunch00(p, V(40, 0)); }, Cell64, repeat({}, 1, 7, 1),
         CRect(208, 168, 272, 232), 0.45f, gfx::kBlendOne},
    };
    // Set before the launch flash is made: 200 + 40 puts its centre at x 240, and 32 to either
    // side gives the expected 208 to 272.
    owner_.x = 200.0f;
    owner_.y = 200.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(&owner_);
        EndCreationFrame();
        std::vector<int> cells;
        // The longest timeline needs 31 draws and one update to be deleted in, so 40 is enough;
        // the limit only stops an effect that never ends.
        for (int update = 1; update <= 40 && LiveEffects() > 0; ++update) {
            const auto draws = Step();
            // The update that deletes the effect draws nothing and adds no cell.
            if (draws.empty()) continue;
            ASSERT_EQ(draws.size(), 1u);
            const auto quads = Quads(draws[0]);
            ASSERT_EQ(quads.size(), 1u);
            // The rectangle is compared on the first draw only; depth, colour and blend are
            // checked on every one.
            if (cells.empty()) {
                EXPECT_EQ(quads[0].left, static_cast<float>(c.first.left));
                EXPECT_EQ(quads[0].top, static_cast<float>(c.first.top));
                EXPECT_EQ(quads[0].right, static_cast<float>(c.first.right));
                EXPECT_EQ(quads[0].bottom, static_cast<float>(c.first.bottom));
            }
            EXPECT_FLOAT_EQ(quads[0].z, c.depth);
            EXPECT_EQ(quads[0].color, 0xFFFFFFFFu);
            EXPECT_EQ(DestBlend(draws[0]), c.destBlend);
            cells.push_back(c.cellOf(quads[0]));
        }
        EXPECT_EQ(cells, c.cells);
        // Drawn once per cell shown, deleted in the update after the last draw.
        EXPECT_EQ(LiveEffects(), 0);
    }
}

TEST_F(SheetEffectTest, ManyInOneFrameSpillIntoFurtherBatches) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"explosions", [] { new CExplosion(V(100, 100), V(0, 0), V(64, 64)); }},
        {"impacts", [] { new CImpact(V(100, 100), V(0, 0), V(32, 32)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One more than the 42 quads a primitive takes, so the last has to go into a second draw.
        for (int i = 0; i < 43; ++i) c.make();
        EndCreationFrame();
        const auto draws = Step();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(Quads(draws[0]).size(), 42u);
        EXPECT_EQ(Quads(draws[1]).size(), 1u);
        // Stop deletes the 43 effects still alive, which would otherwise be drawn along with the
        // next case. Start sets the registry running again for it.
        GetEffectManager()->Stop();
        GetEffectManager()->Start();
    }
}

TEST_F(SheetEffectTest, LaunchFlashFollowsItsOwnerEveryFrame) {
    owner_.x = 100.0f;
    owner_.y = 300.0f;
    new CLaunch00(&owner_, V(40, 0));
    EndCreationFrame();
    for (int i = 0; i < 7; ++i) {
        // The owner moves before the step, so the quad has to use this frame's position. The half
        // pixel makes the cut to whole pixels visible: after the first move 113.5 - 32 + 40 =
        // 121.5 is drawn at 121.
        owner_.x += 13.5f;
        owner_.y -= 7.0f;
        const auto quads = AllQuads(Step());
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].left, static_cast<float>(static_cast<int>(owner_.x - 32.0f + 40.0f)));
        EXPECT_EQ(quads[0].top, static_cast<float>(static_cast<int>(owner_.y - 32.0f)));
        EXPECT_EQ(quads[0].Width(), 64.0f);
    }
}

TEST_F(SheetEffectTest, CloudDepthFixesScaleAlphaAndQueueDepth) {
    struct Case {
        float depth;
        float scale;
        int alpha;
    };
    // Scale falls and alpha rises in straight lines with depth. From 0.2 to 0.5 the scale drops by
    // 0.625, and 0.29 further on it reaches 1.125 - 0.29 * 0.625 / 0.3 = 0.52083.
    for (const Case& c : {Case{0.2f, 1.75f, 128}, Case{0.5f, 1.125f, 191}, Case{0.79f, 0.52083f, 252}}) {
        SCOPED_TRACE(c.depth);
        // No Step runs while this local cloud exists, so it is only read here, not updated or
        // drawn.
        CCloud cloud(0, V(300, 200), V(0, 0), c.depth);
        EXPECT_NEAR(cloud.GetScale(), c.scale, 1e-4);
        EXPECT_EQ(ColorAlpha(cloud.GetColor()), c.alpha);
    }
    // Kind 1 at depth 0.5 and (300, 200), drifting left by 6 a frame.
    new CCloud(1, V(306, 200), V(-6, 0), 0.5f);
    EndCreationFrame();
    const auto draws = Step();
    ASSERT_EQ(draws.size(), 1u);
    const auto quads = Quads(draws[0]);
    ASSERT_EQ(quads.size(), 1u);
    // The first update moves the cloud from 306 to 300. The cell is 200 texels wide, so at scale
    // 1.125 it covers 225 pixels: 300 - 112.5 = 187.5 is cut to 187, and 187 + 225 = 412 is the
    // right edge.
    EXPECT_EQ(quads[0].left, 187.0f);
    EXPECT_EQ(quads[0].top, 143.0f);
    EXPECT_EQ(quads[0].right, 412.0f);
    EXPECT_EQ(quads[0].bottom, 255.0f);
    EXPECT_FLOAT_EQ(quads[0].z, 0.5f);
    EXPECT_EQ(quads[0].Alpha(), 191);
    EXPECT_EQ(quads[0].u0, 0.0f);
    EXPECT_EQ(quads[0].v0, 128.0f);
    EXPECT_EQ(quads[0].u1, 200.0f);
    EXPECT_EQ(DestBlend(draws[0]), static_cast<uint32_t>(gfx::kBlendInvSrcAlpha));
    // The second update moves it another 6 to the left, from 187 to 181.
    EXPECT_EQ(AllQuads(Step())[0].left, 181.0f);
}

TEST_F(SheetEffectTest, CloudOfAnUnknownKindNeverDrawsAndEnds) {
    // Neither kind is refused when the object is made. The cloud ends itself without a draw by the
    // close of the first step, so the pointer is only looked up afterwards.
    for (int kind : {-1, 3}) {
        SCOPED_TRACE(kind);
        auto* cloud = new CCloud(kind, V(300, 200), V(-6, 0), 0.5f);
        EndCreationFrame();
        EXPECT_TRUE(Step().empty());
        EXPECT_FALSE(IsLive(cloud));
    }
}

} // namespace
