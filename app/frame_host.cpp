/*
 * Passes the frame step's calls on to the device, the scene and the input, and adds the frame-rate
 * text to the finished frame. DrawFpsText only stores a line; DevicePresent draws it in a scene of
 * its own and then presents. The glyph atlas is made at the first draw and kept until Release,
 * which also runs when the device is found gone or refuses the atlas texture.
 */
#include "app/frame_host.h"

#include <cstdint>
#include <iterator>

#include "engine/core/text.h"
#include "engine/io/input.h"
#include "engine/render/device.h"
#include "engine/render/font.h"
#include "engine/render/primitive.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"

namespace gfx = plat::gfx;

namespace {
// The graphics device once it has started.
CDevice* StartedDevice() {
    CDevice* device = GetDevice();
    return device->GetD3DDevice() ? device : nullptr;
}

// The most characters of one frame-rate line that are drawn; the line itself is about twenty.
constexpr int kFpsQuadMax = 64;
// Two triangles of three vertices, so the buffer for 64 characters holds 384 vertices.
constexpr int kQuadVertices = 6;

// The render and stage-0 states the frame-rate text is drawn with: opaque white glyphs alpha
// blended over the frame, no depth test or write (the text lies on top of everything), no fog, no
// culling. Each is read before and written back after the draw.
struct StateValue {
    gfx::RenderState state;
    uint32_t value;
};
constexpr StateValue kFpsRenderStates[] = {
    {gfx::RenderState::ZEnable, 0},
    {gfx::RenderState::ZWriteEnable, 0},
    {gfx::RenderState::FogEnable, 0},
    {gfx::RenderState::CullMode, gfx::kCullNone},
    {gfx::RenderState::Lighting, 0},
    {gfx::RenderState::AlphaBlendEnable, 1},
    {gfx::RenderState::BlendOp, gfx::kBlendOpAdd},
    {gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha},
    {gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha},
};
struct StageValue {
    gfx::TextureStageState state;
    uint32_t value;
};
// At stage 0 the current colour is the vertex colour, so colour and alpha are the texel times
// kFpsColor; opaque white leaves the texel as it is.
constexpr StageValue kFpsStageStates[] = {
    {gfx::TextureStageState::ColorOp, gfx::kTopModulate},
    {gfx::TextureStageState::ColorArg1, gfx::kTaTexture},
    {gfx::TextureStageState::ColorArg2, gfx::kTaCurrent},
    {gfx::TextureStageState::AlphaOp, gfx::kTopModulate},
    {gfx::TextureStageState::AlphaArg1, gfx::kTaTexture},
    {gfx::TextureStageState::AlphaArg2, gfx::kTaCurrent},
};

// Sets the text's states on construction and puts the previous ones back on destruction.
class ScopedFpsStates {
public:
    // The old vertex format and texture are read before anything changes. No texture is set here:
    // the caller binds its own afterwards, and the destructor still puts the old one back.
    explicit ScopedFpsStates(gfx::Device* device) : device_(device) {
        fvf_ = device_->GetVertexFormat();
        texture_ = device_->GetTexture(0);
        for (size_t i = 0; i < std::size(kFpsRenderStates); ++i) {
            render_[i] = device_->GetRenderState(kFpsRenderStates[i].state);
            device_->SetRenderState(kFpsRenderStates[i].state, kFpsRenderStates[i].value);
        }
        for (size_t i = 0; i < std::size(kFpsStageStates); ++i) {
            stage_[i] = device_->GetTextureStageState(0, kFpsStageStates[i].state);
            device_->SetTextureStageState(0, kFpsStageStates[i].state, kFpsStageStates[i].value);
        }
        device_->SetVertexFormat(CVertexUV2D::kFvf);
    }
    ~ScopedFpsStates() {
        for (size_t i = 0; i < std::size(kFpsRenderStates); ++i)
            device_->SetRenderState(kFpsRenderStates[i].state, render_[i]);
        for (size_t i = 0; i < std::size(kFpsStageStates); ++i)
            device_->SetTextureStageState(0, kFpsStageStates[i].state, stage_[i]);
        device_->SetTexture(0, texture_);
        device_->SetVertexFormat(fvf_);
    }
    ScopedFpsStates(const ScopedFpsStates&) = delete;
    ScopedFpsStates& operator=(const ScopedFpsStates&) = delete;

private:
    // Not owned; the device must outlive this object.
    gfx::Device* device_;
    uint32_t fvf_ = 0;
    gfx::Texture* texture_ = nullptr;
    // Entry i holds the old value of the state in entry i of the matching table, so saving and
    // restoring must walk the tables by the same index.
    uint32_t render_[std::size(kFpsRenderStates)] = {};
    uint32_t stage_[std::size(kFpsStageStates)] = {};
};

// The position is already in screen pixels: with rhw at 1 no transform or perspective is applied.
void SetFpsVertex(CVertexUV2D* v, float x, float y, float u, float tv) {
    v->x = x;
    v->y = y;
    v->z = 0.0f;
    v->rhw = 1.0f;
    v->color = CAppFrameHost::kFpsColor;
    v->u = u;
    v->v = tv;
}
} // namespace

void CAppFrameHost::DeviceBegin() {
    if (CDevice* device = StartedDevice()) device->Begin();
}

void CAppFrameHost::SceneBegin() { GetScene()->Begin(); }

void CAppFrameHost::InputPoll() { GetInput()->Poll(); }

void CAppFrameHost::SceneRender() { GetScene()->Render(); }

