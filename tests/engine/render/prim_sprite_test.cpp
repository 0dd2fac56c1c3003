// Sprite and text primitives on the recording device: rectangle vertex order and texels, mirrored
// rectangles, capacity and the rectangle bound, forwarding to the embedded polygon, and text laid
// out through a font (missing glyphs, double-byte characters, the first font kept, no font).
#include "engine/render/prim_sprite.h"

#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"
#include "support/surface_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using gfx::CallKind;

// A font whose atlas has 16 x 16 cells for the codes it is given, on a 256 x 256 surface.
class TableFont final : public testsupport::SurfaceTexture<IFont> {
public:
    // The map gives each character code the top left texel of its cell, carried in the x and y of
    // a CSize. A code left out of the map is a glyph the font does not have.
    explicit TableFont(std::map<int, CSize> cells) : SurfaceTexture(256, 256), cells_(std::move(cells)) {}
    int GetGlyphRect(int code, CRect& out) override {
        // The rectangle is zeroed before the lookup, so a missing code returns 0 with an empty
        // rectangle and not the caller's old values. A code stored at (32, 48) returns 1 with (32,
        // 48, 48, 64).
        out = CRect(0, 0, 0, 0);
        auto it = cells_.find(code);
        if (it == cells_.end()) return 0;
        out = CRect(it->second.x, it->second.y, it->second.x + 16, it->second.y + 16);
        return 1;
    }

private:
    std::map<int, CSize> cells_;
};

// The service list is empty, unlike that of the scene tests: the primitives here are locals of
// each test and draw themselves, with no scene queue between them and the device.
class SpriteTest : public testsupport::RenderTest {
protected:
    SpriteTest() : RenderTest({"sprite test", {}}) {}

    void SetUp() override {
        // A fatal failure inside StartRender ends SetUp here, before the recorder is used.
        // Clearing the calls afterwards drops whatever start-up recorded, so a test counts only
        // its own draws.
        ASSERT_NO_FATAL_FAILURE(StartRender());
        Rec()->ClearCalls();
    }
    void TearDown() override { StopRender(); }

    // The vertices of the one draw call recorded; none when there was not exactly one.
    template <class V>
    std::vector<V> DrawnVertices() {
        const auto draws = Draws();
        // Zero draws and several draws both give an empty vector, so callers must assert the size
        // before they index into it.
        if (draws.size() != 1) return {};
        return Vertices<V>(draws[0]);
    }
};

const CColor kWhite(0xFFFFFFFFu);

// One expected vertex: the position, and the texel as whole numbers. The texels are compared with
// the polygon's stored vertices, which are not yet divided by the surface size.
struct Corner {
    float x, y;
    int tu, tv;
};

void ExpectCorners(const CVertexUV2D* v, int n, const std::vector<Corner>& want, float z) {
    // This stops the helper before the loop could index past the end of want. Exact float
    // comparison works below because the coordinates and depths used, such as 0.25 and 0.5, have
    // exact float values.
    ASSERT_EQ(static_cast<size_t>(n), want.size());
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, want[i].x);
        EXPECT_EQ(v[i].y, want[i].y);
        EXPECT_EQ(v[i].z, z);
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].u, static_cast<float>(want[i].tu));
        EXPECT_EQ(v[i].v, static_cast<float>(want[i].tv));
    }
}

// With left, top, right, bottom as 10, 20, 42, 52 the six vertices are top left, top right, bottom
// left, then top right, bottom left, bottom right. The shared diagonal is stored twice because a
// triangle list shares no vertices. Other tests rely on vertex 0 being the top left corner and
// vertex 5 the bottom right.
TEST_F(SpriteTest, AddRectAddsTwoTrianglesInCornerOrder) {
    struct Row {
        const char* name;
        CFloatRect dest;
        std::vector<Corner> want;
    };
    const Row rows[] = {
        {"plain", CFloatRect(10, 20, 42, 52),
         {{10, 20, 0, 0}, {42, 20, 32, 0}, {10, 52, 0, 32}, {42, 20, 32, 0}, {10, 52, 0, 32}, {42, 52, 32, 32}}},
        // Right before left: the texels stay with their sides, so the image is mirrored.
        {"mirrored", CFloatRect(42, 20, 10, 52),
         {{42, 20, 0, 0}, {10, 20, 32, 0}, {42, 52, 0, 32}, {10, 20, 32, 0}, {42, 52, 0, 32}, {10, 52, 32, 32}}},
        {"upside down", CFloatRect(10, 52, 42, 20),
         {{10, 52, 0, 0}, {42, 52, 32, 0}, {10, 20, 0, 32}, {42, 52, 32, 0}, {10, 20, 0, 32}, {42, 20, 32, 32}}},
    };
    const CRect src(0, 0, 32, 32);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // AddRect appends, so each row needs a fresh sprite; a reused one would hold 12 vertices
        // on the second row and fail the size check.
        CSprite2D sprite;
        sprite.AddRect(&r.dest, 0.5f, &kWhite, &src);
        ExpectCorners(sprite.GetPolygon()->GetVertices(), sprite.GetPolygon()->GetCount(), r.want, 0.5f);
    }
}

