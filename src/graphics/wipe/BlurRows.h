#pragma once
// The loops of the quadratic blur window on each instruction set; every
// level gives the plain level's results. Internal to the wipe library.
//
// The pass works on blocks of lines side by side. Each pixel of a line
// becomes five 32-bit lanes: blue, green, red, alpha (all 0 where the pixel
// does not count) and, when alpha is significant, whether it counts (1 or 0).
// A block of g lines keeps 4g channel lanes followed by g count lanes per
// position. All sums wrap at 2^32; the window sums they reach are exact,
// being below 255 times the full weight, which stays under 2^24. Counts of
// pixels and lanes are multiples of kQuadUnit (the caller pads its blocks).

#include <cstdint>

constexpr int32_t kQuadUnit = 8;

// The n pixels made lanes: pixel = (pixel & keep) | force; with significant
// alpha a pixel of alpha 0 becomes 0 and its count lane 0, every other
// count lane 1 (counts is then n lanes; untouched otherwise).
using QuadWidenFn = void (*)(uint32_t* channels, uint32_t* counts, const uint32_t* pixels, int32_t n, uint32_t keep,
                             uint32_t force, bool significant);
// One step along the lines for `lanes` lanes. The window of radius r weighs
// tap k by (r + 1 - |k|)^2; its third difference along the line has six
// taps, so with state = {first, second, third running sum} (3 * lanes
// words) the third running sum becomes the window sum at the next position
// u given the lanes at u + r, u + r - 1, u - 1, u - 2, u - r - 2 and
// u - r - 3 (taps[0..5]):
//   d = t0 + t1 - weight * (t2 - t3) - t4 - t5, weight = 4 (r + 1).
using QuadStepFn = void (*)(uint32_t* state, const uint32_t* const* taps, uint32_t weight, int32_t lanes);
// n pixels from their window sums (4 channel lanes each): colour channels
// divided by the counted weight (counts[i], or fullWeight where counts is
// null), alpha by fullWeight, each rounded down; a pixel whose counted
// weight is 0 is 0.
using QuadNormaliseFn = void (*)(uint32_t* out, const uint32_t* sums, const uint32_t* counts, uint32_t fullWeight,
                                 int32_t n);

struct QuadRows {
    QuadWidenFn widen;
    QuadStepFn step;
    QuadNormaliseFn normalise;
};

void QuadWidenPlain(uint32_t* channels, uint32_t* counts, const uint32_t* pixels, int32_t n, uint32_t keep,
                    uint32_t force, bool significant);
void QuadStepPlain(uint32_t* state, const uint32_t* const* taps, uint32_t weight, int32_t lanes);
void QuadNormalisePlain(uint32_t* out, const uint32_t* sums, const uint32_t* counts, uint32_t fullWeight, int32_t n);

const QuadRows* GetQuadRowsSse2(); // null where the build has no such unit
const QuadRows* GetQuadRowsAvx2();
const QuadRows& ChooseQuadRows();
