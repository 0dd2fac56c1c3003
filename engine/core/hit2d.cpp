/*
 * Decides whether two simple shapes meet, building the larger tests out of a few small ones. The
 * sign of a triangle's area tells which side of a line a point is on, and both convex containment
 * and segment crossing rest on it. A rectangle that faces a segment, circle or polygon becomes a
 * five-point outline and goes through the segment or polygon code. Tests against an outline look
 * for containment before they try the edges, because a shape wholly inside crosses no edge.
 * Whether a bare touch counts differs between tests, so swapping one for another changes results
 * at the boundary.
 */
#include "engine/core/hit2d.h"

#include <algorithm>
#include <cmath>

namespace {

// The closed outline of a rectangle: five points, the first repeated.
void RectOutline(const D3DXVECTOR2* min, const D3DXVECTOR2* max, D3DXVECTOR2 out[5]) {
    // In this order GetSignedArea is positive for an interior point against each edge, so
    // HitPointConvex does not count a point on the border as inside.
    out[0] = D3DXVECTOR2(min->x, min->y);
    out[1] = D3DXVECTOR2(max->x, min->y);
    out[2] = D3DXVECTOR2(max->x, max->y);
    out[3] = D3DXVECTOR2(min->x, max->y);
    out[4] = D3DXVECTOR2(min->x, min->y);
}

} // namespace

float GetSignedArea(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* c) {
    // The sign gives the winding: (0,0), (1,0), (0,1) yields 1, and swapping two of the points
    // yields -1.
    return (b->y - c->y) * a->x + (c->y - a->y) * b->x + (a->y - b->y) * c->x;
}

int HitPointRect(const D3DXVECTOR2* point, const D3DXVECTOR2* min, const D3DXVECTOR2* max) {
    // Half-open, so a point at x = 10 belongs to a rectangle spanning 10 to 20 and not to its
    // neighbour spanning 0 to 10.
    return min->x <= point->x && point->x < max->x && min->y <= point->y && point->y < max->y ? 1 : 0;
}

int HitPointCircle(const D3DXVECTOR2* point, const D3DXVECTOR2* centre, float radius) {
    const float dx = point->x - centre->x;
    const float dy = point->y - centre->y;
    return dx * dx + dy * dy <= radius * radius ? 1 : 0;
}

int HitPointConvex(const D3DXVECTOR2* point, const D3DXVECTOR2* polygon, int count) {
    // Without this guard an outline of one point would have 0 edges, nonPositive would stay 0, and
    // the final test would report a hit.
    if (!polygon || count < 2) return 0;
    const int edges = count - 1;
    int nonPositive = 0;
    for (int i = 0; i < edges; ++i)
        if (GetSignedArea(point, &polygon[i], &polygon[i + 1]) <= 0.0f) ++nonPositive;
    // Inside: strictly on the positive side of every edge, or on the non-positive side of all.
    return nonPositive == 0 || nonPositive == edges ? 1 : 0;
}

int HitPointPoint(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return HitCircleCircle(a, 1.0f, b, 1.0f); }

int HitSegmentPoint(const D3DXVECTOR2* point, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    return HitSegmentCircle(a, b, point, 1.0f);
}

int HitSegmentSegment(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* c, const D3DXVECTOR2* d) {
    // The bounding boxes must be compared first: collinear segments such as (0,0)-(1,0) and
    // (5,0)-(6,0) give areas of 0, which the product test below would take for a hit.
    if (std::min(a->x, b->x) > std::max(c->x, d->x)) return 0;
    if (std::min(a->y, b->y) > std::max(c->y, d->y)) return 0;
    if (std::min(c->x, d->x) > std::max(a->x, b->x)) return 0;
    if (std::min(c->y, d->y) > std::max(a->y, b->y)) return 0;
    // Ends on opposite sides of the other segment's line give areas of opposite sign. For
    // (0,0)-(10,0) and (5,-5)-(5,5), l = 50 and m = -50, so the product is negative; both pairs
    // must pass.
    const float l = GetSignedArea(a, c, d);
    const float m = GetSignedArea(b, c, d);
    const float o = GetSignedArea(c, a, b);
    const float r = GetSignedArea(d, a, b);
    // A product below 1 counts as touching: a small tolerance for grazing segments.
    if (l * m >= 1.0f || o * r >= 1.0f) return 0;
    return 1;
}

int HitSegmentRect(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* min, const D3DXVECTOR2* max) {
    if (HitPointRect(a, min, max) || HitPointRect(b, min, max)) return 1;
    D3DXVECTOR2 outline[5];
    RectOutline(min, max, outline);
    // Top, right, bottom, left.
    for (int i = 0; i < 4; ++i)
        if (HitSegmentSegment(a, b, &outline[i], &outline[i + 1])) return 1;
    return 0;
}

