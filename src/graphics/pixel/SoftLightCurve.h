#pragma once

// SoftLight's channel without its 64 KB pair table, for rows that keep every
// table they read in vector registers.
//
// The channel is floor(255 * (d/255)^(j/255)), j the source's exponent
// (128..510). With x = j * log2(255/d) / 255 >= 0 in single precision, the
// result is floor(255 * 2^-x). Split x * 2^24 (truncated to an integer y)
// into n = y >> 24 and the fraction f = y & 0xFFFFFF: then the result is
// floor(255 * 2^-f) >> n, and floor(255 * 2^-f) (127..255) falls by one at
// each of 128 steps of f. f's top byte picks one of 256 buckets, each holding
// at most one step: the bucket's value at its start and, for its step, the
// last position of the low 16 bits that still has that value.
//
// Every float operation here is one IEEE single-precision product (no fused
// multiply-add), so the vector rows and the scalar form give the same bits.
// The steps are placed from the pair table itself, and the curve is used only
// when it gives the table's byte for all 65536 pairs (checked once when it is
// built): the exponent 1 row, where the table's own rounding gives d - 1 for
// some d, is matched that way too.

#include "graphics/pixel/MixRows.h"

#include <cstdint>

struct SoftLightCurve {
    // Source byte s >= 128, looked up at 255 - s: bits 16..23 of float(j).
    // Every exponent has at most eight significant bits and lies in 128..510,
    // so float(j) is 0x43 in its top byte and 0 in its low 16 bits, and for
    // s < 128 (j = 510 - 2s) bits 16..23 are 255 - s.
    alignas(64) uint8_t exponentBits[128];
    // The four bytes of logScaled[d], one table per byte.
    alignas(64) uint8_t logBytes[4][256];
    // Per bucket of f's top byte: the value at the bucket's start, and the
    // low 16 bits of f past which it is one less (low byte, high byte;
    // 0xFFFF for a bucket without a step).
    alignas(64) uint8_t bucketValue[256];
    alignas(64) uint8_t bucketSplit[2][256];
    // log2(255/d) / 255 * 2^24 for d >= 1; for d = 0 a value that makes
    // n >= 8 for every exponent (the channel is 0 there).
    float logScaled[256];
};

// The curve, built once from the pair table; null if it does not give the
// table's byte for every pair (then only the table rows are used).
const SoftLightCurve* GetSoftLightCurve();

// The exponent of a source byte: 32640 / s from 128 up, 2 * (255 - s) below.
int32_t SoftLightExponent(int32_t s);
// One channel through the curve (the scalar form of the vector rows).
int32_t SoftLightCurveChannel(const SoftLightCurve& curve, int32_t d, int32_t s);

// The row form on AVX-512 (byte permutes): null where the build or the
// processor lacks it or the curve is not available. It has the table mix's
// contract for SoftLight's pair table, which it reads only for the last
// pixels of a row.
TableMixFn GetSoftLightMixAvx512();
// The fastest form for SoftLight's pair table at the current vector level:
// the AVX-512 row at the AVX2 level where the processor has it, otherwise the
// table mix for the level.
TableMixFn ChooseSoftLightMix();
