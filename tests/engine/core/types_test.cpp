/*
 * Checks the small value types for colour, size and rectangle: how components are packed or
 * stored, and how edges behave when moved, reversed or pushed to the limits of int. Each test
 * builds its own values and shares nothing with the others. Several rectangle steps run in
 * sequence on one object, so each expectation there depends on the call before it.
 */
#include "engine/core/types.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(ColorTest, WordLayoutAndMemoryOrder) {
    const CColor c(255, 0, 0, 128);
    EXPECT_EQ(0x80FF0000u, c.color);
    // The word is alpha, red, green, blue from high to low; a little-endian machine stores the low
    // byte first.
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(0x00, bytes[0]);  // blue
    EXPECT_EQ(0x00, bytes[1]);  // green
    EXPECT_EQ(0xFF, bytes[2]);  // red
    EXPECT_EQ(0x80, bytes[3]);  // alpha

    const CColor mixed(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(0x78123456u, mixed.color);
}

TEST(ColorTest, WideComponentsKeepTheirLowByteAndSetReturnsTheValue) {
    CColor c;
    // Without masking, the green value 0x100 shifted by 8 would spill into red.
    CColor& same = c.Set(0x1FF, 0x100, 0x2AB, 0xFFFFFFFFu);
    EXPECT_EQ(&c, &same);
    EXPECT_EQ(0xFFFF00ABu, c.color);
    EXPECT_EQ(CColor(0xFF, 0x00, 0xAB, 0xFF), c);
}

TEST(SizeTest, StoresThePair) {
    CSize s(3, -4);
    EXPECT_EQ(3, s.x);
    EXPECT_EQ(-4, s.y);
    s.Set(-7, 8);
    EXPECT_EQ(CSize(-7, 8), s);
}

TEST(RectTest, EdgesWidthHeightAndOffset) {
    CRect r(10, 20, 30, 60);
    EXPECT_EQ(20, r.Width());
    EXPECT_EQ(40, r.Height());
    EXPECT_EQ(CSize(20, 40), r.GetSize());
    r.Offset(-5, 5);
    EXPECT_EQ(CRect(5, 25, 25, 65), r);
    r.OffsetPoint(CSize(1, 2));
    EXPECT_EQ(CRect(6, 27, 26, 67), r);
    // Each edge gets its own addend, so unlike an offset this can resize: 20 by 40 becomes 22 by
    // 42.
    r += CRect(1, 2, 3, 4);
    EXPECT_EQ(CRect(7, 29, 29, 71), r);
    r.Set(1, 2, 3, 4);
    EXPECT_EQ(CRect(1, 2, 3, 4), r);
}

TEST(RectTest, FromCornersAndNeverNormalised) {
    // The corners are stored as given, so the width is 10 - 30 = -20.
    const CRect r(CSize(30, 5), CSize(10, 25));
    EXPECT_EQ(30, r.left);
    EXPECT_EQ(5, r.top);
    EXPECT_EQ(10, r.right);
    EXPECT_EQ(25, r.bottom);
    EXPECT_EQ(-20, r.Width());
    EXPECT_EQ(20, r.Height());
}

TEST(RectTest, IsEmptyWhenWidthOrHeightIsNotPositive) {
    struct Case {
        CRect rect;
        bool empty;
    };
    const Case cases[] = {
        {CRect(0, 0, 0, 0), true},    {CRect(0, 0, 1, 1), false},  {CRect(0, 0, 10, 0), true},
        {CRect(0, 0, 0, 10), true},   {CRect(5, 0, 4, 10), true},  {CRect(0, 5, 10, 4), true},
        {CRect(-3, -3, -2, -2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.empty, c.rect.IsEmpty()) << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                             << c.rect.bottom;
}

TEST(RectTest, ExtremeEdgesWrapInsteadOfOverflowing) {
    // Under the undefined-behaviour sanitizer a signed overflow here would stop the test.
    const CRect r(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    // The true difference is 2^32 - 1, which wraps to -1 in 32 bits.
    EXPECT_EQ(-1, r.Width());
    EXPECT_EQ(-1, r.Height());
    CRect moved(0, 0, INT_MAX, INT_MAX);
    moved.Offset(1, 1);
    EXPECT_EQ(INT_MIN, moved.right);
    EXPECT_EQ(1, moved.left);
}

} // namespace
