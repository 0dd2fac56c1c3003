// CDevice on the recording graphics backend: format probes, presentation settings, start-up
// failures, reset between window and full screen, default states, blend modes, texture binding.
#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace gfx = plat::gfx;
using gfx::Format;

// Routes the one device's graphics object to a recording system made from `caps`, runs on a scripted
// window (active, so it becomes the device window) and a test clock.
class DeviceTest : public ::testing::Test {
protected:
    // Only the factory is installed here. The device itself is made by Init, so a test can still
    // change the capabilities or the window first.
    void SetUp() override {
        window_ = plat::window::Window::CreateScripted("device test", 640, 480);
        ASSERT_NE(window_, nullptr);
        UseCaps(gfx::DefaultCapabilities());
    }

    // The device is shut down before its window and system factory are taken away. It is one
    // object for the whole process, so the fallback window must be forgotten before window_ is
    // destroyed.
    void TearDown() override {
        device_.Term();
        device_.SetDeviceWindow(nullptr);
        gfx::SetSystemFactory(nullptr);
    }

    // Stores the capabilities in the fixture and installs a factory that reads them when it is
    // called. Changes to caps_ or noSystem_ made after this call therefore still count for the
    // next Init.
    void UseCaps(const gfx::Capabilities& caps) {
        caps_ = caps;
        gfx::SetSystemFactory([this]() -> std::unique_ptr<gfx::System> {
            if (noSystem_) return nullptr;
            return gfx::CreateRecordingSystem(caps_);
        });
    }

    // Looked up anew on each call, because Term and Init replace the graphics device and a kept
    // pointer would dangle.
    gfx::RecordingDevice* Rec() { return gfx::AsRecording(device_.GetD3DDevice()); }

    // Init with the 640 x 480 size the tests expect; 1 means windowed and 0 full screen. The bit
    // depth matters to the full-screen formats, while the window follows the desktop.
    int InitWith(int windowed, int bpp = 16) {
        CDeviceMode mode;
        mode.windowed = windowed;
        mode.width = 640;
        mode.height = 480;
        mode.bpp = bpp;
        return device_.Init(mode);
    }

    // Must outlive clockScope_, which holds its address. Its count of open periods shows whether
    // the device gave the timer resolution back.
    plat::clock::TestClock clock_;
    plat::clock::ScopedBackend clockScope_{&clock_};
    std::unique_ptr<plat::window::Window> window_;
    gfx::Capabilities caps_;
    // Makes the factory return null, as if no graphics object could be had.
    bool noSystem_ = false;
    // The one device, which the free functions and the texture kinds reach through GetDevice.
    CDevice& device_ = *GetDevice();
};

// Works on its own copy and removes each format from all three sets, so a refused format is
// refused for every use. The desktop format is left alone, and erasing a format that is not in a
// set does nothing.
gfx::Capabilities Without(gfx::Capabilities caps, std::initializer_list<Format> refused) {
    for (Format f : refused) {
        caps.renderTargetFormats.erase(f);
        caps.depthStencilFormats.erase(f);
        caps.textureFormats.erase(f);
    }
    return caps;
}

// Widens the sets so that each probe finds its first choice; the cases then take formats away to
// force later entries. The desktop format and the other fields stay at their defaults.
gfx::Capabilities Everything() {
    gfx::Capabilities caps = gfx::DefaultCapabilities();
    caps.renderTargetFormats = {Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5, Format::X4R4G4B4,
                                Format::A4R4G4B4, Format::X8R8G8B8, Format::A8R8G8B8};
    caps.depthStencilFormats = {Format::D16, Format::D16Lockable, Format::D15S1, Format::D32,
                                Format::D24S8, Format::D24X4S4, Format::D24X8};
    caps.textureFormats = {Format::A1R5G5B5, Format::A4R4G4B4, Format::A8R8G8B8, Format::A8R3G3B2,
                           Format::X8R8G8B8, Format::R5G6B5};
    return caps;
}

// One set of capabilities and what the probes must choose from it. The capabilities come from a
// function, so each case builds its own and changes to one do not reach another.
struct ProbeCase {
    const char* name;
    std::function<gfx::Capabilities()> caps;
    int bpp;
    // Back buffer and depth format for full screen, the same pair for the window, then the texture
    // formats for colour-keyed images and fonts. Unknown means that no entry passed.
    Format fullFormat, fullDepth, windowFormat, windowDepth, colorKey, font;
};

