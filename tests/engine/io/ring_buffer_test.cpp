#include "engine/io/ring_buffer.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// A ring of the given capacity after pushing 1, 2, ..., pushes.
CRingBuffer<int> Filled(int capacity, int pushes) {
    CRingBuffer<int> ring(capacity);
    for (int v = 1; v <= pushes; ++v) ring.Push(v);
    return ring;
}

struct LookupCase {
    int capacity;
    int pushes;
    bool fromOldest; // GetFromOldest instead of Get
    int argument;
    int expected;
};

class RingLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(RingLookup, GivesTheStoredValue) {
    const LookupCase& c = GetParam();
    CRingBuffer<int> ring = Filled(c.capacity, c.pushes);
    const int got = c.fromOldest ? ring.GetFromOldest(c.argument) : ring.Get(c.argument);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RingLookup,
    ::testing::Values(
        // Capacity 8 after 10 pushes holds 3 ... 10.
        LookupCase{8, 10, false, 0, 10}, LookupCase{8, 10, false, 1, 9}, LookupCase{8, 10, false, 7, 3},
        LookupCase{8, 10, false, 8, 3},          // an age equal to the count: the oldest
        LookupCase{8, 10, false, 20, 3},         // far beyond the count: the oldest
        LookupCase{8, 10, false, INT_MAX, 3},
        LookupCase{8, 10, false, -1, 3},         // -k is GetFromOldest(k - 1)
        LookupCase{8, 10, false, -2, 4}, LookupCase{8, 10, false, -8, 10},
        LookupCase{8, 10, false, -9, 10},        // GetFromOldest(8), past the count: the newest
        LookupCase{8, 10, false, INT_MIN, 10},
        LookupCase{8, 10, true, 0, 3}, LookupCase{8, 10, true, 7, 10},
        LookupCase{8, 10, true, 9, 10},          // past the count: the newest
        LookupCase{8, 10, true, -1, 10},         // -k is Get(k - 1)
        LookupCase{8, 10, true, -3, 8},
        LookupCase{8, 10, true, -9, 3},          // Get(8): the oldest
        LookupCase{8, 10, true, INT_MIN, 3},
        // Partly filled: 3 values in a ring of 8.
        LookupCase{8, 3, false, 0, 3}, LookupCase{8, 3, false, 2, 1}, LookupCase{8, 3, false, 3, 1},
        LookupCase{8, 3, true, 2, 3}, LookupCase{8, 3, true, 5, 3},
        // One value: every age gives it, so a value never differs from "the one before".
        LookupCase{8, 1, false, 0, 1}, LookupCase{8, 1, false, 1, 1}, LookupCase{8, 1, true, 1, 1},
        // Wrapping many times round the storage.
        LookupCase{3, 100, false, 0, 100}, LookupCase{3, 100, false, 2, 98}, LookupCase{3, 100, true, 0, 98},
        // Capacity 0 keeps nothing, but the slot before the tail still holds the last push.
        LookupCase{0, 5, false, 0, 5}, LookupCase{0, 5, false, 3, 5}, LookupCase{0, 5, true, 0, 5},
        LookupCase{0, 5, false, -1, 5},
        // Empty rings read zeros.
        LookupCase{8, 0, false, 0, 0}, LookupCase{8, 0, false, 5, 0}, LookupCase{8, 0, true, 0, 0},
        LookupCase{8, 0, false, -1, 0}));

struct CountCase {
    int capacity;
    int pushes;
    int count;
    int full;
    int empty;
};

class RingCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RingCount, CountsWhatItHolds) {
    const CountCase& c = GetParam();
    CRingBuffer<int> ring = Filled(c.capacity, c.pushes);
    EXPECT_EQ(ring.GetCount(), c.count);
    EXPECT_EQ(ring.IsFull(), c.full);
    EXPECT_EQ(ring.IsEmpty(), c.empty);
}

INSTANTIATE_TEST_SUITE_P(Table, RingCount,
                         ::testing::Values(CountCase{8, 0, 0, 0, 1}, CountCase{8, 1, 1, 0, 0},
                                           CountCase{8, 7, 7, 0, 0}, CountCase{8, 8, 8, 1, 0},
                                           CountCase{8, 9, 8, 1, 0}, CountCase{8, 1000, 8, 1, 0},
                                           CountCase{1, 3, 1, 1, 0}, CountCase{0, 0, 0, 1, 1},
                                           CountCase{0, 4, 0, 1, 1},
                                           // A negative capacity is taken as 0.
                                           CountCase{-5, 3, 0, 1, 1}));

TEST(RingBuffer, PopOldestDropsFromTheOldEndAndStopsWhenEmpty) {
    CRingBuffer<int> ring = Filled(4, 6); // holds 3, 4, 5, 6
    ring.PopOldest();
    EXPECT_EQ(ring.GetCount(), 3);
    EXPECT_EQ(ring.GetFromOldest(0), 4);
    EXPECT_EQ(ring.Get(0), 6);
    ring.PopOldest();
    ring.PopOldest();
    ring.PopOldest();
    EXPECT_EQ(ring.IsEmpty(), 1);
    ring.PopOldest(); // nothing left: the ring stays empty instead of wrapping to full
    EXPECT_EQ(ring.GetCount(), 0);
    ring.Push(7);
    EXPECT_EQ(ring.GetCount(), 1);
    EXPECT_EQ(ring.Get(0), 7);
}

TEST(RingBuffer, ClearEmptiesAndZeroesEverySlot) {
    CRingBuffer<int> ring = Filled(8, 11);
    ring.Clear();
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.IsEmpty(), 1);
    for (int age = -10; age <= 10; ++age) EXPECT_EQ(ring.Get(age), 0) << age;
    ring.Push(42);
    EXPECT_EQ(ring.Get(0), 42);
    EXPECT_EQ(ring.Get(1), 42);
    EXPECT_EQ(ring.GetCount(), 1);
}

TEST(RingBuffer, GetReturnsAWritableSlot) {
    CRingBuffer<unsigned> ring(8);
    ring.Push(1u);
    ring.Push(2u);
    ring.Get(0) |= 0x80u;
    ring.GetFromOldest(0) = 5u;
    EXPECT_EQ(ring.Get(0), 0x82u);
    EXPECT_EQ(ring.Get(1), 5u);
}

TEST(RingBuffer, UnsignedWordsKeepTheirBits) {
    CRingBuffer<unsigned int> ring(8);
    for (unsigned v = 0xFFFFFFF0u; v != 0u; ++v) ring.Push(v);
    EXPECT_EQ(ring.GetCount(), 8);
    EXPECT_EQ(ring.Get(0), 0xFFFFFFFFu);
    EXPECT_EQ(ring.Get(7), 0xFFFFFFF8u);
}

} // namespace
