// The heaviest effect load of the boss fight, 1,000 frames through the task scheduler and the
// scene: about 200 explosions and 200 impacts alive at once, knock rings, chain numbers, particle
// bursts, a bomb every 50 frames (its two rings and three lasers), a hit disc, clouds, and the
// three emitters of the hero and the boss kept at their capacity. Each frame spawns what the
// fight would spawn, then updates, draws and renders.
//
// Reported: CPU time per frame beside the 20 ms budget of a 50 fps frame, and heap allocations
// per frame in steady state (after 200 warm-up frames; every global operator new of this
// executable is counted), split into those made while spawning (the new effects registering) and
// those of the frame itself. The CPU time is also given for the game side alone (spawns, updates,
// draws, queueing). Two forms: on the OpenGL device (SDL's offscreen driver, whose software
// rasteriser runs in threads of its own and counts as CPU time of the process), and on the
// recording device, which takes every draw call and its vertices without rasterising them (its
// records are allocations of the recorder, so that form reports no allocation counts).
#include "engine/core/interpolate.h"
#include "engine/core/task.h"
#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "game/actors/burst_effects.h"
#include "game/actors/chain.h"
#include "game/actors/emitter.h"
#include "game/actors/registries.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sheet_effects.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <numbers>

#include "bench/counting_heap.h"
#include "bench/gl_device.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kWarmUp = 200;
constexpr double kBudgetMs = 20.0;

// A stage with the default areas whose task renews the shared batches first in every draw pass.
class BenchStage final : public IStage, public ITask {
public:
    BenchStage() { GetTaskManager()->Register(this, 100); }
    ~BenchStage() override { GetTaskManager()->Unregister(this); }
    void StartRunning() override {}
    void StopRunning() override {}
    int IsRunning() override { return 1; }
    int IsStarted() override { return 1; }
    int IsCleared() override { return 0; }
    void SetCleared(int) override {}
    void FreezeLoop() override {}
    void Draw() override {
        CChainNumber::ResetSprites();
        CExplosion::ResetSprites();
        CRing03::ResetSprites();
        CImpact::ResetSprites();
    }
};

// The hero's hit and bomb bursts and the boss's hit burst, emitting without pause.
void ConfigureEmitters(CParticle (&emitters)[3]) {
    const float turn = 2.0f * std::numbers::pi_v<float>;
    struct Setting {
        int mode, capacity;
        float rate, speed, size, life, advance;
    };
    const Setting settings[3] = {{2, 60, 6, 5, 4, 15, 5}, {2, 40, 8, -15, 30, 12, -20}, {0, 60, 6, 5, 4, 15, 5}};
    for (int i = 0; i < 3; ++i) {
        const Setting& s = settings[i];
        CParticle& e = emitters[i];
        e.Create();
        e.SetDrawMode(s.mode).SetDepth(0.5f).SetDuration(1 << 30).SetRate(s.rate);
        e.SetSpeed(s.speed).SetSpeedSpread(2.0f).SetPolar(turn / 4.0f).SetAzimuthSpread(turn);
        e.SetSize(s.size).SetSizeSpread(s.size / 2.0f).SetLife(s.life).SetLifeSpread(2.0f);
        e.SetAdvance(s.advance).SetAdvanceSpread(2.0f).SetTrail(2.0f).SetFade(5.0f).SetBlend(1);
        e.SetAcceleration(D3DXVECTOR3(-0.25f, 0.5f, 0.0f));
        e.SetPosition(200.0f + 100.0f * static_cast<float>(i), 240.0f, 0.5f);
        e.SetCapacity(s.capacity);
        e.Emit(0);
    }
}

