#pragma once
#include <cstdint>

// Precomputed tables so that per-pixel and per-vertex code never calls sin or
// divides. Angles are in 4096ths of a turn: sin(a) is g_sineTable[a] and
// cos(a) is g_sineTable[a + 1024], which is why the table runs a quarter turn
// past the full one.
constexpr int kSineTableSize = 5120;
constexpr int kAngleSteps = 4096;
extern double g_sineTable[kSineTableSize];

// g_reciprocalTable[i] = 65536 / i for i = 1..256, so x / i becomes
// (x * g_reciprocalTable[i]) >> 16. Entry 0 stays 0.
constexpr int kReciprocalTableSize = 257;
extern uint32_t g_reciprocalTable[kReciprocalTableSize];

// Both fill their table on the first call only.
void InitSineTable();
void InitReciprocalTable();
