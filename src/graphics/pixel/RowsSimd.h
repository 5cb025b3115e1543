#pragma once
// The pixel library's vector rows, written once over a lane type L (see
// PixelLanes.h); RowsSse2.cpp and RowsAvx2.cpp instantiate them with their
// own lanes and flags. Every row gives the plain row's pixels.

#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/MixRows.h"
#include "graphics/pixel/OverRowsSimd.h"
#include "graphics/pixel/RowLoop.h"

#include <cstring>
#include <type_traits>

// Half as many pixels as L, each widened to four 16-bit lanes: the lane
// type of the kernels in PixelKernels.h.
template <class L>
struct CWordLanes {
    static constexpr int kPixels = L::kPixels / 2;
    typename L::V v;

    static CWordLanes Pattern(uint16_t b, uint16_t g, uint16_t r, uint16_t a) { return {L::Set16x4(b, g, r, a)}; }
    static CWordLanes Add(CWordLanes a, CWordLanes b) { return {L::Add16(a.v, b.v)}; }
    static CWordLanes Sub(CWordLanes a, CWordLanes b) { return {L::Sub16(a.v, b.v)}; }
    static CWordLanes MulLo(CWordLanes a, CWordLanes b) { return {L::Mul16(a.v, b.v)}; }
    static CWordLanes And(CWordLanes a, CWordLanes b) { return {L::And(a.v, b.v)}; }
    static CWordLanes Or(CWordLanes a, CWordLanes b) { return {L::Or(a.v, b.v)}; }
    static CWordLanes Min(CWordLanes a, CWordLanes b) { return {L::Min16(a.v, b.v)}; }
    static CWordLanes Max(CWordLanes a, CWordLanes b) { return {L::Max16(a.v, b.v)}; }
    static CWordLanes CmpGt(CWordLanes a, CWordLanes b) { return {L::Gt16(a.v, b.v)}; }
    static CWordLanes CmpEq(CWordLanes a, CWordLanes b) { return {L::Eq16(a.v, b.v)}; }
    // Bit by bit: the kernels' masks cover whole 16-bit lanes.
    static CWordLanes Select(CWordLanes m, CWordLanes a, CWordLanes b) {
        return {L::Or(L::And(m.v, a.v), L::AndNot(m.v, b.v))};
    }
    static CWordLanes Shr(CWordLanes a, int n) { return {L::ShrCount16(a.v, n)}; }
    static CWordLanes Sar(CWordLanes a, int n) { return {L::SarCount16(a.v, n)}; }
    static CWordLanes ShrBy(CWordLanes a, CWordLanes n) { return {L::ShrCount16(a.v, L::First16(n.v))}; }
    static CWordLanes BroadcastAlpha(CWordLanes a) { return {L::BroadcastAlpha16(a.v)}; }
    static void Load2(const uint32_t* p, CWordLanes& a, CWordLanes& b) {
        const typename L::V x = L::Load(p), zero = L::Zero();
        a.v = L::UnpackLo8(x, zero);
        b.v = L::UnpackHi8(x, zero);
    }
    static void Store2(uint32_t* p, CWordLanes a, CWordLanes b) { L::Store(p, L::Pack16(a.v, b.v)); }
};

template <class L>
struct CVectorRows {
    using V = typename L::V;
    using Words = CWordLanes<L>;
    static constexpr int kPixels = L::kPixels;

    // Add at full weight is a saturating add of every byte, which the vector
    // units do on the packed bytes themselves without widening to 16-bit
    // lanes. The plain path keeps the destination's alpha.
    template <bool kKeepAlpha>
    static void AddBytes(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t) {
        const V alpha = L::Set(int32_t(0xFF000000u));
        int32_t i = 0;
        for (; i + kPixels <= count; i += kPixels) {
            const V d = L::Load(dest + i), s = L::Load(source + i);
            V r = L::AddSat8(d, s);
            if (kKeepAlpha) r = L::Select(alpha, d, r);
            L::Store(dest + i, r);
        }
        if (i < count) pixk::AddBytesTail(dest + i, source + i, count - i, kKeepAlpha);
    }

