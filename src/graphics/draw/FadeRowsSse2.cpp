#include "graphics/draw/FadeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace {
// Four pixels per step; the bytes widened to 16-bit lanes, where A·k + B·m
// stays below 65536 because k + m = 256.
__m128i Mix(__m128i a, __m128i b, __m128i k, __m128i m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), k),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), m)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), k),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), m)),
                                      8);
    return _mm_packus_epi16(lo, hi);
}

void Row(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t k, uint32_t m, bool alphaFromA) {
    const __m128i vk = _mm_set1_epi16(int16_t(k)), vm = _mm_set1_epi16(int16_t(m));
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i mixed = _mm_or_si128(_mm_and_si128(Mix(va, vb, vk, vm), rgb),
                                           _mm_and_si128(alphaFromA ? va : vd, alpha));
        const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(va, vb), rgb), _mm_setzero_si128());
        const __m128i out = _mm_or_si128(_mm_and_si128(same, va), _mm_andnot_si128(same, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
    }
    CrossFadeRowPlain(dest + i, a + i, b + i, n - i, k, m, alphaFromA);
}
// Two pixels' weights, each over its pixel's four 16-bit lanes.
__m128i PairWeights(uint32_t w0, uint32_t w1) {
    return _mm_set_epi16(int16_t(w1), int16_t(w1), int16_t(w1), int16_t(w1), int16_t(w0), int16_t(w0), int16_t(w0),
                         int16_t(w0));
}

__m128i MixPair(__m128i a, __m128i b, __m128i w) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, w), _mm_mullo_epi16(b, _mm_sub_epi16(_mm_set1_epi16(256), w))),
                          8);
}

void RuleMix(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule, int32_t n,
             const uint16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i lo = MixPair(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero),
                                   PairWeights(weights[rule[i] & 255], weights[rule[i + 1] & 255]));
        const __m128i hi = MixPair(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero),
                                   PairWeights(weights[rule[i + 2] & 255], weights[rule[i + 3] & 255]));
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_or_si128(mixed, _mm_and_si128(vd, alpha)));
    }
    RuleMixRowPlain(dest + i, a + i, b + i, rule + i, n - i, weights);
}
// Four pixels per step; weightAt(i) is pixel i's weight, tail(i) finishes
// the row from pixel i on the plain row.
template <class WeightAt, class Tail>
void BlendByWeights(uint32_t* dest, const uint32_t* source, int32_t n, bool allBytes, WeightAt weightAt, Tail tail) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t w0 = weightAt(i), w1 = weightAt(i + 1), w2 = weightAt(i + 2), w3 = weightAt(i + 3);
        if ((w0 | w1 | w2 | w3) == 0) continue;
        const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        // s·a + d·(256 − a), as MixPair with A = s and B = d.
        const __m128i lo = MixPair(_mm_unpacklo_epi8(vs, zero), _mm_unpacklo_epi8(vd, zero), PairWeights(w0, w1));
        const __m128i hi = MixPair(_mm_unpackhi_epi8(vs, zero), _mm_unpackhi_epi8(vd, zero), PairWeights(w2, w3));
        __m128i out = _mm_packus_epi16(lo, hi);
        if (!allBytes) {
            // A whole copy (256) takes the source's alpha; everything else keeps the destination's.
            const __m128i copy = _mm_set_epi32(w3 == 256 ? -1 : 0, w2 == 256 ? -1 : 0, w1 == 256 ? -1 : 0,
                                               w0 == 256 ? -1 : 0);
            const __m128i keptAlpha = _mm_or_si128(_mm_and_si128(copy, vs), _mm_andnot_si128(copy, vd));
            out = _mm_or_si128(_mm_and_si128(out, rgb), _mm_and_si128(keptAlpha, alpha));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
    }
    tail(i);
}

void RuleBlend(uint32_t* dest, const uint32_t* source, const uint32_t* rule, int32_t n, const uint16_t* weights,
               bool allBytes) {
    BlendByWeights(
        dest, source, n, allBytes, [&](int32_t i) { return uint32_t(weights[rule[i] & 255]); },
        [&](int32_t i) { RuleBlendRowPlain(dest + i, source + i, rule + i, n - i, weights, allBytes); });
}

