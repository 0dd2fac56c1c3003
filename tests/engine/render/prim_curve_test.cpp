// Ellipses and spline ribbons on the recording device: rim positions and vertex counts, the inner
// primitive's space and pool, ribbon edges, colours and texels, strips for long ribbons, degenerate
// tangents, the point bound, the adaptive subdivision and the path's tangents.
#include "engine/render/prim_curve.h"

#include "engine/render/device.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"
#include "support/surface_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using gfx::CallKind;
using gfx::PrimitiveType;

// Each test gets a freshly started renderer and an emptied call record, so a test that draws once
// can ask for exactly one draw and index it as 0. Tests that draw several cases clear the record
// again before each one.
class CurveTest : public testsupport::RenderTest {
protected:
    CurveTest() : RenderTest({"curve test", {}}) {}

    // A fatal failure inside StartRender returns from SetUp at once, before Rec() is touched.
    // GoogleTest then skips the test body but still runs TearDown, so StopRender is also reached
    // after a failed start.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        // Whatever was recorded while the renderer started must go, or it could be counted among
        // the draws of the test.
        Rec()->ClearCalls();
    }
    void TearDown() override { StopRender(); }
};

// The top byte is alpha. Both constants are opaque, so a blend between them keeps alpha at 255
// while red, green and blue run from 0 to 255.
const CColor kWhite(0xFFFFFFFFu);
const CColor kBlack(0xFF000000u);

// An open strip of 32 segments needs 33 vertices, and the outline closes because the last vertex
// repeats the first.
TEST_F(CurveTest, OutlineEllipseIsAClosedStripOfThirtyTwoSegments) {
    CEllipsePm e;
    const D3DXVECTOR3 centre(100, 100, 0.5f);
    const D3DXVECTOR2 radius(10, 5);
    const CColor rim(0xFF00FF00u);
    e.SetCentre(&centre);
    e.SetRadius(&radius);
    // The first colour belongs to the centre and the second to the rim. An outline has no centre
    // vertex, so the black must not show up in any vertex checked below.
    e.SetColours(&kBlack, &rim);
    e.SetBlend(1);
    e.Draw();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::LineStrip));
    EXPECT_EQ(draws[0].b, 32u);
    EXPECT_EQ(draws[0].state.fvf, CVertex2D::kFvf);
    EXPECT_EQ(draws[0].state.Rs(gfx::RenderState::DestBlend), gfx::kBlendOne);
    const auto v = Vertices<CVertex2D>(draws[0]);
    ASSERT_EQ(v.size(), 33u);
    struct Row {
        int i;
        float x, y;
    };
    // Vertex i lies at i/32 of a full turn from the +x side. Vertex 8 is a quarter turn: x = 100 +
    // 10 * 0 and y = 100 + 5 * 1, giving (100, 105). The tolerance covers the rounding of sine and
    // cosine, which do not give an exact 0 there.
    for (const Row& r : {Row{0, 110, 100}, Row{8, 100, 105}, Row{16, 90, 100}, Row{24, 100, 95}, Row{32, 110, 100}}) {
        EXPECT_NEAR(v[r.i].x, r.x, 1e-4f) << r.i;
        EXPECT_NEAR(v[r.i].y, r.y, 1e-4f) << r.i;
    }
    for (const CVertex2D& x : v) {
        // Depth is copied from the centre with no arithmetic on it, so it can be compared exactly,
        // unlike x and y.
        EXPECT_EQ(x.z, 0.5f);
        EXPECT_EQ(x.color, 0xFF00FF00u);
    }
    // The inner line went back to its pool.
    EXPECT_EQ(CLine2D::PoolFreeCount(), 32);
}