TEST_F(SpriteTest, AddRectIntConvertsTheDestination) {
    CSprite2D sprite;
    // The four source values all differ, so a swapped side shows up: the top left vertex must
    // carry texel (1, 2) and the bottom right (3, 4). The negative left edge checks that the sign
    // survives the conversion to float.
    const CRect dest(-5, 7, 11, 30), src(1, 2, 3, 4);
    sprite.AddRectInt(&dest, 0.25f, &kWhite, &src);
    ExpectCorners(sprite.GetPolygon()->GetVertices(), sprite.GetPolygon()->GetCount(),
                  {{-5, 7, 1, 2}, {11, 7, 3, 2}, {-5, 30, 1, 4}, {11, 7, 3, 2}, {-5, 30, 1, 4}, {11, 30, 3, 4}},
                  0.25f);
}

TEST_F(SpriteTest, HoldsFortyTwoRectanglesAndIgnoresFurtherOnesWhole) {
    CSprite2D sprite;
    CSprite3D sprite3;
    EXPECT_EQ(sprite.GetCapacity(), 42);
    EXPECT_EQ(sprite3.GetCapacity(), 42);
    const CRect src(0, 0, 8, 8);
    // Fifty rectangles would need 300 vertices. The 43rd and later ones must leave nothing behind,
    // so the count stops at 42 * 6 = 252, a whole number of rectangles.
    for (int i = 0; i < 50; ++i) {
        const CFloatRect dest(static_cast<float>(i), 0, static_cast<float>(i) + 8, 8);
        sprite.AddRect(&dest, 0.5f, &kWhite, &src);
        sprite3.AddRect(&dest, 0.5f, &kWhite, &src);
    }
    EXPECT_EQ(sprite.GetPolygon()->GetCount(), 252);
    EXPECT_EQ(sprite3.GetPolygon()->GetCount(), 252);
    sprite.Draw();
    const auto draws = Rec()->CallsOf(CallKind::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(gfx::PrimitiveType::TriangleList));
    // For this call a holds the primitive type and b the number of triangles, not vertices: 252 /
    // 3 = 84.
    EXPECT_EQ(draws[0].b, 84u);
}

TEST_F(SpriteTest, BlendTransformAndTextureLiveInTheEmbeddedPolygon) {
    TableFont texture({});
    CSprite2D sprite;
    sprite.SetBlend(3);
    sprite.SetTexture(&texture);
    const D3DXVECTOR3 pivot(1, 2, 3);
    sprite.SetPivot(&pivot);
    sprite.SetK(0.5f);
    EXPECT_EQ(sprite.GetPolygon()->GetBlend(), 3);
    EXPECT_EQ(sprite.GetPolygon()->GetTexture(), &texture);
    // The pivot is compared by value, while the texture above is compared by address: the sprite
    // must keep the very texture it was given.
    EXPECT_EQ(*sprite.GetPolygon()->GetTransEx()->GetPivot(), pivot);
    EXPECT_EQ(sprite.GetPolygon()->GetTransEx()->GetK(), 0.5f);
    EXPECT_EQ(sprite.GetPolygon()->GetType(), 0);

    CSprite3D sprite3;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    sprite3.SetWorldMatrix(&world);
    EXPECT_EQ(*sprite3.GetPolygon()->GetWorldMatrix(), world);

    CFont2D text;
    text.SetBlend(5);
    // The text takes the sprite's whole transform in one call. The pivot read back through text,
    // sprite and polygon shows that the values passed down all three levels.
    text.SetTransEx(sprite.GetPolygon()->GetTransEx());
    EXPECT_EQ(text.GetSprite()->GetPolygon()->GetBlend(), 5);
    EXPECT_EQ(*text.GetSprite()->GetPolygon()->GetTransEx()->GetPivot(), pivot);
    EXPECT_EQ(text.GetCapacity(), 42);
}

