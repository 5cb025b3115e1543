#pragma once
// The rows of the plain cross-fade on each instruction set. Every level gives
// the pixels of the plain row. Internal to the drawing library.

#include <cstdint>

// n pixels: equal colours copy A whole; otherwise each colour byte becomes
// (A·k + B·m) >> 8 (k + m = 256) and the alpha byte is the destination's, or
// A's when `alphaFromA` (the MMX arithmetic).
using CrossFadeRowFn = void (*)(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t k,
                                uint32_t m, bool alphaFromA);

void CrossFadeRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t k, uint32_t m,
                       bool alphaFromA);
CrossFadeRowFn GetCrossFadeRowSse2(); // null where the build has no such unit
CrossFadeRowFn GetCrossFadeRowAvx2();
// The row of the current vector level.
CrossFadeRowFn ChooseCrossFadeRow();

// n pixels of the plain cross-fade at an opacity q (below 256): each colour
// byte becomes ((256 − q)·D + wA·A + wB·B) >> 8 (wA + wB ≤ q), or
// ((256 − q)·D + q·A) >> 8 where A and B have equal colours; the alpha byte
// stays.
using CrossFadeOpacityRowFn = void (*)(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t q,
                                       uint32_t wA, uint32_t wB);
void CrossFadeOpacityRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t q, uint32_t wA,
                              uint32_t wB);
CrossFadeOpacityRowFn GetCrossFadeOpacityRowSse2();
CrossFadeOpacityRowFn GetCrossFadeOpacityRowAvx2();
CrossFadeOpacityRowFn ChooseCrossFadeOpacityRow();

// n pixels of a cross-fade with each pixel's own weights, four per pixel in
// `weights` (wD, wA, wB, copy; wD + wA + wB ≤ 256): a pixel whose copy entry
// is not 0 becomes A whole; the others' colour bytes become
// (wD·D + wA·A + wB·B) >> 8 and their alpha byte stays.
using MixThreeRowFn = void (*)(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* weights,
                               int32_t n);
void MixThreeRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* weights, int32_t n);
MixThreeRowFn GetMixThreeRowSse2();
MixThreeRowFn GetMixThreeRowAvx2();
MixThreeRowFn ChooseMixThreeRow();

// n pixels of a rule cross-fade of two opaque pictures drawn by "Normal" at
// full weight: A's weight per pixel is weights[rule's blue byte] (0..256),
// B's the rest; the colour bytes become the mix, the alpha byte stays.
using RuleMixRowFn = void (*)(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule, int32_t n,
                              const uint16_t* weights);
void RuleMixRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule, int32_t n,
                     const uint16_t* weights);
RuleMixRowFn GetRuleMixRowSse2();
RuleMixRowFn GetRuleMixRowAvx2();
RuleMixRowFn ChooseRuleMixRow();

// n pixels of the opaque rule fade: each pixel's weight a = weights[rule's
// blue byte] (0..256); 0 leaves the pixel, 256 copies the source whole, and
// between them each colour byte (with `allBytes` the alpha byte too, else the
// destination's alpha stays) becomes (s·a + d·(256 − a)) >> 8.
using RuleBlendRowFn = void (*)(uint32_t* dest, const uint32_t* source, const uint32_t* rule, int32_t n,
                                const uint16_t* weights, bool allBytes);
void RuleBlendRowPlain(uint32_t* dest, const uint32_t* source, const uint32_t* rule, int32_t n,
                       const uint16_t* weights, bool allBytes);
RuleBlendRowFn GetRuleBlendRowSse2();
RuleBlendRowFn GetRuleBlendRowAvx2();
RuleBlendRowFn ChooseRuleBlendRow();

// The same blend with each pixel's own weight: a = weights[i].
using WeightBlendRowFn = void (*)(uint32_t* dest, const uint32_t* source, const uint16_t* weights, int32_t n,
                                  bool allBytes);
void WeightBlendRowPlain(uint32_t* dest, const uint32_t* source, const uint16_t* weights, int32_t n, bool allBytes);
WeightBlendRowFn GetWeightBlendRowSse2();
WeightBlendRowFn GetWeightBlendRowAvx2();
WeightBlendRowFn ChooseWeightBlendRow();