// What frame f of the fight spawns.
void Spawn(int f) {
    const D3DXVECTOR2 still(0, 0);
    const CColor white(255, 255, 255, 255);
    const auto at = [f](int i) {
        return D3DXVECTOR2(static_cast<float>((f * 37 + i * 91) % 600 + 20), static_cast<float>((f * 53 + i * 67) % 440 + 20));
    };
    for (int i = 0; i < 7; ++i) new CExplosion(at(i), still, D3DXVECTOR2(64, 64));
    for (int i = 0; i < 14; ++i) new CImpact(at(i + 7), still, D3DXVECTOR2(32, 32));
    new CRing03(at(21), still, D3DXVECTOR2(200, 200), 20);
    new CChainNumber(f % 30 + 1, at(22), still, D3DXVECTOR2(16, 16));
    new CChainNumber(f % 7 + 1, at(23), still, D3DXVECTOR2(16, 16));
    if (f % 4 == 0) {
        new CParticle00(at(24), still, D3DXVECTOR2(128, 128), 15, 6);
        new CParticle01(at(24), still, D3DXVECTOR2(128, 128), 15, 30, 6);
        new CParticle02(at(24), still, D3DXVECTOR2(64, 64), 30, 6);
    }
    if (f % 30 == 0) new CRing00(at(25), still, D3DXVECTOR2(100, 100), white, 30);
    if (f % 20 == 0) new CCloud(f % 3, D3DXVECTOR2(960, static_cast<float>(f % 320)), D3DXVECTOR2(-12, 0), 0.5f);
    if (f % 50 == 0) {
        const D3DXVECTOR2 centre(380, 240);
        new CRing01(centre, D3DXVECTOR2(400, 400), white, 50);
        new CRing02(centre, D3DXVECTOR2(300, 300), white, 50);
        for (int l = 0; l < 3; ++l) {
            RouteKey keys[4];
            const float radii[3] = {400, 300, 200};
            for (int k = 0; k < 3; ++k) {
                const float a = static_cast<float>(l) * 2.0944f + static_cast<float>(k) * 1.5708f;
                keys[k] = RouteKey(4.0f * static_cast<float>(k), centre.x + std::cos(a) * radii[k],
                                   centre.y + std::sin(a) * radii[k], 0.45f);
            }
            keys[3] = RouteKey(12.0f, centre.x, centre.y, 0.45f);
            new CLaser(keys, 4);
        }
    }
}

void RunFight(benchmark::State& state, bool countAllocations) {
    GetTaskManager()->Init();
    GetTaskManager()->SetFrameRate(0); // unpaced: the bench measures, it does not wait
    GetScene()->Init();
    GetFileManager()->Init();
    GetTextureManager()->Init();
    GetStageCamera()->Clear();
    GetStageProxy()->Hold(new BenchStage());
    GetEffectManager()->Start();
    CParticle emitters[3];
    ConfigureEmitters(emitters);
    GetTaskManager()->Frame();

    for (auto _ : state) {
        long long spawnAllocs = 0, frameAllocs = 0, measured = 0;
        std::clock_t cpu = 0, game = 0;
        for (int f = 0; f < kFrames; ++f) {
            const std::clock_t start = std::clock();
            const long long before = benchheap::AllocationCount();
            Spawn(f);
            if (f % 10 == 0) {
                for (CParticle& e : emitters) e.Emit(0);
            }
            const long long spawned = benchheap::AllocationCount();
            GetDevice()->Begin();
            GetScene()->Begin();
            GetTaskManager()->Frame();
            const std::clock_t played = std::clock();
            GetScene()->Render();
            GetDevice()->Present();
            if (plat::gfx::RecordingDevice* rec = plat::gfx::AsRecording(GetDevice()->GetD3DDevice())) rec->ClearCalls();
            if (f >= kWarmUp) {
                spawnAllocs += spawned - before;
                frameAllocs += benchheap::AllocationCount() - spawned;
                cpu += std::clock() - start;
                game += played - start;
                ++measured;
            }
        }
        const double frames = static_cast<double>(measured);
        state.counters["cpu ms/frame"] = 1000.0 * static_cast<double>(cpu) / CLOCKS_PER_SEC / frames;
        state.counters["game ms/frame"] = 1000.0 * static_cast<double>(game) / CLOCKS_PER_SEC / frames;
        state.counters["budget ms"] = kBudgetMs;
        if (countAllocations) {
            state.counters["spawn allocs/frame"] = static_cast<double>(spawnAllocs) / frames;
            state.counters["frame allocs/frame"] = static_cast<double>(frameAllocs) / frames;
        }
        int live = 0;
        for (const auto& entry : GetEffectManager()->GetEntries()) live += entry.removed ? 0 : 1;
        state.counters["live effects"] = live;
    }

    GetEffectManager()->Stop();
    for (CParticle& e : emitters) e.Release();
    GetStageProxy()->Release();
    GetScene()->Reset();
    GetTextureManager()->Term();
    GetFileManager()->Term();
    GetScene()->Term();
    GetTaskManager()->Term();
}

void BM_BossFightEffectsGl(benchmark::State& state) {
    BenchGlDevice device("effect bench");
    if (device.Error()) {
        state.SkipWithError(device.Error());
        return;
    }
    RunFight(state, true);
}
BENCHMARK(BM_BossFightEffectsGl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BossFightEffectsRecorded(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    plat::gfx::SetSystemFactory([] { return plat::gfx::CreateRecordingSystem(); });
    auto window = plat::window::Window::CreateScripted("effect bench", 640, 480);
    if (!window || !GetDevice()->Init(CDeviceMode{})) {
        state.SkipWithError("no recording device");
        plat::gfx::SetSystemFactory(nullptr);
        return;
    }
    RunFight(state, false);
    GetDevice()->Term();
    plat::gfx::SetSystemFactory(nullptr);
}
BENCHMARK(BM_BossFightEffectsRecorded)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
