#pragma once
// The glyph rows written once over a lane type L (see
// graphics/pixel/PixelLanes.h); GlyphRowsSse2.cpp and GlyphRowsAvx2.cpp
// instantiate them with their own lanes and flags.

#include "graphics/draw/GlyphRows.h"

template <class L>
struct CGlyphRows {
    using V = typename L::V;
    static constexpr int kPixels = L::kPixels;

    // A vector of pixels a step: every mask row's samples masked to their low
    // bytes and summed down the four rows, then each pixel's four columns
    // summed by two rounds of packing and pairwise adding (each lane below
    // 2^15). acc[j] holds the columns of pixels j * kPixels / 4 onwards.
    static void Reduce4x4(uint32_t* dest, const uint32_t* const* mask, int32_t n, uint32_t rgb) {
        const V low = L::Set(255), colour = L::Set(int32_t(rgb & 0x00FFFFFFu)), ones = L::Set16(1);
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            V acc[4] = {L::Zero(), L::Zero(), L::Zero(), L::Zero()};
            for (int r = 0; r < 4; ++r)
                for (int j = 0; j < 4; ++j) acc[j] = L::Add32(acc[j], L::And(L::Load(mask[r] + 4 * i + kPixels * j), low));
            const V ab = L::MulAdd16(L::PackSigned32(acc[0], acc[1]), ones);
            const V cd = L::MulAdd16(L::PackSigned32(acc[2], acc[3]), ones);
            const V sum = L::template InPixelOrder<2>(L::MulAdd16(L::PackSigned32(ab, cd), ones));
            L::Store(dest + i, L::Or(L::Shl32(L::Shr32(sum, 4), 24), colour));
        }
        if (i < n) {
            const uint32_t* rest[4] = {mask[0] + 4 * i, mask[1] + 4 * i, mask[2] + 4 * i, mask[3] + 4 * i};
            Reduce4x4RowPlain(dest + i, rest, n - i, rgb);
        }
    }

    // A vector of pixels a step. Every product below is at most 255 · 255
    // and every sum at most 255 · A <= 65025, so 16-bit products of the
    // 32-bit lanes are exact. The divisions go through single floats: for
    // 0 <= x <= 65025 and 1 <= y <= 255 a quotient that is whole comes out
    // exact, and any other lies at least 1/255 from a whole number, far
    // beyond the division's rounding.
    static void Under2x2(uint32_t* dest, const uint32_t* upper, const uint32_t* lower, int32_t n, uint32_t colour) {
        const V low = L::Set(255), zero = L::Zero(), ones = L::Set16(1);
        const typename L::F f255 = L::SetF(255.0f);
        const V c[3] = {L::Set(int32_t(colour & 255)), L::Set(int32_t(colour >> 8 & 255)),
                        L::Set(int32_t(colour >> 16 & 255))};
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            auto load = [&](const uint32_t* p) { return L::And(L::Load(p), low); };
            // Two columns per pixel: a holds the first half of the pixels, b the second.
            const V a = L::Add32(load(upper + 2 * i), load(lower + 2 * i));
            const V b = L::Add32(load(upper + 2 * i + kPixels), load(lower + 2 * i + kPixels));
            const V k = L::Shr32(L::template InPixelOrder<1>(L::MulAdd16(L::PackSigned32(a, b), ones)), 2);
            const V d = L::Load(dest + i);
            const V da = L::Shr32(d, 24);
            const V e = L::DivideTrunc(L::Mul16(L::Sub32(low, da), k), f255);
            const V total = L::Add32(da, e);
            const typename L::F divisor = L::ToFloat(total);
            V out = L::Shl32(total, 24);
            for (int ch = 0; ch < 3; ++ch) {
                const V dc = L::And(L::Shr32(d, 8 * ch), low);
                const V sum = L::Add32(L::Mul16(dc, da), L::Mul16(c[ch], e));
                out = L::Or(out, L::Shl32(L::DivideTrunc(sum, divisor), 8 * ch));
            }
            // A total of 0 leaves the pixel alone.
            L::Store(dest + i, L::Select(L::Eq32(total, zero), d, out));
        }
        if (i < n) Under2x2RowPlain(dest + i, upper + 2 * i, lower + 2 * i, n - i, colour);
    }
};