TEST_F(CurveTest, FilledEllipseIsAFanFromTheCentreColourToTheRim) {
    CEllipsePm e;
    const D3DXVECTOR3 centre(320, 240, 0.25f);
    const D3DXVECTOR2 radius(50, 50);
    // A rim with alpha 0 shows that the alpha byte reaches the vertices as given and is not forced
    // to opaque.
    const CColor rim(0x00FF0000u);
    e.SetCentre(&centre);
    e.SetRadius(&radius);
    e.SetColours(&kWhite, &rim);
    e.SetFilled(1);
    e.Draw();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::TriangleFan));
    EXPECT_EQ(draws[0].b, 32u);
    const auto v = Vertices<CVertexUV2D>(draws[0]);
    // One centre vertex plus 33 rim vertices make 34, and a fan has two triangles fewer than
    // vertices, hence 32. Vertex 33 repeats vertex 1 to close the disc.
    ASSERT_EQ(v.size(), 34u);
    EXPECT_EQ(v[0].x, 320.0f);
    EXPECT_EQ(v[0].y, 240.0f);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
    EXPECT_NEAR(v[1].x, 370.0f, 1e-4f);
    EXPECT_NEAR(v[33].x, 370.0f, 1e-3f);
    EXPECT_NEAR(v[33].y, 240.0f, 1e-3f);
    for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(v[i].color, 0x00FF0000u);
    // The filled form uses a vertex format with texture coordinates even without a texture, so the
    // draw has to run with none bound rather than with one left from earlier.
    EXPECT_EQ(draws[0].state.texture, nullptr);
    EXPECT_EQ(CPolygon2D::PoolFreeCount(), 32);
}

TEST_F(CurveTest, EllipseInWorldSpaceDrawsWithItsMatrixAsWorldTransform) {
    CEllipsePm e;
    e.SetSpace(kSpaceWorld);
    const D3DXVECTOR2 radius(0.5f, 0.25f);
    e.SetRadius(&radius);
    D3DXMATRIX m;
    // The translation must appear in the world transform alone. The ellipse has no centre set, so
    // vertex 0 stays at x = 0.5, the radius; had the matrix been applied to the vertices as well,
    // it would be 0.6.
    D3DXMatrixTranslation(&m, 0.1f, 0.2f, 0.3f);
    e.SetMatrix(&m);
    e.SetColour(&kBlack);
    e.Draw();
    // With nothing drawn, at(0) throws, which GoogleTest reports as a failure of this test instead
    // of reading past the end.
    const auto draw = Draws().at(0);
    EXPECT_EQ(draw.state.fvf, CVertex3D::kFvf);
    EXPECT_EQ(std::memcmp(draw.state.transforms[static_cast<int>(gfx::TransformType::World)],
                          static_cast<const float*>(m), sizeof(float) * 16),
              0);
    const auto v = Vertices<CVertex3D>(draw);
    ASSERT_EQ(v.size(), 33u);
    EXPECT_NEAR(v[0].x, 0.5f, 1e-6f);
    EXPECT_EQ(v[0].color, 0xFF000000u);
}

TEST_F(CurveTest, ScreenEllipseHandsItsTransformToTheInnerPrimitive) {
    CEllipsePm e;
    const D3DXVECTOR3 centre(100, 100, 0.5f);
    const D3DXVECTOR2 radius(10, 10);
    e.SetCentre(&centre);
    e.SetRadius(&radius);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 50, 0, 0);
    e.SetMatrix(&m);
    e.Draw();
    const auto v = Vertices<CVertex2D>(Draws().at(0));
    // In screen space the matrix is applied to the vertices themselves: centre 100 + radius 10 +
    // translation 50 = 160. In world space the vertices stay untransformed and the device gets the
    // matrix.
    EXPECT_NEAR(v[0].x, 160.0f, 1e-4f);
}

// A ribbon of n points along x, 10 apart, tangent (10, 0, 0), half width 8.
void StraightRibbon(CSplinePm* r, int n, CColor from = kWhite, CColor to = kWhite) {
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3 p(10.0f * static_cast<float>(i), 100, 0.5f), t(10, 0, 0);
        const CSize a(i * 8, 0), b(i * 8, 16);
        // The first point takes one colour and the points after it the other, so a blend between
        // the two can happen in the first segment and nowhere else.
        const CColor c = i == 0 ? from : to;
        r->AddPoint(&p, &t, 8.0f, &c, &a, &b);
    }
}

