/*
 * The free functions forward to the installed backend, or to a function-local real clock while the
 * pointer is null. Period requests are range-checked first, so through them a backend sees only 1
 * to 1000000. The real clock accepts periods without effect, while the test clock keeps a balance
 * of them and logs its sleeps.
 */
#include "platform/clock/clock.h"

#include <cerrno>
#include <ctime>
#include <numeric>

namespace plat::clock {

namespace {

constexpr uint32_t kMinPeriod = 1;
constexpr uint32_t kMaxPeriod = 1000000;

RealClock& Real() {
    static RealClock clock;
    return clock;
}

Backend* g_backend = nullptr;

} // namespace

uint32_t RealClock::Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<uint32_t>(ms);
}

void RealClock::Sleep(uint32_t ms) {
    if (ms == 0) return;
    timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    // A signal interrupts nanosleep; go on sleeping for what remains.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int RealClock::BeginPeriod(uint32_t) { return 1; }
int RealClock::EndPeriod(uint32_t) { return 1; }

void TestClock::Sleep(uint32_t ms) {
    sleeps_.push_back(ms);
    now_ += ms;
}

int TestClock::BeginPeriod(uint32_t) {
    ++openPeriods_;
    return 1;
}

int TestClock::EndPeriod(uint32_t) {
    --openPeriods_;
    return 1;
}

uint64_t TestClock::TotalSlept() const {
    // The 64-bit seed sets the type of the sum; two sleeps of 3000000000 ms would wrap in 32 bits.
    return std::accumulate(sleeps_.begin(), sleeps_.end(), uint64_t{0});
}

void SetBackend(Backend* backend) { g_backend = backend; }

Backend* GetBackend() { return g_backend ? g_backend : &Real(); }

uint32_t Now() { return GetBackend()->Now(); }

void Sleep(uint32_t ms) { GetBackend()->Sleep(ms); }

uint32_t MinPeriod() { return kMinPeriod; }
uint32_t MaxPeriod() { return kMaxPeriod; }

int BeginPeriod(uint32_t ms) {
    if (ms < kMinPeriod || ms > kMaxPeriod) return 0;
    return GetBackend()->BeginPeriod(ms);
}

int EndPeriod(uint32_t ms) {
    if (ms < kMinPeriod || ms > kMaxPeriod) return 0;
    return GetBackend()->EndPeriod(ms);
}

} // namespace plat::clock
