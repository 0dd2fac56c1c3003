// Pixel tests of the scene and its primitives on the OpenGL device (SDL's offscreen driver): a
// textured sprite batch, a mirrored sprite, a filled ellipse, a ribbon, the order of equal depths,
// and a frame drawn with and without the device merging neighbouring draws. Each test queues
// primitives, renders one frame and reads the back buffer back.
#include "engine/render/device.h"
#include "engine/render/prim_curve.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace gfx = plat::gfx;

constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kBlue = 0x0000FFu;
constexpr uint32_t kWhiteRgb = 0xFFFFFFu;
constexpr uint32_t kBlackRgb = 0x000000u;

// An 8 x 8 texture made on the device, each texel 0xAARRGGBB from a function of its column and row.
class TexelTexture : public ITexture, public CTextureRecord {
public:
    TexelTexture(gfx::Device* device, uint32_t (*texel)(int x, int y)) {
        if (!gfx::Succeeded(gfx::CreateTexture(device, 8, 8, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture)))
            return;
        gfx::LockedRect lr;
        if (!gfx::Succeeded(texture->LockRect(0, &lr, nullptr, 0))) return;
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            for (int x = 0; x < 8; ++x) row[x] = texel(x, y);
        }
        texture->UnlockRect(0);
        ReadSurfaceSize();
        created = 1;
    }
    ~TexelTexture() override {
        if (texture) texture->Release();
    }
    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }
    int GetWidth() override { return 8; }
    int GetHeight() override { return 8; }
    float GetU(int x) override { return SurfaceU(x); }
    float GetV(int y) override { return SurfaceV(y); }
};

// The left four columns opaque red, the right four opaque green.
class SplitTexture final : public TexelTexture {
public:
    explicit SplitTexture(gfx::Device* device)
        : TexelTexture(device, [](int x, int) { return x < 4 ? 0xFF000000u | kRed : 0xFF000000u | kGreen; }) {}
};

class PixelTest : public testsupport::GlPixelTest {
protected:
    PixelTest()
        : GlPixelTest(testsupport::RenderOptions("pixel test", {testsupport::RenderService::kScene}).RealClock()) {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartRender()); }
    void TearDown() override { StopRender(); }

    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    void ExpectPixels(std::initializer_list<Probe> probes) {
        for (const Probe& p : probes) EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << "at " << p.x << ", " << p.y;
    }

    CScene* scene_ = GetScene();
};

const CColor kOpaqueWhite(0xFFFFFFFFu);

TEST_F(PixelTest, SpriteBatchDrawsEveryRectangleFromItsTexture) {
    SplitTexture texture(GetDevice()->GetD3DDevice());
    ASSERT_EQ(texture.IsValid(), 1);
    scene_->Begin();
    CSprite2D* batch = scene_->CreateSprite2D(0.5f);
    ASSERT_NE(batch, nullptr);
    batch->SetTexture(&texture);
    const CRect whole(0, 0, 8, 8), leftHalf(0, 0, 4, 8), rightHalf(4, 0, 8, 8);
    const CFloatRect a(10, 10, 26, 26), b(100, 100, 116, 116), c(200, 40, 232, 72);
    batch->AddRect(&a, 0.5f, &kOpaqueWhite, &whole);
    batch->AddRect(&b, 0.5f, &kOpaqueWhite, &leftHalf);
    const CColor halfBlue(0xFF0000FFu);
    batch->AddRect(&c, 0.5f, &halfBlue, &rightHalf); // green texels times a blue vertex colour: black
    RenderFrame();
    ExpectPixels({{12, 12, kRed}, {16, 20, kRed}, {20, 12, kGreen}, {24, 24, kGreen},
                  {101, 101, kRed}, {113, 113, kRed},
                  {216, 56, kBlackRgb},
                  {30, 30, kBlackRgb}, {5, 5, kBlackRgb}, {120, 120, kBlackRgb}});
}