TEST_F(CurveTest, RibbonVertexCountsPerStrip) {
    struct Row {
        int points;
        std::vector<uint32_t> strips; // triangles of each strip drawn
    };
    // A segment is cut into 8 steps of two triangles, so n points in one strip give (n - 1) * 16.
    // Sixteen points make 240 triangles from 242 vertices; a seventeenth would need 258, more than
    // the 256 a strip may hold. The next strip repeats the last point so that no segment is lost:
    // 32 points are 15 + 15 + 1 segments.
    const Row rows[] = {
        {0, {}},
        {1, {}},
        {2, {16}},
        {16, {240}},
        // Past one strip's 16 points the ribbon goes on in a second strip from point 15.
        {17, {240, 16}},
        {31, {240, 240}},
        {32, {240, 240, 16}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.points);
        Rec()->ClearCalls();
        CSplinePm ribbon;
        StraightRibbon(&ribbon, r.points);
        ribbon.Draw();
        const auto draws = Draws();
        // This has to stop the test on a mismatch, since the loop below uses one index for both
        // the draws and the expected strips.
        ASSERT_EQ(draws.size(), r.strips.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].a, static_cast<uint32_t>(PrimitiveType::TriangleStrip));
            EXPECT_EQ(draws[i].b, r.strips[i]);
            EXPECT_LE(draws[i].bytes.size(), 256 * sizeof(CVertexUV2D));
        }
        if (r.points == 17) {
            // The second strip starts on point 15 and ends on point 16.
            const auto v = Vertices<CVertexUV2D>(draws[1]);
            EXPECT_FLOAT_EQ(v.front().x, 150.0f);
            EXPECT_FLOAT_EQ(v.back().x, 160.0f);
        }
    }
    // The polygon behind each strip has to be returned, also when one ribbon needed three of them.
    EXPECT_EQ(CPolygon2D::PoolFreeCount(), 32);
}

TEST_F(CurveTest, RibbonEdgesLieAcrossTheTangent) {
    CSplinePm ribbon;
    const D3DXVECTOR3 p0(0, 0, 0), p1(100, 0, 0), t(100, 0, 0);
    const CSize a(0, 0), b(0, 32);
    ribbon.AddPoint(&p0, &t, 8.0f, &kWhite, &a, &b);
    ribbon.AddPoint(&p1, &t, 8.0f, &kWhite, &a, &b);
    ribbon.Draw();
    const CSplinePoint* pts = ribbon.GetPoints();
    for (int i = 0; i < 2; ++i) {
        // The edge distance is the half width, 8, although the tangent is 100 long: the tangent
        // gives the direction and its length must not scale the ribbon.
        EXPECT_FLOAT_EQ(pts[i].edgeA.y, 8.0f);
        EXPECT_FLOAT_EQ(pts[i].edgeB.y, -8.0f);
        EXPECT_FLOAT_EQ(pts[i].edgeA.x, pts[i].position.x);
    }
    const auto v = Vertices<CVertexUV2D>(Draws().at(0));
    // Eight steps have nine ends, at s = 0/8 to 8/8, each with an edge A and an edge B vertex.
    // Pair k is therefore at indices 2k and 2k + 1, which the other ribbon tests rely on too.
    ASSERT_EQ(v.size(), 18u);
    // Strip order: A, B of each pair; the middle pair at s = 4/8 lies half way.
    EXPECT_FLOAT_EQ(v[0].y, 8.0f);
    EXPECT_FLOAT_EQ(v[1].y, -8.0f);
    EXPECT_NEAR(v[8].x, 50.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v[17].x, 100.0f);
    EXPECT_FLOAT_EQ(v[17].y, -8.0f);
}

