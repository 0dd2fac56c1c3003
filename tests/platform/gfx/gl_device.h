#pragma once
// The OpenGL graphics device of the pixel tests, on SDL's offscreen video driver.
#include "platform/gfx/gfx.h"
#include "support/support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace gltest {

// Starts SDL's video on the offscreen driver, once per test suite. The GL driver stays loaded to
// the end of the process, so that the leak check at exit can still name the driver's own
// allocations (which the suppressions list by library).
inline void StartOffscreenVideo() {
    testsupport::UseHeadlessSdl();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
}

// A windowed device on `window` with a 640 x 480 back buffer (X8R8G8B8, 24-bit depth and
// stencil), as the game's device starts; null when it cannot be made.
inline std::unique_ptr<plat::gfx::Device> CreateWindowedDevice(plat::gfx::System* system, SDL_Window* window) {
    using namespace plat::gfx;
    PresentParams p;
    p.backBufferWidth = 640;
    p.backBufferHeight = 480;
    p.backBufferFormat = Format::X8R8G8B8;
    p.backBufferCount = 1;
    p.swapEffect = SwapEffect::CopyVsync;
    p.windowed = true;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = Format::D24S8;
    return system->CreateDevice(window, VertexProcessing::Hardware, &p);
}

} // namespace gltest
