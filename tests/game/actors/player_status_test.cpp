// The status panel on the recording device: its quads for given life, power, bombs and score in
// each corner, the pulse of the bomb icons, the empty bar of a zero maximum, the clamped score,
// its texture and task, and a frame in which the scene has no primitive left.
#include "game/actors/player_status.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/primitive.h"
#include "support/bmp.h"
#include "support/render_fixture.h"

namespace {

using testsupport::RenderService;

// One quad as drawn: destination corners and (the panel being untextured) the source pixels.
struct Quad {
    CRect dest;
    CRect src;
    uint32_t colour;
};

bool operator==(const Quad& a, const Quad& b) { return a.dest == b.dest && a.src == b.src && a.colour == b.colour; }

std::ostream& operator<<(std::ostream& os, const Quad& q) {
    return os << "{(" << q.dest.left << "," << q.dest.top << ")-(" << q.dest.right << "," << q.dest.bottom
              << ") src (" << q.src.left << "," << q.src.top << ")-(" << q.src.right << "," << q.src.bottom
              << ") colour " << std::hex << q.colour << std::dec << "}";
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLife = 0x80FF0000u;
constexpr uint32_t kPower = 0x800000FFu;
const CRect kNone(0, 0, 0, 0);
const CRect kPanel(0, 0, 256, 32);
const CRect kLabel(64, 64, 192, 96);
const CRect kBomb(192, 64, 224, 96);
CRect Digit(int d) { return d < 8 ? CRect(32 * d, 32, 32 * d + 32, 64) : CRect(32 * (d - 8), 64, 32 * (d - 8) + 32, 96); }

class PlayerStatusTest : public testsupport::RenderTest {
protected:
    PlayerStatusTest()
        : RenderTest({"status test",
                      {RenderService::kScene, RenderService::kFiles, RenderService::kTextures,
                       RenderService::kTasks}}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    }
    void TearDown() override {
        status_.Close();
        cwd_.reset();
        StopRender();
    }

    void Set(int life, int maxLife, int power, int maxPower, int bombs, int score) {
        status_.SetMaxLife(maxLife);
        status_.SetLife(life);
        status_.SetMaxPower(maxPower);
        status_.SetPower(power);
        status_.SetMaxBombs(3);
        status_.SetBombs(bombs);
        status_.SetScore(score);
    }

    // Draws the panel and renders the frame: the quads of each draw call, in drawing order.
    std::vector<std::vector<Quad>> Drawn() {
        status_.Draw();
        Rec()->ClearCalls();
        GetScene()->Render();
        std::vector<std::vector<Quad>> out;
        for (const auto& call : Draws()) {
            const auto v = Vertices<CVertexUV2D>(call);
            std::vector<Quad> quads;
            for (size_t i = 0; i + 5 < v.size(); i += 6) {
                quads.push_back({CRect(int(v[i].x), int(v[i].y), int(v[i + 5].x), int(v[i + 5].y)),
                                 CRect(int(v[i].u), int(v[i].v), int(v[i + 5].u), int(v[i + 5].v)), v[i].color});
            }
            out.push_back(quads);
        }
        return out;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    CPlayerStatus status_;
};

TEST_F(PlayerStatusTest, PlayerZeroShowsBarsBombsLabelAndScoreFromTheTopLeftCorner) {
    ASSERT_EQ(status_.Open(0, 1), 1);
    Set(600, 1200, 1000, 1000, 2, 205);
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    // The textured sprite: panel, bombs, label, then the score from its ones digit leftwards.
    EXPECT_EQ(drawn[0], (std::vector<Quad>{
                            {CRect(0, 0, 256, 32), kPanel, kWhite},
                            {CRect(0, 32, 32, 64), kBomb, kWhite},
                            {CRect(32, 32, 64, 64), kBomb, kWhite},
                            {CRect(360, 0, 488, 32), kLabel, kWhite},
                            {CRect(600, 0, 632, 32), Digit(5), kWhite},
                            {CRect(580, 0, 612, 32), Digit(0), kWhite},
                            {CRect(560, 0, 592, 32), Digit(2), kWhite},
                        }));
    // The flat sprite, drawn after it: a half-length life bar and a full power bar.
    EXPECT_EQ(drawn[1], (std::vector<Quad>{
                            {CRect(12, 4, 127, 13), kNone, kLife},
                            {CRect(5, 23, 164, 27), kNone, kPower},
                        }));
}

TEST_F(PlayerStatusTest, ThePlayerIndexChoosesTheCorner) {
    struct Row {
        int index;
        int cx, cy;
    } rows[] = {{0, 0, 0}, {1, 384, 0}, {2, 0, 448}, {3, 384, 448}, {7, 0, 0}, {-1, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        CPlayerStatus status;
        ASSERT_EQ(status.Open(r.index, 0), 1);
        status.SetMaxLife(1200);
        status.SetLife(1200);
        status.SetMaxPower(1000);
        status.SetPower(500);
        status.SetBombs(1);
        status.SetScore(9);
        status.Draw();
        Rec()->ClearCalls();
        GetScene()->Render();
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 2u);
        const auto a = Vertices<CVertexUV2D>(draws[0]);
        const auto b = Vertices<CVertexUV2D>(draws[1]);
        ASSERT_EQ(a.size(), 4u * 6);
        ASSERT_EQ(b.size(), 2u * 6);
        EXPECT_EQ(CRect(int(a[0].x), int(a[0].y), int(a[5].x), int(a[5].y)), CRect(r.cx, r.cy, r.cx + 256, r.cy + 32));
        // The bomb icon under the panel (below the screen for the bottom corners).
        EXPECT_EQ(CRect(int(a[6].x), int(a[6].y), int(a[11].x), int(a[11].y)),
                  CRect(r.cx, r.cy + 32, r.cx + 32, r.cy + 64));
        EXPECT_EQ(int(a[18].x), r.cx + 600); // the single score digit
        EXPECT_EQ(CRect(int(b[0].x), int(b[0].y), int(b[5].x), int(b[5].y)),
                  CRect(r.cx + 12, r.cy + 4, r.cx + 242, r.cy + 13));
        EXPECT_EQ(int(b[11].x), r.cx + 5 + 79);
    }
}

TEST_F(PlayerStatusTest, BarsAndScoreAtTheirLimits) {
    struct Row {
        const char* name;
        int life, maxLife, power, maxPower, score;
        int lifeRight, powerRight;
        std::vector<int> digits; // ones digit first
    } rows[] = {
        {"score 0 is one digit", 1200, 1200, 1000, 1000, 0, 242, 164, {0}},
        {"life 0 is an empty bar", 0, 1200, 1000, 1000, 7, 12, 164, {7}},
        {"truncating division", 1, 1200, 999, 1000, 10, 12, 163, {0, 1}},
        {"zero maximum life", 600, 0, 1000, 1000, 1, 12, 164, {1}},
        {"zero maximum power", 600, 1200, 500, 0, 1, 127, 5, {1}},
        {"negative score draws as 0", 1200, 1200, 1000, 1000, -205, 242, 164, {0}},
        {"largest score", 1200, 1200, 1000, 1000, 2147483647, 242, 164, {7, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
    };
    ASSERT_EQ(status_.Open(0, 1), 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Set(r.life, r.maxLife, r.power, r.maxPower, 0, r.score);
        const auto drawn = Drawn();
        ASSERT_EQ(drawn.size(), 2u);
        ASSERT_EQ(drawn[1].size(), 2u);
        EXPECT_EQ(drawn[1][0].dest, CRect(12, 4, r.lifeRight, 13));
        EXPECT_EQ(drawn[1][1].dest, CRect(5, 23, r.powerRight, 27));
        ASSERT_EQ(drawn[0].size(), 2 + r.digits.size()); // panel, label, digits
        for (size_t i = 0; i < r.digits.size(); ++i) {
            const Quad& q = drawn[0][2 + i];
            EXPECT_EQ(q.dest, CRect(600 - 20 * int(i), 0, 632 - 20 * int(i), 32)) << i;
            EXPECT_EQ(q.src, Digit(r.digits[i])) << i;
        }
    }
}

TEST_F(PlayerStatusTest, BombIconsPulseOnceEveryThirtyFrames) {
    // The icon's half size is the truncation of 16 s, s = 1 + 0.1 sin(2 pi frame / 30), all in
    // float: exactly 16 wherever the sine is nothing (frame 15 included, where sin of pi in float
    // is a hair below zero), 17 near the crest and 14 near the trough.
    struct Row {
        int frame;
        int half;
    } rows[] = {{0, 16}, {3, 16}, {5, 17}, {7, 17}, {8, 17}, {15, 16}, {20, 14}, {22, 14}, {23, 14}, {30, 16}, {37, 17}};
    ASSERT_EQ(status_.Open(0, 1), 1);
    Set(1200, 1200, 1000, 1000, 3, 0);
    int frame = 0;
    for (const Row& r : rows) {
        while (frame < r.frame) {
            status_.Update();
            ++frame;
        }
        ASSERT_EQ(status_.GetFrame(), r.frame);
        const auto drawn = Drawn();
        ASSERT_EQ(drawn.size(), 2u);
        ASSERT_EQ(drawn[0].size(), 1u + 3 + 1 + 1);
        for (int i = 0; i < 3; ++i) {
            const int cx = 32 * i + 16;
            EXPECT_EQ(drawn[0][1 + i].dest, CRect(cx - r.half, 48 - r.half, cx + r.half, 48 + r.half))
                << "frame " << r.frame << " icon " << i;
        }
    }
}

TEST_F(PlayerStatusTest, OpenLoadsThePanelImageAndRegistersCloseGivesBoth) {
    dir_.Write("system/status00.bmp", testsupport::PlainBmp24(256, 96, 0x808080));
    ASSERT_EQ(status_.Open(0, 1), 1);
    ITexture* texture = status_.GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), "system\\status00.bmp");
    EXPECT_EQ(GetTextureManager()->GetCount(texture), 1);
    auto task = GetTaskManager()->FindTask(&status_);
    ASSERT_NE(task, GetTaskManager()->GetEntries().end());
    EXPECT_EQ(task->priority, 10);
    status_.Close();
    EXPECT_EQ(status_.IsOpen(), 0);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
    task = GetTaskManager()->FindTask(&status_);
    EXPECT_TRUE(task == GetTaskManager()->GetEntries().end() || task->dead);
    // A closed panel draws nothing.
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(PlayerStatusTest, AFrameWithoutSpritePrimitivesDrawsNothing) {
    ASSERT_EQ(status_.Open(0, 1), 1);
    Set(600, 1200, 1000, 1000, 3, 205);
    const int queued = [&] {
        testsupport::ScopedSceneExhaustion none(&CScene::CreateSprite2D);
        const int before = GetScene()->GetQueueCount();
        status_.Draw();
        return GetScene()->GetQueueCount() - before;
    }();
    EXPECT_EQ(queued, 0);
    GetScene()->Reset();
    // The next frame has primitives again and draws the whole panel.
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].size(), 1u + 3 + 1 + 3);
}

} // namespace
