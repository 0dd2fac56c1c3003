#pragma once
// The fixture behind the render tests: the one graphics device (CDevice) started on the recording
// backend with a scripted window, or on the OpenGL backend with a real window on SDL's offscreen
// driver, and the engine services a test asks for started after it.
//
// Defined in this header only: the helpers call into the engine's render library, which a test
// executable lists before the support library on its link line.
#include "engine/core/task.h"
#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/failing_heap.h"
#include "support/support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

// An engine service the fixture starts after the device and stops before it.
enum class RenderService { kScene, kFiles, kTextures, kTasks };

enum class RenderBackend {
    kRecording, // the recording graphics system, a scripted 640 x 480 window
    kOpenGl,    // the OpenGL graphics system, a real 640 x 480 window
};

// What a render test starts: RenderOptions("title", {services}), refined by the setters.
struct RenderOptions {
    RenderOptions(const char* windowTitle, std::vector<RenderService> services)
        : title(windowTitle), start(std::move(services)) {}

    // Stops the services in this order instead.
    RenderOptions& StopOrder(std::vector<RenderService> order) {
        stop = std::move(order);
        return *this;
    }
    // Leaves the platform clock as it is.
    RenderOptions& RealClock() {
        testClock = false;
        return *this;
    }
    RenderOptions& OpenGl() {
        backend = RenderBackend::kOpenGl;
        return *this;
    }

    const char* title;
    // Started after the device, in this order; each must report success.
    std::vector<RenderService> start;
    // Stopped before the device, in this order; when empty, the started services in the order
    // tasks, scene, textures, files.
    std::vector<RenderService> stop;
    // Whether the platform clock is a test clock (clock_) for the fixture's lifetime.
    bool testClock = true;
    RenderBackend backend = RenderBackend::kRecording;
};

class RenderTest : public ::testing::Test {
protected:
    explicit RenderTest(RenderOptions options) : options_(std::move(options)) {
        if (options_.testClock) clockScope_.emplace(&clock_);
        if (options_.stop.empty()) {
            for (RenderService s : {RenderService::kTasks, RenderService::kScene, RenderService::kTextures,
                                    RenderService::kFiles}) {
                for (RenderService started : options_.start) {
                    if (started == s) options_.stop.push_back(s);
                }
            }
        }
    }

    // Makes the window, starts the device on it and then the services. Call from SetUp, as
    // ASSERT_NO_FATAL_FAILURE(StartRender()).
    void StartRender() {
        // The device opens its sound object with it: on the dummy driver, never a sound card.
        UseHeadlessSdl();
        if (options_.backend == RenderBackend::kRecording) {
            plat::gfx::SetSystemFactory([] { return plat::gfx::CreateRecordingSystem(); });
            window_ = plat::window::Window::CreateScripted(options_.title, 640, 480);
            ASSERT_NE(window_, nullptr);
        } else {
            plat::gfx::SetSystemFactory(nullptr);
            window_ = plat::window::Window::Create(options_.title, 640, 480);
            ASSERT_NE(window_, nullptr);
            GetDevice()->SetDeviceWindow(window_.get());
        }
        ASSERT_EQ(GetDevice()->Init(CDeviceMode{}), 1);
        for (RenderService s : options_.start) {
            switch (s) {
            case RenderService::kScene: ASSERT_EQ(GetScene()->Init(), 1); break;
            case RenderService::kFiles: ASSERT_EQ(GetFileManager()->Init(), 1); break;
            case RenderService::kTextures: ASSERT_EQ(GetTextureManager()->Init(), 1); break;
            case RenderService::kTasks: ASSERT_EQ(GetTaskManager()->Init(), 1); break;
            }
        }
    }

    // Stops the services, then the device (StopServices, StopDevice). Call from TearDown.
    void StopRender() {
        StopServices();
        StopDevice();
    }

    void StopServices() {
        for (RenderService s : options_.stop) {
            switch (s) {
            case RenderService::kScene: GetScene()->Term(); break;
            case RenderService::kFiles: GetFileManager()->Term(); break;
            case RenderService::kTextures: GetTextureManager()->Term(); break;
            case RenderService::kTasks: GetTaskManager()->Term(); break;
            }
        }
    }

    // On the recording backend the graphics system factory is put back; on OpenGL the device
    // forgets the window, which is then closed.
    void StopDevice() {
        GetDevice()->Term();
        if (options_.backend == RenderBackend::kRecording) {
            plat::gfx::SetSystemFactory(nullptr);
        } else {
            GetDevice()->SetDeviceWindow(nullptr);
            window_.reset();
        }
    }

    // The recording device behind the one device (recording backend only).
    static plat::gfx::RecordingDevice* Rec() { return plat::gfx::AsRecording(GetDevice()->GetD3DDevice()); }

    // The draw calls recorded since the last ClearCalls.
    static std::vector<plat::gfx::RecordedCall> Draws() {
        return Rec()->CallsOf(plat::gfx::CallKind::DrawPrimitiveUP);
    }

    // The vertices a recorded draw call was given.
    template <class V>
    static std::vector<V> Vertices(const plat::gfx::RecordedCall& call) {
        std::vector<V> v(call.bytes.size() / sizeof(V));
        if (!v.empty()) std::memcpy(v.data(), call.bytes.data(), v.size() * sizeof(V));
        return v;
    }

    plat::clock::TestClock clock_;
    std::unique_ptr<plat::window::Window> window_;

private:
    RenderOptions options_;
    std::optional<plat::clock::ScopedBackend> clockScope_;
};

// Pixel tests on the OpenGL backend: each frame is rendered and the back buffer read back.
class GlPixelTest : public RenderTest {
protected:
    explicit GlPixelTest(RenderOptions options) : RenderTest(std::move(options.OpenGl())) {}

    static void SetUpTestSuite() {
        UseHeadlessSdl();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Keep the GL driver loaded to the end of the process, so that the leak check at exit can
        // still name the driver's own allocations.
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    }

    // Renders the scene's queue and reads the back buffer into pixels_.
    void RenderFrame() {
        GetScene()->Render();
        ASSERT_TRUE(plat::gfx::Succeeded(GetDevice()->GetD3DDevice()->ReadBackBuffer(&pixels_, &width_, &height_)));
        ASSERT_EQ(width_, 640);
        ASSERT_EQ(height_, 480);
    }

    // The colour read back at (x, y), 0xRRGGBB.
    uint32_t Rgb(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFFu; }

    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
};

// While alive: the heap's plain forms fail (failing_heap.h) and every primitive that the given
// scene factories could still give has been taken, in the order given, so they return null.
// Afterwards the heap serves again; the primitives taken stay queued in the scene.
class ScopedSceneExhaustion {
public:
    template <class... Primitives>
    explicit ScopedSceneExhaustion(Primitives* (CScene::*... factories)(float)) {
        SetHeapFailure(HeapFailure::kPlain);
        (TakeAll(factories), ...);
    }
    ~ScopedSceneExhaustion() { SetHeapFailure(HeapFailure::kNone); }
    ScopedSceneExhaustion(const ScopedSceneExhaustion&) = delete;
    ScopedSceneExhaustion& operator=(const ScopedSceneExhaustion&) = delete;

private:
    template <class Primitive>
    static void TakeAll(Primitive* (CScene::*factory)(float)) {
        CScene* scene = GetScene();
        while ((scene->*factory)(0.0f) != nullptr) {
        }
    }
};

} // namespace testsupport