TEST_F(CurveTest, RibbonColoursAndTexelsInterpolateAndTruncate) {
    CSplinePm ribbon;
    const D3DXVECTOR3 p0(0, 0, 0), p1(100, 0, 0), t(100, 0, 0);
    const CSize a0(0, 0), b0(0, 15), a1(15, 0), b1(15, 15);
    ribbon.AddPoint(&p0, &t, 4.0f, &kBlack, &a0, &b0);
    ribbon.AddPoint(&p1, &t, 4.0f, &kWhite, &a1, &b1);
    ribbon.Draw();
    const auto v = Vertices<CVertexUV2D>(Draws().at(0));
    ASSERT_EQ(v.size(), 18u);
    // Middle pair (s = 4/8): 127.5 truncates to 127, alpha stays 255; texel 7.5 truncates to 7.
    EXPECT_EQ(v[8].color, 0xFF7F7F7Fu);
    EXPECT_EQ(v[9].color, 0xFF7F7F7Fu);
    // Without a texture the truncated texel itself is stored as the coordinate. With a texture
    // bound it is turned into a fraction of the image size, as the textured test below checks.
    EXPECT_EQ(v[8].u, 7.0f);
    EXPECT_EQ(v[9].v, 15.0f);
    // s = 1/8: 31.875 -> 31.
    EXPECT_EQ(v[2].color, 0xFF1F1F1Fu);
    EXPECT_EQ(v[0].color, 0xFF000000u);
    EXPECT_EQ(v[17].color, 0xFFFFFFFFu);
}

TEST_F(CurveTest, RibbonColoursInterpolateEachByteOnItsOwn) {
    struct Row {
        uint32_t from, to;
        int pair;      // s = pair / 8
        uint32_t want; // alpha, red, green, blue each start * (1 - s) + end * s, truncated
    };
    // In the first row alpha goes from 128 to 255, and half way is 191.5, truncated to 191 (BF).
    // In the second, at s = 2/8, red goes from 16 to 80 and gives 32 (20). Blending the packed
    // number as a whole would carry between the bytes. The last row has equal ends, which must
    // come through truncation unchanged.
    for (const Row& r : {Row{0x80FF0000u, 0xFF0000FFu, 4, 0xBF7F007Fu}, Row{0x00102030u, 0xFF50A0F0u, 2, 0x3F204060u},
                         Row{0xFF00FF00u, 0x0000FF00u, 6, 0x3F00FF00u}, Row{0x12345678u, 0x12345678u, 3, 0x12345678u}}) {
        SCOPED_TRACE(r.pair);
        Rec()->ClearCalls();
        CSplinePm ribbon;
        const D3DXVECTOR3 p0(0, 0, 0), p1(100, 0, 0), t(100, 0, 0);
        const CSize texel(0, 0);
        const CColor from(r.from), to(r.to);
        ribbon.AddPoint(&p0, &t, 4.0f, &from, &texel, &texel);
        ribbon.AddPoint(&p1, &t, 4.0f, &to, &texel, &texel);
        ribbon.Draw();
        const auto v = Vertices<CVertexUV2D>(Draws().at(0));
        ASSERT_EQ(v.size(), 18u);
        EXPECT_EQ(v[2 * r.pair].color, r.want) << std::hex << v[2 * r.pair].color;
        EXPECT_EQ(v[2 * r.pair + 1].color, r.want) << std::hex << v[2 * r.pair + 1].color;
    }
}

