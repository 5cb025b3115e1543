// Row kernels on SSE2: two pixels per 128-bit vector of 16-bit lanes.

#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/MixRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include "graphics/pixel/OverRowsSimd.h"
#include "graphics/pixel/PixelLanesSse2.h"
#include "graphics/pixel/RowLoop.h"

#include <cstring>
#include <emmintrin.h>

namespace {

struct LanesSse2 {
    static constexpr int kPixels = 2;
    __m128i v;

    static LanesSse2 Pattern(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
        return {_mm_setr_epi16(short(b), short(g), short(r), short(a), short(b), short(g), short(r), short(a))};
    }
    static LanesSse2 Add(LanesSse2 a, LanesSse2 b) { return {_mm_add_epi16(a.v, b.v)}; }
    static LanesSse2 Sub(LanesSse2 a, LanesSse2 b) { return {_mm_sub_epi16(a.v, b.v)}; }
    static LanesSse2 MulLo(LanesSse2 a, LanesSse2 b) { return {_mm_mullo_epi16(a.v, b.v)}; }
    static LanesSse2 And(LanesSse2 a, LanesSse2 b) { return {_mm_and_si128(a.v, b.v)}; }
    static LanesSse2 Or(LanesSse2 a, LanesSse2 b) { return {_mm_or_si128(a.v, b.v)}; }
    static LanesSse2 Min(LanesSse2 a, LanesSse2 b) { return {_mm_min_epi16(a.v, b.v)}; }
    static LanesSse2 Max(LanesSse2 a, LanesSse2 b) { return {_mm_max_epi16(a.v, b.v)}; }
    static LanesSse2 CmpGt(LanesSse2 a, LanesSse2 b) { return {_mm_cmpgt_epi16(a.v, b.v)}; }
    static LanesSse2 CmpEq(LanesSse2 a, LanesSse2 b) { return {_mm_cmpeq_epi16(a.v, b.v)}; }
    static LanesSse2 Select(LanesSse2 m, LanesSse2 a, LanesSse2 b) {
        return {_mm_or_si128(_mm_and_si128(m.v, a.v), _mm_andnot_si128(m.v, b.v))};
    }
    static LanesSse2 Shr(LanesSse2 a, int n) { return {_mm_srl_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesSse2 Sar(LanesSse2 a, int n) { return {_mm_sra_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesSse2 ShrBy(LanesSse2 a, LanesSse2 n) {
        return {_mm_srl_epi16(a.v, _mm_cvtsi32_si128(_mm_extract_epi16(n.v, 0)))};
    }
    static LanesSse2 BroadcastAlpha(LanesSse2 a) { return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(a.v, 0xFF), 0xFF)}; }
    static void Load2(const uint32_t* p, LanesSse2& a, LanesSse2& b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i zero = _mm_setzero_si128();
        a.v = _mm_unpacklo_epi8(x, zero);
        b.v = _mm_unpackhi_epi8(x, zero);
    }
    static void Store2(uint32_t* p, LanesSse2 a, LanesSse2 b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a.v, b.v));
    }
};

} // namespace

namespace pixk {
// Add at full weight: a saturating add of the packed bytes (see RowsAvx2.cpp).
template <bool KeepAlpha>
void AddBytesSse2(uint32_t* dest, const uint32_t* source, int32_t count) {
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        __m128i r = _mm_adds_epu8(d, s);
        if (KeepAlpha) r = _mm_or_si128(_mm_andnot_si128(alpha, r), _mm_and_si128(alpha, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), r);
    }
    if (i < count) AddBytesTail(dest + i, source + i, count - i, KeepAlpha);
}
template <>
void RowLoop<AddOpaqueS, LanesSse2>(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t) {
    AddBytesSse2<false>(dest, source, count);
}
template <>
void RowLoop<AddOpaqueP, LanesSse2>(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t) {
    AddBytesSse2<true>(dest, source, count);
}
} // namespace pixk

namespace {

const RowFn kRows[kVectorKernelCount] = {
#define QM_ROW_FN(name) &pixk::RowLoop<pixk::name, LanesSse2>,
    QM_VECTOR_KERNELS(QM_ROW_FN)
#undef QM_ROW_FN
};

// The bilinear passes, two columns per vector. The horizontal mix
// 256 p0 + (p1 - p0) f and the vertical mixes below wrap at 16 bits, but
// each true value lies within 0..65280, so the wrapped sums are exact.
void SmoothHorizontalSse2(const uint32_t* row, const SmoothColumns& columns, uint16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    for (int32_t c = 0; c < columns.count; c += 2) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + columns.index[c]));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + columns.index[c + 1]));
        const __m128i pairs = _mm_unpacklo_epi32(a, b); // a0 b0 a1 b1
        const __m128i p0 = _mm_unpacklo_epi8(pairs, zero), p1 = _mm_unpackhi_epi8(pairs, zero);
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.weight + size_t(c) * 4));
        const __m128i h = _mm_add_epi16(_mm_slli_epi16(p0, 8), _mm_mullo_epi16(_mm_sub_epi16(p1, p0), f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(c) * 4), h);
    }
}

