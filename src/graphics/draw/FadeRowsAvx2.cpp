#include "graphics/draw/FadeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {
// Eight pixels per step, as the SSE2 row.
__m256i Mix(__m256i a, __m256i b, __m256i k, __m256i m) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), k),
                                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), m)),
                                         8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), k),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), m)),
                                         8);
    return _mm256_packus_epi16(lo, hi); // unpack and pack stay within each 128-bit half
}

void Row(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t k, uint32_t m, bool alphaFromA) {
    const __m256i vk = _mm256_set1_epi16(int16_t(k)), vm = _mm256_set1_epi16(int16_t(m));
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i mixed = _mm256_or_si256(_mm256_and_si256(Mix(va, vb, vk, vm), rgb),
                                              _mm256_and_si256(alphaFromA ? va : vd, alpha));
        const __m256i same =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(va, vb), rgb), _mm256_setzero_si256());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), _mm256_blendv_epi8(mixed, va, same));
    }
    CrossFadeRowPlain(dest + i, a + i, b + i, n - i, k, m, alphaFromA);
}

// Eight pixels' weights over their 16-bit lanes: the low unpack of each
// 128-bit half holds pixels 0, 1 and 4, 5, the high one 2, 3 and 6, 7.
__m256i QuadWeights(uint32_t w0, uint32_t w1, uint32_t w4, uint32_t w5) {
    const auto h = [](uint32_t w) { return int16_t(w); };
    return _mm256_set_epi16(h(w5), h(w5), h(w5), h(w5), h(w4), h(w4), h(w4), h(w4), h(w1), h(w1), h(w1), h(w1), h(w0),
                            h(w0), h(w0), h(w0));
}

// s·w + d·(256 − w) >> 8 in each 16-bit lane.
__m256i MixQuad(__m256i s, __m256i d, __m256i w) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s, w), _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(256), w))),
        8);
}

// Eight pixels per step; weightAt(i) is pixel i's weight, tail(i) finishes
// the row from pixel i on the plain row.
template <class WeightAt, class Tail>
void BlendByWeights(uint32_t* dest, const uint32_t* source, int32_t n, bool allBytes, WeightAt weightAt, Tail tail) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint32_t w[8];
        uint32_t any = 0;
        for (int j = 0; j < 8; ++j) any |= w[j] = weightAt(i + j);
        if (any == 0) continue;
        const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i lo = MixQuad(_mm256_unpacklo_epi8(vs, zero), _mm256_unpacklo_epi8(vd, zero),
                                   QuadWeights(w[0], w[1], w[4], w[5]));
        const __m256i hi = MixQuad(_mm256_unpackhi_epi8(vs, zero), _mm256_unpackhi_epi8(vd, zero),
                                   QuadWeights(w[2], w[3], w[6], w[7]));
        __m256i out = _mm256_packus_epi16(lo, hi);
        if (!allBytes) {
            // A whole copy (256) takes the source's alpha; everything else keeps the destination's.
            const __m256i copy = _mm256_cmpeq_epi32(
                _mm256_set_epi32(int32_t(w[7]), int32_t(w[6]), int32_t(w[5]), int32_t(w[4]), int32_t(w[3]),
                                 int32_t(w[2]), int32_t(w[1]), int32_t(w[0])),
                _mm256_set1_epi32(256));
            out = _mm256_or_si256(_mm256_and_si256(out, rgb), _mm256_and_si256(_mm256_blendv_epi8(vd, vs, copy), alpha));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), out);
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

// Eight pixels per step, as the SSE2 row.
void CrossFadeOpacity(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t q, uint32_t wA,
                      uint32_t wB) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i vr = _mm256_set1_epi16(int16_t(256 - q)), vq = _mm256_set1_epi16(int16_t(q));
    const __m256i va16 = _mm256_set1_epi16(int16_t(wA)), vb16 = _mm256_set1_epi16(int16_t(wB));
    const auto half = [&](__m256i d, __m256i pa, __m256i pb, __m256i& mixed, __m256i& same) {
        const __m256i keep = _mm256_mullo_epi16(d, vr);
        mixed = _mm256_srli_epi16(
            _mm256_add_epi16(keep, _mm256_add_epi16(_mm256_mullo_epi16(pa, va16), _mm256_mullo_epi16(pb, vb16))), 8);
        same = _mm256_srli_epi16(_mm256_add_epi16(keep, _mm256_mullo_epi16(pa, vq)), 8);
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        __m256i mixLo, sameLo, mixHi, sameHi;
        half(_mm256_unpacklo_epi8(vd, zero), _mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), mixLo,
             sameLo);
        half(_mm256_unpackhi_epi8(vd, zero), _mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), mixHi,
             sameHi);
        const __m256i same = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(va, vb), rgb), zero);
        const __m256i colour =
            _mm256_blendv_epi8(_mm256_packus_epi16(mixLo, mixHi), _mm256_packus_epi16(sameLo, sameHi), same);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i),
                            _mm256_or_si256(_mm256_and_si256(colour, rgb), _mm256_and_si256(vd, alpha)));
    }
    CrossFadeOpacityRowPlain(dest + i, a + i, b + i, n - i, q, wA, wB);
}

