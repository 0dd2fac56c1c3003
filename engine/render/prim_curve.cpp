/*
 * Expands ellipses, ribbons and paths into vertices on each draw. An ellipse or ribbon fills a
 * temporary line or polygon primitive, draws it and deletes it before returning. A path works out
 * tangents, refills its embedded ribbon and lets that ribbon draw. Ribbon edges are computed from
 * tangents first, since tessellation reads them. The adaptive subdivision at the end writes into a
 * polygon its caller supplies.
 */
#include "engine/render/prim_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/render/pool.h"
#include "engine/render/prim_geometry.h"

// Each pool statically reserves 32 whole objects. Both spline classes embed 256-point arrays, and
// a path contains a complete ribbon as well, so raising these counts costs far more memory than it
// does for the ellipse.
TARVOST_POOLED_CLASS(CEllipsePm, 32)
TARVOST_POOLED_CLASS(CSplinePm, 32)
TARVOST_POOLED_CLASS(CSplinePath, 32)

namespace {

constexpr int kLineStrip = 1;
constexpr int kPolygonStrip = 1;
constexpr int kPolygonFan = 2;

// The up vector whose cross product with a tangent gives a ribbon's edge direction.
const D3DXVECTOR3 kRibbonUp(0.0f, 0.0f, 1.0f);

// An inner polygon of the right space, configured with the owner's transform; null when no memory
// is left.
IPrimitivePolygon* NewInnerPolygon(int space, const CTransEx& trans) {
    // World primitives receive only the matrix, screen ones the whole transform. The caller
    // deletes the result.
    if (space == kSpaceWorld) {
        CPolygon3D* p = new CPolygon3D;
        if (p) p->SetWorldMatrix(trans.GetMatrix());
        return p;
    }
    CPolygon2D* p = new CPolygon2D;
    if (p) p->SetTransEx(&trans);
    return p;
}

IPrimitiveLine* NewInnerLine(int space, const CTransEx& trans) {
    if (space == kSpaceWorld) {
        CLine3D* p = new CLine3D;
        if (p) p->SetWorldMatrix(trans.GetMatrix());
        return p;
    }
    CLine2D* p = new CLine2D;
    if (p) p->SetTransEx(&trans);
    return p;
}

// start * (1 - s) + end * s, truncated.
int LerpInt(int start, int end, float s) {
    return TruncateToInt(static_cast<float>(start) * (1.0f - s) + static_cast<float>(end) * s);
}

// Blends each 8-bit channel separately, because blending the packed value would carry between
// channels. Halfway from 0 to 255 is 127.5, truncated to 127.
CColor LerpColor(CColor start, CColor end, float s) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((start.color >> shift) & 0xFFu);
        const int b = static_cast<int>((end.color >> shift) & 0xFFu);
        // The parameter can lie outside 0 to 1 when a caller of TessellateSplineSegment passes
        // such a range. Unclamped, a negative result would set bits in the higher channels once
        // shifted.
        const int v = std::clamp(LerpInt(a, b, s), 0, 255);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return CColor(out);
}

CSize LerpTexel(const CSize& start, const CSize& end, float s) {
    return CSize(LerpInt(start.x, end.x, s), LerpInt(start.y, end.y, s));
}

// Edge A goes before edge B, as in AddInterpolatedPair; mixing the orders would twist the strip.
void AddEdgePair(IPrimitivePolygon* polygon, const CSplinePoint& p) {
    polygon->AddVertex(&p.edgeA, &p.color, &p.texelA);
    polygon->AddVertex(&p.edgeB, &p.color, &p.texelB);
}

