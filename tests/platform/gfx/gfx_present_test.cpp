// Present on the OpenGL graphics device, on SDL's offscreen video driver: the 640 x 480 back buffer
// is drawn onto windows of other sizes with its aspect ratio kept, centred, black bars on the two
// sides it does not reach. The window's own pixels are read back after the present.
#include "platform/gfx/gfx.h"
#include "platform/gfx/gl_device.h"
#include "support/support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <GL/glcorearb.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace plat::gfx;

struct Vertex2D {
    float x, y, z, rhw;
    uint32_t color;
};

constexpr uint32_t kFvf2D = kFvfXyzRhw | kFvfDiffuse;

// The back buffer the device presents: its four quarters in four colours.
constexpr uint32_t kTopLeft = 0xFFFF0000;
constexpr uint32_t kTopRight = 0xFF00FF00;
constexpr uint32_t kBottomLeft = 0xFF0000FF;
constexpr uint32_t kBottomRight = 0xFFFFFFFF;
constexpr uint32_t kBar = 0xFF000000;

struct WindowCase {
    const char* name;
    int width, height; // the window
    // Where the image lands: left, top (from the window's top), width, height.
    int x, y, w, h;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class PresentTest : public ::testing::TestWithParam<WindowCase> {
protected:
    static void SetUpTestSuite() { gltest::StartOffscreenVideo(); }

    void SetUp() override {
        const WindowCase& c = GetParam();
        window_ = SDL_CreateWindow("present test", 0, 0, c.width, c.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        system_ = CreateGlSystem();
        device_ = gltest::CreateWindowedDevice(system_.get(), window_);
        ASSERT_NE(device_, nullptr);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
    }

    void TearDown() override {
        device_.reset();
        system_.reset();
        if (window_) SDL_DestroyWindow(window_);
    }

    // A pretransformed rectangle over pixels [x0, x1) x [y0, y1) of the back buffer.
    void Fill(float x0, float y0, float x1, float y1, uint32_t color) {
        const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
        Vertex2D v[4] = {{l, t, 0, 1, color}, {r, t, 0, 1, color}, {l, b, 0, 1, color}, {r, b, 0, 1, color}};
        device_->SetVertexFormat(kFvf2D);
        ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex2D)), Result::Ok);
    }

    // The window's pixels as 0xAARRGGBB, top row first.
    std::vector<uint32_t> ReadWindow() {
        const WindowCase& c = GetParam();
        auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        auto get = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
        auto read = reinterpret_cast<PFNGLREADPIXELSPROC>(SDL_GL_GetProcAddress("glReadPixels"));
        EXPECT_TRUE(bind && get && read);
        std::vector<uint32_t> raw(static_cast<size_t>(c.width) * c.height);
        if (!bind || !get || !read) return raw;
        GLint previous = 0;
        get(GL_READ_FRAMEBUFFER_BINDING, &previous);
        bind(GL_READ_FRAMEBUFFER, 0);
        read(0, 0, c.width, c.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, raw.data());
        bind(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        // GL rows run bottom-up.
        std::vector<uint32_t> px(raw.size());
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                px[static_cast<size_t>(y) * c.width + x] = raw[static_cast<size_t>(c.height - 1 - y) * c.width + x];
            }
        }
        return px;
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<System> system_;
    std::unique_ptr<Device> device_;
};

TEST_P(PresentTest, BackBufferKeepsItsAspectBetweenBlackBars) {
    const WindowCase& c = GetParam();
    device_->SetRenderState(RenderState::Lighting, 0);
    device_->SetRenderState(RenderState::CullMode, kCullNone);
    ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer, kTopLeft, 1.0f, 0), Result::Ok);
    Fill(320, 0, 640, 240, kTopRight);
    Fill(0, 240, 320, 480, kBottomLeft);
    Fill(320, 240, 640, 480, kBottomRight);
    ASSERT_EQ(device_->Present(), Result::Ok);
    const std::vector<uint32_t> px = ReadWindow();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * c.width + x]; };

    // Every pixel outside the image is black; every pixel inside shows the quarter it lies in,
    // except the rows and columns where a scaled image blends two quarters.
    const int midX = c.x + c.w / 2, midY = c.y + c.h / 2;
    const bool scaled = c.w != 640;
    int wrong = 0;
    for (int y = 0; y < c.height && wrong < 5; ++y) {
        for (int x = 0; x < c.width && wrong < 5; ++x) {
            const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
            if (inside && scaled && (std::abs(x - midX) <= 1 || std::abs(y - midY) <= 1)) continue;
            const uint32_t want = !inside ? kBar
                                  : y < midY ? (x < midX ? kTopLeft : kTopRight)
                                             : (x < midX ? kBottomLeft : kBottomRight);
            if (at(x, y) != want) {
                ++wrong;
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << at(x, y) << ", not " << want;
            }
        }
    }
}

// 640 x 480 back buffer: the same size is a plain copy; a wider window has bars left and right, a
// taller one above and below, with the image at its size or scaled to the window.
INSTANTIATE_TEST_SUITE_P(
    Windows, PresentTest,
    ::testing::Values(WindowCase{"SameSize", 640, 480, 0, 0, 640, 480},
                      WindowCase{"Wider", 960, 480, 160, 0, 640, 480},
                      WindowCase{"WiderScaled", 1280, 720, 160, 0, 960, 720},
                      WindowCase{"Taller", 640, 720, 0, 120, 640, 480},
                      WindowCase{"TallerScaled", 960, 960, 0, 120, 960, 720}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
