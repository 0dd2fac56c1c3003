#pragma once
// Two-dimensional hit tests on screen points (y downwards). Each returns 1 for a hit and 0
// otherwise, keeps no state and allocates nothing.
//
// Shapes: a segment is two points; a rectangle is its min (left, top) and max (right, bottom)
// corners; a circle is a centre and a radius; a polygon is a convex outline whose point count
// includes a final repeat of the first point (a quadrilateral is five points), with edges
// (p[i], p[i + 1]) for i = 0 ... count - 2 and either winding.
#include "engine/core/vecmath.h"

// Twice the signed area of the triangle a, b, c.
float GetSignedArea(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* c);

// min.x <= x < max.x and min.y <= y < max.y.
int HitPointRect(const D3DXVECTOR2* point, const D3DXVECTOR2* min, const D3DXVECTOR2* max);
// Within the radius, the rim included.
int HitPointCircle(const D3DXVECTOR2* point, const D3DXVECTOR2* centre, float radius);
// On the same side of every edge. An outline without edges (count < 2) contains nothing.
int HitPointConvex(const D3DXVECTOR2* point, const D3DXVECTOR2* polygon, int count);
// The points are closer than 2.0.
int HitPointPoint(const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// The point is within 1.0 of the segment a-b, between its ends.
int HitSegmentPoint(const D3DXVECTOR2* point, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// The segments a-b and c-d cross or touch.
int HitSegmentSegment(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* c, const D3DXVECTOR2* d);
// An end point is inside, or the segment meets an edge.
int HitSegmentRect(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* min, const D3DXVECTOR2* max);
// The centre is within the radius of the segment's line and its foot lies on the segment.
// A circle that only covers an end of the segment beyond its foot does not hit.
int HitSegmentCircle(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* centre, float radius);
// An end point is inside, or the segment meets an edge.
int HitSegmentPolygon(const D3DXVECTOR2* a, const D3DXVECTOR2* b, const D3DXVECTOR2* polygon, int count);
// Strict overlap: rectangles that only share an edge do not hit.
int HitRectRect(const D3DXVECTOR2* min1, const D3DXVECTOR2* max1, const D3DXVECTOR2* min2, const D3DXVECTOR2* max2);
// HitCirclePolygon on the rectangle's outline (a circle covering only a corner does not hit).
int HitRectCircle(const D3DXVECTOR2* min, const D3DXVECTOR2* max, const D3DXVECTOR2* centre, float radius);
int HitRectPolygon(const D3DXVECTOR2* min, const D3DXVECTOR2* max, const D3DXVECTOR2* polygon, int count);
// Strict: circles that only touch do not hit.
int HitCircleCircle(const D3DXVECTOR2* centre1, float radius1, const D3DXVECTOR2* centre2, float radius2);
// The centre is inside, or some edge passes within the radius with its foot on the edge.
int HitCirclePolygon(const D3DXVECTOR2* centre, float radius, const D3DXVECTOR2* polygon, int count);
int HitPolygonPolygon(const D3DXVECTOR2* polygon1, int count1, const D3DXVECTOR2* polygon2, int count2);
