// The shared sprite batch: quads spill into a new primitive of the same depth at capacity, a
// renewal that found no primitive is tried again by the next quad, a transform reaches every
// primitive; the class texture table and its batch per image.
#include "game/actors/sprite_batch.h"

#include "effect_fixture.h"
#include "engine/render/device.h"

namespace {

using effecttest::EffectTest;
using effecttest::Quad;
namespace gfx = plat::gfx;

class SpriteBatchTest : public EffectTest {
protected:
    // Queues quads [from, to) into the batch, quad i at x = i; the number added.
    static int AddQuads(CSpriteBatch& batch, int from, int to) {
        int added = 0;
        const CColor color(255, 255, 255, 255);
        for (int i = from; i < to; ++i) {
            added += batch.Add(CRect(i, 0, i + 1, 1), color, CRect(0, 0, 8, 8));
        }
        return added;
    }

    // Renders what was queued since the scene began; the rectangles of each draw.
    static std::vector<std::vector<Quad>> Render() {
        Rec()->ClearCalls();
        GetScene()->Render();
        std::vector<std::vector<Quad>> out;
        for (const auto& d : Draws()) out.push_back(Quads(d));
        return out;
    }
};

TEST_F(SpriteBatchTest, QuadsSpillIntoNewPrimitivesOfTheSameDepthAtCapacity) {
    struct Case {
        int quads;
        std::vector<size_t> perDraw;
    };
    const Case cases[] = {
        {1, {1}}, {41, {41}}, {42, {42}}, {43, {42, 1}}, {84, {42, 42}}, {85, {42, 42, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quads);
        GetScene()->Begin();
        CSpriteBatch batch(0.4f, kBlendAdd);
        batch.Reset(nullptr);
        ASSERT_EQ(AddQuads(batch, 0, c.quads), c.quads);
        const auto draws = Render();
        ASSERT_EQ(draws.size(), c.perDraw.size());
        int next = 0;
        for (size_t d = 0; d < draws.size(); ++d) {
            ASSERT_EQ(draws[d].size(), c.perDraw[d]);
            for (const Quad& q : draws[d]) {
                // Whole quads in the order given, at z = depth, nothing lost or repeated.
                EXPECT_EQ(q.left, static_cast<float>(next));
                EXPECT_FLOAT_EQ(q.z, 0.4f);
                ++next;
            }
        }
        for (const auto& call : Draws()) EXPECT_EQ(DestBlend(call), static_cast<uint32_t>(gfx::kBlendOne));
    }
}

TEST_F(SpriteBatchTest, RenewalThatGotNoPrimitiveIsTriedAgainByTheNextQuad) {
    // The frame's first primitive is missing: the quads after it still find one.
    {
        GetScene()->Begin();
        CSpriteBatch batch(0.6f);
        {
            testsupport::ScopedSceneExhaustion exhausted(&CScene::CreateSprite2D);
            batch.Reset(nullptr);
            EXPECT_EQ(batch.GetCurrent(), nullptr);
            EXPECT_EQ(AddQuads(batch, 0, 2), 0) << "no primitive to be had";
        }
        EXPECT_EQ(AddQuads(batch, 2, 5), 3);
        const auto draws = Render();
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].size(), 3u);
        EXPECT_EQ(draws[0][0].left, 2.0f);
    }
    // The renewal at capacity is missing: one quad is lost, the later ones go into a new one.
    {
        GetScene()->Begin();
        CSpriteBatch batch(0.6f);
        batch.Reset(nullptr);
        EXPECT_EQ(AddQuads(batch, 0, 41), 41);
        {
            testsupport::ScopedSceneExhaustion exhausted(&CScene::CreateSprite2D);
            EXPECT_EQ(AddQuads(batch, 41, 42), 1) << "the 42nd fills the current primitive";
            EXPECT_EQ(AddQuads(batch, 42, 43), 0);
        }
        EXPECT_EQ(AddQuads(batch, 43, 45), 2);
        const auto draws = Render();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].size(), 42u);
        ASSERT_EQ(draws[1].size(), 2u);
        EXPECT_EQ(draws[1][0].left, 43.0f);
    }
}

TEST_F(SpriteBatchTest, TransformReachesEveryPrimitiveTaken) {
    GetScene()->Begin();
    // A half turn about (100, 0): x becomes 200 - x.
    CTransEx trans;
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, 3.14159265f);
    const D3DXVECTOR3 pivot(100.0f, 0.0f, 0.5f);
    trans.SetMatrix(&m);
    trans.SetPivot(&pivot);
    CSpriteBatch batch(0.5f);
    batch.SetTransEx(&trans);
    batch.Reset(nullptr);
    AddQuads(batch, 0, 43);
    const auto draws = Render();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NEAR(draws[0][0].left, 200.0f, 1e-3);
    EXPECT_NEAR(draws[1][0].left, 200.0f - 42.0f, 1e-3);
}

TEST_F(SpriteBatchTest, TextureTableLoadsEachNameAndGivesEveryReferenceBack) {
    dir_.Write("effect/a.bmp", testsupport::PlainBmp24(16, 8, 0x123456));
    constexpr const char* names[2] = {"effect\\a.bmp", "effect\\missing.bmp"};
    const int before = GetTextureManager()->GetTextureCount();
    CTextureTable<2> table;
    table.Load(names);
    ASSERT_NE(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(0)->GetWidth(), 16);
    EXPECT_EQ(GetTextureManager()->GetCount(table.Get(0)), 1);
    EXPECT_EQ(table.Get(1), nullptr) << "a name that cannot be loaded leaves its slot empty";
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(2), nullptr);
    table.Release();
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), before);

    // With a batch per image: each quad goes to its image's batch, a slot outside the table nowhere.
    CBatchedTextures<2> images(0.6f);
    images.Load(names);
    GetScene()->Begin();
    images.Reset();
    const CColor white(255, 255, 255, 255);
    const CRect src(0, 0, 8, 8);
    EXPECT_EQ(images.Add(0, CRect(0, 0, 8, 8), white, src), 1);
    EXPECT_EQ(images.Add(1, CRect(8, 0, 16, 8), white, src), 1);
    EXPECT_EQ(images.Add(2, CRect(16, 0, 24, 8), white, src), 0);
    EXPECT_EQ(images.Add(-1, CRect(16, 0, 24, 8), white, src), 0);
    Rec()->ClearCalls();
    GetScene()->Render();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].state.texture, nullptr) << "the image's batch binds the image";
    EXPECT_EQ(draws[1].state.texture, nullptr) << "the missing image draws untextured";
    images.Release();
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), before);
}

} // namespace