TEST_F(PixelTest, AnUnscaledSpriteDrawsEachTexelOnOnePixel) {
    // Pixel centres on integer coordinates and texels sampled at (x + 0.5) / size: column 100 + i
    // shows texel i exactly, so the red and green halves meet between columns 103 and 104, and
    // the rectangle ends at column 107.
    SplitTexture texture(GetDevice()->GetD3DDevice());
    ASSERT_EQ(texture.IsValid(), 1);
    scene_->Begin();
    CSprite2D* sprite = scene_->CreateSprite2D(0.5f);
    ASSERT_NE(sprite, nullptr);
    sprite->SetTexture(&texture);
    const CRect dest(100, 200, 108, 208), whole(0, 0, 8, 8);
    sprite->AddRectInt(&dest, 0.5f, &kOpaqueWhite, &whole);
    // Three times as wide: the texel centres sit at 1.5 + 3 i pixels from the left edge, so texel
    // 4 (green) starts half way through offset 10, at column 131; the last offsets wrap to texel 0.
    const CRect wide(120, 200, 144, 208);
    sprite->AddRectInt(&wide, 0.5f, &kOpaqueWhite, &whole);
    RenderFrame();
    for (int y = 201; y < 207; ++y) {
        SCOPED_TRACE(y);
        ExpectPixels({{99, y, kBlackRgb}, {100, y, kRed}, {103, y, kRed}, {104, y, kGreen}, {107, y, kGreen},
                      {108, y, kBlackRgb}});
        ExpectPixels({{120, y, kRed}, {130, y, kRed}, {131, y, kGreen}, {141, y, kGreen}, {143, y, kRed},
                      {144, y, kBlackRgb}});
    }
    ExpectPixels({{104, 197, kBlackRgb}, {104, 211, kBlackRgb}});
}

TEST_F(PixelTest, ARectangleWithRightBeforeLeftIsMirrored) {
    SplitTexture texture(GetDevice()->GetD3DDevice());
    scene_->Begin();
    CSprite2D* sprite = scene_->CreateSprite2D(0.5f);
    sprite->SetTexture(&texture);
    const CRect whole(0, 0, 8, 8);
    const CFloatRect plain(10, 20, 42, 52), mirrored(142, 20, 110, 52);
    sprite->AddRect(&plain, 0.5f, &kOpaqueWhite, &whole);
    sprite->AddRect(&mirrored, 0.5f, &kOpaqueWhite, &whole);
    RenderFrame();
    ExpectPixels({{14, 30, kRed}, {38, 30, kGreen}, {114, 30, kGreen}, {138, 30, kRed}});
}

TEST_F(PixelTest, FilledEllipseCoversItsDiscOnly) {
    scene_->Begin();
    CEllipsePm* e = scene_->CreateEllipsePm(0.5f);
    ASSERT_NE(e, nullptr);
    const D3DXVECTOR3 centre(320, 240, 0.5f);
    const D3DXVECTOR2 radius(40, 20);
    e->SetCentre(&centre);
    e->SetRadius(&radius);
    e->SetColour(&kOpaqueWhite);
    e->SetFilled(1);
    RenderFrame();
    ExpectPixels({{320, 240, kWhiteRgb}, {355, 240, kWhiteRgb}, {285, 240, kWhiteRgb}, {320, 255, kWhiteRgb},
                  {320, 225, kWhiteRgb},
                  {365, 240, kBlackRgb}, {275, 240, kBlackRgb}, {320, 265, kBlackRgb}, {320, 215, kBlackRgb},
                  // Corners of the bounding box lie outside the disc.
                  {357, 257, kBlackRgb}, {283, 223, kBlackRgb}});
}

TEST_F(PixelTest, RibbonCoversItsWidthAlongTheCurve) {
    scene_->Begin();
    CSplinePm* ribbon = scene_->CreateSplinePm(0.5f);
    ASSERT_NE(ribbon, nullptr);
    const CColor blue(0xFF0000FFu);
    const CSize texel(0, 0);
    const D3DXVECTOR3 p0(100, 300, 0.5f), p1(300, 300, 0.5f), p2(400, 200, 0.5f);
    const D3DXVECTOR3 t0(200, 0, 0), t1(200, 0, 0), t2(0, -200, 0);
    ribbon->AddPoint(&p0, &t0, 10.0f, &blue, &texel, &texel);
    ribbon->AddPoint(&p1, &t1, 10.0f, &blue, &texel, &texel);
    ribbon->AddPoint(&p2, &t2, 10.0f, &blue, &texel, &texel);
    RenderFrame();
    ExpectPixels({{200, 300, kBlue}, {200, 306, kBlue}, {200, 294, kBlue}, {105, 300, kBlue},
                  {200, 315, kBlackRgb}, {200, 285, kBlackRgb}, {90, 300, kBlackRgb},
                  // The second segment turns up to the last point.
                  {400, 205, kBlue}, {396, 210, kBlue}, {420, 210, kBlackRgb}});
}

