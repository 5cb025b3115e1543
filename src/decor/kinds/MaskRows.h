#pragma once
#include <cstdint>

// How a mask shapes the alpha of a rendered picture, pixel by pixel (only
// the alpha byte of the picture changes):
//   kOpaque      255
//   kAlpha       ((a + 1) x mask alpha) >> 8
//   kBlue        ((a + 1) x mask blue) >> 8
//   kBlueAlpha   ((((mask blue + 1) x mask alpha) >> 8) x (a + 1)) >> 8
enum class EMaskRow : int32_t { kOpaque, kAlpha, kBlue, kBlueAlpha };

using MaskRowFn = void (*)(uint32_t* picture, const uint32_t* mask, int32_t count);

// The row of the current vector level; every level gives the same pixels.
MaskRowFn GetMaskRow(EMaskRow kind);
// The rows of each level, for tests.
MaskRowFn GetMaskRowPlain(EMaskRow kind);
MaskRowFn GetMaskRowSse2(EMaskRow kind);
MaskRowFn GetMaskRowAvx2(EMaskRow kind);
