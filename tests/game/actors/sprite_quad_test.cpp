// The single-quad drawing helpers beside the shared sprite batch: where a cell lands with its
// anchor scaled to the drawn size (truncating toward zero), and a quad in a primitive of its own
// with or without a blend mode of its own, or none when the scene has no primitive left.
#include "game/actors/sprite_batch.h"

#include "effect_fixture.h"
#include "engine/render/device.h"

namespace {

using effecttest::EffectTest;
using effecttest::Quad;
namespace gfx = plat::gfx;

using SpriteQuadTest = EffectTest;

TEST(AnchoredRectTest, AnchorScalesWithTheDrawnSizeAndTruncatesTowardZero) {
    struct Case {
        const char* name;
        CSize size, anchor;
        D3DXVECTOR2 at;
        int width, height;
        CRect expected;
    };
    const Case cases[] = {
        {"own size", CSize(64, 64), CSize(32, 16), D3DXVECTOR2(100.5f, 50.9f), 64, 64, CRect(68, 34, 132, 98)},
        {"twice the size", CSize(128, 128), CSize(64, 64), D3DXVECTOR2(0.0f, 0.0f), 256, 256,
         CRect(-128, -128, 128, 128)},
        // -64 * 75 / 128 is -37.5: the integer anchor is -37, not -38.
        {"scaled anchor truncates", CSize(128, 128), CSize(64, 64), D3DXVECTOR2(0.0f, 0.0f), 75, 75,
         CRect(-37, -37, 38, 38)},
        {"position truncates", CSize(32, 32), CSize(0, 0), D3DXVECTOR2(-0.5f, -1.5f), 32, 32, CRect(0, -1, 32, 31)},
        {"a cell of size 0 keeps its anchor", CSize(0, 0), CSize(5, 7), D3DXVECTOR2(10.0f, 10.0f), 10, 20,
         CRect(5, 3, 15, 23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpriteCell cell{0, CSize(0, 0), c.size, c.anchor};
        const CRect r = AnchoredRect(cell, c.at, c.width, c.height);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(SpriteQuadTest, OwnQuadTakesItsBlendOrKeepsTheDefaultAndIsNullWithoutAPrimitive) {
    const CColor white(255, 255, 255, 255);
    const CRect src(0, 0, 8, 8);
    GetScene()->Begin();
    CSprite2D* additive = DrawOwnQuad(0.4f, CRect(0, 0, 8, 8), white, src, nullptr, kBlendAdd);
    CSprite2D* plain = DrawOwnQuad(0.3f, CRect(10, 0, 18, 8), white, src, nullptr, -1);
    EXPECT_NE(additive, nullptr);
    EXPECT_NE(plain, nullptr);
    EXPECT_NE(additive, plain) << "each quad has a primitive of its own";
    {
        testsupport::ScopedSceneExhaustion exhausted(&CScene::CreateSprite2D);
        EXPECT_EQ(DrawOwnQuad(0.2f, CRect(20, 0, 28, 8), white, src, nullptr, kBlendAdd), nullptr);
    }
    Rec()->ClearCalls();
    GetScene()->Render();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "the quad without a primitive is not drawn";
    // Larger depths first: the additive quad, then the one in the primitive's default alpha blend.
    ASSERT_EQ(Quads(draws[0]).size(), 1u);
    EXPECT_EQ(Quads(draws[0])[0].left, 0.0f);
    EXPECT_FLOAT_EQ(Quads(draws[0])[0].z, 0.4f);
    EXPECT_EQ(DestBlend(draws[0]), static_cast<uint32_t>(gfx::kBlendOne));
    ASSERT_EQ(Quads(draws[1]).size(), 1u);
    EXPECT_EQ(Quads(draws[1])[0].left, 10.0f);
    EXPECT_EQ(DestBlend(draws[1]), static_cast<uint32_t>(gfx::kBlendInvSrcAlpha));
}

} // namespace
