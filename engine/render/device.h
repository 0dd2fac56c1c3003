#pragma once
// The engine's one graphics device: window or full screen, the texture formats the texture and
// font code create their textures in, the raised timer period for the device's lifetime, and the
// two free functions every primitive calls before it draws (texture binding and blend mode).
#include <cstdint>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/gfx/gfx.h"

namespace plat::window {
class Window;
}

class ITexture;

// The mode CDevice::Init starts in.
struct CDeviceMode {
    int32_t windowed = 1; // 1 window, any other value full screen
    int32_t width = 640;  // back buffer
    int32_t height = 480;
    int32_t bpp = 16;     // full-screen back buffer: 16 or 32 bits
};

class CDevice {
public:
    CDevice();
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    void Clear();
    // 1 when the device and its formats are ready, else 0 (and the object is cleared).
    int Init(const CDeviceMode& mode);
    // Releases everything Init made; does nothing unless initialised.
    void Term();
    // Switches to the window (1) or full screen (any other value); 1 on success. A failure
    // changes nothing: the mode, the states and the device stay as they were.
    int Reset(int windowed);
    // Bracket one drawn frame; Present shows the back buffer.
    void Begin();
    void Present();
    // The default render and texture-stage states.
    void SetDefaultStates();

    int IsWindowed() const { return windowed; }
    int IsFrameOpen() const { return frameOpen; }
    // The back-buffer size, the same in every mode.
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetBitsPerPixel() const { return bpp; }
    plat::window::Window* GetHWND() const { return window; }
    plat::gfx::Device* GetD3DDevice() const { return device.get(); }
    plat::gfx::Format GetColorKeyFormat() const { return colorKeyFormat; }
    plat::gfx::Format GetFontFormat() const { return fontFormat; }
    // The sound object (the mixer every sound plays through); null unless initialised.
    plat::audio::Device* GetDirectSound() const { return sound.get(); }
    // The presentation settings of each mode, as Init made them.
    const plat::gfx::PresentParams& GetFullScreenParams() const { return presentFull; }
    const plat::gfx::PresentParams& GetWindowParams() const { return presentWindow; }

    // The window the device takes when none of the program's windows is active at Init (the
    // desktop may give the new window its focus only later). The shell sets its main window.
    void SetDeviceWindow(plat::window::Window* fallback) { fallbackWindow = fallback; }

private:
    int initialised;
    int windowed;
    int width, height, bpp;
    int frameOpen;
    int timerPeriod;
    plat::window::Window* window;
    plat::window::Window* fallbackWindow = nullptr;
    std::unique_ptr<plat::gfx::System> system;
    std::unique_ptr<plat::gfx::Device> device;
    plat::gfx::PresentParams presentFull;
    plat::gfx::PresentParams presentWindow;
    plat::gfx::Format colorKeyFormat;
    plat::gfx::Format fontFormat;
    // The sound object the sound manager plays through lives beside the graphics device: it is
    // created at the end of Init and released first in Term.
    std::unique_ptr<plat::audio::Device> sound;
};

CDevice* GetDevice();

// Binds the device texture of a CTexture, a font or a CTextureTarget to stage 0; null unbinds;
// any other kind of ITexture leaves the binding as it was.
void SetDeviceTexture(ITexture* texture);

// Blend modes of every primitive, sprite and text.
enum BlendMode : int {
    kBlendAlpha = 0,         // alpha blend
    kBlendAdd = 1,           // additive
    kBlendSubtract = 2,      // source minus destination
    kBlendMultiply = 3,      // destination times source colour
    kBlendFlat = 4,          // the vertex colour alone, shaped by the texture's alpha
    kBlendColorAdd = 5,      // texture + vertex colour, alpha blended
    kBlendColorSubtract = 6, // texture - vertex colour, alpha blended
};

// Sets the blend operation, both factors and the stage-0 colour operation of a mode; any value
// outside 0..6 acts as 0.
void SetBlendMode(int mode);
