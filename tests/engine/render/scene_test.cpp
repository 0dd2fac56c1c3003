// The scene on the recording device: depth order of the queue, what Render sets and draws, the
// queue and pools empty afterwards, a frame that cannot begin, lights, fog, transforms, Term with
// primitives still queued, and projection through the viewport.
#include "engine/render/scene.h"

#include "engine/render/device.h"
#include "engine/render/prim_curve.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/prim_sprite.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using gfx::CallKind;
using gfx::RenderState;

// Asks the fixture for the scene service. The tests queue primitives through the scene and read
// the result from the recorder, the scene's getters and the free counts of the class pools.
class SceneTest : public testsupport::RenderTest {
protected:
    SceneTest() : RenderTest({"scene test", {testsupport::RenderService::kScene}}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        Rec()->ClearCalls();
    }
    void TearDown() override { StopRender(); }

    // A sprite queued under depth whose one rectangle starts at x = tag, so a draw names it.
    CSprite2D* TaggedSprite(float depth, float tag) {
        CSprite2D* s = scene_->CreateSprite2D(depth);
        // The null is handed on so that the caller's ASSERT_NE reports a failed creation instead
        // of a crash in AddRect.
        if (!s) return nullptr;
        const CFloatRect dest(tag, 0, tag + 4, 4);
        const CRect src(0, 0, 4, 4);
        const CColor white(0xFFFFFFFFu);
        s->AddRect(&dest, 0.5f, &white, &src);
        return s;
    }
    // The tags of the sprites drawn, in draw order.
    std::vector<float> DrawnTags() {
        std::vector<float> tags;
        for (const auto& d : Draws()) {
            float x;
            // A draw's bytes are its vertices, and the first four are the x of vertex 0, the
            // rectangle's left edge and so the tag. Copying them avoids reading a float through a
            // byte pointer. The tag comes back unchanged because these sprites keep the identity
            // transform.
            std::memcpy(&x, d.bytes.data(), sizeof x);
            tags.push_back(x);
        }
        return tags;
    }

    // This is set while the fixture is constructed, before SetUp starts the renderer, so the tests
    // depend on GetScene giving the same object before and after start-up.
    CScene* scene_ = GetScene();
};