    template <class K>
    static constexpr RowFn Row() {
        if constexpr (std::is_same_v<K, pixk::AddOpaqueS>) return &AddBytes<false>;
        else if constexpr (std::is_same_v<K, pixk::AddOpaqueP>) return &AddBytes<true>;
        else return &pixk::RowLoop<K, Words>;
    }

    static constexpr RowFn kRows[kVectorKernelCount] = {
#define QM_ROW_FN(name) Row<pixk::name>(),
        QM_VECTOR_KERNELS(QM_ROW_FN)
#undef QM_ROW_FN
    };

    // ---- The bilinear passes -------------------------------------------
    // Half a vector of columns a step. The horizontal mix 256 p0 + (p1 - p0) f
    // and the vertical mixes below wrap at 16 bits, but each true value lies
    // within 0..65280, so the wrapped sums are exact. Each column's pixel
    // pair comes by one 64-bit load (faster than a gather instruction on the
    // processors measured).

    // pairs holds the columns' first pixels, then their second (per half).
    static V Horizontal(V pairs, V f) {
        const V zero = L::Zero();
        const V p0 = L::UnpackLo8(pairs, zero), p1 = L::UnpackHi8(pairs, zero);
        return L::Add16(L::Shl16(p0, 8), L::Mul16(L::Sub16(p1, p0), f));
    }

    // A halving's pairs of a block are its kPixels neighbouring pixels,
    // turned into LoadPairs' order (first pixels, then second, per half);
    // the blocks past the last whole one go pair by pair.
    static void SmoothHorizontal(const uint32_t* row, const SmoothColumns& columns, uint16_t* out) {
        int32_t c = 0;
        if (columns.halving) {
            const uint32_t* pairs = row + columns.index[0];
            for (; c + kPixels / 2 <= columns.count; c += kPixels / 2) {
                const V loaded = L::PairsInLoadOrder(L::Load(pairs + size_t(c) * 2));
                L::Store(out + size_t(c) * 4, Horizontal(loaded, L::Load(columns.weight + size_t(c) * 4)));
            }
        }
        for (; c < columns.count; c += kPixels / 2) {
            const V pairs = L::LoadPairs(row, [&](int k) { return columns.index[c + k]; });
            L::Store(out + size_t(c) * 4, Horizontal(pairs, L::Load(columns.weight + size_t(c) * 4)));
        }
    }

    // Bilinear4's vertical mix of two columns. MMX: the high bytes H alone,
    // (256 H0 + (H1 - H0) fy) >> 8. Plain: the low bytes L likewise, then
    // (256 A + B) >> 16 = (A + (B >> 8)) >> 8.
    static V MixVertical(V h0, V h1, V fy, bool mmx) {
        const V high = L::Set16(int16_t(0xFF00)), low = L::Set16(255);
        const V a = L::Add16(L::And(h0, high), L::Mul16(L::Sub16(L::Shr16(h1, 8), L::Shr16(h0, 8)), fy));
        if (mmx) return L::Shr16(a, 8);
        const V l0 = L::And(h0, low);
        const V b = L::Add16(L::Shl16(l0, 8), L::Mul16(L::Sub16(L::And(h1, low), l0), fy));
        return L::Shr16(L::Add16(a, L::Shr16(b, 8)), 8);
    }

