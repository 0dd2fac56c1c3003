// Frame throughput of the engine's drawing paths against SDL's own renderer, on the same quads,
// texture and sampling (a 64 x 64 texture, point sampling, alpha blending), on the OpenGL device
// (SDL's offscreen driver: Mesa's software renderer where there is no GPU).
//
// Every engine case is a whole frame through the engine: the tasks or the caller queue primitives
// in the scene, the scene renders them on CDevice's device, the device presents.
//   (a) sprite tasks: 1,500 long-lived sprites (CSpriteGx), each queuing its one rectangle;
//   (b) batched: the same 1,500 rectangles in sprite primitives of 42;
//   (c) a game-like frame: the 1,500 sprite tasks, 500 additive particles in batches of 42 and
//       10 text lines (CFontGx), against (c') the same quads batched: sprites and particles in
//       batches of 42, the same text.
// SDL draws the same 1,500 quads with SDL_RenderGeometry, one call per quad (as the sprite tasks
// queue them) or 42 quads per call (as the batches).
//
// Both sides finish the driver's work at the end of every frame (glFinish after the present), so
// every frame is timed on finished work. Each case runs many times, interleaved with the others;
// the medians and the best runs are compared (on a shared machine the best run is the one least
// disturbed). Printed: quads per second and milliseconds per frame beside the 20 ms budget of a
// 50 fps frame, the ratios, and for the engine cases the heap allocations, draw calls and uploads
// per frame in steady state and the programs built after the first frame.
#include "engine/core/task.h"
#include "engine/render/device.h"
#include "engine/render/font_gx.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/sprite_gx.h"
#include "engine/render/texture.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"

#include "bench/counting_heap.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;

constexpr int kSprites = 1500;
constexpr int kParticles = 500;
constexpr int kTextLines = 10;
constexpr int kPerBatch = 42;
constexpr int kTextureSize = 64;
// Frames drawn before each case is timed: the driver compiles some code of its own in the first
// five, which the steady state does not repeat.
constexpr int kWarmUpFrames = 8;
constexpr double kFrameBudgetMs = 20.0;

struct Quad {
    float x, y, size;
    uint32_t color;
    CRect src;
};

// The sprites: 32 x 32 pixels, each texel on one pixel, spread over the screen in varied colours.
std::vector<Quad> MakeSprites() {
    std::vector<Quad> quads;
    for (int i = 0; i < kSprites; ++i) {
        quads.push_back({static_cast<float>((i * 37) % 608), static_cast<float>((i * 53) % 448), 32.0f,
                         0xC0000000u | ((static_cast<uint32_t>(i) * 40503u) & 0x00FFFFFFu), CRect(0, 0, 32, 32)});
    }
    return quads;
}

// The particles: 8 x 8 pixels from another corner of the texture.
std::vector<Quad> MakeParticles() {
    std::vector<Quad> quads;
    for (int i = 0; i < kParticles; ++i) {
        quads.push_back({static_cast<float>((i * 29) % 632), static_cast<float>((i * 31) % 472), 8.0f, 0x80FFC040u,
                         CRect(32, 32, 40, 40)});
    }
    return quads;
}

std::vector<uint32_t> MakeTexels() {
    std::vector<uint32_t> t(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) t[y * kTextureSize + x] = ((x ^ y) & 8) ? 0xFFFFFFFF : 0x80FF8040;
    return t;
}

void GlFinish() {
    auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    if (finish) finish();
}

// The bench's texture: an image texture of the engine made on the device from the texels.
class BenchTexture final : public ITexture, public CTextureRecord {
public:
    explicit BenchTexture(gfx::Device* device) {
        if (!gfx::Succeeded(gfx::CreateTexture(device, kTextureSize, kTextureSize, 0, gfx::Format::A8R8G8B8,
                                               gfx::Pool::Managed, &texture)))
            return;
        gfx::LockedRect lr;
        if (!gfx::Succeeded(texture->LockRect(0, &lr, nullptr, 0))) return;
        const auto texels = MakeTexels();
        for (int y = 0; y < kTextureSize; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &texels[y * kTextureSize], kTextureSize * 4);
        texture->UnlockRect(0);
        ReadSurfaceSize();
        created = 1;
    }
    ~BenchTexture() override {
        if (texture) texture->Release();
    }
    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }
    int GetWidth() override { return kTextureSize; }
    int GetHeight() override { return kTextureSize; }
    float GetU(int x) override { return SurfaceU(x); }
    float GetV(int y) override { return SurfaceV(y); }
};