// A tangent with no x or y part has no direction across it in the plane of the ribbon, and
// normalising that zero length would divide by zero. The half width of 6 is then ignored and the
// ribbon has no width there, but it is still drawn.
TEST_F(CurveTest, ZeroOrUpwardTangentsPutBothEdgesOnThePoint) {
    for (const D3DXVECTOR3& tangent : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, -1)}) {
        Rec()->ClearCalls();
        CSplinePm ribbon;
        const D3DXVECTOR3 p0(10, 20, 0.5f), p1(30, 20, 0.5f);
        const CSize a(0, 0), b(0, 8);
        ribbon.AddPoint(&p0, &tangent, 6.0f, &kWhite, &a, &b);
        ribbon.AddPoint(&p1, &tangent, 6.0f, &kWhite, &a, &b);
        ribbon.Draw();
        const CSplinePoint* pts = ribbon.GetPoints();
        EXPECT_EQ(pts[0].edgeA, p0);
        EXPECT_EQ(pts[0].edgeB, p0);
        EXPECT_EQ(pts[1].edgeA, p1);
        const auto v = Vertices<CVertexUV2D>(Draws().at(0));
        for (const CVertexUV2D& x : v) {
            ASSERT_TRUE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z));
        }
    }
}

TEST_F(CurveTest, RibbonPointsPastTheBoundAreIgnored) {
    CSplinePm ribbon;
    EXPECT_EQ(ribbon.GetCapacity(), 256);
    const D3DXVECTOR3 p(0, 0, 0), t(1, 0, 0);
    const CSize a(0, 0);
    int last = 0;
    // AddPoint returns the count after the call. Points 257 to 300 change nothing and still return
    // 256, so a caller sees a full ribbon as a count that stops rising.
    for (int i = 0; i < 300; ++i) last = ribbon.AddPoint(&p, &t, 1.0f, &kWhite, &a, &a);
    EXPECT_EQ(last, 256);
    EXPECT_EQ(ribbon.GetCount(), 256);
}

TEST_F(CurveTest, RibbonInWorldSpaceUsesTheWorldMatrixAndItsTexture) {
    CSplinePm ribbon;
    ribbon.SetSpace(kSpaceWorld);
    StraightRibbon(&ribbon, 3);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 2, 2);
    ribbon.SetMatrix(&m);
    ribbon.SetBlend(1);
    ribbon.Draw();
    const auto draw = Draws().at(0);
    EXPECT_EQ(draw.state.fvf, CVertexUV3D::kFvf);
    EXPECT_EQ(draw.b, 32u);
    EXPECT_EQ(draw.state.transforms[static_cast<int>(gfx::TransformType::World)][0], 2.0f);
    // World space takes its inner polygon from a different class than screen space, with a pool of
    // its own to be returned to.
    EXPECT_EQ(CPolygon3D::PoolFreeCount(), 32);
}

