#pragma once
// The arithmetic of the sprite transitions: the graded corner alphas and the band pieces that a
// CSpriteGx draws while it appears or disappears. Everything here is a pure function of the
// sprite's values for one frame; CSpriteGx::DrawGradient, DrawWipe and DrawWipeSoft turn the
// results into quads.
//
// Directions name the way the moving edge travels: 1 up, 2 up-right, 3 right, 4 down-right,
// 5 down, 6 down-left, 7 left, 8 up-left; any other value is the uniform fade.
#include "engine/core/types.h"
#include "engine/render/prim_sprite.h"

// The colour's alpha (its top byte), and the colour with its alpha replaced by the low 8 bits of
// alpha; the sprite's corners and trail copies keep its red, green and blue.
inline int ColorAlpha(const CColor& c) { return static_cast<int>(c.color >> 24); }
inline CColor ColorWithAlpha(const CColor& c, int alpha) {
    return CColor((c.color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24));
}

// One polygon of 256 vertices holds this many six-vertex band pieces.
inline constexpr int kTransitionBandMax = 42;

// Alphas of the four corners of one quad.
struct CCornerAlphas {
    int topLeft = 0;
    int topRight = 0;
    int bottomLeft = 0;
    int bottomRight = 0;

    bool operator==(const CCornerAlphas& o) const {
        return topLeft == o.topLeft && topRight == o.topRight && bottomLeft == o.bottomLeft &&
               bottomRight == o.bottomRight;
    }
};

// The corner pattern of direction d at step u of m frames, for an image alpha: each corner is the
// full ramp (0 to alpha over m), the early ramp (over the first half) or the late ramp (over the
// second half).
CCornerAlphas TransitionCorners(int direction, int step, int steps, int alpha);

// 1 <-> 5, 2 <-> 6, 3 <-> 7, 4 <-> 8; any other value is returned as it is.
int OppositeDirection(int direction);

// Transition types 1 to 6: 1, 3 and 5 appear, 2, 4 and 6 disappear.
inline bool IsAppearingTransition(int type) { return type == 1 || type == 3 || type == 5; }

// The step a transition draws: the counter for an appearance; for a disappearance the matching
// appearance played backwards. length is taken as at least 1.
int TransitionStep(int type, int counter, int length);

// The length a transition draws with: at least 1, so that no ramp divides by zero.
inline int ClampTransitionLength(int length) { return length < 1 ? 1 : length; }
// The band count a wipe draws with: 1 to 42, so that the band size is defined and every band fits
// one polygon.
inline int ClampBandCount(int strips) {
    return strips < 1 ? 1 : (strips > kTransitionBandMax ? kTransitionBandMax : strips);
}
// The frames each band of the staggered wipe takes, length + 1 - strips, at least 1.
inline int StaggeredBandLength(int length, int strips) {
    const int l = ClampTransitionLength(length) + 1 - ClampBandCount(strips);
    return l < 1 ? 1 : l;
}

// The four ways a wipe grows: horizontal bands that grow up from their lower edge or down from
// their upper edge, vertical bands that grow left or right.
enum class WipeProgram { kGrowUp, kGrowDown, kGrowLeft, kGrowRight };

// The program a wipe of direction d runs for an appearance or a disappearance.
WipeProgram SelectWipeProgram(int direction, int appearing);
// The corner pattern's direction of each program (1, 5, 7, 3).
int WipeProgramDirection(WipeProgram program);
WipeProgram OppositeProgram(WipeProgram program);
// Horizontal bands (grow-up, grow-down) or vertical bands.
inline bool IsHorizontalProgram(WipeProgram p) { return p == WipeProgram::kGrowUp || p == WipeProgram::kGrowDown; }

// One drawn band piece.
struct CWipePiece {
    int band = 0;       // the band's index in the program's order
    float start = 0.0f; // the piece's offsets along the band axis from the rectangle's edge
    float end = 0.0f;
    CFloatRect dest;    // integer pixels, held as floats
    CRect src;          // image pixels
    CCornerAlphas alphas;
};

// The inputs of one wipe frame.
struct CWipeFrame {
    CFloatRect dest;     // the sprite's destination rectangle (may be mirrored)
    CRect src;           // the sprite's source rectangle
    int direction = 0;
    int appearing = 1;   // 1 appear, 0 disappear
    int staggered = 0;   // 1 for the staggered wipe
    int step = 0;        // TransitionStep of the frame
    int length = 30;
    int strips = 8;
    int alpha = 255;
};

// The pieces of one wipe frame into out (room for kTransitionBandMax); returns their number.
// Band count, length and staggered band length are clamped as above. A rectangle inverted on the
// program's axis (a flipped sprite) is put in order, its source edges on that axis are swapped
// and the opposite program runs, so the wipe follows the mirrored image.
int ComputeWipePieces(const CWipeFrame& frame, CWipePiece* out);
