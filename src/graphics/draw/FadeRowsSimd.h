#pragma once
// The cross-fade rows written once over a lane type L (see
// graphics/pixel/PixelLanes.h); FadeRowsSse2.cpp and FadeRowsAvx2.cpp
// instantiate them with their own lanes and flags. Each row does a vector of
// pixels a step with the bytes widened to 16-bit lanes, and finishes the row
// on the plain row.

#include "graphics/draw/FadeRows.h"

template <class L>
struct CFadeRows {
    using V = typename L::V;
    static constexpr int kPixels = L::kPixels;

    // (x·wx + y·wy) >> 8 on widened bytes.
    static V Mix2(V x, V wx, V y, V wy) { return L::Shr16(L::Add16(L::Mul16(x, wx), L::Mul16(y, wy)), 8); }
    // s·w + d·(256 − w) >> 8 in each 16-bit lane.
    static V MixBy(V s, V d, V w) { return Mix2(s, w, d, L::Sub16(L::Set16(256), w)); }

    // A·k + B·m stays below 65536 because k + m = 256.
    static void CrossFade(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t k, uint32_t m,
                          bool alphaFromA) {
        const V vk = L::Set16(int16_t(k)), vm = L::Set16(int16_t(m)), zero = L::Zero();
        const V rgb = L::Set(0x00FFFFFF), alpha = L::Set(int32_t(0xFF000000u));
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            const V va = L::Load(a + i), vb = L::Load(b + i), vd = L::Load(dest + i);
            const V lo = Mix2(L::UnpackLo8(va, zero), vk, L::UnpackLo8(vb, zero), vm);
            const V hi = Mix2(L::UnpackHi8(va, zero), vk, L::UnpackHi8(vb, zero), vm);
            const V mixed = L::Or(L::And(L::Pack16(lo, hi), rgb), L::And(alphaFromA ? va : vd, alpha));
            const V same = L::Eq32(L::And(L::Xor(va, vb), rgb), zero);
            L::Store(dest + i, L::Select(same, va, mixed));
        }
        CrossFadeRowPlain(dest + i, a + i, b + i, n - i, k, m, alphaFromA);
    }

    // ((256 − q)·D + wA·A + wB·B) >> 8, or with q·A where the colours are
    // equal (every sum stays below 65536).
    static void CrossFadeOpacity(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t q,
                                 uint32_t wA, uint32_t wB) {
        const V zero = L::Zero();
        const V rgb = L::Set(0x00FFFFFF), alpha = L::Set(int32_t(0xFF000000u));
        const V vr = L::Set16(int16_t(256 - q)), vq = L::Set16(int16_t(q));
        const V va16 = L::Set16(int16_t(wA)), vb16 = L::Set16(int16_t(wB));
        const auto half = [&](V d, V pa, V pb, V& mixed, V& same) {
            const V keep = L::Mul16(d, vr);
            mixed = L::Shr16(L::Add16(keep, L::Add16(L::Mul16(pa, va16), L::Mul16(pb, vb16))), 8);
            same = L::Shr16(L::Add16(keep, L::Mul16(pa, vq)), 8);
        };
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            const V va = L::Load(a + i), vb = L::Load(b + i), vd = L::Load(dest + i);
            V mixLo, sameLo, mixHi, sameHi;
            half(L::UnpackLo8(vd, zero), L::UnpackLo8(va, zero), L::UnpackLo8(vb, zero), mixLo, sameLo);
            half(L::UnpackHi8(vd, zero), L::UnpackHi8(va, zero), L::UnpackHi8(vb, zero), mixHi, sameHi);
            const V same = L::Eq32(L::And(L::Xor(va, vb), rgb), zero);
            const V colour = L::Select(same, L::Pack16(sameLo, sameHi), L::Pack16(mixLo, mixHi));
            L::Store(dest + i, L::Or(L::And(colour, rgb), L::And(vd, alpha)));
        }
        CrossFadeOpacityRowPlain(dest + i, a + i, b + i, n - i, q, wA, wB);
    }

    // (wD·D + wA·A + wB·B) >> 8 on widened bytes; w holds each pixel's four
    // entries in the unpack's order.
    static V MixThreeHalf(V d, V a, V b, V w) {
        return L::Shr16(L::Add16(L::Mul16(d, L::template BroadcastWord<0>(w)),
                                 L::Add16(L::Mul16(a, L::template BroadcastWord<1>(w)),
                                          L::Mul16(b, L::template BroadcastWord<2>(w)))),
                        8);
    }

    static void MixThree(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* weights, int32_t n) {
        const V zero = L::Zero();
        const V rgb = L::Set(0x00FFFFFF), alpha = L::Set(int32_t(0xFF000000u));
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            const V va = L::Load(a + i), vb = L::Load(b + i), vd = L::Load(dest + i);
            V wLo, wHi;
            L::LoadQuads(weights + 4 * i, wLo, wHi);
            const V lo = MixThreeHalf(L::UnpackLo8(vd, zero), L::UnpackLo8(va, zero), L::UnpackLo8(vb, zero), wLo);
            const V hi = MixThreeHalf(L::UnpackHi8(vd, zero), L::UnpackHi8(va, zero), L::UnpackHi8(vb, zero), wHi);
            const V mixed = L::Or(L::And(L::Pack16(lo, hi), rgb), L::And(vd, alpha));
            // The copy entries (0 or all ones) packed to one all-ones or zero word per pixel.
            const V copy = L::PackSigned16(L::template BroadcastWord<3>(wLo), L::template BroadcastWord<3>(wHi));
            L::Store(dest + i, L::Select(copy, va, mixed));
        }
        MixThreeRowPlain(dest + i, a + i, b + i, weights + 4 * i, n - i);
    }

    // The rule cross-fade's mix: A·w + B·(256 − w), the destination's alpha kept.
    static void RuleMix(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule, int32_t n,
                        const uint16_t* weights) {
        const V zero = L::Zero();
        const V rgb = L::Set(0x00FFFFFF), alpha = L::Set(int32_t(0xFF000000u));
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            uint32_t w[kPixels];
            for (int j = 0; j < kPixels; ++j) w[j] = weights[rule[i + j] & 255];
            const V va = L::Load(a + i), vb = L::Load(b + i), vd = L::Load(dest + i);
            V wLo, wHi;
            L::SpreadWeights(w, wLo, wHi);
            const V lo = MixBy(L::UnpackLo8(va, zero), L::UnpackLo8(vb, zero), wLo);
            const V hi = MixBy(L::UnpackHi8(va, zero), L::UnpackHi8(vb, zero), wHi);
            L::Store(dest + i, L::Or(L::And(L::Pack16(lo, hi), rgb), L::And(vd, alpha)));
        }
        RuleMixRowPlain(dest + i, a + i, b + i, rule + i, n - i, weights);
    }

    // weightAt(i) is pixel i's weight, tail(i) finishes the row from pixel i
    // on the plain row.
    template <class WeightAt, class Tail>
    static void BlendByWeights(uint32_t* dest, const uint32_t* source, int32_t n, bool allBytes, WeightAt weightAt,
                               Tail tail) {
        const V zero = L::Zero();
        const V rgb = L::Set(0x00FFFFFF), alpha = L::Set(int32_t(0xFF000000u));
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            uint32_t w[kPixels];
            uint32_t any = 0;
            for (int j = 0; j < kPixels; ++j) any |= w[j] = weightAt(i + j);
            if (any == 0) continue;
            const V vs = L::Load(source + i), vd = L::Load(dest + i);
            V wLo, wHi;
            L::SpreadWeights(w, wLo, wHi);
            const V lo = MixBy(L::UnpackLo8(vs, zero), L::UnpackLo8(vd, zero), wLo);
            const V hi = MixBy(L::UnpackHi8(vs, zero), L::UnpackHi8(vd, zero), wHi);
            V out = L::Pack16(lo, hi);
            if (!allBytes) {
                // A whole copy (256) takes the source's alpha; everything else keeps the destination's.
                const V copy = L::Eq32(L::SetLanes(w), L::Set(256));
                out = L::Or(L::And(out, rgb), L::And(L::Select(copy, vs, vd), alpha));
            }
            L::Store(dest + i, out);
        }
        tail(i);
    }

    static void RuleBlend(uint32_t* dest, const uint32_t* source, const uint32_t* rule, int32_t n,
                          const uint16_t* weights, bool allBytes) {
        BlendByWeights(
            dest, source, n, allBytes, [&](int32_t i) { return uint32_t(weights[rule[i] & 255]); },
            [&](int32_t i) { RuleBlendRowPlain(dest + i, source + i, rule + i, n - i, weights, allBytes); });
    }

    static void WeightBlend(uint32_t* dest, const uint32_t* source, const uint16_t* weights, int32_t n,
                            bool allBytes) {
        BlendByWeights(
            dest, source, n, allBytes, [&](int32_t i) { return uint32_t(weights[i]); },
            [&](int32_t i) { WeightBlendRowPlain(dest + i, source + i, weights + i, n - i, allBytes); });
    }
};
