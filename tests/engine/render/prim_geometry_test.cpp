// Lines, polygons and points on the recording device: the draw call each class makes for each type
// and vertex count, capacities, texel conversion, the screen-space transform, the world matrix, the
// states set before drawing and the 256-vertex bound.
#include "engine/render/prim_geometry.h"

#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"
#include "support/surface_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using gfx::CallKind;
using gfx::PrimitiveType;

// A texture of a given surface size that no device texture stands behind.
class SizedTexture final : public testsupport::SurfaceTexture<ITexture> {
public:
    SizedTexture(int w, int h) : SurfaceTexture(w, h) {}
};

// Fixture for every test below. GoogleTest skips a test's body when SetUp fails fatally but still
// runs TearDown, so StopRender is called even after a start that did not complete.
class GeometryTest : public testsupport::RenderTest {
protected:
    GeometryTest() : RenderTest({"geometry test", {}}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        // Drops the calls recorded while rendering started, so the first draw a test finds is its
        // own.
        Rec()->ClearCalls();
    }
    void TearDown() override { StopRender(); }
};

const CColor kWhite(0xFFFFFFFFu);

// Fills any of the six classes with n vertices along x.
template <class P>
void Fill(P* p, int n) {
    // Vertex i lands at (i, 2i, 0.5) with texel (i, i). A test can therefore tell from x alone
    // which vertex it is looking at, and y = 2x shows that the axes were not mixed up.
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3 pos(static_cast<float>(i), 2.0f * static_cast<float>(i), 0.5f);
        // The branch is chosen at compile time and the others are discarded, so P needs just the
        // add method of its own kind. Points take the last branch because they derive from neither
        // of the two tested bases.
        if constexpr (std::is_base_of_v<IPrimitivePolygon, P>) {
            const CSize texel(i, i);
            p->AddVertex(&pos, &kWhite, &texel);
        } else if constexpr (std::is_base_of_v<IPrimitiveLine, P>) {
            p->AddVertex(&pos, &kWhite);
        } else {
            p->AddPoint(&pos, &kWhite);
        }
    }
}

// One case of the draw table: how to build the primitive, then what the recorded draw must
// contain. The rows are filled by position, so the order of the fields matters.
struct DrawRow {
    const char* name;
    std::function<IPrimitive*(int type, int n)> make;
    int type;
    int vertices;
    int drawn; // 0: no draw call
    PrimitiveType primitive;
    uint32_t fvf;
    uint32_t stride;
};

// Returns a factory that builds a P on the heap, sets its type and fills it with n vertices. The
// caller owns the result and deletes it through IPrimitive.
template <class P>
std::function<IPrimitive*(int, int)> Maker() {
    return [](int type, int n) -> IPrimitive* {
        P* p = new P;
        // The type must be set here, before the primitive is drawn. For points the call is
        // compiled out, so the type given in their rows has no effect.
        if constexpr (!std::is_base_of_v<IPrimitivePoint, P>) p->SetType(type);
        Fill(p, n);
        return p;
    };
}