// Bilinear4's vertical mix of two columns. MMX: the high bytes H alone,
// (256 H0 + (H1 - H0) fy) >> 8. Plain: the low bytes L likewise, then
// (256 A + B) >> 16 = (A + (B >> 8)) >> 8.
inline __m128i MixVertical(__m128i h0, __m128i h1, __m128i fy, bool mmx) {
    const __m128i high = _mm_set1_epi16(short(0xFF00)), low = _mm_set1_epi16(255);
    const __m128i a = _mm_add_epi16(_mm_and_si128(h0, high),
                                    _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(h1, 8), _mm_srli_epi16(h0, 8)), fy));
    if (mmx) return _mm_srli_epi16(a, 8);
    const __m128i l0 = _mm_and_si128(h0, low);
    const __m128i b =
        _mm_add_epi16(_mm_slli_epi16(l0, 8), _mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(h1, low), l0), fy));
    return _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_epi16(b, 8)), 8);
}

template <bool Mmx>
void SmoothVerticalRowSse2(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, uint32_t* out) {
    const __m128i w = _mm_set1_epi16(short(fy));
    auto four = [&](int32_t i) {
        auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const size_t o = size_t(i) * 4;
        return _mm_packus_epi16(MixVertical(load(upper + o), load(lower + o), w, Mmx),
                                MixVertical(load(upper + o + 8), load(lower + o + 8), w, Mmx));
    };
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four(i));
    if (i < n) {
        uint32_t rest[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), four(i));
        std::memcpy(out + i, rest, size_t(n - i) * 4);
    }
}

void SmoothVerticalSse2(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, bool mmx,
                        uint32_t* out) {
    if (mmx) SmoothVerticalRowSse2<true>(upper, lower, fy, n, out);
    else SmoothVerticalRowSse2<false>(upper, lower, fy, n, out);
}

constexpr SmoothPasses kSmoothPasses{&SmoothHorizontalSse2, &SmoothVerticalSse2};

// Polygon bilinear samples, four a step, as on AVX2 (see RowsAvx2.cpp):
// vector A holds pixels 0 1, B pixels 2 3.
template <bool Mmx>
void PolySmoothRunSse2T(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n,
                        uint32_t* out) {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi32(255);
    // Lane k's step k * du, made without a 32-bit product (wrapping as the
    // product would; only blocks inside the picture use it, where it fits).
    const __m128i laneU = _mm_setr_epi32(0, du, int32_t(uint32_t(du) * 2u), int32_t(uint32_t(du) * 3u));
    const __m128i laneV = _mm_setr_epi32(0, dv, int32_t(uint32_t(dv) * 2u), int32_t(uint32_t(dv) * 3u));
    const __m128i offset = _mm_set1_epi32(32767);
    const __m128i strideOne = _mm_set1_epi32(int32_t(uint32_t(source.width) << 16 | 1u));
    const uint32_t* base = source.pixels;
    const int32_t width = source.width;
    int32_t i = 0;
    while (i < n) {
        if (n - i < 4 || !PolyBlockInside(source, u, v, du, dv, 4)) {
            out[i++] = PolySmoothPixel(source, u, v, Mmx);
            u += du;
            v += dv;
            continue;
        }
        const __m128i uu = _mm_sub_epi32(_mm_add_epi32(_mm_set1_epi32(int32_t(u)), laneU), offset);
        const __m128i vv = _mm_sub_epi32(_mm_add_epi32(_mm_set1_epi32(int32_t(v)), laneV), offset);
        const __m128i at =
            _mm_madd_epi16(_mm_or_si128(_mm_srai_epi32(uu, 16), _mm_slli_epi32(_mm_srai_epi32(vv, 16), 16)), strideOne);
        alignas(16) int32_t o[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(o), at);
        auto fetch = [&](int a, int b, int32_t row) {
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + o[a] + row)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + o[b] + row)));
        };
        const __m128i fx = _mm_and_si128(_mm_srli_epi32(uu, 8), low);
        const __m128i fy = _mm_and_si128(_mm_srli_epi32(vv, 8), low);
        const __m128i fx2 = _mm_or_si128(fx, _mm_slli_epi32(fx, 16));
        const __m128i fy2 = _mm_or_si128(fy, _mm_slli_epi32(fy, 16));
        auto horizontal = [&](__m128i loaded, __m128i f) {
            const __m128i pairs = _mm_shuffle_epi32(loaded, 0xD8);
            const __m128i p0 = _mm_unpacklo_epi8(pairs, zero), p1 = _mm_unpackhi_epi8(pairs, zero);
            return _mm_add_epi16(_mm_slli_epi16(p0, 8), _mm_mullo_epi16(_mm_sub_epi16(p1, p0), f));
        };
        auto mix = [&](int a, int b, __m128i f, __m128i g) {
            return MixVertical(horizontal(fetch(a, b, 0), f), horizontal(fetch(a, b, width), f), g, Mmx);
        };
        const __m128i first = mix(0, 1, _mm_unpacklo_epi32(fx2, fx2), _mm_unpacklo_epi32(fy2, fy2));
        const __m128i second = mix(2, 3, _mm_unpackhi_epi32(fx2, fx2), _mm_unpackhi_epi32(fy2, fy2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
        i += 4;
        u += int64_t(du) * 4;
        v += int64_t(dv) * 4;
    }
}

