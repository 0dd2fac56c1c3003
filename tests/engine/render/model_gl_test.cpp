// A loaded model drawn by the OpenGL device on SDL's offscreen video driver: the back buffer is
// read back and the model's colours are looked for where its frames and the projection put them.
#include "engine/render/model.h"

#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/window/window.h"
#include "support/bmp.h"
#include "support/render_fixture.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace gfx = plat::gfx;

// Two quads side by side under a frame moved up by one unit: the left one red and untextured,
// the right one white with a blue texture.
const char kPair[] = R"(xof 0303txt 0032
Frame Pair {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
  Mesh Quads {
    8;
    -2.0;-0.75;0.0;, -0.5;-0.75;0.0;, -0.5;0.75;0.0;, -2.0;0.75;0.0;,
    0.5;-0.75;0.0;, 2.0;-0.75;0.0;, 2.0;0.75;0.0;, 0.5;0.75;0.0;;
    4;
    3;0,1,2;, 3;0,2,3;, 3;4,5,6;, 3;4,6,7;;
    MeshTextureCoords {
      8;
      0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;,
      0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;;
    }
    MeshMaterialList {
      2;
      4;
      0, 0, 1, 1;;
      Material Red {
        1.0;0.0;0.0;1.0;;
        0.0;
        0.0;0.0;0.0;;
        0.0;0.0;0.0;;
      }
      Material Skin {
        1.0;1.0;1.0;1.0;;
        0.0;
        0.0;0.0;0.0;;
        0.0;0.0;0.0;;
        TextureFilename { "blue.bmp"; }
      }
    }
  }
}
)";


// The device on the OpenGL backend with the file service and the texture manager; the platform
// clock is left as it is.
class ModelGlTest : public testsupport::RenderTest {
protected:
    ModelGlTest()
        : RenderTest(testsupport::RenderOptions(
                         "model gl test", {testsupport::RenderService::kFiles, testsupport::RenderService::kTextures})
                         .OpenGl()
                         .RealClock()) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        ASSERT_EQ(manager_.Init(), 1);
        dir_.Write("ships/pair.x", std::string(kPair, sizeof kPair - 1));
        dir_.Write("ships/blue.bmp", testsupport::PlainBmp24(4, 4, 0x0000FF));
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());

        D3DXMatrixTranslation(&world_, 0, 0, -6);
        D3DXMatrixPerspectiveFovRH(&projection_, 3.14159265f / 2, 640.0f / 480.0f, 1.0f, 100.0f);
        D3DXMatrixIdentity(&view_);
    }

    void TearDown() override {
        manager_.Term();
        StopRender();
        cwd_.reset();
    }

    // Clears to black, draws the model under the world matrix with the fixed projection, no
    // lights and a white ambient level (so each face shows its material colour), and reads the
    // back buffer.
    void DrawFrame(IModel* model, const D3DXCOLOR& colour) {
        gfx::Device* d = GetDevice()->GetD3DDevice();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->BeginScene(), gfx::Result::Ok);
        d->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
        d->SetTransform(gfx::TransformType::View, view_);
        d->SetTransform(gfx::TransformType::Projection, projection_);
        d->SetRenderState(gfx::RenderState::Lighting, 1);
        d->SetRenderState(gfx::RenderState::Ambient, 0xFFFFFFFF);
        model->Draw(world_, colour);
        ASSERT_EQ(d->EndScene(), gfx::Result::Ok);
        int w = 0, h = 0;
        ASSERT_EQ(d->ReadBackBuffer(&pixels_, &w, &h), gfx::Result::Ok);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
    }

    // The back-buffer pixel where a point of the model's frame lands.
    uint32_t PixelAt(float x, float y, float z) {
        const D3DXVECTOR3 local(x, y + 1.0f, z);  // the frame's own translation
        CViewport vp;
        vp.Width = 640;
        vp.Height = 480;
        D3DXVECTOR3 screen;
        D3DXVec3Project(&screen, &local, &vp, &projection_, &view_, &world_);
        const int px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);
        if (px < 0 || py < 0 || px >= 640 || py >= 480) return 0xDEADBEEF;
        return pixels_[static_cast<size_t>(py) * 640 + px] & 0xFFFFFF;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    CModelManager manager_;
    D3DXMATRIX world_, view_, projection_;
    std::vector<uint32_t> pixels_;
};

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