// The pair at parameter s between two points: Hermite curves through the A edges and through the B
// edges (both with the centre line's tangents), colour and texels interpolated linearly.
void AddInterpolatedPair(IPrimitivePolygon* polygon, const CSplinePoint& p, const CSplinePoint& q, float s) {
    D3DXVECTOR3 a, b;
    D3DXVec3Hermite(&a, &p.edgeA, &p.tangent, &q.edgeA, &q.tangent, s);
    D3DXVec3Hermite(&b, &p.edgeB, &p.tangent, &q.edgeB, &q.tangent, s);
    const CColor color = LerpColor(p.color, q.color, s);
    const CSize texelA = LerpTexel(p.texelA, q.texelA, s);
    const CSize texelB = LerpTexel(p.texelB, q.texelB, s);
    polygon->AddVertex(&a, &color, &texelA);
    polygon->AddVertex(&b, &color, &texelB);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Ellipse

CEllipsePm::~CEllipsePm() = default;

void CEllipsePm::Draw() {
    const auto rimPoint = [this](int i) {
        // The divisor 32 must match kSegments for the rim to close. Step 8 is a quarter turn,
        // which lands at centre y plus the y radius.
        const float angle = static_cast<float>(i) * 6.2831855f / 32.0f;
        return D3DXVECTOR3(centre_.x + radiusX_ * std::cos(angle), centre_.y + radiusY_ * std::sin(angle),
                           centre_.z);
    };
    if (filled_) {
        IPrimitivePolygon* fan = NewInnerPolygon(space_, trans_);
        if (!fan) return;
        fan->SetType(kPolygonFan);
        fan->SetBlend(blend_);
        const CSize texel(0, 0);
        fan->AddVertex(&centre_, &centreColor_, &texel);
        // The inclusive bound repeats the first rim point, so the fan has 34 vertices with the
        // centre and closes its 32nd triangle.
        for (int i = 0; i <= kSegments; ++i) {
            const D3DXVECTOR3 p = rimPoint(i);
            fan->AddVertex(&p, &rimColor_, &texel);
        }
        fan->Draw();
        delete fan;
        return;
    }
    IPrimitiveLine* strip = NewInnerLine(space_, trans_);
    if (!strip) return;
    strip->SetType(kLineStrip);
    strip->SetBlend(blend_);
    for (int i = 0; i <= kSegments; ++i) {
        const D3DXVECTOR3 p = rimPoint(i);
        strip->AddVertex(&p, &rimColor_);
    }
    strip->Draw();
    delete strip;
}

// ---------------------------------------------------------------------------------------------
// Ribbon

CSplinePm::~CSplinePm() = default;

int CSplinePm::AddPoint(const D3DXVECTOR3* position, const D3DXVECTOR3* tangent, float halfWidth,
                        const CColor* color, const CSize* texelA, const CSize* texelB) {
    if (count_ >= kMaxPoints) return count_;
    CSplinePoint& p = points_[count_++];
    p.position = *position;
    p.tangent = *tangent;
    p.halfWidth = halfWidth;
    p.color = *color;
    p.texelA = *texelA;
    p.texelB = *texelB;
    return count_;
}

// Crossing a tangent with the z axis gives (ty, -tx, 0), so the width always lies in the xy plane.
// Tangent (1, 0, 0) with half width 2 at the origin gives edge A (0, 2, 0) and edge B (0, -2, 0).
void CSplinePm::ComputeEdges() {
    for (int i = 0; i < count_; ++i) {
        CSplinePoint& p = points_[i];
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &p.tangent, &kRibbonUp);
        const float lengthSq = D3DXVec3LengthSq(&n);
        // Written as a negated comparison so that NaN takes this branch too; the finite test
        // catches a length that overflowed.
        if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq)) {
            // A zero tangent, or one along the up vector, gives no edge direction: both edges lie
            // on the point.
            p.edgeA = p.edgeB = p.position;
            continue;
        }
        D3DXVec3Normalize(&n, &n);
        p.edgeA = p.position - n * p.halfWidth;
        p.edgeB = p.position + n * p.halfWidth;
    }
}

// Requires ComputeEdges to have run. Each segment omits its end pair, which the next segment
// supplies as its start; points 0 to 2 give 2 x 8 + 1 = 17 pairs.
void CSplinePm::Tessellate(IPrimitivePolygon* polygon, int first, int last) const {
    for (int i = first + 1; i <= last; ++i) {
        const CSplinePoint& p = points_[i - 1];
        const CSplinePoint& q = points_[i];
        AddEdgePair(polygon, p);
        for (int j = 1; j < kStepsPerSegment; ++j)
            AddInterpolatedPair(polygon, p, q, static_cast<float>(j) / static_cast<float>(kStepsPerSegment));
    }
    AddEdgePair(polygon, points_[last]);
}

void CSplinePm::Draw() {
    if (count_ < 2) return;
    ComputeEdges();
    // One strip holds 16 points (242 vertices); a longer ribbon goes on in further strips, each
    // starting on the last point of the one before.
    for (int first = 0; first < count_ - 1; first += kPointsPerStrip - 1) {
        // With 40 points the strips cover points 0 to 15, 15 to 30 and 30 to 39.
        const int last = std::min(first + kPointsPerStrip - 1, count_ - 1);
        IPrimitivePolygon* strip = NewInnerPolygon(space_, trans_);
        if (!strip) return;
        strip->SetType(kPolygonStrip);
        strip->SetTexture(texture_);
        strip->SetBlend(blend_);
        Tessellate(strip, first, last);
        strip->Draw();
        delete strip;
    }
}

// ---------------------------------------------------------------------------------------------
// Path

CSplinePath::~CSplinePath() = default;

