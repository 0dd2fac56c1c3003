// CDevice and the textures on the OpenGL backend, on SDL's offscreen video driver: an image file
// keyed and drawn with the default states and blend modes, switches between window and full
// screen that keep every texture, and a snapshot of the presented frame.
#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"
#include "support/bmp.h"
#include "support/support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace gfx = plat::gfx;

struct VertexUV2D {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// A 24-bit bitmap, 4 x 2: top row green (the key), red, blue, white; bottom row all white.
std::vector<unsigned char> KeyedBmp() {
    return testsupport::Bmp24(4, 2, {0x00FF00, 0xFF0000, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
}

class DeviceGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessSdl();
        window_ = plat::window::Window::Create("device gl test", 640, 480);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        window_->Show();
        gfx::SetSystemFactory(nullptr);
        GetDevice()->SetDeviceWindow(window_.get());
        CDeviceMode mode;
        ASSERT_EQ(GetDevice()->Init(mode), 1);
        ASSERT_EQ(GetFileManager()->Init(), 1);
        ASSERT_EQ(textures_.Init(), 1);
        dir_.Write("keyed.bmp", KeyedBmp());
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    }

    void TearDown() override {
        textures_.Term();
        GetFileManager()->Term();
        GetDevice()->Term();
        GetDevice()->SetDeviceWindow(nullptr);
        cwd_.reset();
        window_.reset();
    }

    gfx::Device* D() { return GetDevice()->GetD3DDevice(); }

    // Draws the texture's image pixels [0, w) x [0, h) 1:1 at (x, y), through the free functions
    // the primitives use.
    void DrawImage(ITexture* t, float x, float y, int w, int h, int blend, uint32_t color = 0xFFFFFFFF) {
        const float l = x - 0.5f, top = y - 0.5f, r = x + static_cast<float>(w) - 0.5f, b = y + static_cast<float>(h) - 0.5f;
        // GetU(x) is the centre of column x; the quad's edges lie half a texel before the centres.
        const float u0 = 0.0f, u1 = t->GetU(w) - t->GetU(0);
        const float v0 = 0.0f, v1 = t->GetV(h) - t->GetV(0);
        VertexUV2D v[4] = {{l, top, 0.5f, 1, color, u0, v0},
                           {r, top, 0.5f, 1, color, u1, v0},
                           {l, b, 0.5f, 1, color, u0, v1},
                           {r, b, 0.5f, 1, color, u1, v1}};
        D()->SetVertexFormat(gfx::kFvfXyzRhw | gfx::kFvfDiffuse | gfx::kFvfTex1);
        SetDeviceTexture(t);
        SetBlendMode(blend);
        ASSERT_EQ(D()->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, v, sizeof(VertexUV2D)), gfx::Result::Ok);
    }

    std::vector<uint32_t> Read() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_EQ(D()->ReadBackBuffer(&px, &w, &h), gfx::Result::Ok);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return px;
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * 640 + x]; }

    std::unique_ptr<plat::window::Window> window_;
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    CTextureManager textures_;
};

TEST_F(DeviceGlTest, KeyedImageDrawsWithTheDefaultStates) {
    ITexture* t = textures_.Load("keyed.bmp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(GetDevice()->GetColorKeyFormat(), gfx::Format::A1R5G5B5);
    D()->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF203040, 1.0f, 0);
    DrawImage(t, 100, 100, 4, 2, kBlendAlpha);
    const auto px = Read();
    EXPECT_EQ(At(px, 100, 100), 0xFF203040u) << "the key colour is transparent";
    EXPECT_EQ(At(px, 101, 100), 0xFFFF0000u);
    EXPECT_EQ(At(px, 102, 100), 0xFF0000FFu);
    EXPECT_EQ(At(px, 103, 100), 0xFFFFFFFFu);
    EXPECT_EQ(At(px, 100, 101), 0xFFFFFFFFu);
    EXPECT_EQ(At(px, 104, 100), 0xFF203040u);
    EXPECT_EQ(At(px, 100, 102), 0xFF203040u);
    textures_.Release(t);
}

