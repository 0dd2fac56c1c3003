/*
 * Checks the flat collision helpers against small shapes whose answer can be worked out by hand.
 * The tests feed in plain points and expect 1 for a hit and 0 for a miss, often from a table of
 * named cases. What they pin down above all is the border: which helpers count touching as a hit,
 * which do not, and where a covered corner is missed. Signed areas and perpendicular feet explain
 * the results for polygons and rectangles too.
 */
#include "engine/core/hit2d.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = D3DXVECTOR2;

// The closed outline of the square (0,0)-(10,10) in both windings.
const V kSquareCw[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
// The first point is repeated at the end, so the four sides are the pairs of neighbouring points
// and the count passed along is 5. Swapping the winding flips the sign of each side's area for an
// inner point.
const V kSquareCcw[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

TEST(Hit2dTest, SignedAreaIsTwiceTheTriangleArea) {
    const V a(0, 0), b(4, 0), c(0, 3);
    // The 4 by 3 right triangle has area 6, so 12 here; the order of the points sets the sign.
    EXPECT_EQ(12.0f, GetSignedArea(&a, &b, &c));
    EXPECT_EQ(-12.0f, GetSignedArea(&a, &c, &b));
    EXPECT_EQ(0.0f, GetSignedArea(&a, &b, &b));
}

TEST(Hit2dTest, PointRectIsHalfOpen) {
    const V min(0, 0), max(10, 20);
    struct Case {
        V p;
        int hit;
    };
    const Case cases[] = {
        {{5, 5}, 1}, {{0, 5}, 1}, {{5, 0}, 1}, {{0, 0}, 1},      // left and top edges are inside
        {{10, 5}, 0}, {{5, 20}, 0}, {{10, 20}, 0},              // right and bottom are not
        {{-0.001f, 5}, 0}, {{9.999f, 19.999f}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hit, HitPointRect(&c.p, &min, &max)) << c.p.x << "," << c.p.y;
}

TEST(Hit2dTest, PointCircleIncludesTheRimCircleCircleDoesNot) {
    const V centre(0, 0), rim(3, 4), outside(3, 4.001f);
    EXPECT_EQ(1, HitPointCircle(&rim, &centre, 5));
    EXPECT_EQ(0, HitPointCircle(&outside, &centre, 5));

    const V other(10, 0);
    // The centres are 10 apart and the radii add up to 10, so the circles touch without
    // overlapping; 6.01 is enough for a hit.
    EXPECT_EQ(0, HitCircleCircle(&centre, 4, &other, 6));  // exactly touching
    EXPECT_EQ(1, HitCircleCircle(&centre, 4, &other, 6.01f));
    EXPECT_EQ(0, HitCircleCircle(&centre, 1, &other, 1));
    EXPECT_EQ(1, HitCircleCircle(&centre, 100, &other, 1));  // one inside the other
}

TEST(Hit2dTest, PointPointMeansCloserThanTwo) {
    const V a(0, 0), b(1.99f, 0), c(2, 0);
    EXPECT_EQ(1, HitPointPoint(&a, &b));
    EXPECT_EQ(0, HitPointPoint(&a, &c));
    EXPECT_EQ(1, HitPointPoint(&a, &a));
}

TEST(Hit2dTest, RectRectIsStrict) {
    const V min1(0, 0), max1(10, 10);
    const V min2(10, 0), max2(20, 10);
    // Both ranges must overlap by more than an edge: x from 0 to 10 against 10 to 20 is a miss,
    // against 9.5 to 19.5 a hit.
    EXPECT_EQ(0, HitRectRect(&min1, &max1, &min2, &max2));  // sharing an edge
    const V min3(9.5f, 0), max3(19.5f, 10);
    EXPECT_EQ(1, HitRectRect(&min1, &max1, &min3, &max3));
    const V min4(0, 10), max4(10, 20);
    EXPECT_EQ(0, HitRectRect(&min1, &max1, &min4, &max4));
    const V min5(2, 2), max5(3, 3);
    EXPECT_EQ(1, HitRectRect(&min1, &max1, &min5, &max5));  // contained
}

TEST(Hit2dTest, SegmentSegment) {
    struct Case {
        const char* name;
        V a, b, c, d;
        int hit;
    };
    // In "boxes overlap, no crossing" both ends of the second segment lie on the same side of the
    // first: the signed areas are -60 and -70. For the collinear rows the areas are 0 and cannot
    // decide, so the gap from 10 to 20 has to be seen from the extents.
    const Case cases[] = {
        {"apart, T-shape short of the other", {0, 0}, {10, 0}, {0, 5}, {0, 20}, 0},
        {"crossing diagonals", {0, 0}, {10, 10}, {0, 10}, {10, 0}, 1},
        {"collinear with a gap", {0, 0}, {0, 10}, {0, 20}, {0, 30}, 0},
        {"collinear overlapping", {0, 0}, {0, 10}, {0, 5}, {0, 30}, 1},
        {"touching at an end", {0, 0}, {10, 0}, {10, 0}, {10, 10}, 1},
        {"T touching the middle", {0, 0}, {10, 0}, {5, 0}, {5, 10}, 1},
        {"parallel apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 0},
        {"boxes overlap, no crossing", {0, 0}, {10, 10}, {6, 0}, {10, 3}, 0},
        {"crossing near the end", {0, 0}, {10, 0}, {9.9f, -5}, {9.9f, 5}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hit, HitSegmentSegment(&c.a, &c.b, &c.c, &c.d)) << c.name;
        EXPECT_EQ(c.hit, HitSegmentSegment(&c.c, &c.d, &c.a, &c.b)) << c.name << " (swapped)";
    }
}

TEST(Hit2dTest, SegmentSegmentToleratesGrazingProductsBelowOne) {
    // Parallel diagonals 0.05 apart (vertically): every area product is 0.25, below 1, so they
    // count as touching; 0.5 apart the products are 25 and they do not.
    const V a(0, 0), b(10, 10);
    // Each area is 10 * 0.05 = 0.5, hence the product 0.25. An area grows with the length of the
    // segment, so the tolerance is no fixed distance: on diagonals ten times as long the same gap
    // gives areas of 5 and products of 25.
    const V c(0, 0.05f), d(10, 10.05f);
    EXPECT_EQ(1, HitSegmentSegment(&a, &b, &c, &d));
    const V c2(0, 0.5f), d2(10, 10.5f);
    EXPECT_EQ(0, HitSegmentSegment(&a, &b, &c2, &d2));
}

TEST(Hit2dTest, SegmentCircleUsesThePerpendicularFootOnly) {
    const V a(0, 0), b(100, 0);
    struct Case {
        const char* name;
        V centre;
        float radius;
        int hit;
    };
    // The foot has to fall on the segment, ends included. A centre at (103, 0) has its foot 3
    // beyond the end, so it misses although a radius of 5 covers the end point.
    const Case cases[] = {
        {"foot in the middle", {50, 3}, 5, 1},
        {"too far from the line", {50, 6}, 5, 0},
        {"exactly at the radius", {50, 5}, 5, 1},
        {"other side", {50, -4}, 5, 1},
        {"beyond the end, overlapping it", {103, 0}, 5, 0},  // no end-point test
        {"before the start", {-1, 0}, 5, 0},
        {"foot on the end point", {100, 3}, 5, 1},
        {"foot on the start point", {0, -3}, 5, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hit, HitSegmentCircle(&a, &b, &c.centre, c.radius)) << c.name;
        EXPECT_EQ(c.hit, HitSegmentCircle(&b, &a, &c.centre, c.radius)) << c.name << " (reversed)";
    }
}

TEST(Hit2dTest, SegmentCircleOfAZeroLengthSegment) {
    const V a(5, 5);
    const V on(5, 5), off(5, 5.5f);
    EXPECT_EQ(1, HitSegmentCircle(&a, &a, &on, 1));
    // A segment without length has no direction to drop a foot on. The circle reaches the point,
    // 0.5 away with radius 1, and still misses; a centre on the point itself hits.
    EXPECT_EQ(0, HitSegmentCircle(&a, &a, &off, 1));
}

TEST(Hit2dTest, SegmentPointNoticesAPassedTarget) {
    const V from(0, 0), to(10, 10);
    // The first two lie about 0.35 and 1.41 from the diagonal, so the limit falls between them.
    // (11, 11) is on the line but past the end. The point comes first in this call, before the
    // segment.
    const V onTheWay(5, 5.5f), besideTheWay(5, 7), pastTheEnd(11, 11);
    EXPECT_EQ(1, HitSegmentPoint(&onTheWay, &from, &to));
    EXPECT_EQ(0, HitSegmentPoint(&besideTheWay, &from, &to));
    EXPECT_EQ(0, HitSegmentPoint(&pastTheEnd, &from, &to));
}

TEST(Hit2dTest, SegmentRect) {
    const V min(0, 0), max(10, 10);
    struct Case {
        const char* name;
        V a, b;
        int hit;
    };
    // The last two rows have bounding boxes that overlap the rectangle. The line from (8, -5)
    // meets y = 0 at x = 13 and stays outside; the one from (8, -1) enters at (9, 0) and leaves at
    // (10, 1), with neither end inside. The row "inside" crosses no edge and needs a test of the
    // end points.
    const Case cases[] = {
        {"inside", {2, 2}, {3, 3}, 1},
        {"one end inside", {5, 5}, {50, 5}, 1},
        {"crossing through", {-5, 5}, {15, 5}, 1},
        {"crossing the top edge", {5, -5}, {5, 5}, 1},
        {"apart", {-5, -5}, {-1, 20}, 0},
        {"diagonal past the corner", {8, -5}, {15, 2}, 0},
        {"diagonal through the corner region", {8, -1}, {11, 2}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hit, HitSegmentRect(&c.a, &c.b, &min, &max)) << c.name;
}

TEST(Hit2dTest, PointConvexAcceptsEitherWinding) {
    for (const V* square : {kSquareCw, kSquareCcw}) {
        const V in(5, 5), out(15, 5), below(5, -1);
        EXPECT_EQ(1, HitPointConvex(&in, square, 5));
        EXPECT_EQ(0, HitPointConvex(&out, square, 5));
        EXPECT_EQ(0, HitPointConvex(&below, square, 5));
    }
    // A point exactly on an edge is inside for one winding only.
    const V onEdge(5, 0);
    EXPECT_NE(HitPointConvex(&onEdge, kSquareCw, 5), HitPointConvex(&onEdge, kSquareCcw, 5));
}

TEST(Hit2dTest, PointOnTheOutlineIsInsideOnlyForTheWindingWithNonPositiveAreas) {
    // Every edge of kSquareCcw has a negative signed area for inner points, so a point on it
    // counts zero for that edge and non-positive for all: inside. kSquareCw has positive areas
    // for inner points: one zero among them is neither all nor none, so outside.
    const V onOutline[] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {0, 0}, {10, 10}, {10, 0}, {0, 10}};
    // For (5, 0) the areas along kSquareCcw are -50, -100, -50 and 0; along kSquareCw they are 0,
    // 50, 100 and 50.
    for (const V& p : onOutline) {
        EXPECT_EQ(1, HitPointConvex(&p, kSquareCcw, 5)) << p.x << "," << p.y;
        EXPECT_EQ(0, HitPointConvex(&p, kSquareCw, 5)) << p.x << "," << p.y;
    }
}

TEST(Hit2dTest, PointConvexOfAnOutlineWithoutEdgesIsOutside) {
    const V p(0, 0);
    // One point or none makes no edge. Without a check for that, no edge could disagree and any
    // point would pass as inside.
    EXPECT_EQ(0, HitPointConvex(&p, kSquareCw, 1));
    EXPECT_EQ(0, HitPointConvex(&p, kSquareCw, 0));
    EXPECT_EQ(0, HitPointConvex(&p, nullptr, 5));
}

TEST(Hit2dTest, RectCircleMissesACoveredCorner) {
    const V min(0, 0), max(10, 10);
    const V right(12, 5), corner(12, 12), inside(5, 5), top(5, -2);
    EXPECT_EQ(1, HitRectCircle(&min, &max, &right, 3));   // the right edge
    // The corner is sqrt(8), about 2.83, from the centre and so within the radius of 3, but the
    // feet (12, 10) and (10, 12) fall outside the edges.
    EXPECT_EQ(0, HitRectCircle(&min, &max, &corner, 3));  // covers the corner, yet no edge foot
    EXPECT_EQ(1, HitRectCircle(&min, &max, &inside, 1));  // centre inside
    EXPECT_EQ(1, HitRectCircle(&min, &max, &top, 2.5f));
    EXPECT_EQ(0, HitRectCircle(&min, &max, &top, 1.5f));
}

TEST(Hit2dTest, CirclePolygon) {
    const V triangle[] = {{0, 0}, {20, 0}, {10, 20}, {0, 0}};
    const V inside(10, 5), nearEdge(10, -2), far(10, -5), nearVertexOnly(22, -1);
    // A radius of 0.1 reaches no edge here, so the hit comes from the centre being inside. The
    // last centre below is about 2.24 from the corner (20, 0), yet its feet on the two sides that
    // meet there fall beyond them.
    EXPECT_EQ(1, HitCirclePolygon(&inside, 0.1f, triangle, 4));
    EXPECT_EQ(1, HitCirclePolygon(&nearEdge, 3, triangle, 4));
    EXPECT_EQ(0, HitCirclePolygon(&far, 3, triangle, 4));
    EXPECT_EQ(0, HitCirclePolygon(&nearVertexOnly, 3, triangle, 4));  // overlaps only a corner
}

TEST(Hit2dTest, SegmentPolygon) {
    const V inA(5, 5), inB(6, 6), outA(-5, 5), outB(15, 5), farA(-5, -5), farB(-1, -20);
    for (const V* square : {kSquareCw, kSquareCcw}) {
        EXPECT_EQ(1, HitSegmentPolygon(&inA, &inB, square, 5));
        EXPECT_EQ(1, HitSegmentPolygon(&outA, &outB, square, 5));
        EXPECT_EQ(0, HitSegmentPolygon(&farA, &farB, square, 5));
    }
}

TEST(Hit2dTest, PolygonPolygonAndRectPolygon) {
    auto Square = [](float x, float y, float size) {
        return std::vector<V>{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    };
    const std::vector<V> a = Square(0, 0, 10);
    struct Case {
        const char* name;
        std::vector<V> b;
        int hit;
    };
    const std::vector<V> cross = {{-5, 4}, {15, 4}, {15, 6}, {-5, 6}, {-5, 4}};  // no corner inside either
    // Containment has to be found in both directions: the square from -5 to 25 has no corner
    // inside the first one, whose corners all lie inside it.
    const Case cases[] = {
        {"overlapping corner", Square(5, 5, 10), 1},
        {"contained", Square(2, 2, 3), 1},
        {"containing", Square(-5, -5, 30), 1},
        {"apart", Square(20, 0, 5), 0},
        {"sharing an edge", Square(10, 0, 10), 0},  // the strict box test
        {"crossing bars", cross, 1},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.b.size());
        EXPECT_EQ(c.hit, HitPolygonPolygon(a.data(), 5, c.b.data(), n)) << c.name;
        EXPECT_EQ(c.hit, HitPolygonPolygon(c.b.data(), n, a.data(), 5)) << c.name << " (swapped)";
        const V min(0, 0), max(10, 10);
        EXPECT_EQ(c.hit, HitRectPolygon(&min, &max, c.b.data(), n)) << c.name << " (rectangle)";
    }
    // A diamond whose box overlaps the square's but whose outline stays clear of it.
    const std::vector<V> diamond = {{15, 8}, {20, 13}, {15, 18}, {10, 13}, {15, 8}};
    // Size 10.5 makes the boxes overlap by half a unit, past the strict box test. The nearest side
    // of the diamond lies on x + y = 23, and the square's corner reaches only 21.
    const std::vector<V> square = Square(0, 0, 10.5f);
    EXPECT_EQ(0, HitPolygonPolygon(square.data(), 5, diamond.data(), 5));
    EXPECT_EQ(0, HitPolygonPolygon(square.data(), 5, diamond.data(), 1));  // no edges
}

} // namespace