TEST_F(GeometryTest, EachClassDrawsItsTypeWithTheRightPrimitiveCount) {
    // Counts follow from the type: 5 vertices give 5 / 2 = 2 listed lines with one left over, or 5
    // - 1 = 4 in a strip; 7 give 7 / 3 = 2 listed triangles, and 6 in a strip give 6 - 2 = 4. Line
    // types 7 and 9 stand for unknown values, which draw as a list. Polygon strides are 8 bytes
    // longer than those of lines and points in the same space, which is the room for u and v.
    const DrawRow rows[] = {
        {"line list of 5", Maker<CLine2D>(), 0, 5, 2, PrimitiveType::LineList, 0x44, 20},
        {"line strip of 5", Maker<CLine2D>(), 1, 5, 4, PrimitiveType::LineStrip, 0x44, 20},
        {"line strip of 1", Maker<CLine2D>(), 1, 1, 0, PrimitiveType::LineStrip, 0x44, 20},
        {"line list of 1", Maker<CLine2D>(), 7, 1, 0, PrimitiveType::LineList, 0x44, 20},
        {"line list of 2, other type", Maker<CLine2D>(), 9, 2, 1, PrimitiveType::LineList, 0x44, 20},
        {"3D line list of 5", Maker<CLine3D>(), 0, 5, 2, PrimitiveType::LineList, 0x42, 16},
        {"3D line strip of 256", Maker<CLine3D>(), 1, 256, 255, PrimitiveType::LineStrip, 0x42, 16},
        {"polygon list of 7", Maker<CPolygon2D>(), 0, 7, 2, PrimitiveType::TriangleList, 0x144, 28},
        {"polygon fan of 3", Maker<CPolygon2D>(), 2, 3, 1, PrimitiveType::TriangleFan, 0x144, 28},
        {"polygon strip of 6", Maker<CPolygon2D>(), 1, 6, 4, PrimitiveType::TriangleStrip, 0x144, 28},
        {"polygon list of 2", Maker<CPolygon2D>(), 0, 2, 0, PrimitiveType::TriangleList, 0x144, 28},
        {"3D polygon list of 255", Maker<CPolygon3D>(), 0, 255, 85, PrimitiveType::TriangleList, 0x142, 24},
        {"3D polygon fan of 256", Maker<CPolygon3D>(), 2, 256, 254, PrimitiveType::TriangleFan, 0x142, 24},
        {"points, 1", Maker<CPoint2D>(), 0, 1, 1, PrimitiveType::PointList, 0x44, 20},
        {"points, 0", Maker<CPoint2D>(), 0, 0, 0, PrimitiveType::PointList, 0x44, 20},
        {"3D points, 256", Maker<CPoint3D>(), 0, 256, 256, PrimitiveType::PointList, 0x42, 16},
    };
    for (const DrawRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared for each row before the primitive is built, so building, filling and drawing are
        // all covered by the check for an empty call list.
        Rec()->ClearCalls();
        IPrimitive* p = r.make(r.type, r.vertices);
        ASSERT_NE(p, nullptr);
        p->Draw();
        delete p;
        const auto draws = Draws();
        // Looks at the whole call list and not just the draws: a primitive with too few vertices
        // must not set any state either. The continue also keeps the code below from indexing an
        // empty list.
        if (r.drawn == 0) {
            EXPECT_TRUE(Rec()->Calls().empty()) << "too few vertices touch nothing";
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        // In a recorded draw, a holds the primitive type, b the number of primitives (not
        // vertices) and c the vertex stride in bytes.
        EXPECT_EQ(draws[0].a, static_cast<uint32_t>(r.primitive));
        EXPECT_EQ(draws[0].b, static_cast<uint32_t>(r.drawn));
        EXPECT_EQ(draws[0].c, r.stride);
        EXPECT_EQ(draws[0].state.fvf, r.fvf);
    }
}

TEST_F(GeometryTest, CapacityFollowsTheTypeSetAtTheTimeOfTheCall) {
    CLine2D line;
    CPolygon3D polygon;
    CPoint2D points;
    struct Row {
        int type, line, polygon;
    };
    // Capacity counts primitives that fit in 256 vertices: 256 / 2 = 128 listed lines, 256 - 1 =
    // 255 in a strip, 256 / 3 = 85 listed triangles, 256 - 2 = 254 in a strip or fan. Type 2 is a
    // fan for polygons but unknown to lines, which fall back to the list, as both do for -1 and 3.
    // The objects are reused, so a capacity fixed at construction would fail.
    for (const Row& r : {Row{0, 128, 85}, Row{1, 255, 254}, Row{2, 128, 254}, Row{-1, 128, 85}, Row{3, 128, 85}}) {
        line.SetType(r.type);
        polygon.SetType(r.type);
        EXPECT_EQ(line.GetCapacity(), r.line) << r.type;
        EXPECT_EQ(polygon.GetCapacity(), r.polygon) << r.type;
    }
    EXPECT_EQ(points.GetCapacity(), 256);
}

TEST_F(GeometryTest, TexelsBecomePixelCentresOverTheSurfaceSize) {
    // Width and height differ so that dividing by the wrong one shows up in the results.
    SizedTexture texture(256, 128);
    CPolygon2D p;
    p.SetTexture(&texture);
    const D3DXVECTOR3 pos(0, 0, 0);
    // Each texel maps to (texel + 0.5) / size, so 32 across becomes 32.5 / 256. The first and last
    // texels stay half a texel inside the range 0 to 1.
    for (const CSize& texel : {CSize(0, 0), CSize(32, 16), CSize(255, 127)}) p.AddVertex(&pos, &kWhite, &texel);
    p.Draw();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto v = Vertices<CVertexUV2D>(draws[0]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f / 256);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f / 128);
    EXPECT_FLOAT_EQ(v[1].u, 32.5f / 256);
    EXPECT_FLOAT_EQ(v[1].v, 16.5f / 128);
    EXPECT_FLOAT_EQ(v[2].u, 255.5f / 256);
    EXPECT_FLOAT_EQ(v[2].v, 127.5f / 128);
}

