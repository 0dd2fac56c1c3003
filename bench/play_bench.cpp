// Whole plays of the game, headless with pacing off, through the scripted play session that the
// play tool uses (tools/autoplay), on the placeholder asset set written into a fresh folder.
//
// BM_BossFightGl: the boss fight on the OpenGL device (SDL's offscreen driver, whose software
// rasteriser runs in threads of its own): the boss chase skips to the boss and fights it to its
// death. From the 300th frame of the fight (the screen full of bullets, effects and particles)
// to the boss's death every frame is timed: its update and draw passes with the scene's drawing
// submitted to the device, and the whole frame step with the present. Reported: the heaviest and
// the mean of each beside the 20 ms budget of a 50 fps frame, and the heap allocations of those
// frames (every global operator new of this executable is counted; the goal is none).
//
// BM_WholePlay*: the two plays kept with the tool's tests, from the first frame to the end of their
// closing screen: frames per second with pacing off, and the mean frame time beside the budget, on
// the OpenGL device and on the recording device (which keeps no call: the game side alone).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/counting_heap.h"
#include "game/actors/koumori.h"
#include "game/actors/registries.h"
#include "tools/autoplay/boss_chase.h"
#include "tools/autoplay/play_session.h"
#include "tools/mkassets/asset_set.h"

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kBudgetMs = 20.0;
constexpr int kFightWarmUp = 300;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The asset set in a fresh folder that is the working directory while the object lives.
class AssetFolder {
public:
    AssetFolder() {
        std::string pattern = (fsys::temp_directory_path() / "tarvost-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        path_ = pattern;
        mkassets::SetSummary summary;
        std::string error;
        if (!mkassets::WriteAssetSet(path_.string(), summary, error)) return;
        previous_ = fsys::current_path();
        fsys::current_path(path_);
        ready_ = true;
    }
    ~AssetFolder() {
        std::error_code ec;
        if (ready_) fsys::current_path(previous_, ec);
        if (!path_.empty()) fsys::remove_all(path_, ec);
    }
    bool IsReady() const { return ready_; }

private:
    fsys::path path_, previous_;
    bool ready_ = false;
};

void UseOffscreenGl() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
}

bool IsBossFighting() {
    for (const auto& entry : GetEnemyManager()->GetEntries()) {
        if (entry.removed) continue;
        if (auto* boss = dynamic_cast<CKoumori*>(entry.object)) return !boss->IsDestroyed();
    }
    return false;
}

// Times each frame of the fight: from its beginning to the submission of its drawing, and to the
// beginning of the next; counts the allocations between two beginnings.
class FightTimer final : public IFrameObserver {
public:
    struct Frame {
        double submitMs = 0.0, wholeMs = 0.0;
        long long allocations = 0;
        bool fighting = false;
    };

    FightTimer() { frames_.reserve(CPlayScript::kDefaultLimit + 1); }

    void FrameBegun(int frame) override {
        const Clock::time_point now = Clock::now();
        const long long allocations = benchheap::AllocationCount();
        if (!frames_.empty()) {
            frames_.back().wholeMs = Ms(now - begun_);
            frames_.back().allocations = allocations - allocationsAtBegin_;
        }
        const bool fighting = IsBossFighting();
        if (fightStart_ < 0 && fighting) fightStart_ = frame;
        frames_.push_back(Frame{});
        frames_.back().fighting = fighting && frame >= fightStart_ + kFightWarmUp;
        begun_ = Clock::now();
        allocationsAtBegin_ = benchheap::AllocationCount();
    }
    void FrameSubmitted(int) override {
        if (!frames_.empty()) frames_.back().submitMs = Ms(Clock::now() - begun_);
    }

    // The measured frames: those of the fight after its warm-up whose whole step was timed.
    std::vector<Frame> Measured() const {
        std::vector<Frame> measured;
        for (size_t i = 0; i + 1 < frames_.size(); ++i) {
            if (frames_[i].fighting) measured.push_back(frames_[i]);
        }
        return measured;
    }

private:
    std::vector<Frame> frames_;
    Clock::time_point begun_;
    long long allocationsAtBegin_ = 0;
    int fightStart_ = -1;
};

