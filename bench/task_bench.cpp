// The task scheduler under the game's load: every bullet and effect is a task that registers when
// it is fired and unregisters when it ends, beside a standing crowd of live tasks (the argument).
// Two measures: one register-and-unregister pair, whose time stays flat as the crowd grows (a
// task's entry is found without walking the others); and whole frames in which 200 tasks are
// fired and end, with the heap allocations per frame, which in steady state must be 0.
#include "engine/core/task.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/counting_heap.h"

namespace {

constexpr int kChurn = 200;

class Idle : public ITask {};

// A scheduler holding `crowd` standing tasks at five priorities, brought to its peak with
// `churn` tasks fired and ended over a few frames.
struct Load {
    explicit Load(int crowd) : standing(static_cast<size_t>(crowd)), fired(kChurn) {
        tm.Init();
        tm.SetFrameRate(0); // unpaced
        for (size_t i = 0; i < standing.size(); ++i) tm.Register(&standing[i], static_cast<int32_t>(i % 5) * 10);
        for (int i = 0; i < 3; ++i) {
            for (Idle& t : fired) tm.Register(&t, 50);
            tm.Frame();
            for (Idle& t : fired) tm.Unregister(&t);
            tm.Frame();
        }
    }
    ~Load() { tm.Term(); }

    CTaskManager tm;
    std::vector<Idle> standing;
    std::vector<Idle> fired;
};

// Register and unregister alone: the cost of finding and replacing an entry beside the crowd. The
// task runs last, behind the whole crowd, where a walk of the entries would reach it last.
void BM_TaskRegisterPair(benchmark::State& state) {
    Load load(static_cast<int>(state.range(0)));
    Idle& t = load.fired.front();
    for (auto _ : state) {
        load.tm.Register(&t, -10);
        load.tm.Unregister(&t);
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Whole frames: the churn's registers and unregisters, both passes over the crowd, the sweep.
void BM_TaskFrameWithChurn(benchmark::State& state) {
    Load load(static_cast<int>(state.range(0)));
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = benchheap::AllocationCount();
        for (Idle& t : load.fired) load.tm.Register(&t, 50);
        for (Idle& t : load.fired) load.tm.Unregister(&t);
        load.tm.Frame();
        allocations += benchheap::AllocationCount() - before;
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
}

BENCHMARK(BM_TaskRegisterPair)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TaskFrameWithChurn)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
