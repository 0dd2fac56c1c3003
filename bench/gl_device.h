#pragma once
// The OpenGL device of a benchmark: SDL's offscreen video and dummy audio drivers, a 640x480
// window and the device on it, both given back when the object goes. Error() names what could
// not be made, or is null when the device is up.
#include <SDL2/SDL.h>

#include <memory>

#include "engine/render/device.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"

class BenchGlDevice {
public:
    explicit BenchGlDevice(const char* title) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        plat::gfx::SetSystemFactory(nullptr);
        window_ = plat::window::Window::Create(title, 640, 480);
        if (!window_) {
            error_ = "no window";
            return;
        }
        GetDevice()->SetDeviceWindow(window_.get());
        if (!GetDevice()->Init(CDeviceMode{})) {
            error_ = "no graphics device";
            GetDevice()->SetDeviceWindow(nullptr);
            return;
        }
        error_ = nullptr;
    }
    ~BenchGlDevice() {
        if (error_) return;
        GetDevice()->Term();
        GetDevice()->SetDeviceWindow(nullptr);
    }
    BenchGlDevice(const BenchGlDevice&) = delete;
    BenchGlDevice& operator=(const BenchGlDevice&) = delete;

    const char* Error() const { return error_; }

private:
    std::unique_ptr<plat::window::Window> window_;
    const char* error_ = "not made";
};
