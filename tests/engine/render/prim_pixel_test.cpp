// Pixel tests of the scene and its primitives on the OpenGL device (SDL's offscreen driver): a
// textured sprite batch, a mirrored sprite, a filled ellipse, a ribbon, and the order of equal
// depths. Each test queues primitives, renders one frame and reads the back buffer back.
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

// An 8 x 8 texture made on the device: the left four columns opaque red, the right four opaque
// green.
class SplitTexture final : public ITexture, public CTextureRecord {
public:
    explicit SplitTexture(gfx::Device* device) {
        if (!gfx::Succeeded(gfx::CreateTexture(device, 8, 8, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture)))
            return;
        gfx::LockedRect lr;
        if (!gfx::Succeeded(texture->LockRect(0, &lr, nullptr, 0))) return;
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            for (int x = 0; x < 8; ++x) row[x] = x < 4 ? 0xFF000000u | kRed : 0xFF000000u | kGreen;
        }
        texture->UnlockRect(0);
        ReadSurfaceSize();
        created = 1;
    }
    ~SplitTexture() override {
        if (texture) texture->Release();
    }
    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }
    int GetWidth() override { return 8; }
    int GetHeight() override { return 8; }
    float GetU(int x) override { return SurfaceU(x); }
    float GetV(int y) override { return SurfaceV(y); }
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

} // namespace
