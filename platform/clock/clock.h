#pragma once
// Millisecond time, sleeping and the timer period.
//
// Time is a wrapping 32-bit count of milliseconds from an arbitrary origin; differences must be
// taken in unsigned 32-bit arithmetic so that a wrap still gives the true span. The real backend
// reads the monotonic clock and sleeps with nanosleep; a test installs a TestClock, whose time only
// moves when the test advances it or when somebody sleeps on it.
#include <cstdint>
#include <vector>

namespace plat::clock {

// What every clock backend offers.
class Backend {
public:
    virtual ~Backend() = default;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // Timer period requests; 1 on success.
    virtual int BeginPeriod(uint32_t ms) = 0;
    virtual int EndPeriod(uint32_t ms) = 0;
};

// The monotonic clock of the system. Its periods are accepted and change nothing: sleeping is
// already millisecond-precise here.
class RealClock final : public Backend {
public:
    uint32_t Now() override;
    void Sleep(uint32_t ms) override;
    int BeginPeriod(uint32_t ms) override;
    int EndPeriod(uint32_t ms) override;
};

// A clock driven by the test. Sleep advances the time by the slept amount and records it.
class TestClock final : public Backend {
public:
    explicit TestClock(uint32_t start = 0) : now_(start) {}

    uint32_t Now() override { return now_; }
    void Sleep(uint32_t ms) override;
    int BeginPeriod(uint32_t ms) override;
    int EndPeriod(uint32_t ms) override;

    void Advance(uint32_t ms) { now_ += ms; }
    void Set(uint32_t now) { now_ = now; }

    // Every Sleep call in order, its argument.
    const std::vector<uint32_t>& Sleeps() const { return sleeps_; }
    uint64_t TotalSlept() const;
    void ClearSleeps() { sleeps_.clear(); }
    // Begin requests minus end requests so far.
    int OpenPeriods() const { return openPeriods_; }

private:
    uint32_t now_;
    std::vector<uint32_t> sleeps_;
    int openPeriods_ = 0;
};

// Installs a backend for every caller of the functions below; null restores the real clock.
// The caller keeps ownership and must restore before the backend is destroyed.
void SetBackend(Backend* backend);
Backend* GetBackend();

// Installs a backend for the lifetime of the object and restores the previous one after.
class ScopedBackend {
public:
    explicit ScopedBackend(Backend* backend) : previous_(GetBackend()) { SetBackend(backend); }
    ~ScopedBackend() { SetBackend(previous_); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

private:
    Backend* previous_;
};

// Milliseconds now (wrapping).
uint32_t Now();
// Blocks the calling thread for ms milliseconds (0 yields nothing and returns at once).
void Sleep(uint32_t ms);
// The smallest and largest timer periods the system offers, in milliseconds.
uint32_t MinPeriod();
uint32_t MaxPeriod();
// Ask for, and give back, a timer period; 1 on success, 0 for a period outside the offered range.
int BeginPeriod(uint32_t ms);
int EndPeriod(uint32_t ms);

} // namespace plat::clock
