#pragma once
#include <array>
#include <cstdint>

// Precomputed tables so that per-pixel and per-vertex code never calls sin or
// divides. Angles are in 4096ths of a turn: sin(a) is g_sineTable[a] and
// cos(a) is g_sineTable[a + 1024], which is why the table runs a quarter turn
// past the full one.
constexpr int kSineTableSize = 5120;
constexpr int kAngleSteps = 4096;
extern double g_sineTable[kSineTableSize];

// g_reciprocalTable[i] = floor(65536 / i) for i = 1..256, so x / i becomes
// (x * g_reciprocalTable[i]) >> 16. Entry 0 is 0 and never read. Built while
// compiling, so the pixel loops may read it before anything else has run.
constexpr int kReciprocalTableSize = 257;
constexpr std::array<uint32_t, kReciprocalTableSize> MakeReciprocalTable() {
    std::array<uint32_t, kReciprocalTableSize> table{};
    for (uint32_t i = 1; i < kReciprocalTableSize; ++i) table[i] = 65536u / i;
    return table;
}
inline constexpr std::array<uint32_t, kReciprocalTableSize> g_reciprocalTable = MakeReciprocalTable();

// Fills the sine table on the first call only.
void InitSineTable();
// The reciprocal table needs no filling; callers that prepare the tables at
// start-up may still call this, and it does nothing.
inline void InitReciprocalTable() {}
