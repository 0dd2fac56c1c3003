// One frame of a play's collision work: the player-shot, enemy and enemy-shot registries update,
// then the hit worker runs its three sweeps, with 64 objects on the player side (one player and
// 63 player shots) and 1,000 on the enemy side, either all bullets or all enemies (the heaviest
// sweep, enemies against player shots). Each frame 20 enemy-side objects die and 20 are born, so
// the registries add, mark and erase as in play. Reports the time per frame beside the 20 ms
// budget of a 50 fps frame and the heap allocations per frame (every global operator new of this
// executable is counted; the objects themselves live in fixed slots, so only the machinery's own
// allocations show).
#include "game/actors/hit_worker.h"
#include "game/actors/player.h"
#include "game/actors/registries.h"
#include "game/stage/player_manager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// The replacement pairs malloc with free throughout; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long long> g_news{0};
void* Counted(std::size_t n) noexcept {
    ++g_news;
    return std::malloc(n ? n : 1);
}
} // namespace

void* operator new(std::size_t n) {
    void* p = Counted(n);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPlayerShots = 63;
constexpr int kEnemySide = 1000;
constexpr int kChurn = 20;
constexpr double kBudgetMs = 20.0;

// Positions spread over the screen by a fixed sequence.
D3DXVECTOR2 Spot(int i) { return D3DXVECTOR2(static_cast<float>((i * 97) % 640), static_cast<float>((i * 61) % 480)); }

void SetCircle(HitShape& s, const D3DXVECTOR2& at, float r) {
    s.kind = HitShapeCircle;
    s.centre = at;
    s.radius = r;
}

// An object of the play that fills a circle record and counts its contacts.
template <class Base>
class Body : public Base {
public:
    Body(const D3DXVECTOR2& at, float attack, float body) : at_(at), attack_(attack), body_(body) {}
    void GetHitInfo(HitInfo& info) override {
        info.Clear();
        if (attack_ > 0.0f) SetCircle(info.attack, at_, attack_);
        if (body_ > 0.0f) SetCircle(info.body, at_, body_);
        info.damage = 100;
    }
    void OnHitOther(const HitInfo&, const HitInfo&) override { ++contacts; }
    void OnHitBy(const HitInfo&, const HitInfo&) override { ++contacts; }
    long long contacts = 0;

private:
    D3DXVECTOR2 at_;
    float attack_, body_;
};

class Player : public Body<IPlayer> {
public:
    Player() : Body<IPlayer>(D3DXVECTOR2(320.0f, 240.0f), 40.0f, 8.0f) {}
    int GetPlayerIndex() override { return 0; }
    float GetX() override { return 320.0f; }
    float GetY() override { return 240.0f; }
    int GetScore() override { return 0; }
    void AddScore(int) override {}
};

// Fixed storage for objects of one class, so churn reuses addresses as the heap would.
template <class T>
class Slots {
public:
    explicit Slots(int n) : storage_(n), live_(n, nullptr) {}
    ~Slots() {
        for (T*& p : live_) Kill(p);
    }
    template <class... Args>
    void Make(int i, Args&&... args) {
        live_[i] = new (storage_[i].bytes) T(std::forward<Args>(args)...);
    }
    void Kill(T*& p) {
        if (p) p->~T();
        p = nullptr;
    }
    void Kill(int i) { Kill(live_[i]); }

private:
    struct Slot {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    std::vector<Slot> storage_;
    std::vector<T*> live_;
};

template <class EnemySide>
void RunFrames(benchmark::State& state) {
    CPlayerShotManager* playerShots = GetPlayerShotManager();
    CEnemyManager* enemies = GetEnemyManager();
    CEnemyShotManager* enemyShots = GetEnemyShotManager();
    CHitWorker* worker = GetHitWorker();
    Player player;
    GetPlayerManager()->Add(&player);

    Slots<Body<IPlayerShot>> shots(kPlayerShots);
    for (int i = 0; i < kPlayerShots; ++i) shots.Make(i, Spot(i * 7 + 3), 10.0f, 0.0f);
    Slots<Body<EnemySide>> others(kEnemySide);
    for (int i = 0; i < kEnemySide; ++i) others.Make(i, Spot(i), 8.0f, 8.0f);

    int next = 0;
    const auto frame = [&] {
        // Some die and others are born at their addresses before the registries run.
        for (int k = 0; k < kChurn; ++k) {
            const int i = (next + k) % kEnemySide;
            others.Kill(i);
            others.Make(i, Spot(i + next), 8.0f, 8.0f);
        }
        next = (next + kChurn) % kEnemySide;
        playerShots->Update();
        enemies->Update();
        enemyShots->Update();
        worker->Update();
    };
    // Warm-up: every pool has the blocks a steady frame needs.
    for (int i = 0; i < 60; ++i) frame();

    long long news = 0;
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        const long long before = g_news;
        const auto start = std::chrono::steady_clock::now();
        frame();
        spent += std::chrono::steady_clock::now() - start;
        news += g_news - before;
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["ms/frame"] = spent.count() / frames;
    state.counters["budget ms"] = kBudgetMs;
    state.counters["allocs/frame"] = static_cast<double>(news) / frames;
    state.counters["contacts/frame"] = static_cast<double>(player.contacts) / (frames + 60.0);

    GetPlayerManager()->Clear(); // the player lives on this stack, not with the manager
}

void BM_HitFrameBullets(benchmark::State& state) { RunFrames<IEnemyShot>(state); }
void BM_HitFrameEnemies(benchmark::State& state) { RunFrames<IEnemy>(state); }

} // namespace

BENCHMARK(BM_HitFrameBullets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitFrameEnemies)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
