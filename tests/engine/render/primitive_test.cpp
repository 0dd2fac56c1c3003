// The shared pieces of the primitives: the screen-space transform about a pivot with its depth
// extent, and the vertex layouts against the device's own reading of their format codes.
#include "engine/render/primitive.h"
#include "platform/gfx/gfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

std::vector<CVertexUV2D> Quad(float x0, float y0, float x1, float y1, float z) {
    std::vector<CVertexUV2D> v;
    // The order is top left, top right, bottom left, bottom right, so each corner appears once,
    // unlike in a sprite's six vertices. Colour and texels are arbitrary filler.
    for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}})
        v.push_back(CVertexUV2D{x, y, z, 1.0f, 0xFF123456u, 3.0f, 4.0f});
    return v;
}

TEST(VertexLayout, StridesAreThoseTheDeviceReadsFromTheFormatCodes) {
    struct Row {
        uint32_t fvf;
        size_t stride;
    };
    for (const Row& r : {Row{CVertex2D::kFvf, sizeof(CVertex2D)}, Row{CVertexUV2D::kFvf, sizeof(CVertexUV2D)},
                         Row{CVertex3D::kFvf, sizeof(CVertex3D)}, Row{CVertexUV3D::kFvf, sizeof(CVertexUV3D)}}) {
        // The device steps through vertex memory by the size it works out from the format code. If
        // a struct gained a field or padding without its code changing, every vertex after the
        // first would be read from the wrong place.
        EXPECT_EQ(plat::gfx::FvfVertexSize(r.fvf), r.stride) << std::hex << r.fvf;
    }
}

TEST(TransEx, DefaultsAreIdentityPivotZeroAndNoDepthExtent) {
    CTransEx t;
    EXPECT_EQ(t.IsIdentity(), 1);
    EXPECT_EQ(*t.GetPivot(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(t.GetK(), 0.0f);

    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, 1.0f);
    const D3DXVECTOR3 pivot(1, 2, 3);
    t.SetMatrix(&m);
    t.SetPivot(&pivot);
    t.SetK(0.5f);
    CTransEx copy;
    // The source is given a value other than the default in all three parts, so a part that Copy
    // left out would show its default here.
    copy.Copy(&t);
    EXPECT_EQ(*copy.GetMatrix(), m);
    EXPECT_EQ(*copy.GetPivot(), pivot);
    EXPECT_EQ(copy.GetK(), 0.5f);
    EXPECT_EQ(copy.IsIdentity(), 0);
    copy.Clear();
    EXPECT_EQ(copy.IsIdentity(), 1);
    EXPECT_EQ(*copy.GetPivot(), D3DXVECTOR3(0, 0, 0));
}

TEST(TransEx, IsIdentityOnlyForTheExactIdentity) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    CTransEx t;
    t.SetMatrix(&m);
    EXPECT_EQ(t.IsIdentity(), 1);
    // This literal rounds to the next float above 1, so the check fails if the comparison allows
    // any tolerance. The _41 case below does the same for a small shift in x.
    m._44 = 1.0000001f;
    t.SetMatrix(&m);
    EXPECT_EQ(t.IsIdentity(), 0);
    D3DXMatrixIdentity(&m);
    m._41 = 0.001f;
    t.SetMatrix(&m);
    EXPECT_EQ(t.IsIdentity(), 0);
}

TEST(TransEx, RotationAboutZMovesAboutThePivotAndFlattensDepthToThePivot) {
    D3DXMATRIX m;
    // A quarter turn sends an offset (dx, dy) to (-dy, dx). Around (100, 100) the point (110, 100)
    // has offset (10, 0) and goes to (100, 110), and (100, 120) goes to (80, 100).
    D3DXMatrixRotationZ(&m, kPi / 2);
    const D3DXVECTOR3 pivot(100, 100, 0.5f);
    CTransEx t;
    t.SetMatrix(&m);
    t.SetPivot(&pivot);
    // With no depth extent the starting depths 0.2 and 0.9 must both end at the pivot's 0.5.
    t.SetK(0.0f);

    std::vector<CVertexUV2D> v = {{110, 100, 0.5f, 1, 0xFFFFFFFFu, 7, 8},
                                  {100, 120, 0.2f, 1, 0xFFFFFFFFu, 7, 8},
                                  {90, 100, 0.9f, 1, 0xFFFFFFFFu, 7, 8}};
    t.Apply(v.data(), sizeof(CVertexUV2D), static_cast<int>(v.size()));
    EXPECT_NEAR(v[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(v[0].y, 110.0f, 1e-4f);
    EXPECT_NEAR(v[1].x, 80.0f, 1e-4f);
    EXPECT_NEAR(v[1].y, 100.0f, 1e-4f);
    EXPECT_NEAR(v[2].x, 100.0f, 1e-4f);
    EXPECT_NEAR(v[2].y, 90.0f, 1e-4f);
    for (const CVertexUV2D& x : v) {
        EXPECT_FLOAT_EQ(x.z, 0.5f);
        // Only the position is touched.
        EXPECT_EQ(x.rhw, 1.0f);
        EXPECT_EQ(x.color, 0xFFFFFFFFu);
        EXPECT_EQ(x.u, 7.0f);
        EXPECT_EQ(x.v, 8.0f);
    }
}

TEST(TransEx, TiltKeepsDepthWithinKOfThePivot) {
    struct Row {
        float angle, k;
    };
    // The angle kPi / 2 turns the quad edge on: its width falls to nearly zero and the whole 20
    // units on each side become depth, the largest offset the scaling has to fit within k.
    for (const Row& r : {Row{0.6f, 0.25f}, Row{kPi / 2, 0.25f}, Row{1.2f, 0.1f}, Row{-0.8f, 0.4f}}) {
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, r.angle);
        const D3DXVECTOR3 pivot(320, 240, 0.5f);
        CTransEx t;
        t.SetMatrix(&m);
        t.SetPivot(&pivot);
        t.SetK(r.k);
        std::vector<CVertexUV2D> v = Quad(300, 220, 340, 260, 0.5f);
        t.Apply(v.data(), sizeof(CVertexUV2D), 4);
        // The start values lie far outside the depths in use, so the first vertex replaces both.
        float lo = 1e9f, hi = -1e9f;
        for (const CVertexUV2D& x : v) {
            lo = std::min(lo, x.z);
            hi = std::max(hi, x.z);
        }
        EXPECT_GE(lo, 0.5f - r.k - 1e-6f) << r.angle;
        EXPECT_LE(hi, 0.5f + r.k + 1e-6f) << r.angle;
        // A tilt about y gives the left and right edges depths on opposite sides of the pivot.
        EXPECT_LT(lo, 0.5f) << r.angle;
        EXPECT_GT(hi, 0.5f) << r.angle;
    }
}

TEST(TransEx, EveryVertexOnThePivotStaysFinite) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 0.7f);
    const D3DXVECTOR3 pivot(50, 60, 0.25f);
    CTransEx t;
    t.SetMatrix(&m);
    t.SetPivot(&pivot);
    t.SetK(0.3f);
    // Each offset from the pivot is zero, so the vertices have no depth spread. Dividing k by that
    // spread would give infinity, and infinity times zero is NaN, which the finite check below
    // catches.
    std::vector<CVertexUV2D> v(3, CVertexUV2D{50, 60, 0.25f, 1, 0, 0, 0});
    t.Apply(v.data(), sizeof(CVertexUV2D), 3);
    for (const CVertexUV2D& x : v) {
        ASSERT_TRUE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z));
        EXPECT_NEAR(x.x, 50.0f, 1e-5f);
        EXPECT_NEAR(x.y, 60.0f, 1e-5f);
        EXPECT_NEAR(x.z, 0.25f, 1e-6f);
    }
}