// Each pixel's weight entry e over its four 16-bit lanes (per 128-bit half).
template <int E>
__m256i Spread(__m256i w) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, _MM_SHUFFLE(E, E, E, E)), _MM_SHUFFLE(E, E, E, E));
}

__m256i MixThreeQuad(__m256i d, __m256i a, __m256i b, __m256i w) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(d, Spread<0>(w)),
                         _mm256_add_epi16(_mm256_mullo_epi16(a, Spread<1>(w)), _mm256_mullo_epi16(b, Spread<2>(w)))),
        8);
}

void MixThree(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* weights, int32_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        // Pixels 0-3 and 4-7's weights, regrouped as the unpacks see them:
        // the low unpack holds pixels 0, 1 | 4, 5, the high one 2, 3 | 6, 7.
        const __m256i w03 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * i));
        const __m256i w47 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * i + 16));
        const __m256i wLo = _mm256_permute2x128_si256(w03, w47, 0x20);
        const __m256i wHi = _mm256_permute2x128_si256(w03, w47, 0x31);
        const __m256i lo = MixThreeQuad(_mm256_unpacklo_epi8(vd, zero), _mm256_unpacklo_epi8(va, zero),
                                        _mm256_unpacklo_epi8(vb, zero), wLo);
        const __m256i hi = MixThreeQuad(_mm256_unpackhi_epi8(vd, zero), _mm256_unpackhi_epi8(va, zero),
                                        _mm256_unpackhi_epi8(vb, zero), wHi);
        const __m256i mixed =
            _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb), _mm256_and_si256(vd, alpha));
        const __m256i copy = _mm256_packs_epi16(Spread<3>(wLo), Spread<3>(wHi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), _mm256_blendv_epi8(mixed, va, copy));
    }
    MixThreeRowPlain(dest + i, a + i, b + i, weights + 4 * i, n - i);
}

// The rule cross-fade's mix: A·w + B·(256 − w), eight pixels a step, the
// destination's alpha kept.
void RuleMix(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule, int32_t n,
             const uint16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint32_t w[8];
        for (int j = 0; j < 8; ++j) w[j] = weights[rule[i + j] & 255];
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i lo = MixQuad(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero),
                                   QuadWeights(w[0], w[1], w[4], w[5]));
        const __m256i hi = MixQuad(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero),
                                   QuadWeights(w[2], w[3], w[6], w[7]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i),
                            _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb),
                                            _mm256_and_si256(vd, alpha)));
    }
    RuleMixRowPlain(dest + i, a + i, b + i, rule + i, n - i, weights);
}
} // namespace

CrossFadeRowFn GetCrossFadeRowAvx2() { return &Row; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowAvx2() { return &CrossFadeOpacity; }
RuleBlendRowFn GetRuleBlendRowAvx2() { return &RuleBlend; }
WeightBlendRowFn GetWeightBlendRowAvx2() { return &WeightBlend; }
MixThreeRowFn GetMixThreeRowAvx2() { return &MixThree; }
RuleMixRowFn GetRuleMixRowAvx2() { return &RuleMix; }
#else
CrossFadeRowFn GetCrossFadeRowAvx2() { return nullptr; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowAvx2() { return nullptr; }
RuleBlendRowFn GetRuleBlendRowAvx2() { return nullptr; }
WeightBlendRowFn GetWeightBlendRowAvx2() { return nullptr; }
MixThreeRowFn GetMixThreeRowAvx2() { return nullptr; }
RuleMixRowFn GetRuleMixRowAvx2() { return nullptr; }
#endif
