// Pixel tests of the OpenGL graphics device on SDL's offscreen video driver: draw, read the back
// buffer back and compare exact pixel values.
#include "platform/gfx/gfx.h"
#include "platform/gfx/gl_device.h"
#include "support/support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace plat::gfx;

struct Vertex2D {
    float x, y, z, rhw;
    uint32_t color;
};
struct VertexUV2D {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
struct Vertex3D {
    float x, y, z;
    uint32_t color;
};
struct VertexN {
    float x, y, z, nx, ny, nz;
};

constexpr uint32_t kFvf2D = kFvfXyzRhw | kFvfDiffuse;
constexpr uint32_t kFvfUV2D = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;
constexpr uint32_t kFvf3D = kFvfXyz | kFvfDiffuse;

class GlDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gltest::StartOffscreenVideo(); }

    void SetUp() override {
        window_ = SDL_CreateWindow("gfx test", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        system_ = CreateGlSystem();
        device_ = gltest::CreateWindowedDevice(system_.get(), window_);
        ASSERT_NE(device_, nullptr);
    }

    void TearDown() override {
        device_.reset();
        system_.reset();
        if (window_) SDL_DestroyWindow(window_);
    }

    // The states the game's device applies by default: alpha test on (> 0), alpha blending,
    // no culling, no lighting, stage 0 modulating texture by vertex colour.
    void GameStates() {
        Device& d = *device_;
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::AlphaTestEnable, 1);
        d.SetRenderState(RenderState::AlphaRef, 0);
        d.SetRenderState(RenderState::AlphaFunc, kCmpGreater);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
        d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
        d.SetRenderState(RenderState::CullMode, kCullNone);
        d.SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
        d.SetTextureStageState(0, TextureStageState::ColorArg2, kTaCurrent);
        d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
        d.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
        d.SetTextureStageState(0, TextureStageState::AlphaArg2, kTaCurrent);
    }

    std::vector<uint32_t> Read() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_EQ(device_->ReadBackBuffer(&px, &w, &h), Result::Ok);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return px;
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * 640 + x]; }

    // A pretransformed rectangle covering pixels [x0, x1) x [y0, y1) (pixel centres on integers,
    // so the edges sit on half-pixels), texel rectangle [u0, u1) x [v0, v1) of a surface of
    // size `surface`.
    void Quad(float x0, float y0, float x1, float y1, float z, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 0,
              float v1 = 0, float surface = 1) {
        const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
        VertexUV2D v[4] = {
            {l, t, z, 1, color, u0 / surface, v0 / surface},
            {r, t, z, 1, color, u1 / surface, v0 / surface},
            {l, b, z, 1, color, u0 / surface, v1 / surface},
            {r, b, z, 1, color, u1 / surface, v1 / surface},
        };
        device_->SetVertexFormat(kFvfUV2D);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(VertexUV2D)), Result::Ok);
    }

    Texture* MakeTexture(uint32_t size, Format format, const std::vector<uint32_t>& argb) {
        Texture* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(size, size, 1, 0, format, Pool::Managed, &t), Result::Ok);
        if (!t) return nullptr;
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
        const int bpp = FormatBytes(format);
        for (uint32_t y = 0; y < size; ++y) {
            for (uint32_t x = 0; x < size; ++x)
                EncodeTexel(format, argb[y * size + x], static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * bpp);
        }
        EXPECT_EQ(t->UnlockRect(0), Result::Ok);
        return t;
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<System> system_;
    std::unique_ptr<Device> device_;
};

TEST_F(GlDeviceTest, ClearFillsTheWholeBackBuffer) {
    ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer, 0xFF336699, 1.0f, 0), Result::Ok);
    const auto px = Read();
    for (uint32_t p : px) ASSERT_EQ(p, 0xFF336699u);
}

TEST_F(GlDeviceTest, PretransformedTexturedQuadSamplesEveryTexelExactly) {
    GameStates();
    // A 4x4 texture of distinct opaque texels drawn 1:1 at (100, 50) and scaled 2x at (200, 50).
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16u << 16) | ((255 - i * 16) << 8) | (i * 5);
    Texture* t = MakeTexture(4, Format::A8R8G8B8, texels);
    ASSERT_NE(t, nullptr);
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    device_->SetTexture(0, t);
    Quad(100, 50, 104, 54, 0.5f, 0xFFFFFFFF, 0, 0, 4, 4, 4);
    Quad(200, 50, 208, 58, 0.5f, 0xFFFFFFFF, 0, 0, 4, 4, 4);
    device_->EndScene();
    const auto px = Read();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(At(px, 100 + x, 50 + y), texels[y * 4 + x]) << x << "," << y;
            EXPECT_EQ(At(px, 200 + 2 * x + 1, 50 + 2 * y + 1), texels[y * 4 + x]) << x << "," << y;
        }
    }
    // Nothing outside the quad.
    EXPECT_EQ(At(px, 99, 50), 0xFF000000u);
    EXPECT_EQ(At(px, 104, 50), 0xFF000000u);
    EXPECT_EQ(At(px, 100, 49), 0xFF000000u);
    EXPECT_EQ(At(px, 100, 54), 0xFF000000u);
    t->Release();
}

TEST_F(GlDeviceTest, TexelCentreCoordinatesSampleTheNamedTexel) {
    // (x + 0.5) / size at every vertex of a one-pixel quad picks texel x.
    GameStates();
    std::vector<uint32_t> texels(64);
    for (uint32_t i = 0; i < 64; ++i) texels[i] = 0xFF000000u | (i << 16) | (i << 2);
    Texture* t = MakeTexture(8, Format::A8R8G8B8, texels);
    device_->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t);
    for (int tx = 0; tx < 8; ++tx) {
        const float u = (static_cast<float>(tx) + 0.5f) / 8.0f, v = (3 + 0.5f) / 8.0f;
        VertexUV2D q[4] = {{10.0f + tx * 3 - 0.5f, 9.5f, 0, 1, 0xFFFFFFFF, u, v},
                           {10.0f + tx * 3 + 1.5f, 9.5f, 0, 1, 0xFFFFFFFF, u, v},
                           {10.0f + tx * 3 - 0.5f, 11.5f, 0, 1, 0xFFFFFFFF, u, v},
                           {10.0f + tx * 3 + 1.5f, 11.5f, 0, 1, 0xFFFFFFFF, u, v}};
        device_->SetVertexFormat(kFvfUV2D);
        device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(VertexUV2D));
    }
    const auto px = Read();
    for (int tx = 0; tx < 8; ++tx) EXPECT_EQ(At(px, 10 + tx * 3, 10), texels[3 * 8 + tx]) << tx;
    t->Release();
}