TEST_F(DeviceGlTest, BlendModesThroughTheFreeFunctions) {
    ITexture* t = textures_.Load("keyed.bmp");
    ASSERT_NE(t, nullptr);
    // At the white texel (103, 100) and at the red one (101, 100): the red texel tells the modes
    // that use the texture's colour from those that do not.
    struct Case {
        int mode;
        uint32_t vertex, background, expected, expectedRed;
    } cases[] = {
        {kBlendAlpha, 0xFF808080, 0xFF000000, 0xFF808080, 0xFF800000},
        {kBlendAdd, 0xFF404040, 0xFF202020, 0xFF606060, 0xFF602020},
        {kBlendSubtract, 0xFF808080, 0xFF203040, 0xFF605040, 0xFF600000},
        {kBlendMultiply, 0xFFFFFFFF, 0xFF406080, 0xFF406080, 0xFF400000},
        {kBlendFlat, 0xFF00FF00, 0xFF000000, 0xFF00FF00, 0xFF00FF00},
        {kBlendColorAdd, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFF0000},
        {kBlendColorSubtract, 0xFF204080, 0xFF000000, 0xFFDFBF7F, 0xFFDF0000},
        {9, 0xFF808080, 0xFF000000, 0xFF808080, 0xFF800000},
        {-1, 0xFF808080, 0xFF000000, 0xFF808080, 0xFF800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        D()->Clear(gfx::kClearTarget | gfx::kClearZBuffer, c.background, 1.0f, 0);
        DrawImage(t, 100, 100, 4, 2, c.mode, c.vertex);
        const auto px = Read();
        EXPECT_EQ(At(px, 103, 100), c.expected) << std::hex << At(px, 103, 100);
        EXPECT_EQ(At(px, 101, 100), c.expectedRed) << std::hex << At(px, 101, 100);
        EXPECT_EQ(At(px, 100, 100), c.background) << "keyed pixels stay out in every mode";
    }
    textures_.Release(t);
}

TEST_F(DeviceGlTest, WindowAndFullScreenSwitchesKeepTexturesAndTheBackBufferSize) {
    ITexture* t = textures_.Load("keyed.bmp");
    ASSERT_NE(t, nullptr);
    for (int mode : {0, 1, 0, 1}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(GetDevice()->Reset(mode), 1);
        EXPECT_EQ(GetDevice()->IsWindowed(), mode);
        const bool full = (SDL_GetWindowFlags(window_->GetSdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        EXPECT_EQ(full, mode == 0);
        gfx::Viewport vp;
        D()->GetViewport(&vp);
        EXPECT_EQ(vp.width, 640u);
        EXPECT_EQ(vp.height, 480u);
        D()->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
        DrawImage(t, 10, 10, 4, 2, kBlendAlpha);
        EXPECT_EQ(At(Read(), 11, 10), 0xFFFF0000u);
        GetDevice()->Begin();
        GetDevice()->Present();
    }
    textures_.Release(t);
}

TEST_F(DeviceGlTest, SnapshotHoldsThePresentedFrame) {
    D()->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF00FF00, 1.0f, 0);
    GetDevice()->Begin();
    GetDevice()->Present();
    D()->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF0000FF, 1.0f, 0);
    ITexture* snap = textures_.CreateTextureTarget();
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->GetWidth(), 640);
    EXPECT_EQ(snap->GetHeight(), 480);
    // Drawn back over the screen, the snapshot shows the green frame, not the blue one.
    D()->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawImage(snap, 0, 0, 640, 480, kBlendAlpha);
    const auto px = Read();
    EXPECT_EQ(At(px, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(px, 639, 479), 0xFF00FF00u);
    textures_.Release(snap);
}

} // namespace
