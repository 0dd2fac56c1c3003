// Sprite transitions: corner patterns, wipe band pieces (plain, staggered, mirrored, clamped),
// the quads a transitioning sprite queues, and two frames drawn by the OpenGL device.
#include "engine/render/transition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/scene.h"
#include "engine/render/sprite_gx.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/bmp.h"
#include "support/render_fixture.h"
#include "support/support.h"

namespace {

namespace gfx = plat::gfx;
using testsupport::RenderService;

// ---------------------------------------------------------------------------------------------
// Corner patterns

struct CornerCase {
    const char* name;
    // Directions run clockwise from 1 for up in steps of 45 degrees: 3 is right, 5 down, 7 left
    // and 8 up-left. The cases for 0 and 9 treat both as having no direction.
    int direction, step, steps;
    CCornerAlphas expected; // top-left, top-right, bottom-left, bottom-right
};

// Three ramps produce these values. Full runs over the whole length: 255 * 10 / 30 = 85. Early
// runs over the first half: 255 * 10 / 15 = 170, held at 255 afterwards. Late runs over the second
// half: 255 * (20 - 15) / 15 = 85, and is 0 before it. The corners the direction comes from are
// early and those it heads for are late; on a diagonal the two corners in between take full.
TEST(TransitionCorners, EachDirectionGradesItsCorners) {
    // At 10 of 30: full 85, early 170, late 0. At 20 of 30: full 170, early 255, late 85.
    const CornerCase cases[] = {
        {"uniform at half", 0, 15, 30, {127, 127, 127, 127}},
        {"other value is uniform", 9, 10, 30, {85, 85, 85, 85}},
        {"up at 10", 1, 10, 30, {0, 0, 170, 170}},
        {"up at 20", 1, 20, 30, {85, 85, 255, 255}},
        {"up-right at 10", 2, 10, 30, {85, 0, 170, 85}},
        {"right at 10", 3, 10, 30, {170, 0, 170, 0}},
        {"down-right at 20", 4, 20, 30, {255, 170, 170, 85}},
        {"down at 10", 5, 10, 30, {170, 170, 0, 0}},
        {"down-left at 10", 6, 10, 30, {85, 170, 0, 85}},
        {"left at 20", 7, 20, 30, {85, 255, 85, 255}},
        {"up-left at 10", 8, 10, 30, {0, 85, 85, 170}},
        {"before the start", 3, -2, 30, {0, 0, 0, 0}},
        {"at the end", 2, 30, 30, {255, 255, 255, 255}},
        {"past the end", 5, 45, 30, {255, 255, 255, 255}},
        {"one frame: the halves are empty", 1, 1, 1, {255, 255, 255, 255}},
        {"one frame at step 0", 1, 0, 1, {0, 0, 0, 0}},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With an alpha of 255 the results can be read directly as shares of full opacity. Integer
        // division truncates, which is why half gives 127 and not 128.
        const CCornerAlphas a = TransitionCorners(c.direction, c.step, c.steps, 255);
        EXPECT_EQ(a.topLeft, c.expected.topLeft);
        EXPECT_EQ(a.topRight, c.expected.topRight);
        EXPECT_EQ(a.bottomLeft, c.expected.bottomLeft);
        EXPECT_EQ(a.bottomRight, c.expected.bottomRight);
    }
}

TEST(TransitionCorners, OppositesAndStepsOfDisappearances) {
    // Directions 1 to 8 turn by four places, so 1 becomes 5 and 8 becomes 4. Values 0 and 9 name
    // no direction and come back unchanged.
    const int opposite[] = {0, 5, 6, 7, 8, 1, 2, 3, 4, 9};
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(OppositeDirection(d), opposite[d]) << d;
    // The step is how much of the sprite is shown. Odd types appear and return the counter as it
    // is; even types disappear and count down from the length, so counter 10 of 30 gives 20. With
    // length 0 raised to 1, a disappearance at counter 0 gives 1 - 0 = 1 and is still fully shown.
    EXPECT_EQ(TransitionStep(1, 10, 30), 10);
    EXPECT_EQ(TransitionStep(2, 10, 30), 20);
    EXPECT_EQ(TransitionStep(6, 0, 30), 30);
    EXPECT_EQ(TransitionStep(4, 0, 0), 1) << "a length below 1 plays as 1";
}

// ---------------------------------------------------------------------------------------------
// Wipe pieces

CWipeFrame Frame(CFloatRect dest, CRect src, int direction, int appearing, int staggered, int step, int length,
                 int strips) {
    CWipeFrame f;
    f.dest = dest;
    f.src = src;
    f.direction = direction;
    f.appearing = appearing;
    f.staggered = staggered;
    f.step = step;
    f.length = length;
    f.strips = strips;
    // Full alpha in every frame built here lets the tests compare piece alphas with the plain
    // corner patterns.
    f.alpha = 255;
    return f;
}

// An appearing wipe grows towards its direction; a disappearing one runs the reverse program, so
// that what is left shrinks towards that direction. Up is the fallback: uniform and the diagonals
// tested here choose the same pair as direction 1.
TEST(WipePieces, ProgramsChosenByDirection) {
    struct Case {
        int direction;
        WipeProgram appear, disappear;
    } cases[] = {
        {3, WipeProgram::kGrowRight, WipeProgram::kGrowLeft},
        {5, WipeProgram::kGrowDown, WipeProgram::kGrowUp},
        {7, WipeProgram::kGrowLeft, WipeProgram::kGrowRight},
        {1, WipeProgram::kGrowUp, WipeProgram::kGrowDown},
        {0, WipeProgram::kGrowUp, WipeProgram::kGrowDown},
        {2, WipeProgram::kGrowUp, WipeProgram::kGrowDown},
        {8, WipeProgram::kGrowUp, WipeProgram::kGrowDown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectWipeProgram(c.direction, 1), c.appear) << c.direction;
        EXPECT_EQ(SelectWipeProgram(c.direction, 0), c.disappear) << c.direction;
    }
}

TEST(WipePieces, GrowUpAtHalfShowsTheLowerHalfOfEveryBand) {
    // Eight bands of 8 pixels over a 64-pixel-high rectangle, counter 15 of 30.
    CWipePiece pieces[kTransitionBandMax];
    const int n = ComputeWipePieces(Frame(CFloatRect(100, 50, 132, 114), CRect(0, 0, 32, 64), 1, 1, 0, 15, 30, 8),
                                    pieces);
    ASSERT_EQ(n, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Grow-up numbers its bands from the bottom, so band 0 ends at 64 and band 7 at 8. At 15
        // of 30 a band of 8 shows 4 pixels, measured back from its bottom edge.
        const float bandBottom = static_cast<float>((8 - i) * 8);
        EXPECT_EQ(pieces[i].band, i);
        // Start and end are offsets inside the rectangle along the wipe axis, while dest adds the
        // rectangle's own top of 50. Band 0 therefore has 60..64 here and 110..114 on the screen.
        EXPECT_FLOAT_EQ(pieces[i].start, bandBottom - 4.0f);
        EXPECT_FLOAT_EQ(pieces[i].end, bandBottom);
        EXPECT_EQ(pieces[i].dest, CFloatRect(100, 50 + bandBottom - 4, 132, 50 + bandBottom));
        EXPECT_EQ(pieces[i].src, CRect(0, static_cast<int>(bandBottom) - 4, 32, static_cast<int>(bandBottom)));
        // Pattern 1 at 15 of 30: the top corners late (0), the bottom ones early (255).
        EXPECT_EQ(pieces[i].alphas, (CCornerAlphas{0, 0, 255, 255}));
    }
}

// Checking the first and the last piece pins down both the size of a piece and the order in which
// the bands are numbered.
struct PieceCase {
    const char* name;
    CWipeFrame frame;
    int count;
    // The first and the last piece.
    CFloatRect firstDest, lastDest;
    CRect firstSrc;
};

// Each edge is truncated to a whole pixel on its own, not the extent as a whole. Grow-down covers
// 0..1.25 and becomes 0..1, but grow-up covers 18.75..20 and becomes 18..20, two pixels for the
// same quarter. Likewise 2.5 pixels give 0..2 for grow-right and 37..40 for grow-left. The step
// means the shown part for a disappearance too, so 3 of 12 still shows a quarter there; counting
// down is done beforehand by TransitionStep.
TEST(WipePieces, EveryProgramGrowsFromItsOwnEdge) {
    const CFloatRect r(0, 0, 40, 20);
    const CRect s(0, 0, 40, 20);
    const PieceCase cases[] = {
        // 4 horizontal bands of 5: a quarter of each band at step 3 of 12 is 1.25 pixels.
        {"grow-down", Frame(r, s, 5, 1, 0, 3, 12, 4), 4, CFloatRect(0, 0, 40, 1), CFloatRect(0, 15, 40, 16),
         CRect(0, 0, 40, 1)},
        {"grow-up", Frame(r, s, 1, 1, 0, 3, 12, 4), 4, CFloatRect(0, 18, 40, 20), CFloatRect(0, 3, 40, 5),
         CRect(0, 18, 40, 20)},
        // 4 vertical bands of 10: 2.5 pixels.
        {"grow-right", Frame(r, s, 3, 1, 0, 3, 12, 4), 4, CFloatRect(0, 0, 2, 20), CFloatRect(30, 0, 32, 20),
         CRect(0, 0, 2, 20)},
        {"grow-left", Frame(r, s, 7, 1, 0, 3, 12, 4), 4, CFloatRect(37, 0, 40, 20), CFloatRect(7, 0, 10, 20),
         CRect(37, 0, 40, 20)},
        {"disappear right runs grow-left", Frame(r, s, 3, 0, 0, 3, 12, 4), 4, CFloatRect(37, 0, 40, 20),
         CFloatRect(7, 0, 10, 20), CRect(37, 0, 40, 20)},
        {"complete wipe covers the rectangle", Frame(r, s, 5, 1, 0, 12, 12, 4), 4, CFloatRect(0, 0, 40, 5),
         CFloatRect(0, 15, 40, 20), CRect(0, 0, 40, 5)},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWipePiece pieces[kTransitionBandMax];
        const int n = ComputeWipePieces(c.frame, pieces);
        ASSERT_EQ(n, c.count);
        EXPECT_EQ(pieces[0].dest, c.firstDest);
        // Pieces come in band order, so for grow-up and grow-left the last one lies nearest the
        // top or the left: band 3 of grow-left covers 7.5..10 and is drawn as 7..10.
        EXPECT_EQ(pieces[n - 1].dest, c.lastDest);
        EXPECT_EQ(pieces[0].src, c.firstSrc);
    }
}

TEST(WipePieces, SourcePiecesScaleToTheSourceRectangle) {
    // A 16-texel strip of the image drawn 64 pixels high: pieces map back at a quarter.
    CWipePiece pieces[kTransitionBandMax];
    const int n = ComputeWipePieces(Frame(CFloatRect(0, 10, 8, 74), CRect(4, 16, 12, 32), 5, 1, 0, 10, 20, 2),
                                    pieces);
    ASSERT_EQ(n, 2);
    // Two bands of 32 screen pixels show 16 each at half. In the source that is 16 / 4 = 4 texels,
    // from the strip's own top at 16 to 20. The second piece starts 32 pixels down, which is 8
    // texels, hence 24..28.
    EXPECT_EQ(pieces[0].dest, CFloatRect(0, 10, 8, 26));
    EXPECT_EQ(pieces[0].src, CRect(4, 16, 12, 20));
    EXPECT_EQ(pieces[1].dest, CFloatRect(0, 42, 8, 58));
    EXPECT_EQ(pieces[1].src, CRect(4, 24, 12, 28));
}

// A band with no extent must give no piece at all instead of an empty one, in all four programs
// and in both timings, since the caller builds a quad for each piece it gets.
TEST(WipePieces, NoBandDrawsAtStepZero) {
    CWipePiece pieces[kTransitionBandMax];
    for (int staggered = 0; staggered <= 1; ++staggered) {
        for (int d : {1, 3, 5, 7}) {
            EXPECT_EQ(ComputeWipePieces(Frame(CFloatRect(0, 0, 64, 64), CRect(0, 0, 64, 64), d, 1, staggered, 0, 30, 8),
                                        pieces),
                      0);
        }
    }
}

// A band's own length is the whole length less the strips plus one: 30 - 16 + 1 = 15. Band i then
// plays at the step minus i, so at step 10 band 0 is at 10 and band 9 at 1, while band 10 is at 0
// and gives no piece.
TEST(WipePieces, StaggeredBandsStartOneFrameApartAndTruncate) {
    // 16 vertical bands of 16 over 256 pixels, length 30: each band takes 15 frames.
    const CFloatRect r(100, 0, 356, 32);
    const CRect s(0, 0, 256, 32);
    CWipePiece pieces[kTransitionBandMax];
    int n = ComputeWipePieces(Frame(r, s, 3, 1, 1, 10, 30, 16), pieces);
    ASSERT_EQ(n, 10) << "bands 10 to 15 have not started";
    EXPECT_EQ(pieces[0].band, 0);
    EXPECT_NEAR(pieces[0].end - pieces[0].start, 16.0f * 10.0f / 15.0f, 1e-4);
    EXPECT_EQ(pieces[0].dest, CFloatRect(100, 0, 110, 32)) << "10.67 pixels truncated";
    EXPECT_EQ(pieces[0].src, CRect(0, 0, 10, 32));
    EXPECT_EQ(pieces[9].band, 9);
    EXPECT_NEAR(pieces[9].end - pieces[9].start, 16.0f / 15.0f, 1e-4);
    // Band 9 starts at 144 and shows 1.07 pixels, so with the rectangle's left of 100 its edges
    // are 244 and 245.07, truncated to 245.
    EXPECT_EQ(pieces[9].dest, CFloatRect(244, 0, 245, 32));
    // The pattern runs per band: band 0 at 10 of 15 (late 3 of 7), band 9 at 1 of 15 (early 1 of 7).
    EXPECT_EQ(pieces[0].alphas, (CCornerAlphas{255, 109, 255, 109}));
    // The half of 15 is 7 in integer division. Band 0 is past its first half, so its left is 255
    // and its right 255 * 3 / 7 = 109; band 9 has 255 * 1 / 7 = 36 on the left and nothing yet on
    // the right.
    EXPECT_EQ(pieces[9].alphas, (CCornerAlphas{36, 0, 36, 0}));

    n = ComputeWipePieces(Frame(r, s, 3, 1, 1, 25, 30, 16), pieces);
    ASSERT_EQ(n, 16);
    // At step 25 band 10 is at 15 of 15 and just complete, and the bands before it are past their
    // length and have to be held. Band 11 is at 14 of 15 and shows 14.93 of its 16 pixels.
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(pieces[i].start, static_cast<float>(i * 16));
        EXPECT_FLOAT_EQ(pieces[i].end, static_cast<float>(i * 16 + 16)) << "complete, held to its band";
    }
    EXPECT_LT(pieces[11].end - pieces[11].start, 16.0f);