TEST_F(GlDeviceTest, EveryTextureFormatSamplesAsItsTexels) {
    // A 2x2 texture in each format drawn 1:1 over grey: opaque texels show exactly as the format
    // holds them (channels widened), a texel of alpha 0 is tested away, and the unused bits of the
    // formats without alpha (left 0 here) never make a texel transparent.
    GameStates();
    const uint32_t kBackground = 0xFF404040;
    const uint32_t argb[4] = {0xFFFF0000, 0xFF8040C0, 0x00FFFFFF, 0xFF13579B};
    const Format formats[] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R8G8B8,   Format::R5G6B5,
                              Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4, Format::X4R4G4B4,
                              Format::A8R3G3B2};
    for (Format format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        Texture* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, format, Pool::Managed, &t), Result::Ok);
        LockedRect lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
        const int bpp = FormatBytes(format);
        uint32_t expected[4];
        for (int i = 0; i < 4; ++i) {
            auto* texel = static_cast<uint8_t*>(lr.bits) + (i / 2) * lr.pitch + (i % 2) * bpp;
            EncodeTexel(format, argb[i], texel);
            if (format == Format::X8R8G8B8) texel[3] = 0;
            if (format == Format::X1R5G5B5) texel[1] &= 0x7F;
            if (format == Format::X4R4G4B4) texel[1] &= 0x0F;
            const uint32_t decoded = DecodeTexel(format, texel);
            expected[i] = (decoded >> 24) == 0 ? kBackground : decoded;
        }
        ASSERT_EQ(t->UnlockRect(0), Result::Ok);
        const bool hasAlpha = format == Format::A8R8G8B8 || format == Format::A1R5G5B5 ||
                              format == Format::A4R4G4B4 || format == Format::A8R3G3B2;
        EXPECT_EQ(expected[2] == kBackground, hasAlpha) << "only a format with alpha holds a transparent texel";
        device_->Clear(kClearTarget | kClearZBuffer, kBackground, 1.0f, 0);
        device_->SetTexture(0, t);
        Quad(10, 10, 12, 12, 0.5f, 0xFFFFFFFF, 0, 0, 2, 2, 2);
        const auto px = Read();
        for (int i = 0; i < 4; ++i) {
            const uint32_t got = At(px, 10 + i % 2, 10 + i / 2);
            EXPECT_EQ(got, expected[i]) << "texel " << i << ": " << std::hex << got;
        }
        device_->SetTexture(0, nullptr);
        t->Release();
    }
}

TEST_F(GlDeviceTest, TextureCoordinatesWrapAround) {
    // A 4x4 texture drawn over 8x8 pixels with coordinates 0..2 and -1..1: the image repeats,
    // neither clamped to its edge nor mirrored.
    GameStates();
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | ((i * 17u) << 16) | ((255u - i * 17u) << 8) | 0x40u;
    Texture* t = MakeTexture(4, Format::A8R8G8B8, texels);
    ASSERT_NE(t, nullptr);
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t);
    Quad(10, 10, 18, 18, 0.5f, 0xFFFFFFFF, 0, 0, 8, 8, 4);
    Quad(30, 10, 38, 18, 0.5f, 0xFFFFFFFF, -4, -4, 4, 4, 4);
    const auto px = Read();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t want = texels[(y % 4) * 4 + x % 4];
            EXPECT_EQ(At(px, 10 + x, 10 + y), want) << x << "," << y;
            EXPECT_EQ(At(px, 30 + x, 10 + y), want) << x << "," << y;
        }
    }
    t->Release();
}

struct BlendCase {
    const char* name;
    uint32_t op, src, dst;     // blend operation and factors
    uint32_t colorOp;          // stage 0 colour operation
    uint32_t texel, vertex;    // texture and vertex colour
    uint32_t background;
    uint32_t expected;
};

// The seven blend modes the game uses (factors as the device's blend-mode table sets them),
// each drawn over a known background with values whose results are exact in 8 bits.
const BlendCase kBlendCases[] = {
    // alpha blend: 0.2 of red over blue gives 0x33 red and 0.8 * 0xFF = 0xCC blue.
    {"alpha", kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha, kTopModulate, 0x33FF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF3300CC},
    // additive: source added to the background, saturating.
    {"additive", kBlendOpAdd, kBlendSrcAlpha, kBlendOne, kTopModulate, 0xFF40C000, 0xFFFFFFFF, 0xFF208080, 0xFF60FF80},
    // subtractive: source minus destination (clamped at 0).
    {"subtractive", kBlendOpSubtract, kBlendSrcAlpha, kBlendOne, kTopModulate, 0xFFFF8040, 0xFFFFFFFF, 0xFF40A020, 0xFFBF0020},
    // multiply: destination times source colour.
    {"multiply", kBlendOpAdd, kBlendZero, kBlendSrcColor, kTopModulate, 0xFFFF0000, 0xFFFFFFFF, 0xFF80FF40, 0xFF800000},
    // flat colour: the vertex colour alone, alpha from the texture.
    {"flat", kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha, kTopSelectArg2, 0xFF123456, 0xFFFF00FF, 0xFF000000, 0xFFFF00FF},
    // colour add: texture + vertex colour.
    {"coloradd", kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha, kTopAdd, 0xFF404040, 0xFFC08010, 0xFF000000, 0xFFFFC050},
    // colour subtract: texture - vertex colour.
    {"colorsub", kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha, kTopSubtract, 0xFF808080, 0xFF40FF10, 0xFF000000, 0xFF400070},
};

