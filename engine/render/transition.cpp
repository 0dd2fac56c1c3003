/*
 * Turns a sprite's transition counter into graded quads. The counter becomes a step, which a
 * disappearance runs backwards, and the step yields corner alphas for the whole rectangle or for
 * each band piece of a wipe. The wipe path fills a frame record, cuts the rectangle into pieces in
 * the caller's array and adds one quad per piece to a single polygon. The helpers keep no state
 * between calls; length and band count are clamped before they are used as divisors or array
 * bounds.
 */
#include "engine/render/transition.h"

#include <utility>

#include "engine/core/interpolate.h"
#include "engine/render/sprite_gx.h"

// ---------------------------------------------------------------------------------------------
// Corner patterns

CCornerAlphas TransitionCorners(int direction, int step, int steps, int alpha) {
    // At step 15 of 30 with alpha 200, full is 100, early has reached 200 and late is still 0, so
    // direction 1 gives a bottom edge of 200 and a top edge of 0.
    const int half = steps / 2;
    const int full = StepLerpInt(0, alpha, step, steps);
    const int early = StepLerpInt(0, alpha, step, half);
    const int late = StepLerpInt(0, alpha, step - half, half);
    CCornerAlphas c;
    switch (direction) {
    case 1: c = {late, late, early, early}; break;
    // On a diagonal the corner the edge starts from leads, the opposite corner lags and the other
    // two take the full ramp.
    case 2: c = {full, late, early, full}; break;
    case 3: c = {early, late, early, late}; break;
    case 4: c = {early, full, full, late}; break;
    case 5: c = {early, early, late, late}; break;
    case 6: c = {full, early, late, full}; break;
    case 7: c = {late, early, late, early}; break;
    case 8: c = {late, full, full, early}; break;
    default: c = {full, full, full, full}; break;
    }
    return c;
}

int OppositeDirection(int direction) {
    if (direction >= 1 && direction <= 4) return direction + 4;
    if (direction >= 5 && direction <= 8) return direction - 4;
    return direction;
}

// With length 30 and counter 10, type 1 draws step 10 and type 2 draws step 20.
int TransitionStep(int type, int counter, int length) {
    return IsAppearingTransition(type) ? counter : ClampTransitionLength(length) - counter;
}

// ---------------------------------------------------------------------------------------------
// Wipe programs

WipeProgram SelectWipeProgram(int direction, int appearing) {
    // A disappearance runs the opposite program with falling steps. For direction 3 that is
    // kGrowLeft, whose pieces are anchored on the right; as they shrink their left edges travel
    // right, the named direction. Diagonals share the default with direction 1.
    switch (direction) {
    case 3: return appearing ? WipeProgram::kGrowRight : WipeProgram::kGrowLeft;
    case 5: return appearing ? WipeProgram::kGrowDown : WipeProgram::kGrowUp;
    case 7: return appearing ? WipeProgram::kGrowLeft : WipeProgram::kGrowRight;
    default: return appearing ? WipeProgram::kGrowUp : WipeProgram::kGrowDown;
    }
}

int WipeProgramDirection(WipeProgram program) {
    switch (program) {
    case WipeProgram::kGrowUp: return 1;
    case WipeProgram::kGrowDown: return 5;
    case WipeProgram::kGrowLeft: return 7;
    case WipeProgram::kGrowRight: return 3;
    }
    return 1;
}

WipeProgram OppositeProgram(WipeProgram program) {
    switch (program) {
    case WipeProgram::kGrowUp: return WipeProgram::kGrowDown;
    case WipeProgram::kGrowDown: return WipeProgram::kGrowUp;
    case WipeProgram::kGrowLeft: return WipeProgram::kGrowRight;
    case WipeProgram::kGrowRight: return WipeProgram::kGrowLeft;
    }
    return program;
}

