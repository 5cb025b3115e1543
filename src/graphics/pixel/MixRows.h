#pragma once

// Rows of one pixel-wise mix of two pictures by a weight per pixel, for the
// transition operators' fast paths, on the engine's vector levels.

#include <cstddef>
#include <cstdint>

// The colour bytes of dest[i] become (a * w[i] + b * (256 - w[i])) >> 8 per
// byte of a[i] and b[i]; w 0..256. The alpha byte of dest[i] is kept.
using WeightedMixFn = void (*)(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* w, int32_t n);

void WeightedMixPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* w, int32_t n);
// The vector forms (null where the build has no such unit); every one gives
// the plain form's bytes.
WeightedMixFn GetWeightedMixSse2();
WeightedMixFn GetWeightedMixAvx2();
// The form for the current vector level.
WeightedMixFn ChooseWeightedMix();

// Each colour byte of dest[i] becomes table[s * 256 + d] for the byte s of
// source[i] and d of dest[i]; the alpha byte is kept. The table holds 65536
// entries and kTablePadding bytes after them (vector forms read four bytes
// at each entry).
constexpr size_t kTablePadding = 4;
using TableMixFn = void (*)(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table);

void TableMixPlain(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table);
TableMixFn GetTableMixSse2();
TableMixFn GetTableMixAvx2();
TableMixFn ChooseTableMix();

// Each pixel of source faded toward a colour: colour byte c of out[i]
// becomes (w * c + premultiplied[c]) >> 8 (premultiplied = (256 - w) times
// the colour's byte), the alpha byte 0.
using FadeTowardFn = void (*)(uint32_t* out, const uint32_t* source, int32_t n, uint32_t w,
                              const uint32_t* premultiplied);

void FadeTowardPlain(uint32_t* out, const uint32_t* source, int32_t n, uint32_t w, const uint32_t* premultiplied);
FadeTowardFn GetFadeTowardSse2();
FadeTowardFn GetFadeTowardAvx2();
FadeTowardFn ChooseFadeToward();