TEST_F(GlDeviceTest, BlendModesOverAKnownBackground) {
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        GameStates();
        device_->SetRenderState(RenderState::BlendOp, c.op);
        device_->SetRenderState(RenderState::SrcBlend, c.src);
        device_->SetRenderState(RenderState::DestBlend, c.dst);
        device_->SetTextureStageState(0, TextureStageState::ColorOp, c.colorOp);
        Texture* t = MakeTexture(1, Format::A8R8G8B8, {c.texel});
        device_->Clear(kClearTarget | kClearZBuffer, c.background, 1.0f, 0);
        device_->SetTexture(0, t);
        Quad(10, 10, 20, 20, 0.5f, c.vertex, 0, 0, 1, 1, 1);
        const auto px = Read();
        EXPECT_EQ(At(px, 15, 15), c.expected) << std::hex << At(px, 15, 15);
        EXPECT_EQ(At(px, 25, 15), c.background);
        device_->SetTexture(0, nullptr);
        t->Release();
    }
}

TEST_F(GlDeviceTest, CullModesFollowTheScreenWinding) {
    // Clockwise on the screen (y down): top-left, top-right, bottom-left.
    const Vertex2D cw[3] = {{0, 0, 0, 1, 0xFFFFFFFF}, {20, 0, 0, 1, 0xFFFFFFFF}, {0, 20, 0, 1, 0xFFFFFFFF}};
    const Vertex2D ccw[3] = {cw[0], cw[2], cw[1]};
    struct Case {
        uint32_t cull;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{kCullNone, true, true}, {kCullCCW, true, false}, {kCullCW, false, true}};
    device_->SetVertexFormat(kFvf2D);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        device_->SetRenderState(RenderState::CullMode, c.cull);
        device_->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, cw, sizeof(Vertex2D));
        EXPECT_EQ(At(Read(), 3, 3), c.cwDrawn ? 0xFFFFFFFFu : 0xFF000000u);
        device_->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, ccw, sizeof(Vertex2D));
        EXPECT_EQ(At(Read(), 3, 3), c.ccwDrawn ? 0xFFFFFFFFu : 0xFF000000u);
    }
}

TEST_F(GlDeviceTest, UnboundTextureSamplesOpaqueWhite) {
    GameStates();
    device_->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, nullptr);
    Quad(0, 0, 8, 8, 0.0f, 0xFF8040C0);
    EXPECT_EQ(At(Read(), 4, 4), 0xFF8040C0u);
}

TEST_F(GlDeviceTest, DepthTestLessEqualWithWrites) {
    GameStates();
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    Quad(0, 0, 20, 20, 0.5f, 0xFFFF0000);  // red at 0.5
    Quad(0, 0, 10, 20, 0.7f, 0xFF00FF00);  // green behind it: hidden
    Quad(10, 0, 20, 20, 0.5f, 0xFF0000FF); // blue at the same depth: drawn (less-or-equal)
    Quad(0, 10, 20, 20, 0.3f, 0xFFFFFF00); // yellow in front: drawn
    const auto px = Read();
    EXPECT_EQ(At(px, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(At(px, 15, 5), 0xFF0000FFu);
    EXPECT_EQ(At(px, 5, 15), 0xFFFFFF00u);
    EXPECT_EQ(At(px, 15, 15), 0xFFFFFF00u);
    // With depth writes off, a nearer quad does not hide what is drawn later behind it.
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(RenderState::ZWriteEnable, 0);
    Quad(0, 0, 20, 20, 0.2f, 0xFFFF0000);
    Quad(0, 0, 20, 20, 0.9f, 0xFF00FF00);
    EXPECT_EQ(At(Read(), 5, 5), 0xFF00FF00u);
}

TEST_F(GlDeviceTest, AlphaTestKeepsTransparentTexelsOutOfColourAndDepth) {
    GameStates();
    // A texture whose left column is transparent black and right column opaque white.
    Texture* t = MakeTexture(2, Format::A1R5G5B5, {0x00000000, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF});
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0);
    device_->SetTexture(0, t);
    Quad(0, 0, 2, 2, 0.1f, 0xFFFFFFFF, 0, 0, 2, 2, 2);
    // A quad behind shows through where the first was transparent (no depth was written there).
    device_->SetTexture(0, nullptr);
    Quad(0, 0, 2, 2, 0.5f, 0xFF00FF00);
    const auto px = Read();
    EXPECT_EQ(At(px, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(px, 1, 0), 0xFFFFFFFFu);
    t->Release();
}

TEST_F(GlDeviceTest, AlphaTestComparesEachAlphaWithTheReference) {
    // Texels of alpha 0, 0x7F, 0x80 and 0xFF, drawn 1:1 without blending against reference 0x80:
    // a texel shows white where it passes and leaves the black background where it does not. The
    // same outcome with the colour taken from the texture alone, which the device draws with its
    // general program.
    struct Case {
        const char* name;
        uint32_t enable, func;
        bool passes[4];
    };
    const Case cases[] = {
        {"never", 1, kCmpNever, {false, false, false, false}},
        {"less", 1, kCmpLess, {true, true, false, false}},
        {"equal", 1, kCmpEqual, {false, false, true, false}},
        {"less or equal", 1, kCmpLessEqual, {true, true, true, false}},
        {"greater", 1, kCmpGreater, {false, false, false, true}},
        {"not equal", 1, kCmpNotEqual, {true, true, false, true}},
        {"greater or equal", 1, kCmpGreaterEqual, {false, false, true, true}},
        {"always", 1, kCmpAlways, {true, true, true, true}},
        {"off", 0, kCmpNever, {true, true, true, true}},
    };
    Texture* t = MakeTexture(2, Format::A8R8G8B8, {0x00FFFFFF, 0x7FFFFFFF, 0x80FFFFFF, 0xFFFFFFFF});
    ASSERT_NE(t, nullptr);
    for (uint32_t colorOp : {static_cast<uint32_t>(kTopModulate), static_cast<uint32_t>(kTopSelectArg1)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (colorOp == kTopModulate ? ", modulate" : ", texture alone"));
            GameStates();
            device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
            device_->SetRenderState(RenderState::AlphaTestEnable, c.enable);
            device_->SetRenderState(RenderState::AlphaFunc, c.func);
            device_->SetRenderState(RenderState::AlphaRef, 0x80);
            device_->SetTextureStageState(0, TextureStageState::ColorOp, colorOp);
            device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
            device_->SetTexture(0, t);
            Quad(10, 10, 12, 12, 0.5f, 0xFFFFFFFF, 0, 0, 2, 2, 2);
            const auto px = Read();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(At(px, 10 + i % 2, 10 + i / 2), c.passes[i] ? 0xFFFFFFFFu : 0xFF000000u) << "texel " << i;
        }
    }
    t->Release();
}

TEST_F(GlDeviceTest, MirroredQuadsFlipTheImage) {
    GameStates();
    std::vector<uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    Texture* t = MakeTexture(2, Format::A8R8G8B8, texels);
    device_->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t);
    // Right edge given first (horizontal mirror) and bottom edge given first (vertical mirror).
    Quad(10, 10, 12, 12, 0, 0xFFFFFFFF, 2, 0, 0, 2, 2);
    Quad(20, 10, 22, 12, 0, 0xFFFFFFFF, 0, 2, 2, 0, 2);
    const auto px = Read();
    EXPECT_EQ(At(px, 10, 10), texels[1]);
    EXPECT_EQ(At(px, 11, 10), texels[0]);
    EXPECT_EQ(At(px, 10, 11), texels[3]);
    EXPECT_EQ(At(px, 11, 11), texels[2]);
    EXPECT_EQ(At(px, 20, 10), texels[2]);
    EXPECT_EQ(At(px, 21, 10), texels[3]);
    EXPECT_EQ(At(px, 20, 11), texels[0]);
    EXPECT_EQ(At(px, 21, 11), texels[1]);
    t->Release();
}