// A textured ribbon, as the laser draws its beam, in either space: its strip is drawn with the
// ribbon's texture bound, and each vertex's image pixel becomes the texture coordinate of that
// texel's centre. The texels run from the left column to the right one along the ribbon and from
// the top row (edge A) to the bottom row (edge B) across it.
TEST_F(CurveTest, TexturedRibbonBindsItsTextureAndTurnsTexelsIntoCoordinates) {
    testsupport::DeviceTexture texture(GetDevice()->GetD3DDevice()); // 64 x 32
    ASSERT_EQ(texture.IsValid(), 1);
    struct Uv {
        float u, v;
    };
    // Space 0 is screen space. The two spaces use different vertex types, so the coordinates are
    // copied into one plain list and a single table of expectations serves both.
    for (const int space : {0, kSpaceWorld}) {
        SCOPED_TRACE(space);
        Rec()->ClearCalls();
        CSplinePm ribbon;
        ribbon.SetSpace(space);
        ribbon.SetTexture(&texture);
        const D3DXVECTOR3 p0(0, 0, 0), p1(100, 0, 0), t(100, 0, 0);
        // The texels are the corners of the 64 x 32 image, counted from 0, so the last column is
        // 63 and the last row 31.
        const CSize a0(0, 0), b0(0, 31), a1(63, 0), b1(63, 31);
        ribbon.AddPoint(&p0, &t, 24.0f, &kWhite, &a0, &b0);
        ribbon.AddPoint(&p1, &t, 24.0f, &kWhite, &a1, &b1);
        ribbon.Draw();
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].state.texture, texture.Device());
        std::vector<Uv> uv;
        if (space == kSpaceWorld) {
            for (const CVertexUV3D& v : Vertices<CVertexUV3D>(draws[0])) uv.push_back({v.u, v.v});
        } else {
            for (const CVertexUV2D& v : Vertices<CVertexUV2D>(draws[0])) uv.push_back({v.u, v.v});
        }
        ASSERT_EQ(uv.size(), 18u);
        struct Row {
            int vertex;
            float u, v;
        };
        const Row rows[] = {
            {0, 0.5f / 64, 0.5f / 32},   // edge A of the first point: texel (0, 0)
            {1, 0.5f / 64, 31.5f / 32},  // edge B: texel (0, 31)
            {8, 31.5f / 64, 0.5f / 32},  // half way: 31.5 truncated to texel 31
            {9, 31.5f / 64, 31.5f / 32},
            {16, 63.5f / 64, 0.5f / 32}, // the last point: texel (63, 0) and (63, 31)
            {17, 63.5f / 64, 31.5f / 32},
        };
        for (const Row& r : rows) {
            EXPECT_FLOAT_EQ(uv[static_cast<size_t>(r.vertex)].u, r.u) << r.vertex;
            EXPECT_FLOAT_EQ(uv[static_cast<size_t>(r.vertex)].v, r.v) << r.vertex;
        }
    }
}

// A polygon that only counts what is added to it.
class CountingPolygon final : public IPrimitivePolygon {
public:
    void Draw() override {}
    void SetBlend(int) override {}
    // The capacity is reported as 0 but the list takes any number of vertices, so the polygon
    // itself never cuts short the counts the tests compare.
    int GetCapacity() override { return 0; }
    void SetType(int) override {}
    // Positions are copied, so the pointer has to be valid only during the call. Colour and texel
    // are not read.
    void AddVertex(const D3DXVECTOR3* position, const CColor*, const CSize*) override {
        positions.push_back(*position);
    }
    void SetTexture(ITexture*) override {}
    std::vector<D3DXVECTOR3> positions;
};

// The edges are fixed at 4 above and below the point whatever the tangent is. A ribbon derives
// them from the tangent, but here the subdivision is tested on its own, with edges known in
// advance.
CSplinePoint SegmentPoint(D3DXVECTOR3 position, D3DXVECTOR3 tangent) {
    CSplinePoint p;
    p.position = position;
    p.tangent = tangent;
    p.edgeA = position + D3DXVECTOR3(0, 4, 0);
    p.edgeB = position - D3DXVECTOR3(0, 4, 0);
    p.halfWidth = 4.0f;
    p.color = kWhite;
    return p;
}

TEST_F(CurveTest, SubdivisionAddsOnePairForAStraightSegmentAndMoreForACurvedOne) {
    const CSplinePoint a = SegmentPoint({0, 0, 0}, {100, 0, 0});
    const CSplinePoint b = SegmentPoint({100, 0, 0}, {100, 0, 0});
    CountingPolygon straight;
    TessellateSplineSegment(&straight, &a, &b, 0.0f, 1.0f);
    // One pair, not two: the segment adds the pair at its start and leaves out the one at its end,
    // so a caller that joins segments has to add the final pair itself.
    ASSERT_EQ(straight.positions.size(), 2u);
    EXPECT_FLOAT_EQ(straight.positions[0].y, 4.0f);
    EXPECT_FLOAT_EQ(straight.positions[1].y, -4.0f);

    // A quarter turn: each flat piece adds a pair at its start, in curve order.
    const CSplinePoint c = SegmentPoint({0, 0, 0}, {100, 0, 0});
    const CSplinePoint d = SegmentPoint({100, 100, 0}, {0, 100, 0});
    CountingPolygon curved;
    TessellateSplineSegment(&curved, &c, &d, 0.0f, 1.0f);
    EXPECT_GT(curved.positions.size(), 8u);
    EXPECT_EQ(curved.positions.size() % 2, 0u);
    // Even indices are edge A, so stepping by two follows one edge along the curve. It climbs from
    // y = 4 towards 104, and a piece added out of order would make it fall.
    for (size_t i = 2; i < curved.positions.size(); i += 2) EXPECT_GE(curved.positions[i].y, curved.positions[i - 2].y);
}

