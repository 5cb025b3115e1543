#include "core/MathTables.h"

#include <cmath>

double g_sineTable[kSineTableSize];

namespace {
bool s_sineReady = false;
// 2*pi/4096 as the double the table is defined with.
constexpr double kAngleStep = 0.0015339807878856412;
} // namespace

void InitSineTable() {
    if (s_sineReady)
        return;
    for (int i = 0; i < kSineTableSize; ++i)
        g_sineTable[i] = std::sin(i * kAngleStep);
    s_sineReady = true;
}