// The sprite primitives put their corners on whole pixels and their texture coordinates on texel
// centres ((x + 0.5) / size). A corner on a whole pixel lies on that pixel's centre: the pixel on a
// top or left edge belongs to the quad, the one on a bottom or right edge does not, in both axes,
// so a cell drawn at (x, y) covers exactly [x, x + w) x [y, y + h) and samples only its own texels.
TEST_F(GlDeviceTest, QuadsOnWholePixelsCoverTheirTopAndLeftEdgesOnly) {
    GameStates();
    // An 8x16 sheet: the top cell red, the cell below it blue.
    std::vector<uint32_t> texels(16 * 16, 0xFF00FF00);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) texels[y * 16 + x] = y < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    Texture* t = MakeTexture(16, Format::A8R8G8B8, texels);
    ASSERT_NE(t, nullptr);
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t);
    // The top cell at (100, 200), as a sprite draws it: corners on whole pixels, texel centres.
    const float u0 = 0.5f / 16, v0 = 0.5f / 16, u1 = 8.5f / 16, v1 = 8.5f / 16;
    VertexUV2D q[4] = {{100, 200, 0, 1, 0xFFFFFFFF, u0, v0},
                       {108, 200, 0, 1, 0xFFFFFFFF, u1, v0},
                       {100, 208, 0, 1, 0xFFFFFFFF, u0, v1},
                       {108, 208, 0, 1, 0xFFFFFFFF, u1, v1}};
    device_->SetVertexFormat(kFvfUV2D);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(VertexUV2D)), Result::Ok);
    const auto px = Read();
    for (int y = 198; y < 211; ++y) {
        for (int x = 98; x < 111; ++x) {
            const bool inside = x >= 100 && x < 108 && y >= 200 && y < 208;
            EXPECT_EQ(At(px, x, y), inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
    }
    t->Release();
}

TEST_F(GlDeviceTest, ColourKeyedBitmapDrawsOnlyItsKeptPixels) {
    GameStates();
    // A 3x2 24-bit bottom-up bitmap: top row green, red, green; bottom row blue, green, white.
    std::vector<uint8_t> bmp(54 + 2 * 12, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 3);
    put32(22, 2);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, 24);
    const uint8_t bottom[12] = {255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0, 0};
    const uint8_t top[12] = {0, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0};
    std::memcpy(&bmp[54], bottom, 12);
    std::memcpy(&bmp[66], top, 12);
    Texture* t = nullptr;
    ImageInfo info;
    ASSERT_EQ(CreateTextureFromFileInMemory(device_.get(), bmp.data(), bmp.size(), Format::A1R5G5B5, Pool::Managed,
                                            0xFF00FF00, &info, &t),
              Result::Ok);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    SurfaceDesc desc;
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 4u);
    EXPECT_EQ(desc.height, 2u);
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF404040, 1.0f, 0);
    device_->SetTexture(0, t);
    Quad(0, 0, 4, 2, 0.5f, 0xFFFFFFFF, 0, 0, 1, 1, 1); // the whole 4x2 surface
    const auto px = Read();
    EXPECT_EQ(At(px, 0, 0), 0xFF404040u); // keyed green
    EXPECT_EQ(At(px, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(At(px, 2, 0), 0xFF404040u);
    EXPECT_EQ(At(px, 3, 0), 0xFF404040u); // padding is transparent
    EXPECT_EQ(At(px, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(At(px, 1, 1), 0xFF404040u);
    EXPECT_EQ(At(px, 2, 1), 0xFFFFFFFFu);
    t->Release();
}

TEST_F(GlDeviceTest, WorldVerticesGoThroughWorldViewProjection) {
    GameStates();
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    // World translates by (0.5, 0, 0); view and projection identity: a triangle around the
    // origin lands right of the centre. Row-major, translation in elements 12..14.
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    device_->SetTransform(TransformType::World, world);
    Vertex3D tri[3] = {{-0.1f, -0.1f, 0.5f, 0xFF00FF00}, {0.1f, -0.1f, 0.5f, 0xFF00FF00}, {0.0f, 0.2f, 0.5f, 0xFF00FF00}};
    device_->SetVertexFormat(kFvf3D);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vertex3D)), Result::Ok);
    const auto px = Read();
    // NDC x 0.5 is pixel 480; y up: NDC y 0 is row 240, the triangle rises above it.
    EXPECT_EQ(At(px, 480, 235), 0xFF00FF00u);
    EXPECT_EQ(At(px, 320, 235), 0xFF000000u);
    EXPECT_EQ(At(px, 480, 270), 0xFF000000u);
}

