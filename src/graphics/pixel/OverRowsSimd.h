#pragma once
// The over composition with the source's own alpha (OverAlphaP, and
// OverAlphaFadeP with an opacity) on a vector type; RowsSse2.cpp and
// RowsAvx2.cpp instantiate it with their own flags. The common destination
// alphas are done in the vector: a clear pixel takes the source with the
// weight as its alpha, an opaque one the weighted mix (c_s * w +
// c_d * (256 - w)) >> 8 with alpha 255, which never exceeds 65280 in a
// 16-bit lane. Any other destination alpha divides by the union of both
// coverages: those pixels go through OverPixel one by one.
#include "graphics/pixel/BlitRows.h"

template <class L>
struct COverRows {
    using V = typename L::V;

    template <bool kFade>
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t o) {
        const uint32_t a = s >> 24;
        if (kFade) return OverPixel(d, s, ((a + 1) * o) >> 8, false);
        return a == 255 ? s : OverPixel(d, s, a, false);
    }

    template <bool kFade>
    static void Row(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t opacity) {
        const V zero = L::Zero(), full = L::Set(255), colour = L::Set(0x00FFFFFF);
        const V opaque = L::Set(static_cast<int32_t>(0xFF000000u)), whole = L::Set(0x01000100);
        const V fade = L::Set(static_cast<int32_t>(opacity));
        int32_t i = 0;
        for (; i + L::kPixels <= count; i += L::kPixels) {
            const V s = L::Load(source + i), d = L::Load(dest + i);
            const V a = L::Shr32(s, 24), da = L::Shr32(d, 24);
            // (a + 1) * opacity stays below 65536 (opacity 0..255): exact.
            const V w = kFade ? L::Shr32(L::Mul16(L::Add32(a, L::Set(1)), fade), 8) : a;
            const V taken = kFade ? L::Or(L::And(s, colour), L::Shl32(w, 24)) : s;
            const V keepDest = L::Eq32(w, zero), clear = L::Eq32(da, zero), solid = L::Eq32(da, full);
            const V opaqueSource = kFade ? zero : L::Eq32(a, full);
            // Each pixel's weight in its four 16-bit lanes, from the alpha
            // lane of the taken pixel.
            const V sLo = L::UnpackLo8(taken, zero), sHi = L::UnpackHi8(taken, zero);
            const V wLo = L::BroadcastAlpha16(sLo), wHi = L::BroadcastAlpha16(sHi);
            const V dLo = L::Mul16(L::UnpackLo8(d, zero), L::Sub16(whole, wLo));
            const V dHi = L::Mul16(L::UnpackHi8(d, zero), L::Sub16(whole, wHi));
            const V mixLo = L::Shr16(L::Add16(L::Mul16(sLo, wLo), dLo), 8);
            const V mixHi = L::Shr16(L::Add16(L::Mul16(sHi, wHi), dHi), 8);
            const V mixed = L::Or(L::Pack16(mixLo, mixHi), opaque);
            // In order of precedence: an opaque source (not faded), a zero
            // weight, a clear destination, an opaque one.
            V out = L::Select(solid, mixed, d);
            out = L::Select(clear, taken, out);
            out = L::Select(keepDest, d, out);
            out = L::Select(opaqueSource, s, out);
            L::Store(dest + i, out);
            const int other = L::Mask32(L::Or(L::Or(keepDest, opaqueSource), L::Or(clear, solid))) ^ L::kAllLanes;
            if (other != 0) {
                uint32_t was[L::kPixels];
                L::Store(was, d);
                for (int k = 0; k < L::kPixels; ++k)
                    if (other & (1 << k)) dest[i + k] = Pixel<kFade>(was[k], source[i + k], opacity);
            }
        }
        for (; i < count; ++i) dest[i] = Pixel<kFade>(dest[i], source[i], opacity);
    }
};