void PolySmoothRunSse2(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n, bool mmx,
                       uint32_t* out) {
    if (mmx) PolySmoothRunSse2T<true>(source, u, v, du, dv, n, out);
    else PolySmoothRunSse2T<false>(source, u, v, du, dv, n, out);
}

// Four pixels a step, as on AVX2 (see RowsAvx2.cpp).
void WeightedMixSse2(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* w, int32_t n) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i pd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i w4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + i));
        const __m128i pairs = _mm_unpacklo_epi16(w4, w4);
        const __m128i wl = _mm_unpacklo_epi32(pairs, pairs), wh = _mm_unpackhi_epi32(pairs, pairs);
        auto mix = [&](__m128i x, __m128i y, __m128i wx) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wx), _mm_mullo_epi16(y, _mm_sub_epi16(full, wx))), 8);
        };
        const __m128i lo = mix(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero), wl);
        const __m128i hi = mix(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero), wh);
        const __m128i out = _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)), _mm_and_si128(alpha, pd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
    }
    if (i < n) WeightedMixPlain(dest + i, a + i, b + i, w + i, n - i);
}

// Four pixels a step. Interleaving the destination's bytes with the
// source's makes every channel's table index (s << 8 | d) a 16-bit lane at
// once; they are read back as one 64-bit word per pixel for the lookups, and
// each pixel is written whole with its own alpha byte.
void TableMixSse2(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        alignas(16) uint64_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi8(d, s));
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 2), _mm_unpackhi_epi8(d, s));
        for (int k = 0; k < 4; ++k) {
            const uint64_t q = index[k]; // blue, green, red, alpha indices
            dest[i + k] = uint32_t(table[q & 0xFFFF]) | uint32_t(table[(q >> 16) & 0xFFFF]) << 8 |
                          uint32_t(table[(q >> 32) & 0xFFFF]) << 16 | (uint32_t(q >> 24) & 0xFF000000u);
        }
    }
    if (i < n) TableMixPlain(dest + i, source + i, n - i, table);
}

// Four pixels a step, as on AVX2.
void FadeTowardSse2(uint32_t* out, const uint32_t* source, int32_t n, uint32_t w, const uint32_t* premultiplied) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_setr_epi16(short(w), short(w), short(w), 0, short(w), short(w), short(w), 0);
    const short b = short(premultiplied[0]), g = short(premultiplied[1]), r = short(premultiplied[2]);
    const __m128i colour = _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        auto fade = [&](__m128i x) { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, weight), colour), 8); };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(fade(_mm_unpacklo_epi8(s, zero)), fade(_mm_unpackhi_epi8(s, zero))));
    }
    if (i < n) FadeTowardPlain(out + i, source + i, n - i, w, premultiplied);
}

} // namespace

WeightedMixFn GetWeightedMixSse2() { return &WeightedMixSse2; }
TableMixFn GetTableMixSse2() { return &TableMixSse2; }
PolySmoothRunFn GetPolySmoothRunSse2() { return &PolySmoothRunSse2; }
FadeTowardFn GetFadeTowardSse2() { return &FadeTowardSse2; }

const RowFn* GetRowsSse2() { return kRows; }
RowFn GetOverAlphaRowSse2(bool fade) {
    return fade ? &COverRows<PixelsSse2>::Row<true> : &COverRows<PixelsSse2>::Row<false>;
}
const SmoothPasses* GetSmoothPassesSse2() { return &kSmoothPasses; }

#else

const RowFn* GetRowsSse2() { return nullptr; }
RowFn GetOverAlphaRowSse2(bool) { return nullptr; }
WeightedMixFn GetWeightedMixSse2() { return nullptr; }
TableMixFn GetTableMixSse2() { return nullptr; }
PolySmoothRunFn GetPolySmoothRunSse2() { return nullptr; }
FadeTowardFn GetFadeTowardSse2() { return nullptr; }
const SmoothPasses* GetSmoothPassesSse2() { return nullptr; }

#endif
