#pragma once
#include <cstdint>

// The program's one "rand": a linear congruential generator (state × 214013
// + 2531011, result (state >> 16) & 32767), shared by the stage's commands,
// the screen effects and the wipe transitions. It is ours, never the C
// library's, so its sequence is the same on every platform. The first call
// seeds it once from the clock unless SeedProcessRand came first.
int32_t ProcessRand();

// Restarts the sequence from `seed` (tests, and the start-up seeding).
void SeedProcessRand(uint32_t seed);
