#include "engine/render/device.h"

#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/window/window.h"

#include <iterator>

namespace gfx = plat::gfx;
using gfx::Format;

namespace {

// Format probing lists, tried first to last; the first that passes is taken.
constexpr Format kBackBuffer16[] = {Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5, Format::X4R4G4B4,
                                    Format::A4R4G4B4};
constexpr Format kBackBuffer32[] = {Format::X8R8G8B8, Format::A8R8G8B8};
constexpr Format kDepth16[] = {Format::D16, Format::D16Lockable, Format::D15S1};
constexpr Format kDepth32[] = {Format::D32, Format::D24S8, Format::D24X4S4, Format::D24X8};
constexpr Format kColorKeyTextures[] = {Format::A1R5G5B5, Format::A4R4G4B4, Format::A8R8G8B8, Format::A8R3G3B2};
constexpr Format kFontTextures[] = {Format::A4R4G4B4, Format::A8R8G8B8};

template <size_t N>
bool Contains(const Format (&list)[N], Format f) {
    for (Format e : list) {
        if (e == f) return true;
    }
    return false;
}

template <size_t N>
Format FirstBackBuffer(gfx::System& system, const Format (&list)[N]) {
    for (Format f : list) {
        if (system.CheckDeviceFormat(f, gfx::kUsageRenderTarget, gfx::ResourceType::Surface, f)) return f;
    }
    return Format::Unknown;
}

template <size_t N>
Format FirstDepth(gfx::System& system, Format target, const Format (&list)[N]) {
    for (Format d : list) {
        if (system.CheckDeviceFormat(target, gfx::kUsageDepthStencil, gfx::ResourceType::Surface, d) &&
            system.CheckDepthStencilMatch(target, target, d))
            return d;
    }
    return Format::Unknown;
}

template <size_t N>
Format FirstTexture(gfx::System& system, Format adapter, const Format (&list)[N]) {
    for (Format f : list) {
        if (system.CheckDeviceFormat(adapter, 0, gfx::ResourceType::Texture, f)) return f;
    }
    return Format::Unknown;
}

SDL_Window* SdlWindowOf(plat::window::Window* window) { return window ? window->GetSdlWindow() : nullptr; }

} // namespace

CDevice::CDevice() { Clear(); }

CDevice::~CDevice() { Term(); }

void CDevice::Clear() {
    initialised = 0;
    windowed = 0;
    width = height = bpp = 0;
    frameOpen = 0;
    timerPeriod = 0;
    window = nullptr;
    device.reset();
    system.reset();
    presentFull = gfx::PresentParams{};
    presentWindow = gfx::PresentParams{};
    colorKeyFormat = Format::Unknown;
    fontFormat = Format::Unknown;
    sound.reset();
}

int CDevice::Init(const CDeviceMode& mode) {
    // 1. The timer runs at its finest period while the device lives.
    initialised = 1;
    timerPeriod = static_cast<int>(plat::clock::MinPeriod());
    plat::clock::BeginPeriod(static_cast<uint32_t>(timerPeriod));

    // 2. The mode, the device window and the graphics object.
    windowed = mode.windowed;
    width = mode.width;
    height = mode.height;
    bpp = mode.bpp;
    window = plat::window::GetActiveWindow();
    if (!window) window = fallbackWindow;
    system = gfx::CreateSystem();
    if (!system) {
        Term();
        return 0;
    }

    // 3. Full-screen back-buffer format; a depth other than 16 or 32 chooses nothing.
    Format fullFormat = Format::Unknown;
    if (bpp == 16) fullFormat = FirstBackBuffer(*system, kBackBuffer16);
    else if (bpp == 32) fullFormat = FirstBackBuffer(*system, kBackBuffer32);

    // 4. Desktop format.
    gfx::DisplayMode desktop;
    const Format desktopFormat = system->GetAdapterDisplayMode(&desktop) ? desktop.format : Format::Unknown;

    // 5. Full-screen depth format.
    Format fullDepth = Format::Unknown;
    if (bpp == 16) fullDepth = FirstDepth(*system, fullFormat, kDepth16);
    else if (bpp == 32) fullDepth = FirstDepth(*system, fullFormat, kDepth32);

    // 6. Window depth format, from the family of the desktop format.
    Format windowDepth = Format::Unknown;
    if (Contains(kBackBuffer16, desktopFormat)) windowDepth = FirstDepth(*system, desktopFormat, kDepth16);
    else if (Contains(kBackBuffer32, desktopFormat)) windowDepth = FirstDepth(*system, desktopFormat, kDepth32);

    // 7. Texture formats, tested against the full-screen back-buffer format.
    colorKeyFormat = FirstTexture(*system, fullFormat, kColorKeyTextures);
    fontFormat = FirstTexture(*system, fullFormat, kFontTextures);

    // 8. Presentation settings. The window's back buffer has the mode's size too (not the client
    // area of whatever size the window has at the time), so that it is the same in every mode.
    presentFull = gfx::PresentParams{};
    presentFull.backBufferWidth = static_cast<uint32_t>(width);
    presentFull.backBufferHeight = static_cast<uint32_t>(height);
    presentFull.backBufferFormat = fullFormat;
    presentFull.backBufferCount = 1;
    presentFull.swapEffect = gfx::SwapEffect::Flip;
    presentFull.windowed = false;
    presentFull.enableAutoDepthStencil = true;
    presentFull.autoDepthStencilFormat = fullDepth;

    presentWindow = gfx::PresentParams{};
    presentWindow.backBufferWidth = static_cast<uint32_t>(width);
    presentWindow.backBufferHeight = static_cast<uint32_t>(height);
    presentWindow.backBufferFormat = desktopFormat;
    presentWindow.backBufferCount = 1;
    presentWindow.swapEffect = gfx::SwapEffect::CopyVsync;
    presentWindow.windowed = true;
    presentWindow.enableAutoDepthStencil = true;
    presentWindow.autoDepthStencilFormat = windowDepth;

    // 9. The device, with hardware vertex processing or else software.
    gfx::PresentParams params = windowed == 1 ? presentWindow : presentFull;
    device = system->CreateDevice(SdlWindowOf(window), gfx::VertexProcessing::Hardware, &params);
    if (!device) {
        params = windowed == 1 ? presentWindow : presentFull;
        device = system->CreateDevice(SdlWindowOf(window), gfx::VertexProcessing::Software, &params);
    }
    if (!device) {
        Term();
        return 0;
    }
    windowed = windowed == 1 ? 1 : 0;

    // 10. Default states. The sound object is created here, after the graphics device; a machine
    // without a sound card gets the null sink, so this fails only if no mixer can be made at all.
    SetDefaultStates();
    sound = plat::audio::CreateDevice();
    if (!sound) {
        Term();
        return 0;
    }
    return 1;
}