TEST_F(GeometryTest, UntexturedPolygonsKeepTheirStoredTexels) {
    CPolygon3D p;
    const D3DXVECTOR3 pos(1, 2, 3);
    // With no texture there is no size to divide by, so the stored numbers must come out without
    // the half-texel shift. The negative value shows that the sign is kept too.
    const CSize texel(40, -7);
    for (int i = 0; i < 3; ++i) p.AddVertex(&pos, &kWhite, &texel);
    p.Draw();
    // at(0) throws if no draw was recorded, so the test fails there instead of reading past the
    // end.
    const auto v = Vertices<CVertexUV3D>(Draws().at(0));
    EXPECT_EQ(v[2].u, 40.0f);
    EXPECT_EQ(v[2].v, -7.0f);
    EXPECT_EQ(Draws().at(0).state.texture, nullptr);
}

TEST_F(GeometryTest, IdentityTransformDrawsVerticesExactlyAsAdded) {
    CLine2D line;
    // A pivot and a K are set but no matrix, so the transform is still the identity and neither
    // value may alter the output.
    const D3DXVECTOR3 pivot(320, 240, 0.5f);
    line.SetPivot(&pivot);
    line.SetK(0.7f);
    line.SetType(1);
    const D3DXVECTOR3 a(10.25f, 20.5f, 0.125f), b(630.75f, 470.0f, 0.875f);
    const CColor red(0xFFFF0000u), blue(0x800000FFu);
    line.AddVertex(&a, &red);
    line.AddVertex(&b, &blue);
    line.Draw();
    const auto v = Vertices<CVertex2D>(Draws().at(0));
    ASSERT_EQ(v.size(), 2u);
    // Compared exactly, not within a tolerance: moving a vertex to the pivot and back could
    // already round it. The chosen coordinates are exact in binary, so any difference comes from
    // the drawing path.
    EXPECT_EQ(v[0].x, 10.25f);
    EXPECT_EQ(v[0].y, 20.5f);
    EXPECT_EQ(v[0].z, 0.125f);
    EXPECT_EQ(v[0].rhw, 1.0f);
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
    EXPECT_EQ(v[1].x, 630.75f);
    EXPECT_EQ(v[1].z, 0.875f);
    EXPECT_EQ(v[1].color, 0x800000FFu);
}