int CSplinePath::AddPoint(const D3DXVECTOR3* position, float halfWidth, const CColor* color, const CSize* texelA,
                          const CSize* texelB) {
    if (count_ >= kMaxPoints) return count_;
    CSplinePathPoint& p = points_[count_++];
    p.position = *position;
    p.halfWidth = halfWidth;
    p.color = *color;
    p.texelA = *texelA;
    p.texelB = *texelB;
    return count_;
}

void CSplinePath::Draw() {
    // The extrapolation below reads three points at each end.
    if (count_ < 3) return;
    const int n = count_;
    const D3DXVECTOR3& p0 = points_[0].position;
    const D3DXVECTOR3& p1 = points_[1].position;
    const D3DXVECTOR3& p2 = points_[2].position;
    // Extrapolated neighbours of the two ends.
    const D3DXVECTOR3 before = p2 + (p0 - p1) * 3.0f;
    // Continues the last three points with a constant second difference: 0, 1, 4 is followed by 0
    // + 3 x (4 - 1) = 9.
    const D3DXVECTOR3 after = points_[n - 3].position + (points_[n - 1].position - points_[n - 2].position) * 3.0f;

    // AddPoint appends, so without this reset a second draw would add to the points of the first.
    // The ribbon's texture, blend mode and transform stay.
    ribbon_.count_ = 0;
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3& here = points_[i].position;
        const D3DXVECTOR3& prev = i > 0 ? points_[i - 1].position : before;
        const D3DXVECTOR3& next = i + 1 < n ? points_[i + 1].position : after;
        // The nearer neighbour weighs more: on a line, steps of 1 and 3 give (1 x 3 + 3 x 1) / 4 =
        // 1.5. A point coinciding with just one neighbour also gets a zero tangent, since both
        // products vanish.
        const D3DXVECTOR3 dPrev = here - prev;
        const D3DXVECTOR3 dNext = next - here;
        const float lPrev = D3DXVec3Length(&dPrev);
        const float lNext = D3DXVec3Length(&dNext);
        const float sum = lPrev + lNext;
        // Coincident neighbours on both sides leave no direction: a zero tangent (whose ribbon
        // edges then lie on the point).
        const D3DXVECTOR3 tangent = sum > 0.0f ? (dPrev * lNext + dNext * lPrev) / sum : D3DXVECTOR3();
        const CSplinePathPoint& p = points_[i];
        ribbon_.AddPoint(&p.position, &tangent, p.halfWidth, &p.color, &p.texelA, &p.texelB);
    }
    ribbon_.Draw();
}

// ---------------------------------------------------------------------------------------------
// Adaptive subdivision

namespace {

// Halvings of the parameter interval beyond which an interval counts as flat.
constexpr int kMaxSubdivisionDepth = 8;

// Adds only the pair at the start of each flat interval, left to right, so the pair at the final b
// is left to the caller. Depth 8 limits one call to 256 pairs.
void TessellateRange(IPrimitivePolygon* polygon, const CSplinePoint* start, const CSplinePoint* end, float a,
                     float b, int depth) {
    // Cosine of 5 degrees in radians; a dot product of unit vectors at or above it means the angle
    // is no larger.
    static const float threshold = std::cos(0.0872665f);
    D3DXVECTOR3 at, direction, atB;
    D3DXVec3Hermite(&at, &start->position, &start->tangent, &end->position, &end->tangent, a);
    Vec3HermiteTangent(&direction, &start->position, &start->tangent, &end->position, &end->tangent, a);
    D3DXVec3Hermite(&atB, &start->position, &start->tangent, &end->position, &end->tangent, b);
    D3DXVECTOR3 chord = atB - at;
    // Measured before normalising, which discards the lengths. NaN counts as degenerate as well
    // and ends the recursion.
    const bool degenerate = !(D3DXVec3LengthSq(&chord) > 0.0f) || !(D3DXVec3LengthSq(&direction) > 0.0f);
    D3DXVec3Normalize(&chord, &chord);
    D3DXVec3Normalize(&direction, &direction);
    if (!degenerate && depth < kMaxSubdivisionDepth && !(D3DXVec3Dot(&direction, &chord) >= threshold)) {
        const float m = (a + b) / 2.0f;
        TessellateRange(polygon, start, end, a, m, depth + 1);
        TessellateRange(polygon, start, end, m, b, depth + 1);
        return;
    }
    AddInterpolatedPair(polygon, *start, *end, a);
}

} // namespace

// The edges of both points must already be computed: flatness is judged on the centre line, but
// the pairs come from the edges. A null argument adds nothing.
void TessellateSplineSegment(IPrimitivePolygon* polygon, const CSplinePoint* start, const CSplinePoint* end,
                             float a, float b) {
    if (!polygon || !start || !end) return;
    TessellateRange(polygon, start, end, a, b, 0);
}