TEST_F(CurveTest, SubdivisionOfADegenerateSegmentEnds) {
    struct Row {
        const char* name;
        CSplinePoint a, b;
    };
    // Comparisons with NaN are false, so a subdivision that stopped on a flatness test alone might
    // never stop. The other rows have a chord of length zero, or tangents far longer than the
    // chord that turn the curve back on itself.
    const float nan = std::nanf("");
    const Row rows[] = {
        {"one point, no tangents", SegmentPoint({5, 5, 0}, {0, 0, 0}), SegmentPoint({5, 5, 0}, {0, 0, 0})},
        {"one point, opposed tangents", SegmentPoint({5, 5, 0}, {10, 0, 0}), SegmentPoint({5, 5, 0}, {-10, 0, 0})},
        {"not a number", SegmentPoint({nan, 0, 0}, {1, 0, 0}), SegmentPoint({1, 0, 0}, {1, 0, 0})},
        {"a cusp", SegmentPoint({0, 0, 0}, {300, 0, 0}), SegmentPoint({10, 0, 0}, {-300, 0, 0})},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CountingPolygon polygon;
        TessellateSplineSegment(&polygon, &r.a, &r.b, 0.0f, 1.0f);
        // Even a segment that collapses to a point gives its starting pair, and the upper limit of
        // 256 pairs shows that the splitting is bounded for input that never becomes flat.
        EXPECT_GE(polygon.positions.size(), 2u);
        EXPECT_LE(polygon.positions.size(), 2u * 256);
    }
}

TEST_F(CurveTest, PathDerivesTangentsFromItsPoints) {
    CSplinePath* path = new CSplinePath;
    ASSERT_NE(path, nullptr);
    const CSize a(0, 0), b(0, 8);
    for (int i = 0; i < 4; ++i) {
        // With a spacing of 20 the end neighbours continue the row: before the first point 40 + 3
        // * (0 - 20) = -20, and after the last 20 + 3 * (60 - 40) = 80. The end tangents therefore
        // see the same 20 on both sides as the inner ones.
        const D3DXVECTOR3 p(20.0f * static_cast<float>(i), 50, 0.5f);
        path->AddPoint(&p, 5.0f, &kWhite, &a, &b);
    }
    // The ribbon is filled by Draw, so its points and tangents are read after this call.
    path->Draw();
    const CSplinePm* ribbon = path->GetRibbon();
    ASSERT_EQ(ribbon->GetCount(), 4);
    // Evenly spaced points on a line: every tangent is the spacing along the line, the ends too.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ribbon->GetPoints()[i].tangent.x, 20.0f, 1e-4f) << i;
        EXPECT_NEAR(ribbon->GetPoints()[i].tangent.y, 0.0f, 1e-4f) << i;
        EXPECT_FLOAT_EQ(ribbon->GetPoints()[i].edgeA.y, 55.0f) << i;
    }
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].b, 3u * 16);
    // Drawing again hands the ribbon the same points, not a second copy.
    path->Draw();
    EXPECT_EQ(path->GetRibbon()->GetCount(), 4);
    delete path;
}