    // Band 15 starts last and reaches 30 - 15 = 15 exactly here, so the staggered wipe ends at the
    // requested length and not later.
    n = ComputeWipePieces(Frame(r, s, 3, 1, 1, 30, 30, 16), pieces);
    ASSERT_EQ(n, 16);
    EXPECT_FLOAT_EQ(pieces[15].end - pieces[15].start, 16.0f) << "the last band completes at the length";
}

TEST(WipePieces, StaggeredGrowUpIsHeldAboveTheBandsFarEdge) {
    // Two bands of 10 over 20 pixels, length 10: each band takes 9 frames; band 0 is the bottom.
    CWipePiece pieces[kTransitionBandMax];
    const int n = ComputeWipePieces(Frame(CFloatRect(0, 0, 10, 20), CRect(0, 0, 10, 20), 1, 1, 1, 10, 10, 2), pieces);
    ASSERT_EQ(n, 2);
    // Band 0 is at 10 of 9, which unheld would be 11.1 pixels and start at 8.9, inside the band
    // above it. Because grow-up moves the start and not the end, the limit has to apply to the
    // start.
    EXPECT_FLOAT_EQ(pieces[0].start, 10.0f);
    EXPECT_FLOAT_EQ(pieces[0].end, 20.0f);
    EXPECT_FLOAT_EQ(pieces[1].start, 0.0f);
    EXPECT_FLOAT_EQ(pieces[1].end, 10.0f);
}