TEST_F(SceneTest, LargerDepthsDrawFirstAndEqualDepthsInCreationOrder) {
    struct Row {
        const char* name;
        std::vector<float> depths; // sprite i is tagged i
        std::vector<float> order;  // tags in draw order
    };
    // Depths sort as signed numbers, largest first. In the second row that puts 1.0 and 0.25
    // first, then the two zeros as sprites 0 and 5 in creation order, then -0.1 and -0.5, which
    // gives 4, 2, 0, 5, 3, 1.
    const Row rows[] = {
        {"0.5, 0.7, 0.5", {0.5f, 0.7f, 0.5f}, {1, 0, 2}},
        {"zero after positives, negatives last", {0.0f, -0.5f, 0.25f, -0.1f, 1.0f, 0.0f}, {4, 2, 0, 5, 3, 1}},
        {"all equal", {0.3f, 0.3f, 0.3f, 0.3f}, {0, 1, 2, 3}},
        {"ascending", {0.1f, 0.2f, 0.3f}, {2, 1, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rec()->ClearCalls();
        scene_->Begin();
        for (size_t i = 0; i < r.depths.size(); ++i) ASSERT_NE(TaggedSprite(r.depths[i], static_cast<float>(i)), nullptr);
        scene_->Render();
        EXPECT_EQ(DrawnTags(), r.order);
    }
}

TEST_F(SceneTest, RenderClearsBeginsDrawsEndsAndEmptiesTheQueue) {
    // Pools keep what they grew for the rest of the run, so the counts are taken from here.
    const int spriteBlocks = CSprite2D::PoolFreeCount();
    const int lineBlocks = CLine2D::PoolFreeCount();
    const int ellipseBlocks = CEllipsePm::PoolFreeCount();
    scene_->Begin();
    EXPECT_EQ(scene_->IsFrameOpen(), 1);
    for (int i = 0; i < 300; ++i) ASSERT_NE(TaggedSprite(0.5f, static_cast<float>(i)), nullptr);
    CLine2D* line = scene_->CreateLine2D(0.9f);
    const D3DXVECTOR3 a(0, 0, 0), b(5, 5, 0);
    const CColor c(0xFF00FF00u);
    // The line needs vertices to count as a draw, since an empty primitive draws nothing. The
    // ellipse below draws with no set-up.
    line->AddVertex(&a, &c);
    line->AddVertex(&b, &c);
    ASSERT_NE(scene_->CreateEllipsePm(0.1f), nullptr);
    EXPECT_EQ(scene_->GetQueueCount(), 302);
    // 300 sprites: with the pool's first 256 blocks, 44 of a second block of 256, taken when they
    // ran out.
    const int grownSpriteBlocks = spriteBlocks >= 300 ? spriteBlocks : spriteBlocks + 256;
    EXPECT_EQ(CSprite2D::PoolFreeCount(), grownSpriteBlocks - 300);

    scene_->Render();
    const auto& calls = Rec()->Calls();
    ASSERT_GE(calls.size(), 3u);
    // In a clear call a holds the flags, b the colour, here opaque black, and f the depth value 1.
    // The clear comes before BeginScene.
    EXPECT_EQ(calls[0].kind, CallKind::Clear);
    EXPECT_EQ(calls[0].a, gfx::kClearTarget | gfx::kClearZBuffer);
    EXPECT_EQ(calls[0].b, 0xFF000000u);
    EXPECT_EQ(calls[0].f, 1.0f);
    EXPECT_EQ(calls[1].kind, CallKind::BeginScene);
    EXPECT_EQ(calls.back().kind, CallKind::EndScene);
    EXPECT_EQ(Draws().size(), 302u);

    EXPECT_EQ(scene_->GetQueueCount(), 0);
    EXPECT_EQ(scene_->IsFrameOpen(), 0);
    // The free count returns to the grown size and not to the size at the start: Render gives
    // every sprite back, but the pool keeps the memory it added.
    EXPECT_EQ(CSprite2D::PoolFreeCount(), grownSpriteBlocks);
    EXPECT_EQ(CLine2D::PoolFreeCount(), lineBlocks);
    EXPECT_EQ(CEllipsePm::PoolFreeCount(), ellipseBlocks);
}

TEST_F(SceneTest, EveryFactoryQueuesItsClassWithItsDefaults) {
    scene_->Begin();
    CLine2D* l2 = scene_->CreateLine2D(1);
    CLine3D* l3 = scene_->CreateLine3D(1);
    CPolygon2D* p2 = scene_->CreatePolygon2D(1);
    CPolygon3D* p3 = scene_->CreatePolygon3D(1);
    CPoint2D* q2 = scene_->CreatePoint2D(1);
    CPoint3D* q3 = scene_->CreatePoint3D(1);
    CSprite2D* s2 = scene_->CreateSprite2D(1);
    CSprite3D* s3 = scene_->CreateSprite3D(1);
    CFont2D* f2 = scene_->CreateFont2D(1);
    CFont3D* f3 = scene_->CreateFont3D(1);
    CEllipsePm* e = scene_->CreateEllipsePm(1);
    CSplinePm* r = scene_->CreateSplinePm(1);
    // The pointers are collected as void* so that twelve unrelated types fit in one loop. The
    // assertion ends the test before the getters below use a null pointer.
    for (void* p : std::vector<void*>{l2, l3, p2, p3, q2, q3, s2, s3, f2, f3, e, r}) ASSERT_NE(p, nullptr);
    EXPECT_EQ(scene_->GetQueueCount(), 12);
    EXPECT_EQ(l2->GetCount(), 0);
    EXPECT_EQ(l2->GetBlend(), 0);
    EXPECT_EQ(l2->GetTransEx()->IsIdentity(), 1);
    EXPECT_EQ(D3DXMatrixIsIdentity(l3->GetWorldMatrix()), 1);
    EXPECT_EQ(p2->GetTexture(), nullptr);
    EXPECT_EQ(p3->GetType(), 0);
    EXPECT_EQ(q2->GetCount(), 0);
    EXPECT_EQ(D3DXMatrixIsIdentity(q3->GetWorldMatrix()), 1);
    EXPECT_EQ(s2->GetCapacity(), 42);
    EXPECT_EQ(s3->GetCapacity(), 42);
    EXPECT_EQ(f2->GetFont(), nullptr);
    EXPECT_EQ(f3->GetFont(), nullptr);
    EXPECT_EQ(e->GetCapacity(), 1);
    EXPECT_EQ(r->GetCount(), 0);
    // The ellipse always draws; the empty ones draw nothing.
    scene_->Render();
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(scene_->GetQueueCount(), 0);
}

TEST_F(SceneTest, EachFactoryTakesABlockOfItsOwnClassPool) {
    struct Row {
        const char* name;
        // The lambdas exist to give all the factories one signature; each converts its own class
        // pointer to IPrimitive*.
        std::function<IPrimitive*(CScene*)> create;
        std::function<int()> freeBlocks;
        // The number of blocks the class pool adds each time it grows: 256 for the 2D sprite and
        // 32 for the other classes.
        int blocks;
    };
    const Row rows[] = {
        {"line 2D", [](CScene* s) -> IPrimitive* { return s->CreateLine2D(0.5f); }, CLine2D::PoolFreeCount, 32},
        {"line 3D", [](CScene* s) -> IPrimitive* { return s->CreateLine3D(0.5f); }, CLine3D::PoolFreeCount, 32},
        {"polygon 2D", [](CScene* s) -> IPrimitive* { return s->CreatePolygon2D(0.5f); }, CPolygon2D::PoolFreeCount, 32},
        {"polygon 3D", [](CScene* s) -> IPrimitive* { return s->CreatePolygon3D(0.5f); }, CPolygon3D::PoolFreeCount, 32},
        {"point 2D", [](CScene* s) -> IPrimitive* { return s->CreatePoint2D(0.5f); }, CPoint2D::PoolFreeCount, 32},
        {"point 3D", [](CScene* s) -> IPrimitive* { return s->CreatePoint3D(0.5f); }, CPoint3D::PoolFreeCount, 32},
        {"sprite 2D", [](CScene* s) -> IPrimitive* { return s->CreateSprite2D(0.5f); }, CSprite2D::PoolFreeCount, 256},
        {"sprite 3D", [](CScene* s) -> IPrimitive* { return s->CreateSprite3D(0.5f); }, CSprite3D::PoolFreeCount, 32},
        {"font 2D", [](CScene* s) -> IPrimitive* { return s->CreateFont2D(0.5f); }, CFont2D::PoolFreeCount, 32},
        {"font 3D", [](CScene* s) -> IPrimitive* { return s->CreateFont3D(0.5f); }, CFont3D::PoolFreeCount, 32},
        {"ellipse", [](CScene* s) -> IPrimitive* { return s->CreateEllipsePm(0.5f); }, CEllipsePm::PoolFreeCount, 32},
        {"ribbon", [](CScene* s) -> IPrimitive* { return s->CreateSplinePm(0.5f); }, CSplinePm::PoolFreeCount, 32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The class's blocks, and any whole blocks of blocks it grew by earlier in the run.
        const int blocks = r.freeBlocks();
        ASSERT_GE(blocks, r.blocks);
        // A free count that is not a multiple of the growth step would mean that an earlier test
        // still holds blocks, and the sums below would then be wrong.
        ASSERT_EQ(blocks % r.blocks, 0);
        scene_->Begin();
        // The whole pool, then one more, which grows the pool by another whole block of blocks.
        for (int i = 0; i <= blocks; ++i) ASSERT_NE(r.create(scene_), nullptr) << i;
        // The loop takes blocks + 1, so the last creation finds the pool empty, adds a full step
        // and uses one of it. With 32 free at the start, the 33rd creation leaves 31, and after
        // Render 32 + 32 = 64 are free.
        EXPECT_EQ(r.freeBlocks(), r.blocks - 1);
        EXPECT_EQ(scene_->GetQueueCount(), blocks + 1);
        scene_->Render();
        EXPECT_EQ(scene_->GetQueueCount(), 0);
        EXPECT_EQ(r.freeBlocks(), blocks + r.blocks);
    }
    // The path has a pool of its own as well, though no factory makes one.
    EXPECT_EQ(CSplinePath::PoolFreeCount(), 32);
    // Plain new and delete move the free count by one each way, so the pool sits behind the
    // class's own operators and not in the scene's factories.
    CSplinePath* path = new CSplinePath;
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(CSplinePath::PoolFreeCount(), 31);
    delete path;
    EXPECT_EQ(CSplinePath::PoolFreeCount(), 32);
}

TEST_F(SceneTest, AFrameThatCannotBeginDrawsNothingAndDropsItsPrimitives) {
    const int spriteBlocks = CSprite2D::PoolFreeCount();
    scene_->Begin();
    ASSERT_NE(TaggedSprite(0.5f, 1), nullptr);
    ASSERT_NE(TaggedSprite(0.6f, 2), nullptr);
    const CColor ambient(0xFF101010u);
    scene_->SetAmbient(&ambient);
    // Makes the next BeginScene fail, so Render meets the failure after both sprites are already
    // queued.
    GetDevice()->GetD3DDevice()->FailBeginScenes(1);
    scene_->Render();
    EXPECT_TRUE(Draws().empty());
    // EndScene must follow only a BeginScene that succeeded, so there is none here. The queue is
    // emptied and the sprites return to their pool all the same.
    EXPECT_EQ(Rec()->Count(CallKind::EndScene), 0);
    EXPECT_EQ(scene_->GetQueueCount(), 0);
    EXPECT_EQ(CSprite2D::PoolFreeCount(), spriteBlocks);
    // The frame still counts as open after the failure. The next Begin must work from that state,
    // which the second half of this test checks.
    EXPECT_EQ(scene_->IsFrameOpen(), 1);

    // The next frame draws only its own primitives.
    Rec()->ClearCalls();
    scene_->Begin();
    ASSERT_NE(TaggedSprite(0.5f, 3), nullptr);
    scene_->Render();
    // Tag 3 alone shows that sprites 1 and 2 from the failed frame were not carried over.
    EXPECT_EQ(DrawnTags(), std::vector<float>{3});
    EXPECT_EQ(scene_->IsFrameOpen(), 0);
}

TEST_F(SceneTest, LightsFillFourSlotsAndAFifthChangesNothing) {
    const D3DXVECTOR3 pos(1, 2, 3), dir(0, 0, 1);
    const D3DXCOLOR diffuse(1, 0.5f, 0.25f, 1), ambient(0.1f, 0.1f, 0.1f, 1), specular(0, 0, 0, 0);
    // The first argument picks the kind of light: 1 is stored as a point light and 3 as a
    // directional one. Each call fills the next free slot, and the last argument is the range,
    // used below to tell the lights apart.
    scene_->AddLight(1, &pos, &dir, &diffuse, &ambient, &specular, 100.0f);
    scene_->AddLight(3, &pos, &dir, &diffuse, &ambient, &specular, 5.0f);
    EXPECT_EQ(scene_->GetLight(0)->type, gfx::LightType::Point);
    EXPECT_EQ(scene_->GetLight(0)->range, 100.0f);
    EXPECT_EQ(scene_->GetLight(0)->position[2], 3.0f);
    EXPECT_EQ(scene_->GetLight(0)->diffuse.g, 0.5f);
    EXPECT_EQ(scene_->GetLight(1)->type, gfx::LightType::Directional);
    // A free slot is marked by the type None, but it still has a falloff and a constant
    // attenuation of 1.
    EXPECT_EQ(scene_->GetLight(2)->type, gfx::LightType::None);
    EXPECT_EQ(scene_->GetLight(2)->falloff, 1.0f);
    EXPECT_EQ(scene_->GetLight(2)->attenuation0, 1.0f);
    // Kind 0 takes a slot as well, so these two calls fill slots 2 and 3. The light with range 8
    // then finds no free slot, and none of the four may show that range.
    scene_->AddLight(0, &pos, &dir, &diffuse, &ambient, &specular, 6.0f);
    scene_->AddLight(0, &pos, &dir, &diffuse, &ambient, &specular, 7.0f);
    scene_->AddLight(1, &pos, &dir, &diffuse, &ambient, &specular, 8.0f);
    EXPECT_EQ(scene_->GetLight(3)->range, 7.0f);
    for (int i = 0; i < 4; ++i) EXPECT_NE(scene_->GetLight(i)->range, 8.0f) << i;

    scene_->Begin();
    scene_->Render();
    EXPECT_EQ(Rec()->Count(CallKind::SetLight), 4);
    const auto enables = Rec()->CallsOf(CallKind::LightEnable);
    ASSERT_EQ(enables.size(), 4u);
    // In a LightEnable call a is the slot and b the on or off flag, so all four slots are switched
    // on.
    for (const auto& e : enables) EXPECT_EQ(e.b, 1u);
    // Render restores the defaults: every slot free again.
    EXPECT_EQ(scene_->GetLight(0)->type, gfx::LightType::None);
}

TEST_F(SceneTest, FreeLightSlotsAreDisabledAndFogOffByDefault) {
    scene_->Begin();
    scene_->Render();
    const auto enables = Rec()->CallsOf(CallKind::LightEnable);
    // Render sends a call for each slot even when no light was added. The device keeps its light
    // state between frames, so a light from an earlier frame would stay on if its slot were merely
    // skipped.
    ASSERT_EQ(enables.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(enables[i].a, i);
        EXPECT_EQ(enables[i].b, 0u);
    }
    EXPECT_EQ(Rec()->Count(CallKind::SetLight), 0);
    EXPECT_EQ(Rec()->State().Rs(RenderState::FogEnable), 0u);
}

TEST_F(SceneTest, FogModesAndTheStatesRenderSets) {
    struct Row {
        int mode, stored;
    };
    // Only mode 1 is kept; every other value here, 0 and negatives included, is stored as linear
    // mode 3. SetFog with 0 therefore turns linear fog on and not off.
    for (const Row& r : {Row{1, 1}, Row{2, 3}, Row{3, 3}, Row{0, 3}, Row{-4, 3}}) {
        SCOPED_TRACE(r.mode);
        const CColor color(0xFF336699u);
        scene_->SetFog(r.mode, &color, 0.25f, 10.0f, 90.0f);
        EXPECT_EQ(scene_->GetFogMode(), r.stored);
        Rec()->ClearCalls();
        scene_->Begin();
        scene_->Render();
        const auto& s = Rec()->State();
        EXPECT_EQ(s.Rs(RenderState::FogEnable), 1u);
        EXPECT_EQ(s.Rs(RenderState::FogTableMode), static_cast<uint32_t>(r.stored));
        EXPECT_EQ(s.Rs(RenderState::FogColor), 0xFF336699u);
        // Exponential fog sets the density; linear fog the start and end.
        int density = 0, start = 0, end = 0;
        // The writes are counted because the recorded state keeps values from earlier rows: a
        // density left from the first row would still read 0.25. The count shows which states this
        // frame itself set, one for density in mode 1, one each for start and end in mode 3.
        for (const auto& c : Rec()->CallsOf(CallKind::SetRenderState)) {
            density += c.a == static_cast<uint32_t>(RenderState::FogDensity);
            start += c.a == static_cast<uint32_t>(RenderState::FogStart);
            end += c.a == static_cast<uint32_t>(RenderState::FogEnd);
        }
        EXPECT_EQ(density, r.stored == 1 ? 1 : 0);
        EXPECT_EQ(start, r.stored == 3 ? 1 : 0);
        EXPECT_EQ(end, r.stored == 3 ? 1 : 0);
        if (r.stored == 1) {
            // Render states are 32-bit integers, so the fog floats travel as their bit patterns
            // and are turned back before comparing.
            EXPECT_EQ(gfx::BitsFloat(s.Rs(RenderState::FogDensity)), 0.25f);
        } else {
            EXPECT_EQ(gfx::BitsFloat(s.Rs(RenderState::FogStart)), 10.0f);
            EXPECT_EQ(gfx::BitsFloat(s.Rs(RenderState::FogEnd)), 90.0f);
        }
        // Render resets the fog mode to 0, so fog lasts one frame and has to be set again for each
        // row.
        EXPECT_EQ(scene_->GetFogMode(), 0);
    }
}

TEST_F(SceneTest, TransformsAndAmbientReachTheDeviceAndAreResetAfterTheFrame) {
    D3DXMATRIX view, projection;
    D3DXMatrixTranslation(&view, 1, 2, 3);
    D3DXMatrixScaling(&projection, 2, 2, 1);
    scene_->SetTransform(&view, &projection);
    const CColor ambient(0xFF202020u);
    scene_->SetAmbient(&ambient);
    scene_->Begin();
    scene_->Render();
    const auto& s = Rec()->State();
    // The matrices are compared byte for byte across all 16 floats, so they must reach the device
    // without any arithmetic on the way.
    EXPECT_EQ(std::memcmp(s.transforms[static_cast<int>(gfx::TransformType::View)], static_cast<const float*>(view),
                          sizeof(float) * 16),
              0);
    EXPECT_EQ(std::memcmp(s.transforms[static_cast<int>(gfx::TransformType::Projection)],
                          static_cast<const float*>(projection), sizeof(float) * 16),
              0);
    EXPECT_EQ(s.Rs(RenderState::Ambient), 0xFF202020u);
    // The device still holds the values of this frame while the scene is back to its defaults, so
    // a caller has to set transforms and ambient before each Render.
    EXPECT_EQ(D3DXMatrixIsIdentity(scene_->GetView()), 1);
    EXPECT_EQ(D3DXMatrixIsIdentity(scene_->GetProjection()), 1);
    EXPECT_EQ(scene_->GetAmbient(), CColor(0u));
}

TEST_F(SceneTest, SetCameraBuildsAPerspectiveProjection) {
    D3DXMATRIX view, expected;
    D3DXMatrixIdentity(&view);
    // The expected matrix is right-handed and built from the same angle, aspect, near and far
    // values, so exact equality also checks their order.
    D3DXMatrixPerspectiveFovRH(&expected, 0.8f, 4.0f / 3.0f, 1.0f, 100.0f);
    scene_->SetCamera(&view, 0.8f, 4.0f / 3.0f, 1.0f, 100.0f);
    EXPECT_EQ(*scene_->GetProjection(), expected);
    EXPECT_EQ(D3DXMatrixIsIdentity(scene_->GetView()), 1);
}

TEST_F(SceneTest, ProjectAndUnprojectGoThroughTheViewport) {
    const D3DXVECTOR3 centre(0, 0, 0.5f), corner(-1, 1, 0);
    D3DXVECTOR3 out;
    EXPECT_EQ(scene_->Project(&centre, &out), &out);
    // View and projection are at their identity defaults here, so only the viewport acts. The
    // centre at (320, 240) implies 640 x 480 pixels, and the corner (-1, 1) maps to pixel (0, 0)
    // because y points up before projection and down on the screen.
    EXPECT_FLOAT_EQ(out.x, 320.0f);
    EXPECT_FLOAT_EQ(out.y, 240.0f);
    EXPECT_FLOAT_EQ(out.z, 0.5f);
    scene_->Project(&corner, &out);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    D3DXVECTOR3 back;
    const D3DXVECTOR3 pixel(480, 120, 0.25f);
    EXPECT_EQ(scene_->Unproject(&pixel, &back), &back);
    // 480 / 640 * 2 - 1 = 0.5 in x, and 1 - 120 / 480 * 2 = 0.5 in y, where the flip makes a pixel
    // above the middle positive. Depth passes through unchanged.
    EXPECT_NEAR(back.x, 0.5f, 1e-5f);
    EXPECT_NEAR(back.y, 0.5f, 1e-5f);
    EXPECT_NEAR(back.z, 0.25f, 1e-6f);
}

TEST_F(SceneTest, TermDeletesWhatIsStillQueued) {
    const int polygonBlocks = CPolygon2D::PoolFreeCount();
    const int fontBlocks = CFont2D::PoolFreeCount();
    scene_->Begin();
    for (int i = 0; i < 5; ++i) ASSERT_NE(scene_->CreatePolygon2D(0.5f), nullptr);
    ASSERT_NE(scene_->CreateFont2D(0.5f), nullptr);
    EXPECT_EQ(CPolygon2D::PoolFreeCount(), polygonBlocks - 5);
    // Term is called with the frame still open and six primitives queued. It must return them to
    // their pools without drawing, and TearDown then stops the renderer with the scene already
    // ended.
    scene_->Term();
    EXPECT_EQ(scene_->GetQueueCount(), 0);
    EXPECT_EQ(scene_->IsInitialized(), 0);
    EXPECT_EQ(scene_->IsFrameOpen(), 0);
    EXPECT_EQ(CPolygon2D::PoolFreeCount(), polygonBlocks);
    EXPECT_EQ(CFont2D::PoolFreeCount(), fontBlocks);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(SceneTest, BlocksFreedByOneFrameAreReusedByTheNext) {
    scene_->Begin();
    std::vector<CSprite2D*> first;
    for (int i = 0; i < 10; ++i) first.push_back(scene_->CreateSprite2D(0.5f));
    scene_->Render();
    scene_->Begin();
    std::vector<CSprite2D*> second;
    for (int i = 0; i < 10; ++i) second.push_back(scene_->CreateSprite2D(0.5f));
    // Render has deleted the first ten sprites, so these pointers serve only as addresses and must
    // not be followed. Both lists are sorted because the pool may hand the same blocks out in
    // another order.
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, second);
    // Gives the second ten back as well. The pools outlive the test, and others compare free
    // counts that would be off by these blocks.
    scene_->Render();
}

TEST_F(SceneTest, WithoutADeviceRenderDropsTheFrame) {
    // The device goes first while the scene stays up, so creation and queueing must still work and
    // only the drawing is lost.
    GetDevice()->Term();
    scene_->Begin();
    ASSERT_NE(scene_->CreateSprite2D(0.5f), nullptr);
    scene_->Render();
    EXPECT_EQ(scene_->GetQueueCount(), 0);
    // The output starts at (1, 1, 1), so the zero vector at the end shows that Project wrote a
    // result without a device and did not leave the argument alone.
    D3DXVECTOR3 out(1, 1, 1);
    const D3DXVECTOR3 in(0, 0, 0);
    scene_->Project(&in, &out);
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 0));
}

} // namespace