TEST_F(ModelGlTest, DrawsEachSubsetInItsColourWhereTheMatricesPutIt) {
    IModel* model = manager_.Load("ships\\pair.x");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(GetModelMesh(model->Find("Pair")), nullptr);
    ASSERT_NE(GetModelMesh(model->Find("Pair"))->GetSubsets()[1].texture, nullptr);
    DrawFrame(model, D3DXCOLOR(1, 1, 1, 1));

    // The centres and inner corners of both quads.
    EXPECT_EQ(PixelAt(-1.25f, 0.0f, 0.0f), 0xFF0000u) << "red material, untextured";
    EXPECT_EQ(PixelAt(-1.9f, 0.7f, 0.0f), 0xFF0000u);
    EXPECT_EQ(PixelAt(-0.6f, -0.7f, 0.0f), 0xFF0000u);
    EXPECT_EQ(PixelAt(1.25f, 0.0f, 0.0f), 0x0000FFu) << "white material times the blue texture";
    EXPECT_EQ(PixelAt(1.9f, -0.7f, 0.0f), 0x0000FFu);
    // Between the quads, and where they would be without the frame's matrix.
    EXPECT_EQ(PixelAt(0.0f, 0.0f, 0.0f), 0x000000u);
    EXPECT_EQ(PixelAt(-1.25f, -1.1f, 0.0f), 0x000000u);
    EXPECT_EQ(PixelAt(1.25f, 0.9f, 0.0f), 0x000000u);

    // Each quad is 1.5 units square at distance 6 under a 90-degree vertical field of view: a
    // quarter of the half-height (240 pixels) high and, at 4:3, as many pixels wide: 60 x 60.
    int redCount = 0, blueCount = 0;
    for (uint32_t p : pixels_) {
        if ((p & 0xFFFFFF) == 0xFF0000) ++redCount;
        if ((p & 0xFFFFFF) == 0x0000FF) ++blueCount;
    }
    EXPECT_NEAR(redCount, 60 * 60, 2 * 61);
    EXPECT_NEAR(blueCount, 60 * 60, 2 * 61);
}

TEST_F(ModelGlTest, TheDrawColourTintsEveryMaterial) {
    IModel* model = manager_.Load("ships\\pair.x");
    ASSERT_NE(model, nullptr);
    struct Case {
        D3DXCOLOR colour;
        int red;   // red channel of the red quad
        int blue;  // blue channel of the textured quad
    };
    const Case cases[] = {
        {D3DXCOLOR(0.5f, 1, 1, 1), 128, 255},
        {D3DXCOLOR(1, 1, 0.25f, 1), 255, 64},
        {D3DXCOLOR(0, 0, 0, 1), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red);
        DrawFrame(model, c.colour);
        const uint32_t left = PixelAt(-1.25f, 0.0f, 0.0f), right = PixelAt(1.25f, 0.0f, 0.0f);
        EXPECT_NEAR(Channel(left, 16), c.red, 1);
        EXPECT_EQ(Channel(left, 8), 0);
        EXPECT_EQ(Channel(left, 0), 0);
        EXPECT_NEAR(Channel(right, 0), c.blue, 1);
        EXPECT_EQ(Channel(right, 16), 0);
    }
}

TEST_F(ModelGlTest, ACloneDrawsLikeItsOriginalAndAnUnsharedCopyToo) {
    IModel* model = manager_.Load("ships\\pair.x");
    ASSERT_NE(model, nullptr);
    DrawFrame(model, D3DXCOLOR(1, 1, 1, 1));
    const std::vector<uint32_t> original = pixels_;

    IModel* copy = model->Clone();
    ASSERT_EQ(GetModelMesh(copy->Find("Pair"))->Unshare(), 1);
    DrawFrame(copy, D3DXCOLOR(1, 1, 1, 1));
    EXPECT_TRUE(pixels_ == original) << "the unshared copy draws the same picture";
    DrawFrame(model, D3DXCOLOR(1, 1, 1, 1));
    EXPECT_TRUE(pixels_ == original) << "and the original still does";
    manager_.Release(copy);
}

} // namespace