// World-space vertices follow the pretransformed convention: with identity transforms, normalised
// x -1 is the centre of pixel column 0 and y 1 that of row 0, and corners on those centres settle
// ties as pretransformed corners do (top and left edges inside, bottom and right outside).
float NdcX(float px) { return px * 2.0f / 640.0f - 1.0f; }
float NdcY(float py) { return 1.0f - py * 2.0f / 480.0f; }

TEST_F(GlDeviceTest, WorldQuadOnPixelCentresSamplesEveryTexelExactly) {
    GameStates();
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16u << 16) | ((255 - i * 16) << 8) | (i * 5);
    Texture* t = MakeTexture(4, Format::A8R8G8B8, texels);
    ASSERT_NE(t, nullptr);
    struct VertexUV3D {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    // Corners on the centres of pixels (100, 50) and (104, 54), texel centres (x + 0.5) / 4.
    const float l = NdcX(100), r = NdcX(104), top = NdcY(50), bottom = NdcY(54);
    const float u0 = 0.5f / 4, u1 = 4.5f / 4;
    const VertexUV3D quad[4] = {{l, top, 0.5f, 0xFFFFFFFF, u0, u0},
                                {r, top, 0.5f, 0xFFFFFFFF, u1, u0},
                                {l, bottom, 0.5f, 0xFFFFFFFF, u0, u1},
                                {r, bottom, 0.5f, 0xFFFFFFFF, u1, u1}};
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t);
    device_->SetVertexFormat(kFvfXyz | kFvfDiffuse | kFvfTex1);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(VertexUV3D)), Result::Ok);
    const auto px = Read();
    for (int y = 48; y < 56; ++y) {
        for (int x = 98; x < 106; ++x) {
            const bool inside = x >= 100 && x < 104 && y >= 50 && y < 54;
            EXPECT_EQ(At(px, x, y), inside ? texels[(y - 50) * 4 + (x - 100)] : 0xFF000000u) << x << "," << y;
        }
    }
    t->Release();
}

TEST_F(GlDeviceTest, WorldPointsAndLinesLightThePixelsOfTheirPretransformedTwins) {
    // A point on the centre of pixel (10, 30), a line from the centre of (10, 50) to that of
    // (20, 50), which lights 10 to 19 (the last pixel is left to the next segment), and one from
    // (30, 60) down to (30, 70). Both spaces light exactly the same pixels.
    struct Case {
        const char* name;
        bool world;
    };
    const Case cases[] = {{"pretransformed", false}, {"world", true}};
    const uint32_t kWhite = 0xFFFFFFFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(RenderState::Lighting, 0);
        device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        if (c.world) {
            const Vertex3D point[1] = {{NdcX(10), NdcY(30), 0.5f, kWhite}};
            const Vertex3D lines[4] = {{NdcX(10), NdcY(50), 0.5f, kWhite}, {NdcX(20), NdcY(50), 0.5f, kWhite},
                                       {NdcX(30), NdcY(60), 0.5f, kWhite}, {NdcX(30), NdcY(70), 0.5f, kWhite}};
            device_->SetVertexFormat(kFvf3D);
            ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::PointList, 1, point, sizeof(Vertex3D)), Result::Ok);
            ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::LineList, 2, lines, sizeof(Vertex3D)), Result::Ok);
        } else {
            const Vertex2D point[1] = {{10, 30, 0.5f, 1, kWhite}};
            const Vertex2D lines[4] = {{10, 50, 0.5f, 1, kWhite}, {20, 50, 0.5f, 1, kWhite},
                                       {30, 60, 0.5f, 1, kWhite}, {30, 70, 0.5f, 1, kWhite}};
            device_->SetVertexFormat(kFvf2D);
            ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::PointList, 1, point, sizeof(Vertex2D)), Result::Ok);
            ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::LineList, 2, lines, sizeof(Vertex2D)), Result::Ok);
        }
        const auto px = Read();
        for (int y = 28; y <= 32; ++y) {
            for (int x = 8; x <= 12; ++x)
                EXPECT_EQ(At(px, x, y), (x == 10 && y == 30) ? kWhite : 0xFF000000u) << "point " << x << "," << y;
        }
        for (int y = 48; y <= 52; ++y) {
            for (int x = 8; x <= 22; ++x) {
                const bool lit = y == 50 && x >= 10 && x < 20;
                EXPECT_EQ(At(px, x, y), lit ? kWhite : 0xFF000000u) << "line " << x << "," << y;
            }
        }
        for (int y = 58; y <= 72; ++y) {
            for (int x = 28; x <= 32; ++x) {
                const bool lit = x == 30 && y >= 60 && y < 70;
                EXPECT_EQ(At(px, x, y), lit ? kWhite : 0xFF000000u) << "vertical line " << x << "," << y;
            }
        }
    }
}