// Full screen takes its format from a list for the requested bit depth, the window from the
// desktop. The texture formats are tested against the full-screen format. With R5G6B5 and D16
// refused at 16 bits, for example, the choices fall to X1R5G5B5 and D16Lockable.
TEST_F(DeviceTest, FormatProbesTakeTheFirstPassingEntryOfEachList) {
    const ProbeCase cases[] = {
        {"everything, 16 bits", Everything, 16, Format::R5G6B5, Format::D16, Format::X8R8G8B8, Format::D32,
         Format::A1R5G5B5, Format::A4R4G4B4},
        {"everything, 32 bits", Everything, 32, Format::X8R8G8B8, Format::D32, Format::X8R8G8B8, Format::D32,
         Format::A1R5G5B5, Format::A4R4G4B4},
        {"first choices refused",
         [] { return Without(Everything(), {Format::R5G6B5, Format::D16, Format::D32, Format::A1R5G5B5, Format::A4R4G4B4}); },
         16, Format::X1R5G5B5, Format::D16Lockable, Format::X8R8G8B8, Format::D24S8, Format::A8R8G8B8,
         Format::A8R8G8B8},
        {"depth refused by the match test",
         [] {
             // Both formats stay supported but do not match R5G6B5, so full screen goes on to
             // D15S1. The window's X8R8G8B8 has no such pair and keeps D32.
             auto c = Everything();
             c.depthMismatches = {{Format::R5G6B5, Format::D16}, {Format::R5G6B5, Format::D16Lockable}};
             return c;
         },
         16, Format::R5G6B5, Format::D15S1, Format::X8R8G8B8, Format::D32, Format::A1R5G5B5, Format::A4R4G4B4},
        {"no depth format at all", [] { return Without(Everything(), {Format::D16, Format::D16Lockable, Format::D15S1, Format::D32, Format::D24S8, Format::D24X4S4, Format::D24X8}); },
         16, Format::R5G6B5, Format::Unknown, Format::X8R8G8B8, Format::Unknown, Format::A1R5G5B5,
         Format::A4R4G4B4},
        {"unsupported bit depth", Everything, 24, Format::Unknown, Format::Unknown, Format::X8R8G8B8, Format::D32,
         Format::Unknown, Format::Unknown},
        {"16-bit desktop",
         [] {
             // The request is for 32 bits, yet the window gets R5G6B5 and D16: its depth list
             // follows the desktop's depth, not the requested one.
             auto c = Everything();
             c.desktop.format = Format::R5G6B5;
             return c;
         },
         32, Format::X8R8G8B8, Format::D32, Format::R5G6B5, Format::D16, Format::A1R5G5B5, Format::A4R4G4B4},
        {"24-bit desktop",
         [] {
             auto c = Everything();
             // The window keeps the desktop's format even where no depth list belongs to it, which
             // leaves its depth format Unknown.
             c.desktop.format = Format::R8G8B8;
             return c;
         },
         16, Format::R5G6B5, Format::D16, Format::R8G8B8, Format::Unknown, Format::A1R5G5B5, Format::A4R4G4B4},
        {"no display mode",
         [] {
             auto c = Everything();
             // Without a display mode the window has no format to copy, so both of its formats are
             // Unknown; full screen is not affected.
             c.displayModeAvailable = false;
             return c;
         },
         16, Format::R5G6B5, Format::D16, Format::Unknown, Format::Unknown, Format::A1R5G5B5, Format::A4R4G4B4},
        {"no texture format", [] { return Without(Everything(), {Format::A1R5G5B5, Format::A4R4G4B4, Format::A8R8G8B8, Format::A8R3G3B2}); },
         16, Format::R5G6B5, Format::D16, Format::X8R8G8B8, Format::D32, Format::Unknown, Format::Unknown},
        {"32 bits, first choices refused",
         [] { return Without(Everything(), {Format::X8R8G8B8, Format::D32}); },
         32, Format::A8R8G8B8, Format::D24S8, Format::X8R8G8B8, Format::D24S8, Format::A1R5G5B5,
         Format::A4R4G4B4},
        {"only the last colour-key format",
         [] { return Without(Everything(), {Format::A1R5G5B5, Format::A4R4G4B4, Format::A8R8G8B8}); },
         16, Format::R5G6B5, Format::D16, Format::X8R8G8B8, Format::D32, Format::A8R3G3B2, Format::Unknown},
        {"texture formats refused for the full-screen format only",
         [] {
             auto c = Everything();
             // No 16-bit format can be a render target, so full screen has none. The colour-key
             // and font formats then fail too, although the texture set still holds them and the
             // window format is fine.
             c.renderTargetFormats = {Format::X8R8G8B8};
             return c;
         },
         16, Format::Unknown, Format::Unknown, Format::X8R8G8B8, Format::D32, Format::Unknown, Format::Unknown},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseCaps(c.caps());
        // Even with Unknown among the formats the start must succeed; the full-screen choices
        // matter only once a switch is tried.
        ASSERT_EQ(InitWith(1, c.bpp), 1) << "a windowed start never fails for a format";
        EXPECT_EQ(device_.GetFullScreenParams().backBufferFormat, c.fullFormat);
        EXPECT_EQ(device_.GetFullScreenParams().autoDepthStencilFormat, c.fullDepth);
        EXPECT_EQ(device_.GetWindowParams().backBufferFormat, c.windowFormat);
        EXPECT_EQ(device_.GetWindowParams().autoDepthStencilFormat, c.windowDepth);
        EXPECT_EQ(device_.GetColorKeyFormat(), c.colorKey);
        EXPECT_EQ(device_.GetFontFormat(), c.font);
        // The windowed device was made with the window settings, whatever the full-screen probes chose.
        EXPECT_TRUE(Rec()->Params().windowed);
        // Compares what was really passed to the graphics device with the settings CDevice
        // reports.
        EXPECT_EQ(Rec()->Params().backBufferFormat, c.windowFormat);
        EXPECT_EQ(Rec()->Params().autoDepthStencilFormat, c.windowDepth);
        // The next case starts from a closed device, so its formats come from a new round of
        // probes.
        device_.Term();
    }
}