void BM_BossFightGl(benchmark::State& state) {
    UseOffscreenGl();
    AssetFolder folder;
    if (!folder.IsReady()) {
        state.SkipWithError("no asset set");
        return;
    }
    for (auto _ : state) {
        CPlaySession session(CPlaySession::Device::kOpenGl);
        if (!session.Start()) {
            state.SkipWithError(session.GetError());
            return;
        }
        CBossChase chase;
        FightTimer timer;
        const PlayResult result = session.Play(&chase, &timer);
        session.Stop();

        const std::vector<FightTimer::Frame> frames = timer.Measured();
        if (frames.empty() || !result.bossDead) {
            state.SkipWithError("the chase did not fight the boss to its death");
            return;
        }
        double submitMax = 0, submitSum = 0, wholeMax = 0, wholeSum = 0;
        long long allocations = 0, allocationMax = 0, allocatingFrames = 0;
        for (const FightTimer::Frame& f : frames) {
            submitMax = std::max(submitMax, f.submitMs);
            submitSum += f.submitMs;
            wholeMax = std::max(wholeMax, f.wholeMs);
            wholeSum += f.wholeMs;
            allocations += f.allocations;
            allocationMax = std::max(allocationMax, f.allocations);
            allocatingFrames += f.allocations > 0 ? 1 : 0;
        }
        const double n = static_cast<double>(frames.size());
        state.counters["fight frames"] = n;
        state.counters["heaviest update+draw ms"] = submitMax;
        state.counters["mean update+draw ms"] = submitSum / n;
        state.counters["heaviest frame ms"] = wholeMax;
        state.counters["mean frame ms"] = wholeSum / n;
        state.counters["budget ms"] = kBudgetMs;
        state.counters["allocs/frame"] = static_cast<double>(allocations) / n;
        state.counters["most allocs in a frame"] = static_cast<double>(allocationMax);
        state.counters["frames allocating"] = static_cast<double>(allocatingFrames);
    }
}
BENCHMARK(BM_BossFightGl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One kept play, start to end, on the device.
void WholePlay(benchmark::State& state, CPlaySession::Device device, const char* scriptName) {
    if (device == CPlaySession::Device::kOpenGl) UseOffscreenGl();
    std::string text;
    const std::string path = std::string(TARVOST_SOURCE_DIR) + "/tests/tools/autoplay/" + scriptName;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
        std::fclose(f);
    }
    CPlayScript script;
    std::string error;
    if (text.empty() || !script.Parse(text, &error)) {
        state.SkipWithError("no script");
        return;
    }
    AssetFolder folder;
    if (!folder.IsReady()) {
        state.SkipWithError("no asset set");
        return;
    }
    for (auto _ : state) {
        CPlaySession session(device);
        if (!session.Start()) {
            state.SkipWithError(session.GetError());
            return;
        }
        const Clock::time_point start = Clock::now();
        const PlayResult result = session.Play(&script);
        const double ms = Ms(Clock::now() - start);
        session.Stop();
        state.counters["frames"] = result.frames;
        state.counters["fps"] = 1000.0 * result.frames / ms;
        state.counters["mean frame ms"] = ms / result.frames;
        state.counters["budget ms"] = kBudgetMs;
    }
}

void BM_WholePlayBossClearGl(benchmark::State& state) {
    WholePlay(state, CPlaySession::Device::kOpenGl, "boss_clear.txt");
}
void BM_WholePlayLivesLostGl(benchmark::State& state) {
    WholePlay(state, CPlaySession::Device::kOpenGl, "all_lives_lost.txt");
}
void BM_WholePlayBossClearRecorded(benchmark::State& state) {
    WholePlay(state, CPlaySession::Device::kRecording, "boss_clear.txt");
}
void BM_WholePlayLivesLostRecorded(benchmark::State& state) {
    WholePlay(state, CPlaySession::Device::kRecording, "all_lives_lost.txt");
}
BENCHMARK(BM_WholePlayBossClearGl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WholePlayLivesLostGl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WholePlayBossClearRecorded)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WholePlayLivesLostRecorded)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