TEST_F(GlDeviceTest, DirectionalLightAndMaterial) {
    device_->SetRenderState(RenderState::Lighting, 1);
    device_->SetRenderState(RenderState::CullMode, kCullNone);
    device_->SetRenderState(RenderState::Ambient, 0xFF404040);
    Material m;
    m.diffuse = {1, 0, 1, 1};
    m.ambient = {0, 1, 0, 1};
    device_->SetMaterial(m);
    Light l;
    l.type = LightType::Directional;
    l.diffuse = {1, 1, 1, 1};
    l.direction[2] = 1.0f; // into the screen
    ASSERT_EQ(device_->SetLight(0, l), Result::Ok);
    ASSERT_EQ(device_->LightEnable(0, true), Result::Ok);
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetVertexFormat(kFvfXyz | kFvfNormal);
    // Left: facing the viewer, lit. Right: facing away, ambient only.
    const VertexN lit[3] = {{-0.9f, -0.5f, 0.5f, 0, 0, -1}, {-0.1f, -0.5f, 0.5f, 0, 0, -1}, {-0.5f, 0.5f, 0.5f, 0, 0, -1}};
    const VertexN dark[3] = {{0.1f, -0.5f, 0.5f, 0, 0, 1}, {0.9f, -0.5f, 0.5f, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0, 0, 1}};
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, lit, sizeof(VertexN));
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, dark, sizeof(VertexN));
    const auto px = Read();
    EXPECT_EQ(At(px, 160, 260), 0xFFFF40FFu) << std::hex << At(px, 160, 260);
    EXPECT_EQ(At(px, 480, 260), 0xFF004000u) << std::hex << At(px, 480, 260);
    // Switched off, the light adds nothing.
    device_->LightEnable(0, false);
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, lit, sizeof(VertexN));
    EXPECT_EQ(At(Read(), 160, 260), 0xFF004000u);
}

TEST_F(GlDeviceTest, LinearFogMixesTowardsTheFogColour) {
    GameStates();
    device_->SetRenderState(RenderState::FogEnable, 1);
    device_->SetRenderState(RenderState::FogTableMode, kFogLinear);
    device_->SetRenderState(RenderState::FogColor, 0xFFFFFFFF);
    device_->SetRenderState(RenderState::FogStart, FloatBits(0.0f));
    device_->SetRenderState(RenderState::FogEnd, FloatBits(1.0f));
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    Quad(0, 0, 4, 4, 0.2f, 0xFF000000);
    Quad(4, 0, 8, 4, 1.0f, 0xFF000000);
    device_->SetRenderState(RenderState::FogEnable, 0);
    Quad(8, 0, 12, 4, 1.0f, 0xFF000000);
    const auto px = Read();
    EXPECT_EQ(At(px, 1, 1), 0xFF333333u) << std::hex << At(px, 1, 1); // a fifth of the way to the fog
    EXPECT_EQ(At(px, 5, 1), 0xFFFFFFFFu);                              // at the end: all fog
    EXPECT_EQ(At(px, 9, 1), 0xFF000000u);                              // fog off
}

TEST_F(GlDeviceTest, PointLightShinesOnTheFacesTowardsItWithItsAttenuation) {
    device_->SetRenderState(RenderState::Lighting, 1);
    device_->SetRenderState(RenderState::CullMode, kCullNone);
    device_->SetRenderState(RenderState::Ambient, 0);
    Material m;
    m.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(m);
    // The view moves the world 0.2 into the screen, the light with it: in view space the light
    // sits at the origin and every corner of the triangle is 0.5 away from it, so each gets the
    // same light: attenuation 1 / (0.5 + 4 * 0.5) = 0.4 of the light's colour.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.2f, 1};
    device_->SetTransform(TransformType::View, view);
    Light l;
    l.type = LightType::Point;
    l.position[2] = -0.2f;
    l.diffuse = {1, 0.5f, 1, 1};
    l.attenuation0 = 0.5f;
    l.attenuation1 = 4.0f;
    l.range = 10.0f;
    ASSERT_EQ(device_->SetLight(0, l), Result::Ok);
    ASSERT_EQ(device_->LightEnable(0, true), Result::Ok);
    device_->SetVertexFormat(kFvfXyz | kFvfNormal);
    const float corners[3][3] = {{-0.3f, 0, 0.2f}, {0.3f, 0, 0.2f}, {0, 0.3f, 0.2f}}; // world space
    auto draw = [&](float towards) {
        // Each corner's normal points at the light (towards 1) or straight away from it (-1).
        VertexN tri[3];
        for (int i = 0; i < 3; ++i) {
            const float* c = corners[i];
            const float fromLight[3] = {c[0], c[1], c[2] + 0.2f}; // in view space, length 0.5
            tri[i] = {c[0], c[1], c[2], -towards * fromLight[0] / 0.5f, -towards * fromLight[1] / 0.5f,
                      -towards * fromLight[2] / 0.5f};
        }
        device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(VertexN)), Result::Ok);
    };
    draw(1);
    EXPECT_EQ(At(Read(), 320, 220), 0xFF663366u) << std::hex << At(Read(), 320, 220);
    draw(-1);
    EXPECT_EQ(At(Read(), 320, 220), 0xFF000000u) << std::hex << At(Read(), 320, 220);
}

TEST_F(GlDeviceTest, ExponentialFogThinsWithDensityTimesDistance) {
    GameStates();
    device_->SetRenderState(RenderState::FogEnable, 1);
    device_->SetRenderState(RenderState::FogColor, 0xFFFFFFFF);
    device_->SetRenderState(RenderState::FogDensity, FloatBits(1.0f));
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    // Black quads at depth 0.5 under white fog: the pixel is (1 - f) of white, f = e^-0.5 for
    // exponential fog (100 of 255) and e^-0.25 for squared exponential fog (56).
    device_->SetRenderState(RenderState::FogTableMode, kFogExp);
    Quad(0, 0, 4, 4, 0.5f, 0xFF000000);
    device_->SetRenderState(RenderState::FogTableMode, kFogExp2);
    Quad(4, 0, 8, 4, 0.5f, 0xFF000000);
    device_->SetRenderState(RenderState::FogTableMode, kFogExp);
    device_->SetRenderState(RenderState::FogDensity, FloatBits(2.0f));
    Quad(8, 0, 12, 4, 0.5f, 0xFF000000); // f = e^-1: 161
    const auto px = Read();
    EXPECT_EQ(At(px, 1, 1), 0xFF646464u) << std::hex << At(px, 1, 1);
    EXPECT_EQ(At(px, 5, 1), 0xFF383838u) << std::hex << At(px, 5, 1);
    EXPECT_EQ(At(px, 9, 1), 0xFFA1A1A1u) << std::hex << At(px, 9, 1);
}