TEST_F(SpriteTest, ATiltedSpriteDrawsWithinTheDepthExtentAboutItsPivot) {
    struct Row {
        float angle, k;
    };
    for (const Row& r : {Row{0.5f, 0.25f}, Row{1.0f, 0.1f}, Row{-1.2f, 0.3f}}) {
        SCOPED_TRACE(r.angle);
        Rec()->ClearCalls();
        CSprite2D sprite;
        D3DXMATRIX m;
        // Turning about y trades width for depth. An edge 20 pixels from the pivot at angle 0.5
        // moves about 9.6 units in depth, far more than the k of 0.25, so the depths have to be
        // scaled down to stay between 0.25 and 0.75.
        D3DXMatrixRotationY(&m, r.angle);
        const D3DXVECTOR3 pivot(320, 240, 0.5f);
        sprite.SetMatrix(&m);
        sprite.SetPivot(&pivot);
        sprite.SetK(r.k);
        const CFloatRect dest(300, 220, 340, 260);
        const CRect src(0, 0, 8, 8);
        sprite.AddRect(&dest, 0.5f, &kWhite, &src);
        sprite.Draw();
        const auto v = DrawnVertices<CVertexUV2D>();
        ASSERT_EQ(v.size(), 6u);
        // The rectangle runs from 300 to 340 about a pivot at 320, so each side starts 20 pixels
        // away and ends 20 * cos(angle) away, about 17.6 at angle 0.5.
        const float halfWidth = 20.0f * std::cos(r.angle);
        for (const CVertexUV2D& x : v) {
            EXPECT_GE(x.z, 0.5f - r.k - 1e-6f);
            EXPECT_LE(x.z, 0.5f + r.k + 1e-6f);
            // Turning about y narrows the quad about the pivot's x and leaves y alone.
            EXPECT_NEAR(std::fabs(x.x - 320.0f), std::fabs(halfWidth), 1e-3f);
            EXPECT_NEAR(std::fabs(x.y - 240.0f), 20.0f, 1e-3f);
        }
        // Left and right edges go to opposite sides of the pivot's depth.
        EXPECT_LT((v[0].z - 0.5f) * (v[1].z - 0.5f), 0.0f);
    }
}

// The rectangles a text primitive holds, as (left, top, right, bottom) of each six-vertex group.
template <class Font>
std::vector<CFloatRect> Rects(const Font& text) {
    const auto* poly = text.GetSprite()->GetPolygon();
    std::vector<CFloatRect> out;
    // The bound i + 5 admits only complete groups of six, and an empty polygon gives an empty
    // list. Vertices 0 and 5 are opposite corners in the order AddRect writes, so the two give the
    // whole rectangle.
    for (int i = 0; i + 5 < poly->GetCount(); i += 6) {
        const auto* v = poly->GetVertices() + i;
        out.emplace_back(v[0].x, v[0].y, v[5].x, v[5].y);
    }
    return out;
}

