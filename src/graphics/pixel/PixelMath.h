#pragma once

#include "core/MathTables.h"

#include <array>
#include <cmath>
#include <climits>
#include <cstdint>

// floor(v + 0.5): how every double edge or end point becomes a pixel index.
inline int32_t RoundToInt(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }
// RoundToInt of a 16.16 position p / 65536, in integers.
inline int32_t RoundFixedToInt(int32_t p) { return int32_t((int64_t(p) + 32768) >> 16); }

// trunc toward zero of a double already known to fit 32 bits; values out of
// range saturate instead of being undefined.
inline int32_t TruncToInt(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Channel access on 0xAARRGGBB words.
inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255u; }
inline uint32_t PackRgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
inline uint32_t AlphaOf(uint32_t p) { return p >> 24; }
inline uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | (a << 24); }

// Applies f to blue, green and red (shifts 0, 8, 16) and assembles the three
// results with the given alpha byte.
template <class F>
inline uint32_t MapRgb(uint32_t alpha, F f) {
    return (alpha << 24) | ((f(16) & 255u) << 16) | ((f(8) & 255u) << 8) | (f(0) & 255u);
}

// Arithmetic shift of a possibly negative product (floor division by 2^n).
inline int32_t Floor2(int32_t x, int n) { return x >> n; }