// Both sets of settings are prepared by one Init, whichever mode it starts in, so that Reset can
// pick either later. They differ in the windowed flag and the swap effect but share the size.
TEST_F(DeviceTest, PresentationSettingsKeepTheBackBufferAtTheModeSize) {
    ASSERT_EQ(InitWith(1), 1);
    const gfx::PresentParams& w = device_.GetWindowParams();
    EXPECT_EQ(w.backBufferWidth, 640u);
    EXPECT_EQ(w.backBufferHeight, 480u);
    EXPECT_TRUE(w.windowed);
    EXPECT_EQ(w.swapEffect, gfx::SwapEffect::CopyVsync);
    EXPECT_EQ(w.backBufferCount, 1u);
    EXPECT_TRUE(w.enableAutoDepthStencil);
    const gfx::PresentParams& f = device_.GetFullScreenParams();
    EXPECT_EQ(f.backBufferWidth, 640u);
    EXPECT_EQ(f.backBufferHeight, 480u);
    EXPECT_FALSE(f.windowed);
    EXPECT_EQ(f.swapEffect, gfx::SwapEffect::Flip);
    EXPECT_TRUE(f.enableAutoDepthStencil);

    // Coming back from full screen while the window's client area has another size: the back
    // buffer stays 640x480, as GetWidth and GetHeight say.
    ASSERT_EQ(device_.Reset(0), 1);
    // The size is changed while full screen is on. A back buffer sized from the client area would
    // come out as 1280 x 1024 below.
    Rec()->SetClientArea(1280, 1024);
    ASSERT_EQ(device_.Reset(1), 1);
    EXPECT_EQ(Rec()->Params().backBufferWidth, 640u);
    EXPECT_EQ(Rec()->Params().backBufferHeight, 480u);
    EXPECT_EQ(device_.GetWidth(), 640);
    EXPECT_EQ(device_.GetHeight(), 480);
    gfx::Viewport vp;
    // The viewport is read from the device, since a reset could change it apart from the buffer
    // size.
    Rec()->GetViewport(&vp);
    EXPECT_EQ(vp.width, 640u);
    EXPECT_EQ(vp.height, 480u);
}