int ComputeWipePieces(const CWipeFrame& frame, CWipePiece* out) {
    const int length = ClampTransitionLength(frame.length);
    const int strips = ClampBandCount(frame.strips);
    // Staggered bands start one frame apart. With length 30 and 8 strips each takes 23 frames, so
    // the last band first draws at step 8 and is full at step 30.
    const int bandLength = frame.staggered ? StaggeredBandLength(length, strips) : length;

    WipeProgram program = SelectWipeProgram(frame.direction, frame.appearing);
    CFloatRect r = frame.dest;
    CRect s = frame.src;
    // A rectangle inverted on the program's axis is put in order with its source, and the
    // opposite program runs, so the wipe follows the mirrored image.
    if (IsHorizontalProgram(program)) {
        if (r.top > r.bottom) {
            std::swap(r.top, r.bottom);
            std::swap(s.top, s.bottom);
            program = OppositeProgram(program);
        }
    } else if (r.left > r.right) {
        std::swap(r.left, r.right);
        std::swap(s.left, s.right);
        program = OppositeProgram(program);
    }

    const bool horizontal = IsHorizontalProgram(program);
    const bool fromFarEdge = program == WipeProgram::kGrowUp || program == WipeProgram::kGrowLeft;
    const float extent = horizontal ? r.Height() : r.Width();
    const float band = extent / static_cast<float>(strips);
    const int patternDirection = WipeProgramDirection(program);
    const float srcStart = static_cast<float>(horizontal ? s.top : s.left);
    const float srcExtent = static_cast<float>(horizontal ? s.bottom - s.top : s.right - s.left);

    int count = 0;
    for (int i = 0; i < strips; ++i) {
        const int u = frame.staggered ? frame.step - i : frame.step;
        if (frame.staggered && u <= 0) continue;
        // For an extent of 80 and 8 strips, band is 10; unstaggered at step 15 of 30, each piece
        // is 5 pixels deep.
        const float piece = static_cast<float>(u) * band / static_cast<float>(bandLength);
        float a, b;
        if (fromFarEdge) {
            // Band 0 lies at the far edge here, 75 to 80 in that example, so a staggered wipe
            // begins there.
            b = static_cast<float>(strips - i) * band;
            a = b - piece;
            if (frame.staggered) {
                const float farEdge = static_cast<float>(strips - i - 1) * band;
                // A finished band's u keeps rising: at step 30 band 0 has u 30 against a band
                // length of 23, a piece of about 13 pixels that is held to the band's 10.
                if (a < farEdge) a = farEdge;
            }
        } else {
            a = static_cast<float>(i) * band;
            b = a + piece;
            if (frame.staggered) {
                const float farEdge = static_cast<float>(i + 1) * band;
                if (b > farEdge) b = farEdge;
            }
        }
        if (b > extent) b = extent;
        // This also skips a rectangle of zero extent before the divisions by extent below.
        if (!(a < b)) continue;

        CWipePiece& p = out[count++];
        p.band = i;
        p.start = a;
        p.end = b;
        // A mirrored source has a negative srcExtent, which keeps the image reversed: source edges
        // 64 to 0 over an extent of 80 give 64 and 32 for offsets 0 and 40.
        const int srcA = TruncateToInt(srcStart + srcExtent * a / extent);
        const int srcB = TruncateToInt(srcStart + srcExtent * b / extent);
        if (horizontal) {
            p.dest.Set(static_cast<float>(TruncateToInt(r.left)), static_cast<float>(TruncateToInt(a + r.top)),
                       static_cast<float>(TruncateToInt(r.right)), static_cast<float>(TruncateToInt(b + r.top)));
            p.src.Set(s.left, srcA, s.right, srcB);
        } else {
            p.dest.Set(static_cast<float>(TruncateToInt(a + r.left)), static_cast<float>(TruncateToInt(r.top)),
                       static_cast<float>(TruncateToInt(b + r.left)), static_cast<float>(TruncateToInt(r.bottom)));
            p.src.Set(srcA, s.top, srcB, s.bottom);
        }
        // Staggered bands are graded by their own progress u, while unstaggered ones share one set
        // of alphas.
        p.alphas = frame.staggered ? TransitionCorners(patternDirection, u, bandLength, frame.alpha)
                                   : TransitionCorners(patternDirection, frame.step, length, frame.alpha);
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// The sprite's transition drawing

namespace {

// One transition quad in the sprite's colour with the four corner alphas.
void AddGradedQuad(IPrimitivePolygon* polygon, const CFloatRect* dest, float z, const CColor& color,
                   const CCornerAlphas& a, const CRect* src) {
    const CColor tl = ColorWithAlpha(color, a.topLeft), tr = ColorWithAlpha(color, a.topRight),
                 bl = ColorWithAlpha(color, a.bottomLeft), br = ColorWithAlpha(color, a.bottomRight);
    CSpriteGx::AddTransitionQuad(polygon, dest, z, &tl, &tr, &bl, &br, src);
}

} // namespace

void CSpriteGx::AddTransitionQuad(IPrimitivePolygon* polygon, const CFloatRect* dest, float z,
                                  const CColor* topLeft, const CColor* topRight, const CColor* bottomLeft,
                                  const CColor* bottomRight, const CRect* src) {
    if (!polygon) return;
    const D3DXVECTOR3 pTopLeft(dest->left, dest->top, z);
    const D3DXVECTOR3 pTopRight(dest->right, dest->top, z);
    const D3DXVECTOR3 pBottomLeft(dest->left, dest->bottom, z);
    const D3DXVECTOR3 pBottomRight(dest->right, dest->bottom, z);
    const CSize tTopLeft(src->left, src->top);
    const CSize tTopRight(src->right, src->top);
    const CSize tBottomLeft(src->left, src->bottom);
    const CSize tBottomRight(src->right, src->bottom);
    // The two triangles share the diagonal from top right to bottom left and repeat its vertices
    // with equal colours, so the grading meets there. They wind in opposite directions, so
    // back-face culling would drop one.
    polygon->AddVertex(&pTopLeft, topLeft, &tTopLeft);
    polygon->AddVertex(&pTopRight, topRight, &tTopRight);
    polygon->AddVertex(&pBottomLeft, bottomLeft, &tBottomLeft);
    polygon->AddVertex(&pTopRight, topRight, &tTopRight);
    polygon->AddVertex(&pBottomLeft, bottomLeft, &tBottomLeft);
    polygon->AddVertex(&pBottomRight, bottomRight, &tBottomRight);
}

void CSpriteGx::DrawGradient() {
    IPrimitivePolygon* polygon = CreatePolygon();
    if (!polygon) return;
    CFloatRect r;
    ComputeRect(&r);
    const int length = ClampTransitionLength(transLength_);
    const int step = TransitionStep(transType_, transCounter_, transLength_);
    // Steps fall during a disappearance, so the pattern is turned round to keep the edge's
    // direction: direction 3 uses pattern 7, whose left corners ramp late and therefore fade
    // first.
    const int direction = transType_ == 2 ? OppositeDirection(transDirection_) : transDirection_;
    AddGradedQuad(polygon, &r, z_, color_, TransitionCorners(direction, step, length, ColorAlpha(color_)), &source_);
}

void CSpriteGx::DrawWipeCommon(int staggered) {
    IPrimitivePolygon* polygon = CreatePolygon();
    if (!polygon) return;
    CWipeFrame frame;
    ComputeRect(&frame.dest);
    frame.src = source_;
    // Passed unreversed, unlike in DrawGradient, because SelectWipeProgram makes the reversal
    // itself.
    frame.direction = transDirection_;
    frame.appearing = IsAppearingTransition(transType_) ? 1 : 0;
    frame.staggered = staggered;
    frame.step = TransitionStep(transType_, transCounter_, transLength_);
    frame.length = transLength_;
    frame.strips = strips_;
    frame.alpha = ColorAlpha(color_);
    // The band clamp of 42 matches this array, and 42 pieces of six vertices make 252, within one
    // polygon's 256.
    CWipePiece pieces[kTransitionBandMax];
    const int n = ComputeWipePieces(frame, pieces);
    for (int i = 0; i < n; ++i) AddGradedQuad(polygon, &pieces[i].dest, z_, color_, pieces[i].alphas, &pieces[i].src);
}

void CSpriteGx::DrawWipe() { DrawWipeCommon(0); }
void CSpriteGx::DrawWipeSoft() { DrawWipeCommon(1); }