void CDevice::Term() {
    if (!initialised) return;
    // The sound object is released here, before the graphics device.
    sound.reset();
    device.reset();
    system.reset();
    plat::clock::EndPeriod(static_cast<uint32_t>(timerPeriod));
    Clear();
}

int CDevice::Reset(int mode) {
    if (!device) return 0;
    gfx::PresentParams params = mode == 1 ? presentWindow : presentFull;
    if (!gfx::Succeeded(device->Reset(&params))) return 0;
    SetDefaultStates();
    windowed = mode == 1 ? 1 : 0;
    return 1;
}

void CDevice::Begin() { frameOpen = 1; }

void CDevice::Present() {
    // A failed present (a lost device) is found by the frame loop's cooperative-level test.
    if (device) device->Present();
    frameOpen = 0;
}

void CDevice::SetDefaultStates() {
    if (!device) return;
    gfx::Device& d = *device;
    d.SetRenderState(gfx::RenderState::Lighting, 0);
    d.SetRenderState(gfx::RenderState::Ambient, 0);
    d.SetRenderState(gfx::RenderState::SpecularEnable, 1);
    d.SetRenderState(gfx::RenderState::AlphaTestEnable, 1);
    d.SetRenderState(gfx::RenderState::AlphaRef, 0);
    d.SetRenderState(gfx::RenderState::AlphaFunc, gfx::kCmpGreater);
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(gfx::RenderState::BlendOp, gfx::kBlendOpAdd);
    d.SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
    d.SetTextureStageState(0, gfx::TextureStageState::ColorOp, gfx::kTopModulate);
    d.SetTextureStageState(0, gfx::TextureStageState::ColorArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, gfx::TextureStageState::ColorArg2, gfx::kTaCurrent);
    d.SetTextureStageState(0, gfx::TextureStageState::AlphaOp, gfx::kTopModulate);
    d.SetTextureStageState(0, gfx::TextureStageState::AlphaArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, gfx::TextureStageState::AlphaArg2, gfx::kTaCurrent);
}

CDevice* GetDevice() {
    static CDevice device;
    return &device;
}

void SetDeviceTexture(ITexture* texture) {
    gfx::Device* d = GetDevice()->GetD3DDevice();
    if (!d) return;
    if (!texture) {
        d->SetTexture(0, nullptr);
        return;
    }
    // Image textures, font atlases and snapshots all keep their device texture in the shared
    // record; any other kind leaves the binding alone.
    if (auto* record = dynamic_cast<CTextureRecord*>(texture)) d->SetTexture(0, record->GetD3DTexture());
}

void SetBlendMode(int mode) {
    gfx::Device* d = GetDevice()->GetD3DDevice();
    if (!d) return;
    struct Row {
        uint32_t op, src, dst, colorOp;
    };
    static constexpr Row kModes[] = {
        {gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopModulate},      // 0 alpha blend
        {gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendOne, gfx::kTopModulate},              // 1 additive
        {gfx::kBlendOpSubtract, gfx::kBlendSrcAlpha, gfx::kBlendOne, gfx::kTopModulate},         // 2 subtractive
        {gfx::kBlendOpAdd, gfx::kBlendZero, gfx::kBlendSrcColor, gfx::kTopModulate},             // 3 multiply
        {gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopSelectArg2},    // 4 flat colour
        {gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopAdd},           // 5 colour add
        {gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopSubtract},      // 6 colour subtract
    };
    const Row& r = kModes[(mode >= 0 && mode < static_cast<int>(std::size(kModes))) ? mode : 0];
    d->SetRenderState(gfx::RenderState::BlendOp, r.op);
    d->SetRenderState(gfx::RenderState::SrcBlend, r.src);
    d->SetRenderState(gfx::RenderState::DestBlend, r.dst);
    d->SetTextureStageState(0, gfx::TextureStageState::ColorOp, r.colorOp);
}