// Starts once in each mode with a Term between. The fixture's window is active, so it becomes the
// device window without a call to SetDeviceWindow.
TEST_F(DeviceTest, InitCreatesInTheModeItWasGivenOnTheActiveWindow) {
    ASSERT_EQ(InitWith(1), 1);
    EXPECT_EQ(device_.IsWindowed(), 1);
    EXPECT_TRUE(Rec()->Params().windowed);
    EXPECT_EQ(device_.GetHWND(), window_.get());
    EXPECT_EQ(device_.GetWidth(), 640);
    EXPECT_EQ(device_.GetHeight(), 480);
    // Init opens one timer period and Term has to close it; one left open would keep the raised
    // resolution after the device is gone.
    EXPECT_EQ(clock_.OpenPeriods(), 1);
    device_.Term();
    EXPECT_EQ(clock_.OpenPeriods(), 0);

    ASSERT_EQ(InitWith(0), 1);
    EXPECT_EQ(device_.IsWindowed(), 0);
    EXPECT_FALSE(Rec()->Params().windowed);
}

// SetDeviceWindow only supplies a fallback, so the scripted window first has to lose the focus for
// that path to be taken.
TEST_F(DeviceTest, InitTakesTheFallbackWindowWhenNoneIsActive) {
    window_->ScriptFocus(false);
    plat::window::Message m;
    // Reads the queue until it is empty after the focus change; only then is no window expected to
    // be active.
    while (plat::window::PeekMessage(&m)) {
    }
    ASSERT_EQ(plat::window::GetActiveWindow(), nullptr);
    device_.SetDeviceWindow(window_.get());
    ASSERT_EQ(InitWith(1), 1);
    EXPECT_EQ(device_.GetHWND(), window_.get());
}