void CAppFrameHost::DevicePresent() {
    CDevice* device = StartedDevice();
    if (!device) {
        // The device has gone: its atlas goes with it, and a kept line has no frame to be drawn on.
        Release();
        return;
    }
    if (fpsPending_) DrawPendingFpsText(device->GetD3DDevice());
    device->Present();
}

DeviceState CAppFrameHost::TestCooperativeLevel() {
    CDevice* device = StartedDevice();
    if (!device) {
        Release();
        return DeviceState::kOk;
    }
    // Only these two results hold up the frame; every other one, other errors included, is
    // reported as kOk.
    switch (device->GetD3DDevice()->TestCooperativeLevel()) {
    case plat::gfx::Result::DeviceLost: return DeviceState::kLost;
    case plat::gfx::Result::DeviceNotReset: return DeviceState::kNotReset;
    default: return DeviceState::kOk;
    }
}

int CAppFrameHost::DeviceReset(int windowed) { return GetDevice()->Reset(windowed); }

int CAppFrameHost::IsWindowed() { return GetDevice()->IsWindowed(); }

plat::window::Window* CAppFrameHost::GetHWND() { return GetDevice()->GetHWND(); }

int CAppFrameHost::GetDeviceHeight() { return GetDevice()->GetHeight(); }

void CAppFrameHost::DrawFpsText(int x, int y, const char* text) {
    if (!text) return;
    // A second line before the next present replaces the first. The text is copied, so the
    // caller's buffer need not live until the draw.
    fpsX_ = x;
    fpsY_ = y;
    fpsText_.assign(text);
    fpsPending_ = 1;
}

// Can be called repeatedly: the null pointer keeps the atlas from being given back twice. Clearing
// the failure flag lets the next line try to make an atlas again.
void CAppFrameHost::Release() {
    if (fpsFont_) GetTextureManager()->Release(fpsFont_);
    fpsFont_ = nullptr;
    fpsFontFailed_ = 0;
    fpsPending_ = 0;
}

IFont* CAppFrameHost::FpsFont() {
    // One failed attempt sets the flag, and later calls return null at once until Release clears
    // it.
    if (!fpsFont_ && !fpsFontFailed_) {
        fpsFont_ = GetTextureManager()->CreateFont(kFpsCharacters, kFpsFace, kFpsHeight);
        fpsFontFailed_ = fpsFont_ ? 0 : 1;
    }
    return fpsFont_;
}

void CAppFrameHost::DrawPendingFpsText(gfx::Device* device) {
    // Cleared before anything can fail, so a line that cannot be drawn is dropped and not tried
    // again at the next present.
    fpsPending_ = 0;
    // The cast gives null both for a missing atlas and for a font of another class, so one test
    // covers the two.
    auto* font = dynamic_cast<CFont*>(FpsFont());
    if (!font || !font->GetD3DTexture()) return;

    CVertexUV2D vertices[kFpsQuadMax * kQuadVertices];
    int quads = 0;
    const CSize cell = font->GetCellSize();
    float left = static_cast<float>(fpsX_);
    const float top = static_cast<float>(fpsY_);
    const float bottom = top + static_cast<float>(cell.y);
    // The limit counts quads, not characters: spaces and characters without a glyph use up none of
    // the 64, which keeps every write inside the vertex buffer.
    for (const char* p = fpsText_.c_str(); *p != '\0' && quads < kFpsQuadMax; p = NextChar(p)) {
        const int code = static_cast<int>(GetCharCode(p));
        CRect src;
        // A character without a glyph draws nothing but still moves left by one cell, so the
        // columns stay aligned. With fpsX_ at 10 and cells 8 wide, the third character spans 26 to
        // 34.
        if (code != ' ' && font->GetGlyphRect(code, src)) {
            const float right = left + static_cast<float>(cell.x);
            const float u0 = font->GetU(src.left), u1 = font->GetU(src.right);
            const float v0 = font->GetV(src.top), v1 = font->GetV(src.bottom);
            CVertexUV2D* v = vertices + quads * kQuadVertices;
            // Two triangles, as the sprites lay out a rectangle.
            SetFpsVertex(v + 0, left, top, u0, v0);
            SetFpsVertex(v + 1, right, top, u1, v0);
            SetFpsVertex(v + 2, left, bottom, u0, v1);
            // This triangle winds the opposite way to the first one, so the text needs the
            // kCullNone state; with culling on, half of each glyph would vanish.
            SetFpsVertex(v + 3, right, top, u1, v0);
            SetFpsVertex(v + 4, left, bottom, u0, v1);
            SetFpsVertex(v + 5, right, bottom, u1, v1);
            ++quads;
        }
        left += static_cast<float>(cell.x);
    }
    // A line of spaces alone ends here, before a scene is opened or a state touched.
    if (quads == 0) return;

    if (!gfx::Succeeded(device->BeginScene())) return;
    int bound = 0;
    {
        // The inner block ends the object's life before the Release below, so the atlas is no
        // longer bound to stage 0 when it is given back.
        ScopedFpsStates states(device);
        bound = gfx::Succeeded(device->SetTexture(0, font->GetD3DTexture())) ? 1 : 0;
        // Five glyphs make 10 triangles from 30 vertices. When the bind failed nothing is drawn,
        // since the quads would show whatever texture was bound before.
        if (bound) {
            device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, static_cast<uint32_t>(quads * 2), vertices,
                                    sizeof(CVertexUV2D));
        }
    }
    device->EndScene();
    // An atlas the device refuses was made on a device that has since been replaced: the next
    // line makes a new one.
    if (!bound) Release();
}

CAppFrameHost* GetAppFrameHost() {
    static CAppFrameHost host;
    return &host;
}
