#pragma once
// Small value types passed around by the drawing and game code: a 32-bit colour, an integer
// pair and an integer rectangle. Plain values: no virtual operations, no allocation.
#include <cstdint>

// A colour word 0xAARRGGBB; in memory the bytes are blue, green, red, alpha, which is the
// layout the graphics device takes for a vertex colour.
class CColor {
public:
    uint32_t color = 0;

    CColor() = default;
    explicit CColor(uint32_t argb) : color(argb) {}
    // Components in the order red, green, blue, alpha; each keeps its low 8 bits.
    CColor(unsigned int r, unsigned int g, unsigned int b, unsigned int a) { Set(r, g, b, a); }

    CColor& Set(unsigned int r, unsigned int g, unsigned int b, unsigned int a);

    bool operator==(const CColor& other) const { return color == other.color; }
    bool operator!=(const CColor& other) const { return color != other.color; }
};
static_assert(sizeof(CColor) == 4, "CColor must be one 32-bit word");

// Two signed integers: a size, a point or an offset.
class CSize {
public:
    int32_t x = 0;
    int32_t y = 0;

    CSize() = default;
    CSize(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    void Set(int32_t x_, int32_t y_) { x = x_; y = y_; }

    bool operator==(const CSize& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CSize& other) const { return !(*this == other); }
};

// An integer rectangle; right and bottom are exclusive for the width and height. Never
// normalised: nothing swaps or orders the edges.
class CRect {
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    CRect() = default;
    CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    CRect(CSize topLeft, CSize bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}

    void Set(int32_t l, int32_t t, int32_t r, int32_t b);

    // Moves the rectangle by (dx, dy).
    void Offset(int32_t dx, int32_t dy);
    // Adds (d.x, d.y, d.x, d.y).
    void OffsetPoint(CSize d);
    // Adds the four edges component by component.
    CRect& operator+=(const CRect& other);

    int32_t Width() const;
    int32_t Height() const;
    // (Width, Height).
    CSize GetSize() const;
    // True when the width or the height is zero or negative.
    bool IsEmpty() const;

    bool operator==(const CRect& other) const;
    bool operator!=(const CRect& other) const { return !(*this == other); }
};
