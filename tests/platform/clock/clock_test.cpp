/*
 * Tests the clock functions on the real backend with loose bounds, since the scheduler decides
 * when a sleep ends, and on a TestClock with exact values. A ScopedBackend routes Now, Sleep and
 * the period calls to the TestClock until its scope ends, so the TestClock is declared first and
 * outlives it.
 */
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using plat::clock::ScopedBackend;
using plat::clock::TestClock;

TEST(RealClock, AdvancesAndSleepsAtLeastTheAskedTime) {
    const uint32_t before = plat::clock::Now();
    plat::clock::Sleep(20);
    const uint32_t spent = plat::clock::Now() - before;
    EXPECT_GE(spent, 20u);
    EXPECT_LT(spent, 2000u);
}

TEST(RealClock, SleepZeroReturnsAtOnce) {
    const uint32_t before = plat::clock::Now();
    plat::clock::Sleep(0);
    EXPECT_LT(plat::clock::Now() - before, 50u);
}

TEST(TestClockBackend, ReplacesTheClockAndSleepAdvancesIt) {
    TestClock clock(1000);
    {
        ScopedBackend scoped(&clock);
        EXPECT_EQ(plat::clock::Now(), 1000u);
        clock.Advance(5);
        EXPECT_EQ(plat::clock::Now(), 1005u);
        plat::clock::Sleep(11);
        plat::clock::Sleep(0);
        EXPECT_EQ(plat::clock::Now(), 1016u);
        // A sleep of zero is recorded as well: the list holds 11 and 0, two entries with a total
        // of 11.
        ASSERT_EQ(clock.Sleeps().size(), 2u);
        EXPECT_EQ(clock.Sleeps()[0], 11u);
        EXPECT_EQ(clock.TotalSlept(), 11u);
    }
    // Restored: the real clock is far from the test's 1016 and the test clock no longer moves.
    plat::clock::Sleep(1);
    EXPECT_EQ(clock.Now(), 1016u);
    EXPECT_EQ(clock.Sleeps().size(), 2u);
}

TEST(TestClockBackend, TimeWrapsAndDifferencesStayTrue) {
    TestClock clock(0xFFFFFFF0u);
    ScopedBackend scoped(&clock);
    const uint32_t start = plat::clock::Now();
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, and 0x10 - 0xFFFFFFF0 in uint32_t is again 0x20. Elapsed
    // time therefore has to come from unsigned subtraction, not from comparing two times.
    plat::clock::Sleep(0x20);
    EXPECT_EQ(plat::clock::Now(), 0x10u);
    EXPECT_EQ(plat::clock::Now() - start, 0x20u);
}

TEST(TimerPeriod, AcceptsTheOfferedRangeAndCountsRequests) {
    TestClock clock;
    ScopedBackend scoped(&clock);
    EXPECT_EQ(plat::clock::MinPeriod(), 1u);
    EXPECT_GE(plat::clock::MaxPeriod(), plat::clock::MinPeriod());
    EXPECT_EQ(plat::clock::BeginPeriod(plat::clock::MinPeriod()), 1);
    EXPECT_EQ(clock.OpenPeriods(), 1);
    // Zero and one past the maximum are refused with 0, and a refused request leaves the open
    // count at 1.
    EXPECT_EQ(plat::clock::BeginPeriod(0), 0);
    EXPECT_EQ(plat::clock::BeginPeriod(plat::clock::MaxPeriod() + 1), 0);
    EXPECT_EQ(clock.OpenPeriods(), 1);
    EXPECT_EQ(plat::clock::EndPeriod(plat::clock::MinPeriod()), 1);
    EXPECT_EQ(clock.OpenPeriods(), 0);
}

TEST(TimerPeriod, RealBackendAcceptsThePeriod) {
    EXPECT_EQ(plat::clock::BeginPeriod(1), 1);
    EXPECT_EQ(plat::clock::EndPeriod(1), 1);
}

} // namespace
