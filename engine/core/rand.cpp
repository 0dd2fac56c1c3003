/*
 * Produces random numbers from a block of kN state words. Next hands the words out one by one,
 * scrambling their bits, and calls Regenerate when the block is used up. Seed leaves index at kN,
 * so the first draw after it regenerates.
 */
#include "engine/core/rand.h"

void CRand::Seed(uint32_t seed) {
    // Each word takes the upper half of the seed and the upper half of the next linear
    // congruential step; the seed then advances two steps.
    for (int i = 0; i < kN; ++i) {
        mt[i] = (seed & 0xffff0000u) | ((69069u * seed + 1u) >> 16);
        seed = 69069u * seed + 1u;
        seed = 69069u * seed + 1u;
    }
    index = kN;
}

void CRand::Regenerate() {
    static const uint32_t mag01[2] = {0u, 0x9908b0dfu};
    constexpr uint32_t kUpper = 0x80000000u;
    constexpr uint32_t kLower = 0x7fffffffu;
    int k = 0;
    for (; k < kN - kM; ++k) {
        const uint32_t y = (mt[k] & kUpper) | (mt[k + 1] & kLower);
        mt[k] = mt[k + kM] ^ (y >> 1) ^ mag01[y & 1u];
    }
    for (; k < kN - 1; ++k) {
        const uint32_t y = (mt[k] & kUpper) | (mt[k + 1] & kLower);
        // kM - kN is -227, so k = 227 reads mt[0], a word already renewed by the first loop.
        mt[k] = mt[k + (kM - kN)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    // The last word wraps round and takes its low bits from the renewed mt[0].
    const uint32_t y = (mt[kN - 1] & kUpper) | (mt[0] & kLower);
    mt[kN - 1] = mt[kM - 1] ^ (y >> 1) ^ mag01[y & 1u];
    index = 0;
}

uint32_t CRand::Next() {
    if (index >= kN) {
        // kUnseeded is kN + 1, so it passes the outer test too.
        if (index == kUnseeded) Seed(kDefaultSeed);
        Regenerate();
    }
    uint32_t y = mt[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint32_t CRand::Int(uint32_t n) {
    if (n == 0) return 0;
    return Next() % n;
}

double CRand::Real01() { return static_cast<double>(Next()) / 4294967296.0; }

double CRand::Real(float x) { return Real01() * static_cast<double>(x); }

CRand* GetRand() {
    static CRand instance;
    return &instance;
}