TEST_F(GlDeviceTest, DrawTooLargeForTheStreamFails) {
    // 200000 vertices of 28 bytes do not fit the streaming buffer: refused, not dropped silently.
    std::vector<VertexUV2D> v(200001);
    device_->SetVertexFormat(kFvfUV2D);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 199999, v.data(), sizeof(VertexUV2D)),
              Result::Fail);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v.data(), sizeof(VertexUV2D)), Result::Ok);
}

TEST_F(GlDeviceTest, OnlyNeighbouringListDrawsInOneStateShareADrawCall) {
    // Draws of one state and vertex format in a row join one draw call; a change of state, a
    // strip or a fan keeps its own, and a later return to the first state starts a new call.
    GameStates();
    Texture* a = MakeTexture(1, Format::A8R8G8B8, {0xFFFF0000});
    Texture* b = MakeTexture(1, Format::A8R8G8B8, {0xFF0000FF});
    enum class Step { ListA, ListB, StripA, FanA, AdditiveA, LinesA };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint64_t drawCalls;
    };
    const Case cases[] = {
        {"one list", {Step::ListA}, 1},
        {"three lists in one state", {Step::ListA, Step::ListA, Step::ListA}, 1},
        {"another texture between", {Step::ListA, Step::ListB, Step::ListA}, 3},
        {"another blend between", {Step::ListA, Step::AdditiveA, Step::ListA}, 3},
        {"strips never join", {Step::StripA, Step::StripA}, 2},
        {"fans never join", {Step::FanA, Step::FanA}, 2},
        {"lines join lines, not triangles", {Step::LinesA, Step::LinesA, Step::ListA, Step::ListA}, 2},
    };
    const VertexUV2D tri[3] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f},
                               {20, 10, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f},
                               {10, 20, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f}};
    const VertexUV2D quad[4] = {tri[0], tri[1], tri[2], {20, 20, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device_->BeginScene(), Result::Ok);
        const uint64_t before = device_->Counters().drawCalls;
        for (Step step : c.steps) {
            device_->SetVertexFormat(kFvfUV2D);
            device_->SetTexture(0, step == Step::ListB ? b : a);
            device_->SetRenderState(RenderState::DestBlend, step == Step::AdditiveA ? kBlendOne : kBlendInvSrcAlpha);
            switch (step) {
            case Step::StripA: device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(VertexUV2D)); break;
            case Step::FanA: device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 1, tri, sizeof(VertexUV2D)); break;
            case Step::LinesA: device_->DrawPrimitiveUP(PrimitiveType::LineList, 1, tri, sizeof(VertexUV2D)); break;
            default: device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(VertexUV2D)); break;
            }
        }
        ASSERT_EQ(device_->EndScene(), Result::Ok);
        EXPECT_EQ(device_->Counters().drawCalls - before, c.drawCalls);
    }
    a->Release();
    b->Release();
}

TEST_F(GlDeviceTest, ATextureChangedOrReleasedAfterADrawStillDrawsAsItWas) {
    // The device keeps draws until the frame's work goes to GL; a texture written or released in
    // between must not change what the earlier draws show.
    GameStates();
    Texture* t = MakeTexture(1, Format::A8R8G8B8, {0xFFFF0000});
    Texture* gone = MakeTexture(1, Format::A8R8G8B8, {0xFF00FF00});
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    device_->SetTexture(0, t);
    Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF, 0, 0, 1, 1, 1);
    LockedRect lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
    EncodeTexel(Format::A8R8G8B8, 0xFF0000FF, lr.bits);
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    Quad(4, 0, 8, 4, 0.5f, 0xFFFFFFFF, 0, 0, 1, 1, 1);
    device_->SetTexture(0, gone);
    Quad(8, 0, 12, 4, 0.5f, 0xFFFFFFFF, 0, 0, 1, 1, 1);
    gone->Release();
    device_->EndScene();
    const auto px = Read();
    EXPECT_EQ(At(px, 2, 2), 0xFFFF0000u) << "drawn before the texture changed";
    EXPECT_EQ(At(px, 6, 2), 0xFF0000FFu) << "drawn after";
    EXPECT_EQ(At(px, 10, 2), 0xFF00FF00u) << "drawn before the texture went away";
    EXPECT_EQ(device_->GetTexture(0), nullptr);
    t->Release();
}

TEST_F(GlDeviceTest, AFrameLargerThanTheStreamIsDrawnWhole) {
    // 40 strips of 8000 vertices (224 000 bytes each) are more than one streaming buffer holds:
    // the kept draws go to GL when the next would not fit, and every strip is drawn.
    GameStates();
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    device_->SetVertexFormat(kFvfUV2D);
    std::vector<VertexUV2D> strip(8000);
    for (int s = 0; s < 40; ++s) {
        const float x = 10.0f * static_cast<float>(s);
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(s + 1);
        for (size_t i = 0; i < strip.size(); ++i)
            strip[i] = {x + (i % 2 ? 8.0f : 0.0f), 10.0f + static_cast<float>(i / 2) * 0.01f, 0.5f, 1, colour, 0, 0};
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 7998, strip.data(), sizeof(VertexUV2D)),
                  Result::Ok);
    }
    device_->EndScene();
    const auto px = Read();
    for (int s = 0; s < 40; ++s) EXPECT_EQ(At(px, 10 * s + 4, 20), 0xFF000000u | static_cast<uint32_t>(s + 1)) << s;
}