TEST_F(GeometryTest, ScreenTransformRotatesAboutThePivotBeforeDrawing) {
    CPoint2D points;
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, 3.14159265f / 2);
    const D3DXVECTOR3 pivot(100, 100, 0.5f);
    points.SetMatrix(&m);
    points.SetPivot(&pivot);
    points.SetK(0.0f);
    // The point lies (10, 0) from the pivot. A quarter turn makes that (0, 10), and adding the
    // pivot back gives (100, 110). Turning about the origin instead would give (-100, 110).
    const D3DXVECTOR3 p(110, 100, 0.5f);
    points.AddPoint(&p, &kWhite);
    points.Draw();
    const auto v = Vertices<CVertex2D>(Draws().at(0));
    // The angle is a rounded pi / 2, so its cosine is not quite zero and x and y need a tolerance.
    EXPECT_NEAR(v[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(v[0].y, 110.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v[0].z, 0.5f);
}

TEST_F(GeometryTest, WorldSpaceSetsTheWorldTransformAndLeavesVerticesAlone) {
    CPolygon3D p;
    D3DXMATRIX world;
    D3DXMatrixRotationZ(&world, 0.5f);
    // Adds a shift along x to the rotation, so the matrix is plainly not the identity and both
    // parts have to reach the device.
    world._41 = 3.0f;
    p.SetWorldMatrix(&world);
    Fill(&p, 3);
    p.Draw();
    // Copies the record, so it stays usable after the result of Draws() is gone.
    const auto draw = Draws().at(0);
    EXPECT_EQ(std::memcmp(draw.state.transforms[static_cast<int>(gfx::TransformType::World)],
                          static_cast<const float*>(world), sizeof(float) * 16),
              0);
    const auto v = Vertices<CVertexUV3D>(draw);
    // Vertex 2 is still at (2, 4) as Fill placed it. Had the matrix been applied to the vertices
    // as well, x would be about 2.84.
    EXPECT_EQ(v[2].x, 2.0f);
    EXPECT_EQ(v[2].y, 4.0f);
}

TEST_F(GeometryTest, DrawingSetsTheBlendModeAndUnbindsTheTextureForLines) {
    // Mode 1 is additive: source alpha onto one.
    CLine3D line;
    // Mode 1 is checked here because the table of modes further down covers just 3, 2 and 0.
    line.SetBlend(1);
    Fill(&line, 2);
    line.Draw();
    const auto draw = Draws().at(0);
    EXPECT_EQ(draw.state.Rs(gfx::RenderState::DestBlend), gfx::kBlendOne);
    EXPECT_EQ(draw.state.texture, nullptr);
}

TEST_F(GeometryTest, AddsPastTheBoundAreIgnoredAndTheNextBlockSurvives) {
    // Two neighbouring blocks of the pool: overfilling the first must leave the pool's links whole.
    const int freeBefore = CLine2D::PoolFreeCount();
    CLine2D* first = new CLine2D;
    CLine2D* second = new CLine2D;
    first->SetType(1);
    // The last 44 of the 300 adds must be dropped. Written anyway, they would run past the end of
    // this block.
    Fill(first, 300);
    EXPECT_EQ(first->GetCount(), 256);
    // Slot 255 still holds the 256th vertex, so later adds are discarded and do not overwrite the
    // last slot.
    EXPECT_EQ(first->GetVertices()[255].x, 255.0f);
    first->Draw();
    EXPECT_EQ(Draws().at(0).b, 255u);
    // The order of release matters: first goes back last, so it is the block handed out next, as
    // the pointer comparisons below expect.
    delete second;
    delete first;
    EXPECT_EQ(CLine2D::PoolFreeCount(), freeBefore);
    // Last in, first out: the same two blocks come back in reverse order of their release.
    CLine2D* again1 = new CLine2D;
    CLine2D* again2 = new CLine2D;
    EXPECT_EQ(again1, first);
    EXPECT_EQ(again2, second);
    delete again1;
    delete again2;

    CPolygon2D polygon;
    Fill(&polygon, 400);
    EXPECT_EQ(polygon.GetCount(), 256);
    CPoint3D points;
    Fill(&points, 257);
    EXPECT_EQ(points.GetCount(), 256);
}

using testsupport::DeviceTexture;

TEST_F(GeometryTest, EachClassDrawsInItsBlendModeWithItsTextureOrNone) {
    DeviceTexture texture(GetDevice()->GetD3DDevice());
    ASSERT_EQ(texture.IsValid(), 1);
    struct Row {
        const char* name;
        std::function<IPrimitive*()> make;
        bool textured;
    };
    // Takes the concrete pointer type, because Fill picks its add method from the static type;
    // through IPrimitive* it would choose the wrong branch. Three vertices are the fewest that
    // make a polygon draw.
    const auto withTexture = [&texture](auto* p) {
        p->SetTexture(&texture);
        Fill(p, 3);
        return static_cast<IPrimitive*>(p);
    };
    const Row rows[] = {
        {"CLine2D", [] { auto* p = new CLine2D; Fill(p, 2); return static_cast<IPrimitive*>(p); }, false},
        {"CLine3D", [] { auto* p = new CLine3D; Fill(p, 2); return static_cast<IPrimitive*>(p); }, false},
        {"CPolygon2D", [&] { return withTexture(new CPolygon2D); }, true},
        {"CPolygon3D", [&] { return withTexture(new CPolygon3D); }, true},
        {"CPoint2D", [] { auto* p = new CPoint2D; Fill(p, 1); return static_cast<IPrimitive*>(p); }, false},
        {"CPoint3D", [] { auto* p = new CPoint3D; Fill(p, 1); return static_cast<IPrimitive*>(p); }, false},
    };
    // Each mode's blend operation and factors (multiply, subtractive, alpha blend).
    struct Mode {
        int mode;
        uint32_t op, src, dst;
    };
    for (const Mode& m : {Mode{3, gfx::kBlendOpAdd, gfx::kBlendZero, gfx::kBlendSrcColor},
                          Mode{2, gfx::kBlendOpSubtract, gfx::kBlendSrcAlpha, gfx::kBlendOne},
                          Mode{0, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha}}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + " in mode " + std::to_string(m.mode));
            // Whatever was bound before: lines and points unbind it, polygons bind their own.
            Rec()->SetTexture(0, texture.Device());
            // Puts the device in a mode other than the one under test: 0 when testing 3, otherwise
            // 3. Without this, a class that forgot to set its blend states could pass on those
            // left by the previous row.
            SetBlendMode(m.mode == 3 ? 0 : 3);
            // Comes after the preparation above, so the recorded calls are those of the primitive
            // alone.
            Rec()->ClearCalls();
            IPrimitive* p = r.make();
            p->SetBlend(m.mode);
            p->Draw();
            delete p;
            const auto draws = Draws();
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].state.Rs(gfx::RenderState::BlendOp), m.op);
            EXPECT_EQ(draws[0].state.Rs(gfx::RenderState::SrcBlend), m.src);
            EXPECT_EQ(draws[0].state.Rs(gfx::RenderState::DestBlend), m.dst);
            EXPECT_EQ(draws[0].state.texture, r.textured ? texture.Device() : nullptr);
        }
    }
}

