#include "engine/core/rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>

namespace {

// An independent reference: the standard library's MT19937 engine, whose recurrence and
// tempering are the same, loaded with the state that the 1998 seeding rule produces (the 624
// words, then the position 624, which makes the engine regenerate before its first output).
std::mt19937 ReferenceEngine(uint32_t seed) {
    std::ostringstream state;
    for (int i = 0; i < 624; ++i) {
        const uint32_t word = (seed & 0xffff0000u) | ((69069u * seed + 1u) >> 16);
        seed = 69069u * seed + 1u;
        seed = 69069u * seed + 1u;
        state << word << ' ';
    }
    state << 624;
    std::mt19937 engine;
    std::istringstream in(state.str());
    in >> engine;
    EXPECT_FALSE(in.fail());
    return engine;
}

TEST(RandTest, MatchesReferenceSequenceForSeveralSeeds) {
    // 5000 draws cross eight regenerations of the state.
    for (uint32_t seed : {4357u, 193u, 1u, 0xdeadbeefu}) {
        SCOPED_TRACE(seed);
        std::mt19937 reference = ReferenceEngine(seed);
        CRand rand;
        rand.Seed(seed);
        for (int i = 0; i < 5000; ++i) {
            const uint32_t expected = reference();
            const uint32_t got = rand.Next();
            ASSERT_EQ(expected, got) << "draw " << i;
        }
    }
}

TEST(RandTest, PinnedOutputs) {
    struct Case {
        uint32_t seed;
        int skip;  // draws before the pinned ones
        uint32_t values[3];
    };
    const Case cases[] = {
        {4357, 0, {2867219139u, 1585203162u, 3113124129u}},
        {193, 0, {4208083573u, 1590309497u, 930974539u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        CRand rand;
        rand.Seed(c.seed);
        for (int i = 0; i < c.skip; ++i) rand.Next();
        for (uint32_t v : c.values) EXPECT_EQ(v, rand.Next());
    }
    CRand rand;
    rand.Seed(4357);
    for (int i = 0; i < 999; ++i) rand.Next();
    EXPECT_EQ(1030650439u, rand.Next());  // the 1000th output: after one regeneration
}

TEST(RandTest, FreshObjectDrawsTheDefaultSeedSequence) {
    CRand fresh;
    CRand seeded;
    seeded.Seed(4357);
    for (int i = 0; i < 1300; ++i) ASSERT_EQ(seeded.Next(), fresh.Next()) << "draw " << i;
}

TEST(RandTest, ReseedRestartsWhateverWasDrawn) {
    std::mt19937 reference = ReferenceEngine(193);
    CRand rand;
    for (int i = 0; i < 700; ++i) rand.Next();  // mid-way through the second state
    rand.Seed(193);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(reference(), rand.Next()) << "draw " << i;
}

TEST(RandTest, IntZeroDrawsNothingIntOneDraws) {
    CRand a, b;
    a.Seed(4357);
    b.Seed(4357);
    EXPECT_EQ(0u, a.Int(0));
    EXPECT_EQ(b.Next(), a.Next());  // Int(0) did not advance a
    EXPECT_EQ(0u, a.Int(1));
    b.Next();
    EXPECT_EQ(b.Next(), a.Next());  // Int(1) advanced a by one
}

TEST(RandTest, IntIsTheUnsignedRemainder) {
    CRand a, b;
    for (uint32_t n : {2u, 3u, 7u, 100u, 0x80000001u, 0xffffffffu}) {
        const uint32_t raw = b.Next();
        EXPECT_EQ(raw % n, a.Int(n)) << n;
    }
}

TEST(RandTest, RealsStayInTheirRanges) {
    CRand a, b;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t raw = b.Next();
        const double r = a.Real01();
        ASSERT_EQ(static_cast<double>(raw) / 4294967296.0, r);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }

    CRand c, d;
    for (float x : {10.0f, -3.0f, 0.5f}) {
        for (int i = 0; i < 500; ++i) {
            const double expected = d.Real01() * x;
            const double r = c.Real(x);
            ASSERT_EQ(expected, r);
            if (x > 0) {
                ASSERT_GE(r, 0.0);
                ASSERT_LT(r, x);
            } else {
                ASSERT_LE(r, 0.0);
                ASSERT_GT(r, x);
            }
        }
    }
}

TEST(RandTest, SharedInstanceIsOneObjectOnTheDefaultSequence) {
    CRand* shared = GetRand();
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, GetRand());
    // Nothing else in this test program draws from it before this point.
    std::mt19937 reference = ReferenceEngine(4357);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reference(), shared->Next());
}

} // namespace