    template <bool kMmx>
    static void SmoothVerticalRow(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n,
                                  uint32_t* out) {
        const V w = L::Set16(int16_t(fy));
        auto block = [&](int32_t i) {
            const size_t o = size_t(i) * 4, half = size_t(kPixels) * 2;
            const V packed = L::Pack16(MixVertical(L::Load(upper + o), L::Load(lower + o), w, kMmx),
                                       MixVertical(L::Load(upper + o + half), L::Load(lower + o + half), w, kMmx));
            return L::template InPixelOrder<1>(packed);
        };
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) L::Store(out + i, block(i));
        if (i < n) {
            uint32_t rest[kPixels];
            L::Store(rest, block(i));
            std::memcpy(out + i, rest, size_t(n - i) * 4);
        }
    }

    static void SmoothVertical(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, bool mmx,
                               uint32_t* out) {
        if (mmx) SmoothVerticalRow<true>(upper, lower, fy, n, out);
        else SmoothVerticalRow<false>(upper, lower, fy, n, out);
    }

    static constexpr SmoothPasses kSmoothPasses{&SmoothHorizontal, &SmoothVertical};

    // Polygon bilinear samples, a vector of them a step where all have their
    // four neighbours inside the picture: the positions in 32-bit lanes,
    // each pixel's offset y0 * width + x0 as one 16-bit multiply-add, the
    // neighbour pairs fetched by 64-bit loads. The first half-vector holds
    // the low unpack's pixels, the second the high unpack's, so that packing
    // them leaves the pixels in order.
    template <bool kMmx>
    static void PolySmoothRunT(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n,
                               uint32_t* out) {
        const V low = L::Set(255);
        const V offset = L::Set(32767);
        const V strideOne = L::Set(int32_t(uint32_t(source.width) << 16 | 1u));
        const uint32_t* base = source.pixels;
        const int32_t width = source.width;
        // The samples at u + laneU, v + laneV (lane k's step from the first,
        // which fits 32 bits inside the picture).
        auto block = [&](int64_t bu, int64_t bv, V laneU, V laneV) {
            const V uu = L::Sub32(L::Add32(L::Set(int32_t(bu)), laneU), offset);
            const V vv = L::Sub32(L::Add32(L::Set(int32_t(bv)), laneV), offset);
            const V at = L::MulAdd16(L::Or(L::Sar32(uu, 16), L::Shl32(L::Sar32(vv, 16), 16)), strideOne);
            alignas(32) int32_t o[kPixels];
            L::Store(o, at);
            // Each lane's weight over the four 16-bit lanes of its pixel.
            const V fx = L::And(L::Shr32(uu, 8), low), fy = L::And(L::Shr32(vv, 8), low);
            const V fx2 = L::Or(fx, L::Shl32(fx, 16)), fy2 = L::Or(fy, L::Shl32(fy, 16));
            auto mix = [&](int first, V f, V g) {
                auto pixel = [&](int k) { return o[L::LowPixel(k) + first]; };
                const V upper = L::LoadPairs(base, pixel), lower = L::LoadPairs(base + width, pixel);
                return MixVertical(Horizontal(upper, f), Horizontal(lower, f), g, kMmx);
            };
            const V a = mix(0, L::UnpackLo32(fx2, fx2), L::UnpackLo32(fy2, fy2));
            const V b = mix(2, L::UnpackHi32(fx2, fx2), L::UnpackHi32(fy2, fy2));
            return L::Pack16(a, b);
        };
        const V laneU = L::StepLanes(du), laneV = L::StepLanes(dv);
        // A run whose ends lie inside has every block inside.
        const bool allInside = PolyBlockInside(source, u, v, du, dv, n);
        int32_t i = 0;
        while (n - i >= kPixels) {
            if (allInside || PolyBlockInside(source, u, v, du, dv, kPixels)) {
                L::Store(out + i, block(u, v, laneU, laneV));
                i += kPixels;
                u += int64_t(du) * kPixels;
                v += int64_t(dv) * kPixels;
            } else {
                out[i++] = PolySmoothPixel(source, u, v, kMmx);
                u += du;
                v += dv;
            }
        }
        const int32_t rest = n - i;
        if (rest > 1 && (allInside || PolyBlockInside(source, u, v, du, dv, rest))) {
            // The last few samples as one block whose spare lanes repeat the
            // last position.
            alignas(32) int32_t stepU[kPixels], stepV[kPixels];
            for (int k = 0; k < kPixels; ++k) {
                const int32_t m = k < rest ? k : rest - 1;
                stepU[k] = int32_t(uint32_t(du) * uint32_t(m));
                stepV[k] = int32_t(uint32_t(dv) * uint32_t(m));
            }
            alignas(32) uint32_t tail[kPixels];
            L::Store(tail, block(u, v, L::Load(stepU), L::Load(stepV)));
            std::memcpy(out + i, tail, size_t(rest) * 4);
            return;
        }
        for (; i < n; ++i, u += du, v += dv) out[i] = PolySmoothPixel(source, u, v, kMmx);
    }

    static void PolySmoothRun(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n,
                              bool mmx, uint32_t* out) {
        if (mmx) PolySmoothRunT<true>(source, u, v, du, dv, n, out);
        else PolySmoothRunT<false>(source, u, v, du, dv, n, out);
    }

    // ---- Mixes of two pictures -------------------------------------------

    // The bytes widened to 16-bit lanes (where a * w + b * (256 - w) <=
    // 65280 cannot wrap), each pixel's weight spread over its four lanes in
    // the order the unpacking leaves the pixels in.
    static void WeightedMix(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* w, int32_t n) {
        const V zero = L::Zero(), full = L::Set16(256);
        const V alpha = L::Set(int32_t(0xFF000000u));
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            const V pa = L::Load(a + i), pb = L::Load(b + i), pd = L::Load(dest + i);
            const V pairs = L::WordPairs(w + i);
            const V wl = L::UnpackLo32(pairs, pairs), wh = L::UnpackHi32(pairs, pairs);
            auto mix = [&](V x, V y, V wx) {
                return L::Shr16(L::Add16(L::Mul16(x, wx), L::Mul16(y, L::Sub16(full, wx))), 8);
            };
            const V lo = mix(L::UnpackLo8(pa, zero), L::UnpackLo8(pb, zero), wl);
            const V hi = mix(L::UnpackHi8(pa, zero), L::UnpackHi8(pb, zero), wh);
            L::Store(dest + i, L::Select(alpha, pd, L::Pack16(lo, hi)));
        }
        if (i < n) WeightedMixPlain(dest + i, a + i, b + i, w + i, n - i);
    }

    // Each channel's 16-bit table index (s << 8 | d) made in 32-bit lanes.
    // Blue is looked up by one read per lane (a gather where there is one);
    // green and red by plain loads into the stored pixels' bytes, which run
    // beside the gather instead of queueing behind two more of them.
    static void TableMix(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table) {
        const V low = L::Set(255), alpha = L::Set(int32_t(0xFF000000u)), byte1 = L::Set(0xFF00);
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            const V d = L::Load(dest + i), s = L::Load(source + i);
            const V blue = L::Or(L::Shl32(L::And(s, low), 8), L::And(d, low));
            const V green = L::Or(L::And(s, byte1), L::And(L::Shr32(d, 8), low));
            const V red = L::Or(L::And(L::Shr32(s, 8), byte1), L::And(L::Shr32(d, 16), low));
            const V b = L::LookupBytes(table, blue);
            alignas(32) uint32_t greenIndex[kPixels], redIndex[kPixels];
            L::Store(greenIndex, green);
            L::Store(redIndex, red);
            L::Store(dest + i, L::Or(L::And(d, alpha), b));
            uint8_t* bytes = reinterpret_cast<uint8_t*>(dest + i);
            for (int k = 0; k < kPixels; ++k) {
                bytes[4 * k + 1] = table[greenIndex[k]];
                bytes[4 * k + 2] = table[redIndex[k]];
            }
        }
        if (i < n) TableMixPlain(dest + i, source + i, n - i, table);
    }

    // In 16-bit lanes: w * s + (256 - w) * c <= 65280.
    static void FadeToward(uint32_t* out, const uint32_t* source, int32_t n, uint32_t w,
                           const uint32_t* premultiplied) {
        const V zero = L::Zero(), weight = L::Set16x4(uint16_t(w), uint16_t(w), uint16_t(w), 0);
        const V colour = L::Set16x4(uint16_t(premultiplied[0]), uint16_t(premultiplied[1]),
                                    uint16_t(premultiplied[2]), 0);
        int32_t i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            const V s = L::Load(source + i);
            auto fade = [&](V x) { return L::Shr16(L::Add16(L::Mul16(x, weight), colour), 8); };
            L::Store(out + i, L::Pack16(fade(L::UnpackLo8(s, zero)), fade(L::UnpackHi8(s, zero))));
        }
        if (i < n) FadeTowardPlain(out + i, source + i, n - i, w, premultiplied);
    }

    static RowFn OverAlphaRow(bool fade) {
        return fade ? &COverRows<L>::template Row<true> : &COverRows<L>::template Row<false>;
    }
};