// The engine, started once for every engine case: device, scene, textures and tasks, the sprite
// and text tasks and the texture they draw with.
struct Engine {
    std::unique_ptr<plat::window::Window> window;
    std::unique_ptr<BenchTexture> texture;
    std::vector<std::unique_ptr<CSpriteGx>> sprites;
    std::vector<std::unique_ptr<CFontGx>> texts;
    std::vector<Quad> spriteQuads = MakeSprites();
    std::vector<Quad> particleQuads = MakeParticles();
    bool ready = false;

    bool Start() {
        window = plat::window::Window::Create("device bench", 640, 480);
        if (!window) return false;
        GetDevice()->SetDeviceWindow(window.get());
        if (!GetDevice()->Init(CDeviceMode{}) || !GetScene()->Init() || !GetTextureManager()->Init() ||
            !GetTaskManager()->Init())
            return false;
        texture = std::make_unique<BenchTexture>(GetDevice()->GetD3DDevice());
        if (!texture->IsValid()) return false;
        for (const Quad& q : spriteQuads) {
            auto s = std::make_unique<CSpriteGx>();
            s->Create();
            s->SetTexture(texture.get());
            s->SetSourceRect(&q.src);
            s->SetPosition(q.x, q.y);
            s->SetSize(q.size, q.size);
            const CColor c(q.color);
            s->SetColour(&c);
            s->SetDepth(0.5f);
            s->Show();
            sprites.push_back(std::move(s));
        }
        for (int i = 0; i < kTextLines; ++i) {
            auto t = std::make_unique<CFontGx>();
            t->Create();
            char line[64];
            std::snprintf(line, sizeof line, "SCORE %010d  HI-SCORE %010d", 1234500 + i * 7, 9876543 - i * 11);
            t->SetText(line, 0, 16);
            t->SetPosition(8.0f, 8.0f + 20.0f * static_cast<float>(i));
            t->SetCellSize(12.0f, 16.0f);
            t->SetLineLength(64);
            t->SetDepth(0.1f);
            t->Show();
            texts.push_back(std::move(t));
        }
        ready = true;
        return true;
    }

    void Stop() {
        for (auto& s : sprites) s->Release();
        for (auto& t : texts) t->Release();
        sprites.clear();
        texts.clear();
        texture.reset();
        GetTaskManager()->Term();
        GetTextureManager()->Term();
        GetScene()->Term();
        GetDevice()->Term();
        GetDevice()->SetDeviceWindow(nullptr);
        window.reset();
    }

