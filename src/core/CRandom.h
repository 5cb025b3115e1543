#pragma once
#include <cstdint>

// The engine's random generator: a 32-bit Mersenne Twister with the
// congruential (69069) seeding. Next draws 31 bits so that a draw stays
// non-negative in a signed 32-bit variable; callers build ranges and reals
// from it themselves.
class CRandom {
public:
    static constexpr int kStateSize = 624;

    CRandom() = default;
    virtual ~CRandom() = default;

    // Where a generator starts when it draws before it was ever seeded.
    static constexpr uint32_t kDefaultSeed = 4357;

    // Fills the state from `seed`; the next draw regenerates it.
    void Seed(uint32_t seed);
    // The state `seed` gives, for generators that keep the same sequence
    // in a form of their own.
    static void FillState(uint32_t seed, uint32_t (&state)[kStateSize]);
    // 0 .. 2147483647. A generator never seeded seeds itself with 4357 first.
    int32_t Next();
    // The whole tempered 32-bit output, for the callers whose rules take the
    // draw unsigned; it advances the generator as Next does.
    uint32_t NextWord();
    // Advances by one draw without returning it.
    void Skip();

private:
    static constexpr int kUnseeded = kStateSize + 1;
    void Regenerate();

    uint32_t m_state[kStateSize] = {};
    int32_t m_index = kUnseeded;
};

// The generator behind the script library's random built-ins; starts unseeded.
CRandom& GetGlobalRandom();