TEST_F(PixelTest, EqualDepthsDrawInCreationOrderAfterLargerDepths) {
    const auto square = [this](float depth, float x, float y, uint32_t argb) {
        CPolygon2D* p = scene_->CreatePolygon2D(depth);
        ASSERT_NE(p, nullptr);
        const CColor c(argb);
        const CSize texel(0, 0);
        const D3DXVECTOR3 v[4] = {{x, y, 0.5f}, {x + 40, y, 0.5f}, {x, y + 40, 0.5f}, {x + 40, y + 40, 0.5f}};
        p->SetType(1);
        for (const D3DXVECTOR3& pos : v) p->AddVertex(&pos, &c, &texel);
    };
    scene_->Begin();
    square(0.5f, 100, 100, 0xFFFF0000u); // red, first at 0.5
    square(0.5f, 120, 120, 0xFF00FF00u); // green, second at 0.5: drawn over red
    square(0.9f, 110, 110, 0xFF0000FFu); // blue, created last but deepest: drawn first
    square(0.0f, 135, 135, 0xFFFFFFFFu); // white, nearest: drawn last
    RenderFrame();
    ExpectPixels({{105, 105, kRed}, {125, 125, kGreen}, {115, 145, kBlue}, {145, 115, kBlue},
                  {138, 138, kWhiteRgb}, {165, 165, kWhiteRgb}, {155, 130, kGreen}});
}

// One frame exercising what merging may join and what it must keep apart: over a grey
// background, for every blend mode, overlapping sprite primitives in the same state (which merge)
// at vertex depths that make the depth test decide, one of them in a second texture, a triangle
// strip (never merged), lines and points (lists of another vertex format) and a world-space sprite;
// the texture has transparent, half transparent and opaque texels, so the alpha test matters.
void QueueMergeScene(CScene* scene, ITexture* texture, ITexture* other) {
    CPolygon2D* background = scene->CreatePolygon2D(1.0f);
    const CColor grey(0xFF606060u);
    const CSize texel(0, 0);
    const D3DXVECTOR3 corners[4] = {{0, 0, 1.0f}, {640, 0, 1.0f}, {0, 480, 1.0f}, {640, 480, 1.0f}};
    background->SetType(1);
    for (const D3DXVECTOR3& c : corners) background->AddVertex(&c, &grey, &texel);
    const CRect whole(0, 0, 8, 8), half(2, 2, 6, 6);
    for (int mode = 0; mode < 7; ++mode) {
        const float x = 20.0f + 88.0f * static_cast<float>(mode), y = 20.0f;
        const float depth = 0.9f - 0.1f * static_cast<float>(mode);
        const float zs[3] = {0.5f, 0.3f, 0.7f};
        const uint32_t colours[3] = {0xFFFFFFFFu, 0xC0FF8040u, 0x8040C0FFu};
        for (int i = 0; i < 3; ++i) {
            CSprite2D* sprite = scene->CreateSprite2D(depth);
            sprite->SetTexture(i == 2 && mode % 2 == 1 ? other : texture);
            sprite->SetBlend(mode);
            const float o = 12.0f * static_cast<float>(i);
            const CFloatRect a(x + o, y + o, x + o + 40, y + o + 40), b(x + o + 20, y + o + 60, x + o + 36, y + o + 76);
            const CColor c(colours[i]);
            sprite->AddRect(&a, zs[i], &c, &whole);
            sprite->AddRect(&b, zs[i], &c, &half);
        }
        CPolygon2D* strip = scene->CreatePolygon2D(depth);
        strip->SetTexture(texture);
        strip->SetBlend(mode);
        strip->SetType(1);
        const CColor stripColour(0xA0FFFF00u);
        const D3DXVECTOR3 s0(x, y + 100, 0.4f), s1(x + 60, y + 110, 0.4f), s2(x + 10, y + 150, 0.6f),
            s3(x + 70, y + 160, 0.2f);
        const CSize t0(0, 0), t1(8, 0), t2(0, 8), t3(8, 8);
        strip->AddVertex(&s0, &stripColour, &t0);
        strip->AddVertex(&s1, &stripColour, &t1);
        strip->AddVertex(&s2, &stripColour, &t2);
        strip->AddVertex(&s3, &stripColour, &t3);
        for (int k = 0; k < 2; ++k) {
            CLine2D* lines = scene->CreateLine2D(depth);
            lines->SetBlend(mode);
            const CColor lineColour(k ? 0xFF00FF80u : 0x80FF0000u);
            const float ly = y + 120 + 6.0f * static_cast<float>(k);
            const D3DXVECTOR3 l0(x - 5, ly, 0.1f), l1(x + 80, ly + 9, 0.1f), l2(x + 30, y + 90, 0.8f),
                l3(x + 35, y + 190, 0.8f);
            lines->AddVertex(&l0, &lineColour);
            lines->AddVertex(&l1, &lineColour);
            lines->AddVertex(&l2, &lineColour);
            lines->AddVertex(&l3, &lineColour);
        }
        CPoint2D* points = scene->CreatePoint2D(depth);
        points->SetBlend(mode);
        const CColor pointColour(0xC0FFFFFFu);
        for (int k = 0; k < 10; ++k) {
            const D3DXVECTOR3 p(x + 4.0f * static_cast<float>(k), y + 200, 0.5f);
            points->AddPoint(&p, &pointColour);
        }
        CSprite3D* world = scene->CreateSprite3D(depth);
        world->SetTexture(texture);
        world->SetBlend(mode);
        const float wx = x / 320.0f - 1.0f;
        const CFloatRect w(wx, -0.1f, wx + 0.2f, -0.3f);
        const CColor worldColour(0xE0FFFFFFu);
        world->AddRect(&w, 0.5f, &worldColour, &whole);
    }
}

