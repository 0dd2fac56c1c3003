// Textured-quad throughput of the graphics device against SDL's own renderer.
//
// Each iteration is one frame: clear, the same 1008 textured, alpha-blended quads (24 batches of
// 42, as the sprite batches draw them), present. The device draws pretransformed vertices with
// DrawPrimitiveUP; SDL draws the same quads with SDL_RenderGeometry. After both have run, the
// rates in quads per second and their ratio are printed.
//
// Both sides are timed on finished work: the last frame of a run waits until the driver has drawn
// everything (a driver that draws on its own threads would otherwise be timed on how fast it
// queues). Both sides hand each frame to the driver when they present it: the device's Present
// does so by drawing the back buffer onto the window, and SDL's present is followed by a flush,
// because swapping an off-screen window (the headless video driver) submits nothing, which lets
// a software driver pile many frames into one batch as no real present would.
#include "platform/gfx/gfx.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;

constexpr int kBatches = 24;
constexpr int kQuadsPerBatch = 42;
constexpr int kQuads = kBatches * kQuadsPerBatch;
constexpr int kTextureSize = 64;

struct Quad {
    float x, y, w, h;
    uint32_t color;
};

// The same quads for both: a grid over the screen, 32 x 32 pixels each, in varied colours.
std::vector<Quad> MakeQuads() {
    std::vector<Quad> quads;
    for (int i = 0; i < kQuads; ++i) {
        const float x = static_cast<float>((i * 37) % 608);
        const float y = static_cast<float>((i * 53) % 448);
        const uint32_t c = 0xC0000000u | ((i * 40503u) & 0x00FFFFFFu);
        quads.push_back({x, y, 32, 32, c});
    }
    return quads;
}

std::vector<uint32_t> MakeTexels() {
    std::vector<uint32_t> t(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) t[y * kTextureSize + x] = ((x ^ y) & 8) ? 0xFFFFFFFF : 0x80FF8040;
    return t;
}

// The GL entry points the benchmark itself needs, on the context current at the time.
void GlFinish() {
    auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    if (finish) finish();
}

void GlFlush() {
    auto flush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    if (flush) flush();
}