void WeightBlend(uint32_t* dest, const uint32_t* source, const uint16_t* weights, int32_t n, bool allBytes) {
    BlendByWeights(
        dest, source, n, allBytes, [&](int32_t i) { return uint32_t(weights[i]); },
        [&](int32_t i) { WeightBlendRowPlain(dest + i, source + i, weights + i, n - i, allBytes); });
}
// ((256 − q)·D + wA·A + wB·B) >> 8, or with q·A where the colours are equal,
// on four pixels' bytes widened to 16-bit lanes (every sum stays below 65536).
void CrossFadeOpacity(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t q, uint32_t wA,
                      uint32_t wB) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i vr = _mm_set1_epi16(int16_t(256 - q)), vq = _mm_set1_epi16(int16_t(q));
    const __m128i va16 = _mm_set1_epi16(int16_t(wA)), vb16 = _mm_set1_epi16(int16_t(wB));
    const auto half = [&](__m128i d, __m128i pa, __m128i pb, __m128i& mixed, __m128i& same) {
        const __m128i keep = _mm_mullo_epi16(d, vr);
        mixed = _mm_srli_epi16(_mm_add_epi16(keep, _mm_add_epi16(_mm_mullo_epi16(pa, va16), _mm_mullo_epi16(pb, vb16))),
                               8);
        same = _mm_srli_epi16(_mm_add_epi16(keep, _mm_mullo_epi16(pa, vq)), 8);
    };
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        __m128i mixLo, sameLo, mixHi, sameHi;
        half(_mm_unpacklo_epi8(vd, zero), _mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), mixLo, sameLo);
        half(_mm_unpackhi_epi8(vd, zero), _mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), mixHi, sameHi);
        const __m128i mixed = _mm_packus_epi16(mixLo, mixHi), kept = _mm_packus_epi16(sameLo, sameHi);
        const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(va, vb), rgb), zero);
        const __m128i colour = _mm_or_si128(_mm_and_si128(same, kept), _mm_andnot_si128(same, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                         _mm_or_si128(_mm_and_si128(colour, rgb), _mm_and_si128(vd, alpha)));
    }
    CrossFadeOpacityRowPlain(dest + i, a + i, b + i, n - i, q, wA, wB);
}

// Two pixels' weights from their eight entries: entry e of each pixel over
// that pixel's four 16-bit lanes.
template <int E>
__m128i Spread(__m128i w) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(E, E, E, E)), _MM_SHUFFLE(E, E, E, E));
}

// (wD·D + wA·A + wB·B) >> 8 on two pixels' widened bytes.
__m128i MixThreePair(__m128i d, __m128i a, __m128i b, __m128i w) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, Spread<0>(w)),
                                        _mm_add_epi16(_mm_mullo_epi16(a, Spread<1>(w)), _mm_mullo_epi16(b, Spread<2>(w)))),
                          8);
}

void MixThree(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* weights, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i w01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i));
        const __m128i w23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i + 8));
        const __m128i lo = MixThreePair(_mm_unpacklo_epi8(vd, zero), _mm_unpacklo_epi8(va, zero),
                                        _mm_unpacklo_epi8(vb, zero), w01);
        const __m128i hi = MixThreePair(_mm_unpackhi_epi8(vd, zero), _mm_unpackhi_epi8(va, zero),
                                        _mm_unpackhi_epi8(vb, zero), w23);
        const __m128i mixed = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), rgb), _mm_and_si128(vd, alpha));
        // The copy entries (0 or all ones) packed to one all-ones or zero word per pixel.
        const __m128i copy = _mm_packs_epi16(Spread<3>(w01), Spread<3>(w23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                         _mm_or_si128(_mm_and_si128(copy, va), _mm_andnot_si128(copy, mixed)));
    }
    MixThreeRowPlain(dest + i, a + i, b + i, weights + 4 * i, n - i);
}
} // namespace

CrossFadeRowFn GetCrossFadeRowSse2() { return &Row; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowSse2() { return &CrossFadeOpacity; }
RuleMixRowFn GetRuleMixRowSse2() { return &RuleMix; }
RuleBlendRowFn GetRuleBlendRowSse2() { return &RuleBlend; }
WeightBlendRowFn GetWeightBlendRowSse2() { return &WeightBlend; }
MixThreeRowFn GetMixThreeRowSse2() { return &MixThree; }
#else
CrossFadeRowFn GetCrossFadeRowSse2() { return nullptr; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowSse2() { return nullptr; }
RuleMixRowFn GetRuleMixRowSse2() { return nullptr; }
RuleBlendRowFn GetRuleBlendRowSse2() { return nullptr; }
WeightBlendRowFn GetWeightBlendRowSse2() { return nullptr; }
MixThreeRowFn GetMixThreeRowSse2() { return nullptr; }
#endif
