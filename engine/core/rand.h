#pragma once
// The program's random numbers: a Mersenne Twister (MT19937) with the 1998 seeding rule.
// An object that has never been seeded seeds itself with 4357 on its first draw, so the shared
// generator draws the same sequence on every run.
#include <cstdint>

class CRand {
public:
    static constexpr uint32_t kDefaultSeed = 4357;

    CRand() = default;
    virtual ~CRand() = default;

    // Restarts the sequence from the seed.
    void Seed(uint32_t seed);
    // The next raw 32-bit output.
    uint32_t Next();
    // Next() modulo n, in [0, n); Int(0) is 0 and draws nothing.
    uint32_t Int(uint32_t n);
    // Next() / 2^32, in [0, 1); one draw.
    double Real01();
    // Real01() * x: in [0, x) for positive x, in (x, 0] for negative x; one draw.
    double Real(float x);

private:
    static constexpr int kN = 624;
    static constexpr int kM = 397;
    static constexpr int kUnseeded = kN + 1;

    void Regenerate();

    uint32_t mt[kN] = {};
    int index = kUnseeded;
};

// The shared generator, created on first use.
CRand* GetRand();
