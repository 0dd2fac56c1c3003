// One frame of 2,000 sprites in batches of 42 rectangles through the scene: queue, draw, delete.
// Reports frames per second and heap allocations per frame in steady state (every global operator
// new of this executable is counted). Two forms: on the OpenGL device (SDL's offscreen driver), and
// with no device, which measures the scene's own side alone (factories, pools, queue, deletion).
#include "engine/render/device.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"

#include "bench/counting_heap.h"
#include "bench/gl_device.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kSprites = 2000;

// What a frame of the game's shared sprite batches does: one rectangle per sprite, a new batch of
// the same depth whenever the current one is full.
void QueueSprites(CScene* scene, ITexture* texture) {
    CSprite2D* batch = nullptr;
    int inBatch = 0;
    const CColor white(0xFFFFFFFFu);
    const CRect src(0, 0, 16, 16);
    for (int i = 0; i < kSprites; ++i) {
        if (!batch || inBatch == batch->GetCapacity()) {
            batch = scene->CreateSprite2D(0.5f);
            if (!batch) return;
            batch->SetTexture(texture);
            inBatch = 0;
        }
        const float x = static_cast<float>((i * 37) % 624);
        const float y = static_cast<float>((i * 53) % 464);
        const CFloatRect dest(x, y, x + 16, y + 16);
        batch->AddRect(&dest, 0.5f, &white, &src);
        ++inBatch;
    }
}

void RunFrames(benchmark::State& state, bool present) {
    CScene* scene = GetScene();
    scene->Init();
    // Warm-up frames fill the queue's node pool and let the driver build what its first frames
    // need (it still compiles some code of its own in the fifth), so that the loop measures the
    // steady state.
    for (int i = 0; i < 8; ++i) {
        scene->Begin();
        QueueSprites(scene, nullptr);
        scene->Render();
        if (present) GetDevice()->Present();
    }

    long long allocations = 0, presentAllocations = 0;
    for (auto _ : state) {
        const long long before = benchheap::AllocationCount();
        scene->Begin();
        QueueSprites(scene, nullptr);
        scene->Render();
        const long long rendered = benchheap::AllocationCount();
        if (present) GetDevice()->Present();
        allocations += benchheap::AllocationCount() - before;
        presentAllocations += benchheap::AllocationCount() - rendered;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
    if (present) {
        state.counters["present allocs/frame"] = benchmark::Counter(
            static_cast<double>(presentAllocations) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
    }
    scene->Term();
}

void BM_SceneFrameGl(benchmark::State& state) {
    BenchGlDevice device("scene bench");
    if (device.Error()) {
        state.SkipWithError(device.Error());
        return;
    }
    RunFrames(state, true);
}
BENCHMARK(BM_SceneFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrameNoDevice(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_SceneFrameNoDevice)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
