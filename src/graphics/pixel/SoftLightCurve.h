#pragma once

// SoftLight's channel without its 64 KB pair table, for rows that keep every
// table they read in vector registers.
//
// The channel is floor(255 * (d/255)^(j/255)), j the source's exponent
// (128..510). With x = j * log2(255/d) / 255 >= 0, the result is
// floor(255 * 2^-x). x is taken in fixed point as the integer product
// y = j * logFixed[d] (24 fraction bits, exact in 32 bits). Split y into
// n = y >> 24 and the fraction f = y & 0xFFFFFF: then the result is
// floor(255 * 2^-f) >> n, and floor(255 * 2^-f) (127..255) falls by one at
// each of 128 steps of f. f's top byte picks one of 256 buckets, each holding
// at most one step: the bucket's value at its start and, for its step, the
// last position of the low 16 bits that still has that value.
//
// Everything is integer arithmetic, so the vector rows and the scalar form
// give the same bits. logFixed[d] starts at the nearest integer to
// log2(255/d) / 255 * 2^24 and is moved by a unit or two where that rounding
// would put two pairs on the wrong sides of a step; the steps are then placed
// from the pair table itself, and the curve is used only when it gives the
// table's byte for all 65536 pairs (checked once when it is built): the
// exponent 1 row, where the table's own rounding gives d - 1 for some d, is
// matched that way too.

#include "graphics/pixel/MixRows.h"

#include <cstdint>

struct SoftLightCurve {
    // The exponent of s >= 128 at s - 128 (32640 / s <= 255). Below 128,
    // j = 510 - 2s: its low byte is 254 - 2s and its ninth bit is set.
    alignas(64) uint8_t exponentLow[128];
    // The low 16 bits of logFixed[d], one table per byte.
    alignas(64) uint8_t logLow[2][256];
    // logFixed[d] >> 16 for d < 128; it is 0 from 128 up.
    alignas(64) uint8_t logHigh[128];
    // Per bucket of f's top byte: the value at the bucket's start, and the
    // low 16 bits of f past which it is one less (low byte, high byte;
    // 0xFFFF for a bucket without a step).
    alignas(64) uint8_t bucketValue[256];
    alignas(64) uint8_t bucketSplit[2][256];
    // log2(255/d) / 255 * 2^24, adjusted as above, for d >= 1; for d = 0 a
    // value that makes n >= 8 for every exponent (the channel is 0 there).
    uint32_t logFixed[256];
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