TEST_F(CurveTest, PathWeightsEachDifferenceByTheOthersLengthAndExtrapolatesItsEnds) {
    // Points on a line at x = 0, 20, 30, 60. Each tangent is (d- |d+| + d+ |d-|) / (|d-| + |d+|);
    // the ends take the neighbours p2 + 3 (p0 - p1) = -30 and p1 + 3 (p3 - p2) = 110.
    const float xs[4] = {0, 20, 30, 60};
    // These come to 24, 13.33, 15 and 37.5. The shorter difference counts for more: between 20 and
    // 10 the result is 13.33, below the plain mean of 15, while weighting each by its own length
    // would give 16.67.
    const float want[4] = {
        (30.0f * 20 + 20.0f * 30) / 50, // d- 30 (from -30), d+ 20
        (20.0f * 10 + 10.0f * 20) / 30, // d- 20, d+ 10
        (10.0f * 30 + 30.0f * 10) / 40, // d- 10, d+ 30
        (30.0f * 50 + 50.0f * 30) / 80, // d- 30, d+ 50 (to 110)
    };
    CSplinePath path;
    const CSize a(0, 0), b(0, 8);
    for (float x : xs) {
        const D3DXVECTOR3 p(x, 50, 0.5f);
        path.AddPoint(&p, 5.0f, &kWhite, &a, &b);
    }
    path.Draw();
    const CSplinePm* ribbon = path.GetRibbon();
    ASSERT_EQ(ribbon->GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ribbon->GetPoints()[i].tangent.x, want[i], 1e-4f) << i;
        EXPECT_EQ(ribbon->GetPoints()[i].tangent.y, 0.0f) << i;
        EXPECT_EQ(ribbon->GetPoints()[i].position.x, xs[i]) << i;
    }

    // A bend: at the corner d- (10, 0) is weighted by |d+| 30 and d+ (0, 30) by |d-| 10, over 40,
    // giving (7.5, 7.5); weighting each by its own length would give (2.5, 22.5).
    CSplinePath bend;
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(10, 30, 0)})
        bend.AddPoint(&p, 2.0f, &kWhite, &a, &b);
    bend.Draw();
    // The corner is the one point whose two neighbours are both real; the tangents at the ends
    // depend on extrapolated ones.
    EXPECT_NEAR(bend.GetRibbon()->GetPoints()[1].tangent.x, 7.5f, 1e-4f);
    EXPECT_NEAR(bend.GetRibbon()->GetPoints()[1].tangent.y, 7.5f, 1e-4f);
}

TEST_F(CurveTest, PathWithCoincidentPointsStaysFinite) {
    CSplinePath path;
    const CSize a(0, 0);
    // At the first two points both differences are zero, so the weighted mean would be 0 / 0. At
    // the third, d- is 0 and d+ is 30, and each product has a zero factor, so the tangent is zero
    // there and the edges must fall on the point instead of becoming NaN.
    const D3DXVECTOR3 same(30, 30, 0.5f), other(60, 30, 0.5f);
    for (const D3DXVECTOR3& p : {same, same, same, other}) path.AddPoint(&p, 4.0f, &kWhite, &a, &a);
    path.Draw();
    for (int i = 0; i < path.GetRibbon()->GetCount(); ++i) {
        const CSplinePoint& p = path.GetRibbon()->GetPoints()[i];
        ASSERT_TRUE(std::isfinite(p.tangent.x) && std::isfinite(p.tangent.y)) << i;
        ASSERT_TRUE(std::isfinite(p.edgeA.x) && std::isfinite(p.edgeB.y)) << i;
    }
    for (const auto& draw : Draws()) {
        for (const CVertexUV2D& v : Vertices<CVertexUV2D>(draw)) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
    // Fewer than three points draw nothing.
    Rec()->ClearCalls();
    CSplinePath two;
    two.AddPoint(&same, 4.0f, &kWhite, &a, &a);
    two.AddPoint(&other, 4.0f, &kWhite, &a, &a);
    two.Draw();
    EXPECT_TRUE(Draws().empty());
    // The path returns before handing anything to its ribbon, so the ribbon stays empty as well as
    // undrawn.
    EXPECT_EQ(two.GetRibbon()->GetCount(), 0);
}

} // namespace