struct VertexUV2D {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

void BM_DeviceQuads(benchmark::State& state) {
    SDL_Window* window = SDL_CreateWindow("device", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    {
        auto system = gfx::CreateGlSystem();
        gfx::PresentParams p;
        p.backBufferWidth = 640;
        p.backBufferHeight = 480;
        p.backBufferFormat = gfx::Format::X8R8G8B8;
        p.windowed = true;
        p.enableAutoDepthStencil = true;
        auto device = system->CreateDevice(window, gfx::VertexProcessing::Hardware, &p);
        if (!device) {
            state.SkipWithError("no device");
            SDL_DestroyWindow(window);
            return;
        }
        gfx::Texture* texture = nullptr;
        device->CreateTexture(kTextureSize, kTextureSize, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture);
        gfx::LockedRect lr;
        texture->LockRect(0, &lr, nullptr, 0);
        const auto texels = MakeTexels();
        for (int y = 0; y < kTextureSize; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &texels[y * kTextureSize], kTextureSize * 4);
        texture->UnlockRect(0);
        device->SetRenderState(gfx::RenderState::Lighting, 0);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
        device->SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        device->SetRenderState(gfx::RenderState::ZEnable, 0);
        device->SetTextureStageState(0, gfx::TextureStageState::AlphaOp, gfx::kTopModulate);
        device->SetTexture(0, texture);
        device->SetVertexFormat(gfx::kFvfXyzRhw | gfx::kFvfDiffuse | gfx::kFvfTex1);

        const auto quads = MakeQuads();
        std::vector<VertexUV2D> batch(kQuadsPerBatch * 6);
        int64_t frame = 0;
        for (auto _ : state) {
            device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
            device->BeginScene();
            for (int b = 0; b < kBatches; ++b) {
                for (int i = 0; i < kQuadsPerBatch; ++i) {
                    const Quad& q = quads[b * kQuadsPerBatch + i];
                    const float l = q.x - 0.5f, t = q.y - 0.5f, r = q.x + q.w - 0.5f, bt = q.y + q.h - 0.5f;
                    const VertexUV2D tl{l, t, 0, 1, q.color, 0, 0}, tr{r, t, 0, 1, q.color, 0.5f, 0},
                        bl{l, bt, 0, 1, q.color, 0, 0.5f}, br{r, bt, 0, 1, q.color, 0.5f, 0.5f};
                    VertexUV2D* v = &batch[i * 6];
                    v[0] = tl;
                    v[1] = tr;
                    v[2] = bl;
                    v[3] = bl;
                    v[4] = tr;
                    v[5] = br;
                }
                device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, kQuadsPerBatch * 2, batch.data(),
                                        sizeof(VertexUV2D));
            }
            device->EndScene();
            device->Present();
            // The device's context stays current after Present.
            if (++frame == state.max_iterations) GlFinish();
        }
        texture->Release();
    }
    SDL_DestroyWindow(window);
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_SdlRenderGeometryQuads(benchmark::State& state) {
    SDL_Window* window = SDL_CreateWindow("sdl", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL renderer");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    // The label names SDL's render driver (which one the video driver gave matters: a software
    // renderer would not be comparable).
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) state.SetLabel(info.name);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kTextureSize, kTextureSize);
    const auto texels = MakeTexels();
    SDL_UpdateTexture(texture, nullptr, texels.data(), kTextureSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

    const auto quads = MakeQuads();
    std::vector<SDL_Vertex> vertices(kQuadsPerBatch * 4);
    std::vector<int> indices(kQuadsPerBatch * 6);
    for (int i = 0; i < kQuadsPerBatch; ++i) {
        const int base = i * 4;
        const int idx[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
        for (int k = 0; k < 6; ++k) indices[i * 6 + k] = idx[k];
    }
    int64_t frame = 0;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int b = 0; b < kBatches; ++b) {
            for (int i = 0; i < kQuadsPerBatch; ++i) {
                const Quad& q = quads[b * kQuadsPerBatch + i];
                const SDL_Color c{static_cast<Uint8>(q.color >> 16), static_cast<Uint8>(q.color >> 8),
                                  static_cast<Uint8>(q.color), static_cast<Uint8>(q.color >> 24)};
                SDL_Vertex* v = &vertices[i * 4];
                v[0] = {{q.x, q.y}, c, {0, 0}};
                v[1] = {{q.x + q.w, q.y}, c, {0.5f, 0}};
                v[2] = {{q.x, q.y + q.h}, c, {0, 0.5f}};
                v[3] = {{q.x + q.w, q.y + q.h}, c, {0.5f, 0.5f}};
            }
            SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                               static_cast<int>(indices.size()));
        }
        SDL_RenderPresent(renderer);
        // The renderer's context is current after its present.
        GlFlush();
        if (++frame == state.max_iterations) GlFinish();
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    state.SetItemsProcessed(state.iterations() * kQuads);
}

// Wall-clock time: the GL work runs partly on the driver's own threads.
BENCHMARK(BM_DeviceQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_SdlRenderGeometryQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Prints the usual table and keeps each benchmark's quads per second for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) continue;
            const std::string name = r.benchmark_name();
            rates[name.substr(0, name.find('/'))] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv) {
    // Run without a display when there is none.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "device_bench: SDL video: %s\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double device = reporter.rates["BM_DeviceQuads"];
    const double sdl = reporter.rates["BM_SdlRenderGeometryQuads"];
    if (device > 0) std::printf("device:              %.0f quads/s\n", device);
    if (sdl > 0) std::printf("SDL_RenderGeometry:  %.0f quads/s\n", sdl);
    if (device > 0 && sdl > 0) std::printf("device / SDL ratio:  %.2f\n", device / sdl);
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