// A flipped rectangle has its left and right, or top and bottom, swapped. The drawn piece comes
// back in normal order and the mirroring moves into the source, whose edges are swapped instead.
// For flip x with direction 3 the screen piece 37.5..40 maps to texels 2.5..0, giving 37..40 and
// 2..0. When the flip is across the other axis, as in the last case, the destination keeps its
// swapped edges and the source stays normal.
TEST(WipePieces, MirroredRectanglesRunTheOppositeProgram) {
    struct Case {
        const char* name;
        CFloatRect dest;
        int direction;
        CFloatRect firstDest;
        CRect firstSrc;
    } cases[] = {
        // Flip x turns (0, 0, 40, 20) into (40, 0, 0, 20): grow-right becomes grow-left, so the
        // screen fills from the right while the image's left edge (now on the right) shows first.
        {"flip x, right", CFloatRect(40, 0, 0, 20), 3, CFloatRect(37, 0, 40, 20), CRect(2, 0, 0, 20)},
        {"flip x, left", CFloatRect(40, 0, 0, 20), 7, CFloatRect(0, 0, 2, 20), CRect(40, 0, 37, 20)},
        {"flip y, down", CFloatRect(0, 20, 40, 0), 5, CFloatRect(0, 18, 40, 20), CRect(0, 1, 40, 0)},
        {"flip y, up", CFloatRect(0, 20, 40, 0), 1, CFloatRect(0, 0, 40, 1), CRect(0, 20, 40, 18)},
        {"flip x leaves the horizontal bands alone", CFloatRect(40, 0, 0, 20), 5, CFloatRect(40, 0, 0, 1),
         CRect(0, 0, 40, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWipePiece pieces[kTransitionBandMax];
        const int n = ComputeWipePieces(Frame(c.dest, CRect(0, 0, 40, 20), c.direction, 1, 0, 3, 12, 4), pieces);
        ASSERT_EQ(n, 4);
        EXPECT_EQ(pieces[0].dest, c.firstDest);
        EXPECT_EQ(pieces[0].src, c.firstSrc);
    }
}

TEST(WipePieces, OutOfRangeCountsAndLengthsAreClamped) {
    struct Case {
        const char* name;
        int staggered, step, length, strips;
        int maxPieces;
    } cases[] = {
        {"more than 42 bands", 0, 15, 30, 100, kTransitionBandMax},
        {"more than 42 bands, staggered", 1, 60, 60, 100, kTransitionBandMax},
        {"no band", 0, 15, 30, 0, 1},
        {"negative bands", 1, 15, 30, -5, 1},
        {"length 0", 0, 1, 0, 8, 8},
        {"negative length", 1, 1, -10, 8, 1},
        {"more bands than frames", 1, 30, 10, 16, 16},
        {"staggered length exactly 0", 1, 20, 15, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The array has one element more than the function may fill, so a write past the limit
        // lands on the sentinel instead of in foreign memory. No band has a negative number, so -7
        // cannot be produced by a regular piece.
        CWipePiece pieces[kTransitionBandMax + 1];
        pieces[kTransitionBandMax].band = -7; // a sentinel past the room the caller gives
        const int n =
            ComputeWipePieces(Frame(CFloatRect(0, 0, 200, 100), CRect(0, 0, 200, 100), 3, 1, c.staggered, c.step,
                                    c.length, c.strips),
                              pieces);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, c.maxPieces);
        EXPECT_EQ(pieces[kTransitionBandMax].band, -7);
        for (int i = 0; i < n; ++i) {
            // A division by a zero length would show up here as an infinity or a NaN.
            EXPECT_TRUE(std::isfinite(pieces[i].start) && std::isfinite(pieces[i].end));
            EXPECT_GE(pieces[i].dest.left, 0.0f);
            EXPECT_LE(pieces[i].dest.right, 200.0f);
            // Even the thinnest pieces in the table survive truncation: 42 bands over 200 pixels
            // are 4.76 wide each and show 2.38 at half, so the two edges cannot fall on the same
            // pixel.
            EXPECT_LT(pieces[i].dest.left, pieces[i].dest.right);
        }
    }
    EXPECT_EQ(ClampBandCount(43), 42);
    EXPECT_EQ(ClampBandCount(0), 1);
    EXPECT_EQ(StaggeredBandLength(30, 16), 15);
    EXPECT_EQ(StaggeredBandLength(10, 16), 1);
    EXPECT_EQ(StaggeredBandLength(0, 0), 1);
}

// Source pieces are scaled by source size over screen size, and a rectangle without extent has no
// such ratio. One vertical-band and one horizontal-band direction cover both axes.
TEST(WipePieces, EmptyRectangleDrawsNothing) {
    CWipePiece pieces[kTransitionBandMax];
    EXPECT_EQ(ComputeWipePieces(Frame(CFloatRect(5, 5, 5, 5), CRect(), 3, 1, 0, 10, 30, 8), pieces), 0);
    EXPECT_EQ(ComputeWipePieces(Frame(CFloatRect(5, 5, 5, 5), CRect(), 5, 1, 1, 10, 30, 8), pieces), 0);
}

// ---------------------------------------------------------------------------------------------
// What a transitioning sprite queues (recording device)

class TransitionDrawTest : public testsupport::RenderTest {
protected:
    TransitionDrawTest() : RenderTest({"transition test", {RenderService::kScene, RenderService::kTasks}}) {}

    // With its centre at (32, 32) and position (100, 100), the 64-pixel sprite covers 68..132 on
    // both axes, the range that the vertex checks below rely on. Its colour (10, 20, 30) is
    // 0x0A141E in a vertex.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        sprite_.SetPosition(100.0f, 100.0f);
        sprite_.SetSize(64.0f, 64.0f);
        sprite_.SetSourceRect(0, 0, 64, 64);
        sprite_.SetCenter(32, 32);
        sprite_.SetZ(0.25f);
        const CColor c(10, 20, 30, 255);
        sprite_.SetColour(&c);
    }
    void TearDown() override {
        sprite_.Release();
        StopRender();
    }

    // Sets the counter by updating, draws, renders and returns the one draw's vertices.
    std::vector<CVertexUV2D> DrawAt(int type, int counter) {
        // Tests call this several times on one sprite, so the earlier transition is taken off and
        // the sprite is shown again before the new type is set. Length, direction and strip count
        // stay as the test set them. The counter then moves one step for each Update.
        sprite_.SetTransition(0);
        sprite_.Show();
        sprite_.SetTransition(type);
        for (int i = 0; i < counter; ++i) sprite_.Update();
        GetScene()->Begin();
        sprite_.Draw();
        // Draw queues and Render submits, so clearing the recorded calls between them leaves just
        // the calls that Render makes. An empty result means that the sprite queued nothing, which
        // some tests expect.
        Rec()->ClearCalls();
        GetScene()->Render();
        const auto draws = Draws();
        if (draws.empty()) return {};
        EXPECT_EQ(draws.size(), 1u) << "one polygon per sprite per frame";
        EXPECT_EQ(draws[0].a, static_cast<uint32_t>(gfx::PrimitiveType::TriangleList));
        return Vertices<CVertexUV2D>(draws[0]);
    }

    static std::vector<int> Alphas(const std::vector<CVertexUV2D>& v) {
        std::vector<int> out;
        for (const auto& x : v) out.push_back(static_cast<int>(x.color >> 24));
        return out;
    }

    CSpriteGx sprite_;
};

// A quad is two triangles, so top-right and bottom-left occur twice. A disappearance uses the
// opposite pattern at the remaining step: type 2 upwards at 10 plays pattern 5 at 20, giving 255
// at the top and 85 at the bottom. Type 2 to the right at 20 plays pattern 7 at 10, with 0 on the
// left and 170 on the right.
TEST_F(TransitionDrawTest, GradientQuadCarriesTheCornerAlphasInVertexOrder) {
    struct Case {
        const char* name;
        int type, direction, counter;
        // top-left, top-right, bottom-left, top-right, bottom-left, bottom-right
        std::vector<int> alphas;
    } cases[] = {
        {"appear up at 10", 1, 1, 10, {0, 0, 170, 0, 170, 170}},
        {"appear up at 20", 1, 1, 20, {85, 85, 255, 85, 255, 255}},
        {"disappear up at 10: the bottom fades first", 2, 1, 10, {255, 255, 85, 255, 85, 85}},
        {"appear uniform at 15", 1, 0, 15, {127, 127, 127, 127, 127, 127}},
        {"disappear right at 20: the left fades first", 2, 3, 20, {0, 170, 0, 170, 0, 170}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sprite_.SetTransitionDirection(c.direction);
        const auto v = DrawAt(c.type, c.counter);
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(Alphas(v), c.alphas);
        EXPECT_EQ(v[0].color & 0xFFFFFFu, 0x0A141Eu) << "the sprite's own colour";
        EXPECT_FLOAT_EQ(v[0].x, 68.0f);
        EXPECT_FLOAT_EQ(v[5].y, 132.0f);
        EXPECT_FLOAT_EQ(v[5].z, 0.25f);
    }
}

TEST_F(TransitionDrawTest, WipeQueuesSixVerticesPerDrawnBand) {
    sprite_.SetTransitionDirection(1);
    sprite_.SetStripCount(8);
    const auto v = DrawAt(3, 15);
    ASSERT_EQ(v.size(), 48u);
    // Band 0 is the bottom band: its piece spans the lower 4 of pixels 124..132.
    EXPECT_FLOAT_EQ(v[0].y, 128.0f);
    EXPECT_FLOAT_EQ(v[5].y, 132.0f);
    // Here v counts source pixels: the piece starts 4 above the source's bottom at 64.
    EXPECT_FLOAT_EQ(v[0].v, 60.0f);
    EXPECT_TRUE(DrawAt(3, 0).empty()) << "nothing at counter 0";
}

TEST_F(TransitionDrawTest, FlippedSpriteWipesRightFromTheScreensRightEdge) {
    // The sprite covers x 68..132; flipped, its image's left edge is on the right. A wipe of
    // direction 3 follows the image, so on the screen every band fills from its right side.
    sprite_.SetFlipX(1);
    sprite_.SetTransitionDirection(3);
    sprite_.SetStripCount(4);
    const auto v = DrawAt(3, 3); // 3 of 30: 1.6 of each 16-pixel band
    ASSERT_EQ(v.size(), 24u);
    // Band 0 is the rightmost, as the flip turns the wipe into grow-left. Its piece starts at 68 +
    // 62.4 = 130.4, truncated to 130, which is 2 left of the band's right edge; the other bands
    // lie 16 pixels apart.
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        const float bandRight = 132.0f - 16.0f * static_cast<float>(band);
        // Six vertices belong to a band, with its top-left corner first and its top-right second,
        // so these two show both the extent and the left-to-right grading.
        const CVertexUV2D* q = &v[static_cast<size_t>(band) * 6];
        EXPECT_FLOAT_EQ(q[0].x, bandRight - 2.0f) << "62.4 + 68 truncated";
        EXPECT_FLOAT_EQ(q[1].x, bandRight);
        // The texels run the other way: the band's image-left texel is on the screen's right.
        EXPECT_GT(q[0].u, q[1].u);
        // Pattern 7 (leftward) at 3 of 30: the moving left edge late (0), the right edge early.
        EXPECT_EQ(q[0].color >> 24, 0u);
        // The early ramp runs over half of 30 frames: 255 * 3 / 15 = 51.
        EXPECT_EQ(q[1].color >> 24, 51u);
    }
    EXPECT_FLOAT_EQ(v[1].u, 0.0f) << "the image's left edge at the screen's right edge";
}

// Sixty strips are cut to 42, so the polygon holds 252 vertices and not 360. Each staggered band
// then takes 60 - 42 + 1 = 19 frames, and at counter 59 the last one is at 59 - 41 = 18, so all of
// them have started and each gives a piece. Zero strips play as a single band with one quad.
TEST_F(TransitionDrawTest, TooManyBandsStayWithinOnePolygon) {
    sprite_.SetTransitionDirection(3);
    sprite_.SetStripCount(60);
    sprite_.SetTransitionLength(60);
    EXPECT_EQ(DrawAt(5, 59).size(), static_cast<size_t>(6 * kTransitionBandMax));
    sprite_.SetStripCount(0);
    EXPECT_EQ(DrawAt(3, 30).size(), 6u);
}

TEST_F(TransitionDrawTest, OutOfRangeLengthsAndBandsDrawFinitePiecesInsideTheSprite) {
    // Drawn before the first update, the one frame such a transition shows.
    sprite_.SetTransitionDirection(5);
    for (int length : {0, -5, 1}) {
        for (int strips : {0, -3, 100, 16}) {
            // Odd types may draw nothing at counter 0, because their step is 0 there. Even types
            // start at their full step, even for a length of 0 or -5, which is raised to 1. The
            // size check therefore applies to all six and the non-empty check to the even ones.
            for (int type = 1; type <= 6; ++type) {
                SCOPED_TRACE(testing::Message() << "length " << length << ", strips " << strips << ", type " << type);
                sprite_.SetTransitionLength(length);
                sprite_.SetStripCount(strips);
                const auto v = DrawAt(type, 0);
                EXPECT_EQ(v.size() % 6, 0u);
                EXPECT_LE(v.size(), static_cast<size_t>(6 * kTransitionBandMax));
                if (type % 2 == 0) {
                    EXPECT_FALSE(v.empty()) << "a disappearance starts fully shown";
                }
                for (const CVertexUV2D& x : v) {
                    ASSERT_TRUE(std::isfinite(x.x) && std::isfinite(x.y));
                    EXPECT_GE(x.x, 68.0f);
                    EXPECT_LE(x.x, 132.0f);
                    EXPECT_GE(x.y, 68.0f);
                    EXPECT_LE(x.y, 132.0f);
                    // Source coordinates have to stay inside the 64-pixel source just as the
                    // positions stay inside the sprite; a piece reaching beyond would sample
                    // outside the image.
                    EXPECT_GE(x.v, 0.0f);
                    EXPECT_LE(x.v, 64.0f);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Pixels on the OpenGL device (SDL's offscreen driver)

// The device on the OpenGL backend (in a window) with the scene, the file and texture managers and
// the task scheduler; the platform clock is left as it is.
class TransitionPixelTest : public testsupport::RenderTest {
protected:
    TransitionPixelTest()
        : RenderTest(testsupport::RenderOptions("transition pixels", {RenderService::kScene, RenderService::kFiles,
                                                                      RenderService::kTextures, RenderService::kTasks})
                         .OpenGl()
                         .RealClock()) {}

    // This runs once before the first test of the suite, and so before StartRender opens a window.
    // SDL reads its choice of video driver when it initialises, so a later call would not take
    // effect.
    static void SetUpTestSuite() { testsupport::UseHeadlessSdl(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        // A white 64 x 64 image: what reaches the screen is the vertex colour and alpha.
        dir_.Write("white.bmp", testsupport::PlainBmp24(64, 64, 0xFFFFFF));
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    }

    // The sprite gives up its texture while the texture manager and the device still exist. After
    // StopRender there would be nothing left to release it to.
    void TearDown() override {
        sprite_.Release();
        cwd_.reset();
        StopRender();
    }

    // A red 64 x 64 sprite at (100, 100)..(164, 164) in the given transition state, drawn over
    // the cleared black screen; the back buffer read back.
    std::vector<uint32_t> DrawFrame(int type, int direction, int counter, int strips) {
        sprite_.LoadTexture("white.bmp");
        // Position (132, 132) less the centre of 32 puts the left and top edges at 100.
        sprite_.SetPosition(132.0f, 132.0f);
        sprite_.SetSize(64.0f, 64.0f);
        sprite_.SetCenter(32, 32);
        const CColor red(255, 0, 0, 255);
        sprite_.SetColour(&red);
        sprite_.SetTransitionDirection(direction);
        sprite_.SetStripCount(strips);
        // The length is fixed at 30 before the transition starts, so each counter a test passes is
        // out of 30.
        sprite_.SetTransitionLength(30);
        sprite_.SetTransition(type);
        for (int i = 0; i < counter; ++i) sprite_.Update();
        GetScene()->Begin();
        sprite_.Draw();
        GetScene()->Render();
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        // The back buffer is read straight after Render, without a Present in between. EXPECT is
        // used because a fatal assertion needs a void function; the callers therefore check the
        // pixel count before they index into the result.
        EXPECT_EQ(GetDevice()->GetD3DDevice()->ReadBackBuffer(&px, &w, &h), gfx::Result::Ok);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return px;
    }

    static int Red(const std::vector<uint32_t>& px, int x, int y) {
        // Rows are 640 pixels long, and red is in bits 16 to 23.
        return static_cast<int>((px[static_cast<size_t>(y) * 640 + x] >> 16) & 0xFF);
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    CSpriteGx sprite_;
};

TEST_F(TransitionPixelTest, GradientAppearUpBrightensFromTheBottom) {
    // Counter 20 of 30, direction up: top corners 85, bottom corners 255, graded in between.
    const auto px = DrawFrame(1, 1, 20, 8);
    ASSERT_EQ(px.size(), 640u * 480u);
    // Over black, a red sprite's alpha becomes its red value. Between 85 at y = 100 and 255 at y =
    // 164 it rises by about 2.66 a row: row 101 gives roughly 89, row 132 about 171 and row 162
    // about 251. The tolerance of 9 leaves room for rounding and interpolation.
    const int top = Red(px, 132, 101), middle = Red(px, 132, 132), bottom = Red(px, 132, 162);
    EXPECT_NEAR(top, 88, 9);
    EXPECT_NEAR(middle, 170, 9);
    EXPECT_NEAR(bottom, 250, 9);
    EXPECT_LT(top, middle);
    EXPECT_LT(middle, bottom);
    EXPECT_EQ(Red(px, 132, 98), 0) << "nothing above the sprite";
    EXPECT_EQ(Red(px, 98, 132), 0) << "nothing left of the sprite";
}

TEST_F(TransitionPixelTest, WipeAppearRightShowsTheLeftPartOfEachBand) {
    // Four vertical bands of 16; counter 15 of 30 shows the left 8 pixels of each.
    const auto px = DrawFrame(3, 3, 15, 4);
    ASSERT_EQ(px.size(), 640u * 480u);
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        const int x0 = 100 + band * 16;
        // The samples at 1 and 6 lie inside the 8 shown pixels, those at 9 and 14 beyond them; the
        // boundary itself is avoided, where rasterisation could go either way. The grading spans
        // the shown piece and not the whole band, so alpha falls from 255 to 0 within 8 pixels:
        // about 207 at the first sample and 48 at the second, still above 0.
        EXPECT_GT(Red(px, x0 + 1, 132), 0) << "drawn part";
        EXPECT_GT(Red(px, x0 + 6, 132), 0);
        EXPECT_EQ(Red(px, x0 + 9, 132), 0) << "not yet wiped in";
        EXPECT_EQ(Red(px, x0 + 14, 132), 0);
        // Pattern 3 at half: the left edge early (255), the right edge late (0).
        EXPECT_GT(Red(px, x0 + 1, 132), Red(px, x0 + 6, 132));
    }
}

} // namespace