// Goes through the points where start-up can fail. Only the case with neither kind of vertex
// processing fails for want of a device; refused hardware processing alone falls back to software
// and succeeds.
TEST_F(DeviceTest, InitFailuresLeaveTheDeviceClearedAndTheTimerRestored) {
    struct Case {
        const char* name;
        // The factory returns nothing when noSystem is set; the other two become the vertex
        // processing capabilities.
        bool noSystem, hardware, software;
        int expected;
    } cases[] = {
        {"no graphics object", true, true, true, 0},
        {"hardware processing refused: software is used", false, false, true, 1},
        {"both refused", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto caps = gfx::DefaultCapabilities();
        caps.hardwareVertexProcessing = c.hardware;
        caps.softwareVertexProcessing = c.software;
        UseCaps(caps);
        // Set after UseCaps, which works because the factory reads the flag when Init calls it.
        noSystem_ = c.noSystem;
        EXPECT_EQ(InitWith(1), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(device_.GetD3DDevice(), nullptr);
            // The mode asked for a width of 640, so a zero shows that a failed Init also wipes the
            // settings it had taken.
            EXPECT_EQ(device_.GetWidth(), 0);
            EXPECT_EQ(device_.GetColorKeyFormat(), Format::Unknown);
            EXPECT_EQ(clock_.OpenPeriods(), 0);
        } else {
            EXPECT_NE(device_.GetD3DDevice(), nullptr);
        }
        // Also called after the failed starts, where it must find nothing left to undo.
        device_.Term();
        noSystem_ = false;
    }
}

// Callers need not track whether Init succeeded or Term already ran. The timer count would show a
// period closed once too often or not at all.
TEST_F(DeviceTest, TermIsSafeUninitialisedAndTwice) {
    device_.Term();
    EXPECT_EQ(clock_.OpenPeriods(), 0);
    ASSERT_EQ(InitWith(1), 1);
    device_.Term();
    device_.Term();
    EXPECT_EQ(device_.GetD3DDevice(), nullptr);
    EXPECT_EQ(device_.GetHWND(), nullptr);
    EXPECT_EQ(clock_.OpenPeriods(), 0);
}

// These are the states drawing code may count on right after Init: no lighting or culling, alpha
// blending by source alpha, and texture times current colour. Code that changes one has to restore
// it itself unless a reset follows.
TEST_F(DeviceTest, DefaultStatesAfterInit) {
    ASSERT_EQ(InitWith(1), 1);
    const gfx::StateSnapshot& s = Rec()->State();
    using gfx::RenderState;
    using gfx::TextureStageState;
    EXPECT_EQ(s.Rs(RenderState::Lighting), 0u);
    EXPECT_EQ(s.Rs(RenderState::Ambient), 0u);
    EXPECT_EQ(s.Rs(RenderState::SpecularEnable), 1u);
    EXPECT_EQ(s.Rs(RenderState::AlphaTestEnable), 1u);
    EXPECT_EQ(s.Rs(RenderState::AlphaRef), 0u);
    // Together with the reference of 0 this drops pixels whose alpha is zero, so they write
    // neither colour nor depth.
    EXPECT_EQ(s.Rs(RenderState::AlphaFunc), gfx::kCmpGreater);
    EXPECT_EQ(s.Rs(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(s.Rs(RenderState::BlendOp), gfx::kBlendOpAdd);
    EXPECT_EQ(s.Rs(RenderState::SrcBlend), gfx::kBlendSrcAlpha);
    EXPECT_EQ(s.Rs(RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
    EXPECT_EQ(s.Rs(RenderState::CullMode), gfx::kCullNone);
    EXPECT_EQ(s.Tss(TextureStageState::ColorOp), gfx::kTopModulate);
    EXPECT_EQ(s.Tss(TextureStageState::ColorArg1), gfx::kTaTexture);
    EXPECT_EQ(s.Tss(TextureStageState::ColorArg2), gfx::kTaCurrent);
    EXPECT_EQ(s.Tss(TextureStageState::AlphaOp), gfx::kTopModulate);
    EXPECT_EQ(s.Tss(TextureStageState::AlphaArg1), gfx::kTaTexture);
    EXPECT_EQ(s.Tss(TextureStageState::AlphaArg2), gfx::kTaCurrent);
    // Not set by the defaults: the device's own depth test, less-or-equal with writes.
    EXPECT_EQ(s.Rs(RenderState::ZEnable), 1u);
    EXPECT_EQ(s.Rs(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(s.Rs(RenderState::ZFunc), gfx::kCmpLessEqual);
}

// Modes 1 to 3 change how the result is mixed with the background. Modes 4 to 6 keep the normal
// blend and change only how texture and vertex colour are combined. The values 7, -1 and 1000 are
// outside the table and must give the same states as mode 0.
TEST_F(DeviceTest, BlendModeTable) {
    ASSERT_EQ(InitWith(1), 1);
    struct Case {
        int mode;
        // Expected blend operation, source factor, destination factor and colour operation, in the
        // order they are checked below.
        uint32_t op, src, dst, colorOp;
    } cases[] = {
        {0, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopModulate},
        {1, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendOne, gfx::kTopModulate},
        {2, gfx::kBlendOpSubtract, gfx::kBlendSrcAlpha, gfx::kBlendOne, gfx::kTopModulate},
        {3, gfx::kBlendOpAdd, gfx::kBlendZero, gfx::kBlendSrcColor, gfx::kTopModulate},
        {4, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopSelectArg2},
        {5, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopAdd},
        {6, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopSubtract},
        {7, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopModulate},
        {-1, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopModulate},
        {1000, gfx::kBlendOpAdd, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kTopModulate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Start each from a mode that differs in every value, so nothing passes by leftover state.
        SetBlendMode(3);
        SetBlendMode(2);
        SetBlendMode(4);
        SetBlendMode(c.mode);
        const gfx::StateSnapshot& s = Rec()->State();
        EXPECT_EQ(s.Rs(gfx::RenderState::BlendOp), c.op);
        EXPECT_EQ(s.Rs(gfx::RenderState::SrcBlend), c.src);
        EXPECT_EQ(s.Rs(gfx::RenderState::DestBlend), c.dst);
        EXPECT_EQ(s.Tss(gfx::TextureStageState::ColorOp), c.colorOp);
        // No mode may change the alpha operation; the texture's alpha has to keep counting even
        // where its colour is ignored, as in mode 4.
        EXPECT_EQ(s.Tss(gfx::TextureStageState::AlphaOp), gfx::kTopModulate);
    }
}

// The argument is compared with 1 and not tested for non-zero: 2 and -1 both go to full screen.
TEST_F(DeviceTest, ResetChoosesWindowOnlyForOne) {
    ASSERT_EQ(InitWith(1), 1);
    struct Case {
        // Each full-screen value is followed by a 1, so every entry is a real change of mode and
        // none passes because the device was already there.
        int arg;
        bool windowed;
    } cases[] = {{0, false}, {1, true}, {2, false}, {1, true}, {-1, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        ASSERT_EQ(device_.Reset(c.arg), 1);
        EXPECT_EQ(device_.IsWindowed(), c.windowed ? 1 : 0);
        EXPECT_EQ(Rec()->Params().windowed, c.windowed);
        EXPECT_EQ(Rec()->Params().swapEffect, c.windowed ? gfx::SwapEffect::CopyVsync : gfx::SwapEffect::Flip);
    }
}

// A reset puts a graphics device's states back to its own defaults, so CDevice has to set its own
// again.
TEST_F(DeviceTest, ResetReappliesTheDefaultStates) {
    ASSERT_EQ(InitWith(1), 1);
    // One state is changed through the engine and one directly on the device; both must be back at
    // the CDevice default afterwards.
    SetBlendMode(1);
    Rec()->SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
    ASSERT_EQ(device_.Reset(0), 1);
    EXPECT_EQ(Rec()->State().Rs(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
    EXPECT_EQ(Rec()->State().Rs(gfx::RenderState::AlphaTestEnable), 1u);
}

// After a failed reset the caller goes on in the old mode, so neither the mode flag nor the states
// may have moved.
TEST_F(DeviceTest, FailedResetLeavesModeAndStatesUnchanged) {
    ASSERT_EQ(InitWith(1), 1);
    SetBlendMode(1);
    struct Case {
        const char* name;
        // Prepares the failure on the device just before the reset. The first refuses a single
        // reset, the second makes the device report that it is lost.
        std::function<void(gfx::Device*)> arrange;
    } cases[] = {
        {"reset refused", [](gfx::Device* d) { d->FailResets(1); }},
        {"device lost", [](gfx::Device* d) { d->SimulateCooperativeLevel(gfx::Result::DeviceLost); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(device_.GetD3DDevice());
        // Empties the record so that the zero count below covers this reset alone.
        Rec()->ClearCalls();
        EXPECT_EQ(device_.Reset(0), 0);
        EXPECT_EQ(device_.IsWindowed(), 1);
        EXPECT_TRUE(Rec()->Params().windowed);
        EXPECT_EQ(Rec()->Count(gfx::CallKind::SetRenderState), 0);
        // Mode 1 was chosen before the loop, and its destination factor must still be set. The
        // defaults would show the inverse source alpha here.
        EXPECT_EQ(Rec()->State().Rs(gfx::RenderState::DestBlend), gfx::kBlendOne);
    }
    // Once the device can be reset again, the next try succeeds.
    device_.GetD3DDevice()->SimulateCooperativeLevel(gfx::Result::DeviceNotReset);
    // Passing the current mode is how a lost device is brought back without switching between
    // window and full screen.
    EXPECT_EQ(device_.Reset(device_.IsWindowed()), 1);
    EXPECT_EQ(device_.GetD3DDevice()->TestCooperativeLevel(), gfx::Result::Ok);
}

// The mirror of the windowed case: from full screen, a refused switch to the window and a refused
// reset to the same mode must both change nothing.
TEST_F(DeviceTest, FailedResetFromFullScreenStaysFullScreen) {
    ASSERT_EQ(InitWith(0), 1);
    for (int arg : {1, 0}) {
        SCOPED_TRACE(arg);
        // Arms one refusal for each round, so the reset after the loop meets none and succeeds.
        device_.GetD3DDevice()->FailResets(1);
        EXPECT_EQ(device_.Reset(arg), 0);
        EXPECT_EQ(device_.IsWindowed(), 0);
        EXPECT_FALSE(Rec()->Params().windowed);
        EXPECT_EQ(Rec()->Params().swapEffect, gfx::SwapEffect::Flip);
    }
    ASSERT_EQ(device_.Reset(1), 1);
    EXPECT_EQ(device_.IsWindowed(), 1);
}

// A program that starts in a window and fails to reach full screen must still be able to draw. The
// frame below goes through Begin and Present to show it.
TEST_F(DeviceTest, FailedFullScreenSwitchAtStartKeepsAWorkingWindow) {
    ASSERT_EQ(InitWith(1), 1);
    device_.GetD3DDevice()->FailResets(-1);
    EXPECT_EQ(device_.Reset(0), 0);
    EXPECT_EQ(device_.IsWindowed(), 1);
    device_.Begin();
    EXPECT_EQ(device_.IsFrameOpen(), 1);
    device_.Present();
    EXPECT_EQ(device_.IsFrameOpen(), 0);
    EXPECT_EQ(Rec()->Count(gfx::CallKind::Present), 1);
}

// Begin opens the frame and only Present closes it; IsFrameOpen tells the two states apart.
TEST_F(DeviceTest, BeginAndPresentBracketAFrame) {
    ASSERT_EQ(InitWith(1), 1);
    EXPECT_EQ(device_.IsFrameOpen(), 0);
    device_.Begin();
    EXPECT_EQ(device_.IsFrameOpen(), 1);
    EXPECT_EQ(Rec()->Count(gfx::CallKind::Present), 0);
    // A lost device's present fails quietly; the frame still closes.
    device_.GetD3DDevice()->SimulateCooperativeLevel(gfx::Result::DeviceLost);
    device_.Present();
    EXPECT_EQ(device_.IsFrameOpen(), 0);
    // The call reaches the device and its failure is recorded, but Present reports nothing to the
    // caller.
    ASSERT_EQ(Rec()->Count(gfx::CallKind::Present), 1);
    EXPECT_EQ(Rec()->CallsOf(gfx::CallKind::Present)[0].result, gfx::Result::DeviceLost);
}

// A texture kind of nobody's: SetDeviceTexture must leave the binding alone.
class ForeignTexture final : public ITexture {
public:
    // The answers only need to look like a usable 1 x 1 texture, so that SetDeviceTexture turns it
    // away for its type and not for being invalid.
    int IsValid() override { return 1; }
    const std::string& GetName() override { return name_; }
    int GetWidth() override { return 1; }
    int GetHeight() override { return 1; }
    float GetU(int) override { return 0; }
    float GetV(int) override { return 0; }

private:
    // Kept as a member because GetName returns a reference, which must stay good after the call.
    std::string name_ = "foreign";
};

// Follows texture stage 0 through a known kind, a foreign one and null. The foreign one leaves the
// earlier binding in place, while null clears it.
TEST_F(DeviceTest, SetDeviceTextureBindsOnlyTheKnownKinds) {
    ASSERT_EQ(InitWith(1), 1);
    // A snapshot is a known kind with a device texture of its own.
    CTextureTarget target;
    ASSERT_EQ(target.Create(), 1);
    SetDeviceTexture(&target);
    EXPECT_EQ(Rec()->GetTexture(0), target.GetD3DTexture());
    // Without this check, two null pointers would also satisfy the comparison above.
    ASSERT_NE(target.GetD3DTexture(), nullptr);
    ForeignTexture foreign;
    SetDeviceTexture(&foreign);
    EXPECT_EQ(Rec()->GetTexture(0), target.GetD3DTexture());
    SetDeviceTexture(nullptr);
    EXPECT_EQ(Rec()->GetTexture(0), nullptr);
    // Releasing a bound texture unbinds it.
    SetDeviceTexture(&target);
    // The device must not go on holding a texture that its owner has given up, so Term clears the
    // binding as well.
    target.Term();
    EXPECT_EQ(Rec()->GetTexture(0), nullptr);
}

// No Init comes first, so there is no graphics device behind the calls. They must return quietly,
// and Reset answers 0 without creating one.
TEST_F(DeviceTest, FreeFunctionsDoNothingWithoutADevice) {
    SetBlendMode(1);
    SetDeviceTexture(nullptr);
    EXPECT_EQ(device_.Reset(1), 0);
    device_.Present();
    EXPECT_EQ(device_.GetD3DDevice(), nullptr);
}

} // namespace