TEST_F(SpriteTest, TextTakesOneCellPerCharacterAndSkipsMissingGlyphs) {
    struct Row {
        const char* name;
        std::map<int, CSize> cells;
        const char* text;
        std::vector<CFloatRect> want;
    };
    // Cells are 16 wide and start at x = 100. A missing glyph still uses up its cell, so B stays
    // at 116 when A is absent. In the double-byte row the character takes 100, the line feed 116
    // with nothing drawn, and B lands at 132 on the same line.
    const Row rows[] = {
        {"both glyphs", {{'A', {0, 0}}, {'B', {16, 0}}}, "AB", {{100, 50, 116, 66}, {116, 50, 132, 66}}},
        {"no A", {{'B', {16, 0}}}, "AB", {{116, 50, 132, 66}}},
        // A double-byte character is one code and one cell; a line feed is one more cell.
        {"double byte", {{0x82A0, {32, 0}}, {'B', {16, 0}}}, "\x82\xA0\nB", {{100, 50, 116, 66}, {132, 50, 148, 66}}},
        {"empty", {{'A', {0, 0}}}, "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TableFont font(r.cells);
        CFont2D text;
        text.SetFont(&font);
        const D3DXVECTOR2 pos(100, 50), cell(16, 16);
        text.AddText(&pos, &cell, 0.5f, &kWhite, r.text);
        EXPECT_EQ(Rects(text), r.want);
    }
}

TEST_F(SpriteTest, TextUsesTheFontsCellsAsTexelsAndItsSurfaceWhenDrawn) {
    TableFont font({{'A', {32, 48}}});
    CFont2D text;
    text.SetFont(&font);
    const CSize pos(8, 9), cell(16, 16);
    text.AddCharInt(&pos, &cell, 0.75f, &kWhite, 'A');
    text.Draw();
    const auto v = DrawnVertices<CVertexUV2D>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 8.0f);
    EXPECT_EQ(v[5].y, 25.0f);
    // Drawing turns texels into surface fractions and moves them by half a texel: 32 becomes 32.5
    // / 256. The right edge moves the same way, 32 + 16 + 0.5 = 48.5, while the positions stay at
    // 8 and 9 + 16 = 25.
    EXPECT_FLOAT_EQ(v[0].u, 32.5f / 256);
    EXPECT_FLOAT_EQ(v[0].v, 48.5f / 256);
    EXPECT_FLOAT_EQ(v[5].u, 48.5f / 256);
    EXPECT_FLOAT_EQ(v[5].v, 64.5f / 256);
}

TEST_F(SpriteTest, TheFirstFontStaysAndTextWithoutAFontAddsNothing) {
    TableFont first({{'A', {0, 0}}});
    TableFont second({{'A', {64, 64}}});
    CFont2D text;
    text.SetFont(&first);
    // The second call must have no effect, since the font set first is kept.
    text.SetFont(&second);
    EXPECT_EQ(text.GetFont(), &first);

    CFont2D bare2;
    CFont3D bare3;
    const D3DXVECTOR2 pos(0, 0), cell(16, 16);
    bare2.AddText(&pos, &cell, 0.5f, &kWhite, "AAA");
    bare3.AddText(&pos, &cell, 0.5f, &kWhite, "AAA");
    bare2.AddChar(&pos, &cell, 0.5f, &kWhite, 'A');
    EXPECT_EQ(bare2.GetSprite()->GetPolygon()->GetCount(), 0);
    EXPECT_EQ(bare3.GetSprite()->GetPolygon()->GetCount(), 0);
    bare2.Draw();
    bare3.Draw();
    EXPECT_TRUE(Rec()->CallsOf(CallKind::DrawPrimitiveUP).empty());
    // A font given after the text only takes effect for text added later; null text adds nothing.
    bare3.SetFont(&first);
    const CSize ipos(0, 0), icell(16, 16);
    // The font is set by now, so this checks null text by itself and not the lack of a font.
    bare3.AddTextInt(&ipos, &icell, 0.5f, &kWhite, nullptr);
    EXPECT_EQ(bare3.GetSprite()->GetPolygon()->GetCount(), 0);
    bare3.AddTextInt(&ipos, &icell, 0.5f, &kWhite, "A");
    // Six vertices are one character. The "AAA" added before the font was set was dropped, not
    // kept back for later.
    EXPECT_EQ(bare3.GetSprite()->GetPolygon()->GetCount(), 6);
}

TEST_F(SpriteTest, TextPastTheCapacityIsIgnored) {
    std::map<int, CSize> cells;
    // Columns wrap at the surface width so that every cell lies inside it. Q is the 16th letter
    // after A, and 16 * 16 % 256 = 0, so it shares the cell at column 0 with A.
    for (int c = 'A'; c <= 'Z'; ++c) cells[c] = CSize((c - 'A') * 16 % 256, 0);
    TableFont font(cells);
    CFont3D text;
    text.SetFont(&font);
    const D3DXVECTOR2 pos(0, 0), cell(8, 8);
    const std::string fifty(50, 'Q');
    text.AddText(&pos, &cell, 0.5f, &kWhite, fifty.c_str());
    EXPECT_EQ(text.GetSprite()->GetPolygon()->GetCount(), 252);
    // Vertex 251 is the bottom right corner of the 42nd cell. Its right edge is at 42 * 8 = 336,
    // which shows that the first 42 characters were kept and the last eight dropped.
    EXPECT_EQ(text.GetSprite()->GetPolygon()->GetVertices()[251].x, 42.0f * 8);
}

} // namespace