int HitSegmentCircle(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* centre, float radius) {
    // Perpendicular to a-b; once normalised, its dot product with rel is a distance that can be
    // compared with the radius.
    const D3DXVECTOR2 normal0(-(b->y - a->y), b->x - a->x);
    D3DXVECTOR2 n;
    D3DXVec2Normalize(&n, &normal0);
    const D3DXVECTOR2 rel = *centre - *a;
    // For (0,0)-(10,0), radius 5 and centre (4,3), s is 3 and the foot (4,0) is on the segment: a
    // hit. Centre (12,3) also gives 3, but its foot (12,0) is past the end: no hit.
    const float s = D3DXVec2Dot(&rel, &n);  // signed distance from the segment's line
    if (radius < std::fabs(s)) return 0;
    // The foot of the perpendicular must lie in the segment's closed bounding box; there is no
    // end-point test, so a circle overlapping only an end beyond its foot does not hit.
    const D3DXVECTOR2 foot = *centre - n * s;
    return std::min(a->x, b->x) <= foot.x && foot.x <= std::max(a->x, b->x) &&
                   std::min(a->y, b->y) <= foot.y && foot.y <= std::max(a->y, b->y)
               ? 1
               : 0;
}

int HitSegmentPolygon(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* polygon, int count) {
    if (HitPointConvex(a, polygon, count) || HitPointConvex(b, polygon, count)) return 1;
    for (int i = 0; i + 1 < count; ++i)
        if (HitSegmentSegment(a, b, &polygon[i], &polygon[i + 1])) return 1;
    return 0;
}

int HitRectRect(const D3DXVECTOR2* min1, const D3DXVECTOR2* max1, const D3DXVECTOR2* min2, const D3DXVECTOR2* max2) {
    return min1->x < max2->x && max1->x > min2->x && min1->y < max2->y && max1->y > min2->y ? 1 : 0;
}

int HitRectCircle(const D3DXVECTOR2* min, const D3DXVECTOR2* max, const D3DXVECTOR2* centre, float radius) {
    D3DXVECTOR2 outline[5];
    RectOutline(min, max, outline);
    // A centre exactly on the border fails the containment test but is caught by the edge test,
    // where its distance is 0.
    return HitCirclePolygon(centre, radius, outline, 5);
}

int HitRectPolygon(const D3DXVECTOR2* min, const D3DXVECTOR2* max, const D3DXVECTOR2* polygon, int count) {
    D3DXVECTOR2 outline[5];
    RectOutline(min, max, outline);
    // Containment is tested both ways there, so the argument order only decides which way is tried
    // first.
    return HitPolygonPolygon(polygon, count, outline, 5);
}

int HitCircleCircle(const D3DXVECTOR2* centre1, float radius1, const D3DXVECTOR2* centre2, float radius2) {
    const float dx = centre2->x - centre1->x;
    const float dy = centre2->y - centre1->y;
    const float r = radius1 + radius2;
    // Comparing squares avoids a square root.
    return r * r > dx * dx + dy * dy ? 1 : 0;
}

int HitCirclePolygon(const D3DXVECTOR2* centre, float radius, const D3DXVECTOR2* polygon, int count) {
    if (HitPointConvex(centre, polygon, count)) return 1;
    for (int i = 0; i + 1 < count; ++i)
        if (HitSegmentCircle(&polygon[i], &polygon[i + 1], centre, radius)) return 1;
    return 0;
}

int HitPolygonPolygon(const D3DXVECTOR2* p, int np, const D3DXVECTOR2* q, int nq) {
    if (!p || !q || np < 2 || nq < 2) return 0;
    auto bounds = [](const D3DXVECTOR2* poly, int count, D3DXVECTOR2* lo, D3DXVECTOR2* hi) {
        *lo = *hi = poly[0];
        // Stops before the last point, which only repeats the first.
        for (int i = 1; i < count - 1; ++i) {
            lo->x = std::min(lo->x, poly[i].x);
            lo->y = std::min(lo->y, poly[i].y);
            hi->x = std::max(hi->x, poly[i].x);
            hi->y = std::max(hi->y, poly[i].y);
        }
    };
    D3DXVECTOR2 lo1, hi1, lo2, hi2;
    bounds(p, np, &lo1, &hi1);
    bounds(q, nq, &lo2, &hi2);
    // Besides saving the pairwise edge tests, this strict check means outlines whose boxes merely
    // share a border do not hit, although HitSegmentSegment would accept touching edges.
    if (!HitRectRect(&lo1, &hi1, &lo2, &hi2)) return 0;
    for (int i = 0; i < np - 1; ++i)
        if (HitPointConvex(&p[i], q, nq)) return 1;
    for (int j = 0; j < nq - 1; ++j)
        if (HitPointConvex(&q[j], p, np)) return 1;
    // Still needed after both containment passes: two bars crossed like a plus sign overlap with
    // no corner of either inside the other.
    for (int i = 0; i < np - 1; ++i)
        for (int j = 0; j < nq - 1; ++j)
            if (HitSegmentSegment(&p[i], &p[i + 1], &q[j], &q[j + 1])) return 1;
    return 0;
}