TEST(TransEx, EveryVertexOnThePivotKeepsADepthScaleOfOne) {
    // A matrix that moves the pivot itself shows the depth scale: its z offset reaches the vertex
    // unscaled (scale 1), not dropped (scale 0) nor scaled by k.
    struct Row {
        const char* name;
        float tx, ty, tz, k;
        float x, y, z;
    };
    // In the first row depth 0.25 plus the offset 0.1 gives 0.35; a scale of 0 would leave 0.25.
    // The second row has k = 0, which flattens depth in other cases, yet the offset of -0.05 still
    // arrives and gives 0.2.
    const Row rows[] = {
        {"offset in depth", 3, -4, 0.1f, 0.3f, 53, 56, 0.35f},
        {"offset back, no extent", 0, 0, -0.05f, 0.0f, 50, 60, 0.2f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, r.tx, r.ty, r.tz);
        const D3DXVECTOR3 pivot(50, 60, 0.25f);
        CTransEx t;
        t.SetMatrix(&m);
        t.SetPivot(&pivot);
        t.SetK(r.k);
        std::vector<CVertex2D> v(4, CVertex2D{50, 60, 0.25f, 1, 0});
        t.Apply(v.data(), sizeof(CVertex2D), 4);
        for (const CVertex2D& x : v) {
            EXPECT_NEAR(x.x, r.x, 1e-5f);
            EXPECT_NEAR(x.y, r.y, 1e-5f);
            EXPECT_NEAR(x.z, r.z, 1e-6f);
        }
    }
}

TEST(TransEx, StepsByTheStrideOverOtherLayouts) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 5, -5, 0);
    CTransEx t;
    t.SetMatrix(&m);
    t.SetK(0.0f);
    // This layout has no texels and so a shorter stride than CVertexUV2D. The second vertex is the
    // real check: (3, 4) must become (8, -1), and its colour must survive, which fails if the step
    // is too long or too short. The pivot is left at its default of zero.
    std::vector<CVertex2D> v = {{1, 2, 0, 1, 0xAu}, {3, 4, 0, 1, 0xBu}};
    t.Apply(v.data(), sizeof(CVertex2D), 2);
    EXPECT_FLOAT_EQ(v[0].x, 6.0f);
    EXPECT_FLOAT_EQ(v[0].y, -3.0f);
    EXPECT_FLOAT_EQ(v[1].x, 8.0f);
    EXPECT_FLOAT_EQ(v[1].y, -1.0f);
    EXPECT_EQ(v[0].color, 0xAu);
    EXPECT_EQ(v[1].color, 0xBu);
}

TEST(TruncateToInt, TruncatesTowardZeroAndClampsWhatNoIntHolds) {
    struct Row {
        float in;
        int out;
    };
    // Rounding would turn 127.5 into 128 and a floor would turn -2.9 into -3, so these rows pin
    // truncation. 3e9 is above INT_MAX, and a plain cast of such a value or of NaN to int is
    // undefined in C++, so those inputs need results of their own.
    for (const Row& r : {Row{2.9f, 2}, Row{-2.9f, -2}, Row{127.5f, 127}, Row{0.0f, 0}, Row{3e9f, INT_MAX},
                         Row{-3e9f, INT_MIN}, Row{std::nanf(""), 0}}) {
        EXPECT_EQ(TruncateToInt(r.in), r.out) << r.in;
    }
}

} // namespace