TEST_F(GeometryTest, BothPolygonFormsTurnTexelsIntoCoordinatesOfTheirTexture) {
    DeviceTexture texture(GetDevice()->GetD3DDevice()); // a 64 x 32 surface
    ASSERT_EQ(texture.IsValid(), 1);
    // The third texel lies outside the 64 x 32 surface on both axes: -3 gives -2.5 / 64 and 40
    // gives 40.5 / 32, which is above 1. Coordinates must not be clamped or wrapped.
    const CSize texels[3] = {CSize(0, 0), CSize(32, 16), CSize(-3, 40)};
    const float wantU[3] = {0.5f / 64, 32.5f / 64, -2.5f / 64};
    const float wantV[3] = {0.5f / 32, 16.5f / 32, 40.5f / 32};
    const D3DXVECTOR3 pos(1, 2, 0.5f);

    CPolygon2D flat;
    CPolygon3D world;
    flat.SetTexture(&texture);
    world.SetTexture(&texture);
    for (const CSize& t : texels) {
        flat.AddVertex(&pos, &kWhite, &t);
        world.AddVertex(&pos, &kWhite, &t);
    }
    // The flat polygon is drawn first, so it is draws[0]; the two records are read below as
    // different vertex types.
    flat.Draw();
    world.Draw();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    const auto v2 = Vertices<CVertexUV2D>(draws[0]);
    const auto v3 = Vertices<CVertexUV3D>(draws[1]);
    ASSERT_EQ(v2.size(), 3u);
    ASSERT_EQ(v3.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v2[i].u, wantU[i]);
        EXPECT_FLOAT_EQ(v2[i].v, wantV[i]);
        EXPECT_FLOAT_EQ(v3[i].u, wantU[i]);
        EXPECT_FLOAT_EQ(v3[i].v, wantV[i]);
    }
}

