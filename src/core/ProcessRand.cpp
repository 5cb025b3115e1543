/*
 * Keeps one 32-bit state that wraps modulo 2^32 at each step and returns its bits 16 to 30.
 */
#include "core/ProcessRand.h"
#include "core/Timing.h"

namespace {
uint32_t g_randState = 0;
// A separate flag, because 0 is a valid seed and state.
bool g_randSeeded = false;
} // namespace

void SeedProcessRand(uint32_t seed) {
    g_randState = seed;
    g_randSeeded = true;
}

int32_t ProcessRand() {
    if (!g_randSeeded) SeedProcessRand(GetTimeMs());
    g_randState = g_randState * 214013u + 2531011u;
    return int32_t((g_randState >> 16) & 32767u);
}