TEST_F(GlDeviceTest, NoStateBuildsAProgramAfterTheDeviceStarts) {
    // Every program is built with the device: drawing with every colour operation, untextured
    // and textured, pretransformed and in world space, lit, fogged, with the alpha test on, off
    // and comparing otherwise, builds none.
    const uint64_t built = device_->Counters().programsBuilt;
    EXPECT_GT(built, 0u);
    Texture* t = MakeTexture(1, Format::A8R8G8B8, {0xFF808080});
    const uint32_t colorOps[] = {kTopModulate, kTopSelectArg1, kTopSelectArg2, kTopAdd, kTopSubtract, kTopDisable};
    const uint64_t drawsBefore = device_->Counters().drawCalls;
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    for (int lit = 0; lit < 2; ++lit) {
        for (uint32_t fog : {static_cast<uint32_t>(kFogNone), static_cast<uint32_t>(kFogExp),
                             static_cast<uint32_t>(kFogLinear)}) {
            for (uint32_t alphaFunc : {static_cast<uint32_t>(kCmpGreater), static_cast<uint32_t>(kCmpLessEqual)}) {
                for (uint32_t op : colorOps) {
                    for (int mode = 0; mode < 2; ++mode) {
                        for (int textured = 0; textured < 2; ++textured) {
                            GameStates();
                            device_->SetRenderState(RenderState::Lighting, static_cast<uint32_t>(lit));
                            device_->SetRenderState(RenderState::FogEnable, fog != kFogNone ? 1 : 0);
                            device_->SetRenderState(RenderState::FogTableMode, fog);
                            device_->SetRenderState(RenderState::AlphaFunc, alphaFunc);
                            device_->SetRenderState(RenderState::AlphaTestEnable, static_cast<uint32_t>(mode));
                            device_->SetRenderState(RenderState::DestBlend, mode ? kBlendOne : kBlendInvSrcAlpha);
                            device_->SetTextureStageState(0, TextureStageState::ColorOp, op);
                            device_->SetTexture(0, textured ? t : nullptr);
                            Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF, 0, 0, 1, 1, 1);
                            const Vertex3D tri[3] = {{0, 0, 0.5f, 0xFFFFFFFF},
                                                     {0.1f, 0, 0.5f, 0xFFFFFFFF},
                                                     {0, 0.1f, 0.5f, 0xFFFFFFFF}};
                            device_->SetVertexFormat(kFvf3D);
                            device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vertex3D));
                        }
                    }
                }
            }
        }
    }
    device_->EndScene();
    device_->Present();
    EXPECT_GT(device_->Counters().drawCalls, drawsBefore);
    EXPECT_EQ(device_->Counters().programsBuilt, built);
    t->Release();
}

TEST_F(GlDeviceTest, IndexedDrawFromBuffers) {
    GameStates();
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(Vertex2D), 0, kFvf2D, Pool::Managed, &vb), Result::Ok);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed, &ib), Result::Ok);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), Result::Ok);
    Vertex2D v[4] = {{29.5f, 29.5f, 0, 1, 0xFF0080FF}, {39.5f, 29.5f, 0, 1, 0xFF0080FF},
                     {29.5f, 39.5f, 0, 1, 0xFF0080FF}, {39.5f, 39.5f, 0, 1, 0xFF0080FF}};
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), Result::Ok);
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    device_->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetVertexFormat(kFvf2D);
    device_->SetStreamSource(0, vb, sizeof(Vertex2D));
    device_->SetIndices(ib, 0);
    ASSERT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::Ok);
    const auto px = Read();
    EXPECT_EQ(At(px, 30, 30), 0xFF0080FFu);
    EXPECT_EQ(At(px, 39, 39), 0xFF0080FFu);
    EXPECT_EQ(At(px, 40, 40), 0xFF000000u);
    vb->Release();
    ib->Release();
}

TEST_F(GlDeviceTest, FrontBufferCopyIsTheLastPresentedFrame) {
    Texture* snap = nullptr;
    ASSERT_EQ(CreateTexture(device_.get(), 640, 480, 0, Format::R5G6B5, Pool::Managed, &snap), Result::Ok);
    Surface* s = nullptr;
    ASSERT_EQ(snap->GetSurfaceLevel(0, &s), Result::Ok);
    SurfaceDesc desc;
    s->GetDesc(&desc);
    EXPECT_EQ(desc.width, 1024u);
    EXPECT_EQ(desc.height, 512u);
    // Before any present the last frame is black.
    ASSERT_EQ(device_->GetFrontBuffer(s), Result::Ok);
    LockedRect lr;
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(DecodeTexel(Format::R5G6B5, lr.bits), 0xFF000000u);
    s->UnlockRect();

    device_->Clear(kClearTarget, 0xFFFF0000, 1.0f, 0);
    device_->SetRenderState(RenderState::Lighting, 0);
    Quad(639, 479, 640, 480, 0, 0xFF0000FF);
    ASSERT_EQ(device_->Present(), Result::Ok);
    device_->Clear(kClearTarget, 0xFF00FF00, 1.0f, 0); // the next frame has begun
    ASSERT_EQ(device_->GetFrontBuffer(s), Result::Ok);
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), Result::Ok);
    auto texel = [&](int x, int y) {
        return DecodeTexel(Format::R5G6B5, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 2);
    };
    EXPECT_EQ(texel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(texel(638, 479), 0xFFFF0000u);
    EXPECT_EQ(texel(639, 479), 0xFF0000FFu);
    EXPECT_EQ(texel(640, 0), 0xFF000000u); // beyond the frame the surface is untouched
    s->UnlockRect();
    // The back buffer itself holds the new frame.
    EXPECT_EQ(At(Read(), 0, 0), 0xFF00FF00u);
    s->Release();
    snap->Release();
}

TEST_F(GlDeviceTest, ResetKeepsTexturesAndStates) {
    GameStates();
    Texture* t = MakeTexture(1, Format::A8R8G8B8, {0xFF00FFFF});
    PresentParams p;
    p.backBufferWidth = 640;
    p.backBufferHeight = 480;
    p.backBufferFormat = Format::X8R8G8B8;
    p.windowed = true;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = Format::D24S8;
    ASSERT_EQ(device_->Reset(&p), Result::Ok);
    device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t);
    Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF, 0, 0, 1, 1, 1);
    EXPECT_EQ(At(Read(), 2, 2), 0xFF00FFFFu);
    t->Release();
}

} // namespace