TEST_F(GeometryTest, EveryClassIgnoresThe257thVertex) {
    struct Row {
        const char* name;
        std::function<IPrimitive*(int type, int n)> make;
        int type;
        int drawn; // primitives drawn from the 256 kept vertices
    };
    const Row rows[] = {
        {"CLine2D strip", Maker<CLine2D>(), 1, 255},      {"CLine3D list", Maker<CLine3D>(), 0, 128},
        {"CPolygon2D fan", Maker<CPolygon2D>(), 2, 254},  {"CPolygon3D list", Maker<CPolygon3D>(), 0, 85},
        {"CPoint2D", Maker<CPoint2D>(), 0, 256},          {"CPoint3D", Maker<CPoint3D>(), 0, 256},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rec()->ClearCalls();
        IPrimitive* p = r.make(r.type, 257);
        p->Draw();
        delete p;
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].b, static_cast<uint32_t>(r.drawn));
        // The vertices drawn are the first ones added; Fill puts vertex i at x = i.
        const size_t stride = draws[0].c;
        // The vertex count comes from the recorded bytes, because a type need not use all 256 kept
        // vertices: 85 listed triangles use 255.
        const size_t n = draws[0].bytes.size() / stride;
        float lastX = -1.0f;
        // Relies on x being the first float of each vertex format. Copying the bytes avoids
        // reading a float through a pointer that may not be aligned for it.
        std::memcpy(&lastX, draws[0].bytes.data() + (n - 1) * stride, sizeof lastX);
        // With n = 256 the last x must be 255; a 257th vertex written over the last slot would
        // leave 256 there.
        EXPECT_EQ(lastX, static_cast<float>(n - 1));
    }
    // The kept count, class by class.
    CLine2D l2;
    CLine3D l3;
    CPolygon2D p2;
    CPolygon3D p3;
    CPoint2D q2;
    CPoint3D q3;
    Fill(&l2, 257);
    Fill(&l3, 257);
    Fill(&p2, 257);
    Fill(&p3, 257);
    Fill(&q2, 257);
    Fill(&q3, 257);
    for (int count : {l2.GetCount(), l3.GetCount(), p2.GetCount(), p3.GetCount(), q2.GetCount(), q3.GetCount()})
        EXPECT_EQ(count, 256);
    EXPECT_EQ(l3.GetVertices()[255].x, 255.0f);
    // No texture is set and nothing has been drawn, so u is still the raw texel number.
    EXPECT_EQ(p3.GetVertices()[255].u, 255.0f);
    EXPECT_EQ(q2.GetVertices()[255].y, 510.0f);
}

TEST_F(GeometryTest, WithoutADeviceNothingIsDrawn) {
    // The device is shut down before the polygon is created, so construction, adding and drawing
    // all run without one. The vertices are still collected, and the failed draw leaves the count
    // at 3.
    GetDevice()->Term();
    CPolygon2D p;
    Fill(&p, 3);
    p.Draw(); // must not crash
    EXPECT_EQ(p.GetCount(), 3);
}

} // namespace