    bool HasText() const {
        for (const auto& t : texts) {
            if (!t->GetFont()) return false;
        }
        return true;
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// Queues quads in sprite primitives of 42 under one depth, a new primitive whenever one is full:
// what the actors' shared batches do.
void QueueBatched(const std::vector<Quad>& quads, ITexture* texture, int blend, float depth) {
    CScene* scene = GetScene();
    CSprite2D* batch = nullptr;
    int inBatch = 0;
    for (const Quad& q : quads) {
        if (!batch || inBatch == batch->GetCapacity()) {
            batch = scene->CreateSprite2D(depth);
            if (!batch) return;
            batch->SetTexture(texture);
            batch->SetBlend(blend);
            inBatch = 0;
        }
        const CFloatRect dest(q.x, q.y, q.x + q.size, q.y + q.size);
        const CColor c(q.color);
        batch->AddRect(&dest, 0.0f, &c, &q.src);
        ++inBatch;
    }
}

enum class EngineCase { SpriteTasks, Batched, GameFrame, GameFrameBatched };

void QueueFrame(Engine& e, EngineCase c) {
    switch (c) {
    case EngineCase::SpriteTasks:
        for (auto& s : e.sprites) s->Draw();
        break;
    case EngineCase::Batched: QueueBatched(e.spriteQuads, e.texture.get(), kBlendAlpha, 0.5f); break;
    case EngineCase::GameFrame:
        for (auto& s : e.sprites) s->Draw();
        QueueBatched(e.particleQuads, e.texture.get(), kBlendAdd, 0.4f);
        for (auto& t : e.texts) t->Draw();
        break;
    case EngineCase::GameFrameBatched:
        QueueBatched(e.spriteQuads, e.texture.get(), kBlendAlpha, 0.5f);
        QueueBatched(e.particleQuads, e.texture.get(), kBlendAdd, 0.4f);
        for (auto& t : e.texts) t->Draw();
        break;
    }
}

// One drawn frame as the frame loop runs it, finished by the driver.
void EngineFrame(Engine& e, EngineCase c) {
    GetDevice()->Begin();
    GetScene()->Begin();
    QueueFrame(e, c);
    GetScene()->Render();
    GetDevice()->Present();
    GlFinish(); // the device's context stays current after Present
}

void BM_Engine(benchmark::State& state, EngineCase c) {
    Engine& e = TheEngine();
    if (!e.ready) {
        state.SkipWithError("no engine device");
        return;
    }
    gfx::Device* device = GetDevice()->GetD3DDevice();
    for (int i = 0; i < kWarmUpFrames; ++i) EngineFrame(e, c);
    const gfx::DeviceCounters before = device->Counters();
    const long long heapBefore = benchheap::AllocationCount();
    for (auto _ : state) EngineFrame(e, c);
    const gfx::DeviceCounters after = device->Counters();
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs/frame"] = static_cast<double>(benchheap::AllocationCount() - heapBefore) / frames;
    state.counters["draws/frame"] = static_cast<double>(after.drawCalls - before.drawCalls) / frames;
    state.counters["uploads/frame"] = static_cast<double>(after.uploads - before.uploads) / frames;
    state.counters["programs built"] = static_cast<double>(after.programsBuilt - before.programsBuilt);
    const int quads = kSprites + (c == EngineCase::GameFrame || c == EngineCase::GameFrameBatched ? kParticles : 0);
    state.SetItemsProcessed(state.iterations() * quads);
}

void BM_Sdl(benchmark::State& state, int quadsPerCall) {
    SDL_Window* window = SDL_CreateWindow("sdl", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL renderer");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    // The label names SDL's render driver (a software renderer would not be comparable).
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) state.SetLabel(info.name);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kTextureSize, kTextureSize);
    const auto texels = MakeTexels();
    SDL_UpdateTexture(texture, nullptr, texels.data(), kTextureSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

    const auto quads = MakeSprites();
    std::vector<SDL_Vertex> vertices(quads.size() * 4);
    std::vector<int> indices(static_cast<size_t>(quadsPerCall) * 6);
    for (int i = 0; i < quadsPerCall; ++i) {
        const int base = i * 4;
        const int idx[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
        for (int k = 0; k < 6; ++k) indices[i * 6 + k] = idx[k];
    }
    const float texel = 1.0f / kTextureSize;
    auto frame = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (size_t i = 0; i < quads.size(); ++i) {
            const Quad& q = quads[i];
            const SDL_Color c{static_cast<Uint8>(q.color >> 16), static_cast<Uint8>(q.color >> 8),
                              static_cast<Uint8>(q.color), static_cast<Uint8>(q.color >> 24)};
            const float u0 = static_cast<float>(q.src.left) * texel, v0 = static_cast<float>(q.src.top) * texel;
            const float u1 = static_cast<float>(q.src.right) * texel, v1 = static_cast<float>(q.src.bottom) * texel;
            SDL_Vertex* v = &vertices[i * 4];
            v[0] = {{q.x, q.y}, c, {u0, v0}};
            v[1] = {{q.x + q.size, q.y}, c, {u1, v0}};
            v[2] = {{q.x, q.y + q.size}, c, {u0, v1}};
            v[3] = {{q.x + q.size, q.y + q.size}, c, {u1, v1}};
        }
        for (size_t first = 0; first < quads.size(); first += static_cast<size_t>(quadsPerCall)) {
            const int n = static_cast<int>(std::min(quads.size() - first, static_cast<size_t>(quadsPerCall)));
            SDL_RenderGeometry(renderer, texture, &vertices[first * 4], n * 4, indices.data(), n * 6);
        }
        SDL_RenderPresent(renderer);
        GlFinish(); // the renderer's context is current after its present
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    for (auto _ : state) frame();
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(quads.size()));
}

// Wall-clock time: the driver's work runs partly on its own threads.
BENCHMARK_CAPTURE(BM_Engine, a_sprite_tasks, EngineCase::SpriteTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sdl, a_sdl_one_quad_per_call, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Engine, b_batched, EngineCase::Batched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sdl, b_sdl_42_quads_per_call, kPerBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Engine, c_game_frame, EngineCase::GameFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Engine, c_game_frame_batched, EngineCase::GameFrameBatched)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Prints the aggregates (mean, median, deviation) of each case and keeps every repetition's figures,
// from which the summary takes each case's median and best.
class RepetitionReporter : public benchmark::ConsoleReporter {
public:
    struct Run {
        double rate = 0, ms = 0;
    };
    struct Case {
        std::vector<Run> runs;
        double allocs = -1, draws = -1, uploads = -1, programs = -1;
    };

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        std::vector<benchmark::BenchmarkReporter::Run> aggregates;
        for (const auto& r : runs) {
            if (r.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate) {
                aggregates.push_back(r);
                continue;
            }
            if (r.error_occurred) continue;
            // "BM_Engine/a_sprite_tasks" and the like: the case is after the slash.
            const std::string& name = r.run_name.function_name;
            Case& c = cases[name.substr(name.find('/') + 1)];
            auto counter = [&](const char* key, double* out) {
                auto it = r.counters.find(key);
                if (it != r.counters.end()) *out = it->second.value;
            };
            Run run;
            counter("items_per_second", &run.rate);
            run.ms = r.GetAdjustedRealTime();
            c.runs.push_back(run);
            // Heap allocations, draw calls and uploads per frame are the same in every run; the
            // programs built after the first frame are summed over the runs.
            counter("allocs/frame", &c.allocs);
            counter("draws/frame", &c.draws);
            counter("uploads/frame", &c.uploads);
            double programs = 0;
            counter("programs built", &programs);
            if (r.counters.count("programs built")) c.programs = std::max(c.programs, 0.0) + programs;
        }
        if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
    }
    std::map<std::string, Case> cases;
};

// The median and the best (fastest) run of a case; the best is the least disturbed by the rest of
// the machine.
struct Figures {
    double medianMs = 0, bestMs = 0, medianRate = 0, bestRate = 0;
};

Figures FiguresOf(const RepetitionReporter::Case& c) {
    std::vector<double> ms, rates;
    for (const auto& r : c.runs) {
        ms.push_back(r.ms);
        rates.push_back(r.rate);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(rates.begin(), rates.end());
    Figures f;
    if (ms.empty()) return f;
    f.medianMs = ms[ms.size() / 2];
    f.bestMs = ms.front();
    f.medianRate = rates[rates.size() / 2];
    f.bestRate = rates.back();
    return f;
}

void PrintSummary(const RepetitionReporter& reporter) {
    std::printf("\nEach case over %s (frame budget %.0f ms):\n", "its repetitions, median and best", kFrameBudgetMs);
    std::map<std::string, Figures> figures;
    for (const auto& [name, c] : reporter.cases) {
        const Figures f = FiguresOf(c);
        if (f.medianRate <= 0) continue;
        figures[name] = f;
        std::printf("  %-24s %8.0f / %8.0f quads/s  %5.2f / %5.2f ms/frame (%4.1f%% / %4.1f%% of the budget)",
                    name.c_str(), f.medianRate, f.bestRate, f.medianMs, f.bestMs, 100.0 * f.medianMs / kFrameBudgetMs,
                    100.0 * f.bestMs / kFrameBudgetMs);
        if (c.allocs >= 0)
            std::printf("\n  %-24s allocs/frame %.2f  draws/frame %.1f  uploads/frame %.1f  programs built after the "
                        "first frame %.0f",
                        "", c.allocs, c.draws, c.uploads, c.programs);
        std::printf("\n");
    }
    auto ratio = [&](const char* label, const char* a, const char* b, bool cost) {
        auto fa = figures.find(a), fb = figures.find(b);
        if (fa == figures.end() || fb == figures.end()) return;
        const Figures &x = fa->second, &y = fb->second;
        if (cost) {
            std::printf("%s %.2f x the cost (median), %.2f x (best)\n", label, x.medianMs / y.medianMs,
                        x.bestMs / y.bestMs);
        } else {
            std::printf("%s %.2f x the quads per second (median), %.2f x (best)\n", label, x.medianRate / y.medianRate,
                        x.bestRate / y.bestRate);
        }
    };
    ratio("(a) sprite tasks / SDL_RenderGeometry:   ", "a_sprite_tasks", "a_sdl_one_quad_per_call", false);
    ratio("(b) batched / SDL_RenderGeometry:        ", "b_batched", "b_sdl_42_quads_per_call", false);
    ratio("(c) game-like frame / the same batched:  ", "c_game_frame", "c_game_frame_batched", true);
    if (!TheEngine().HasText()) std::printf("note: no font could be made; the text lines draw nothing\n");
}

} // namespace

int main(int argc, char** argv) {
    // Run without a display when there is none.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "device_bench: SDL video: %s\n", SDL_GetError());
        return 1;
    }
    // Each case many times, interleaved with the others, so that a busy spell of the machine falls
    // on every case alike. The command line may say otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15", interleave = "--benchmark_enable_random_interleaving=true",
                minTime = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), minTime.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!TheEngine().Start()) std::fprintf(stderr, "device_bench: the engine's device could not start\n");
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    TheEngine().Stop();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