// Transparent, half transparent and opaque texels of several colours.
uint32_t PatternTexel(int x, int y) {
    const uint32_t alpha = (x + y) % 3 == 0 ? 0x00u : ((x + y) % 3 == 1 ? 0x80u : 0xFFu);
    return (alpha << 24) | (static_cast<uint32_t>(x * 32) << 16) | (static_cast<uint32_t>(y * 32) << 8) | 0x40u;
}
uint32_t OtherTexel(int x, int y) { return (x ^ y) & 1 ? 0xFFFFFFFFu : 0x40FF00FFu; }

TEST_F(PixelTest, MergedAndUnmergedDrawsGiveTheSamePixels) {
    TexelTexture texture(GetDevice()->GetD3DDevice(), PatternTexel);
    TexelTexture other(GetDevice()->GetD3DDevice(), OtherTexel);
    ASSERT_EQ(texture.IsValid(), 1);
    ASSERT_EQ(other.IsValid(), 1);
    gfx::Device* device = GetDevice()->GetD3DDevice();
    // The depth states the program draws with (the scene's: test and write, less or equal; the
    // frame-rate text's: neither) and the alpha test on and off.
    struct States {
        const char* name;
        uint32_t zEnable, zWrite, alphaTest;
    };
    const States rows[] = {{"depth test and writes, alpha test", 1, 1, 1},
                           {"no depth, alpha test", 0, 0, 1},
                           {"depth test without writes, alpha test", 1, 0, 1},
                           {"depth test and writes, no alpha test", 1, 1, 0}};
    for (const States& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint32_t> frames[2];
        uint64_t drawCalls[2] = {};
        for (int merged = 0; merged < 2; ++merged) {
            device->SetDrawMerging(merged == 1);
            device->SetRenderState(gfx::RenderState::ZEnable, row.zEnable);
            device->SetRenderState(gfx::RenderState::ZWriteEnable, row.zWrite);
            device->SetRenderState(gfx::RenderState::AlphaTestEnable, row.alphaTest);
            scene_->Begin();
            QueueMergeScene(scene_, &texture, &other);
            const uint64_t before = device->Counters().drawCalls;
            ASSERT_NO_FATAL_FAILURE(RenderFrame());
            drawCalls[merged] = device->Counters().drawCalls - before;
            frames[merged] = pixels_;
        }
        device->SetDrawMerging(true);
        // Merging took place, and the picture is the same to the last bit.
        EXPECT_LT(drawCalls[1], drawCalls[0]);
        ASSERT_EQ(frames[0].size(), frames[1].size());
        size_t differing = 0, coloured = 0;
        for (size_t i = 0; i < frames[0].size(); ++i) {
            differing += frames[0][i] != frames[1][i];
            coloured += (frames[0][i] & 0xFFFFFFu) != 0x606060u;
        }
        EXPECT_EQ(differing, 0u);
        // A picture worth comparing: far more than the background.
        EXPECT_GT(coloured, 20000u);
    }
}

} // namespace
