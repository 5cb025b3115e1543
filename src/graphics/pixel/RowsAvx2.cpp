// Row kernels on AVX2: four pixels per 256-bit vector of 16-bit lanes. The
// unpacking and packing work within 128-bit halves, so pixel order survives.

#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/MixRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include "graphics/pixel/OverRowsSimd.h"
#include "graphics/pixel/PixelLanesAvx2.h"
#include "graphics/pixel/RowLoop.h"

#include <cstring>
#include <immintrin.h>

namespace {

struct LanesAvx2 {
    static constexpr int kPixels = 4;
    __m256i v;

    static LanesAvx2 Pattern(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
        return {_mm256_setr_epi16(short(b), short(g), short(r), short(a), short(b), short(g), short(r), short(a),
                                  short(b), short(g), short(r), short(a), short(b), short(g), short(r), short(a))};
    }
    static LanesAvx2 Add(LanesAvx2 a, LanesAvx2 b) { return {_mm256_add_epi16(a.v, b.v)}; }
    static LanesAvx2 Sub(LanesAvx2 a, LanesAvx2 b) { return {_mm256_sub_epi16(a.v, b.v)}; }
    static LanesAvx2 MulLo(LanesAvx2 a, LanesAvx2 b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
    static LanesAvx2 And(LanesAvx2 a, LanesAvx2 b) { return {_mm256_and_si256(a.v, b.v)}; }
    static LanesAvx2 Or(LanesAvx2 a, LanesAvx2 b) { return {_mm256_or_si256(a.v, b.v)}; }
    static LanesAvx2 Min(LanesAvx2 a, LanesAvx2 b) { return {_mm256_min_epi16(a.v, b.v)}; }
    static LanesAvx2 Max(LanesAvx2 a, LanesAvx2 b) { return {_mm256_max_epi16(a.v, b.v)}; }
    static LanesAvx2 CmpGt(LanesAvx2 a, LanesAvx2 b) { return {_mm256_cmpgt_epi16(a.v, b.v)}; }
    static LanesAvx2 CmpEq(LanesAvx2 a, LanesAvx2 b) { return {_mm256_cmpeq_epi16(a.v, b.v)}; }
    static LanesAvx2 Select(LanesAvx2 m, LanesAvx2 a, LanesAvx2 b) {
        return {_mm256_or_si256(_mm256_and_si256(m.v, a.v), _mm256_andnot_si256(m.v, b.v))};
    }
    static LanesAvx2 Shr(LanesAvx2 a, int n) { return {_mm256_srl_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesAvx2 Sar(LanesAvx2 a, int n) { return {_mm256_sra_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesAvx2 ShrBy(LanesAvx2 a, LanesAvx2 n) {
        return {_mm256_srl_epi16(a.v, _mm_cvtsi32_si128(_mm256_extract_epi16(n.v, 0)))};
    }
    static LanesAvx2 BroadcastAlpha(LanesAvx2 a) {
        return {_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a.v, 0xFF), 0xFF)};
    }
    static void Load2(const uint32_t* p, LanesAvx2& a, LanesAvx2& b) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i zero = _mm256_setzero_si256();
        a.v = _mm256_unpacklo_epi8(x, zero);
        b.v = _mm256_unpackhi_epi8(x, zero);
    }
    static void Store2(uint32_t* p, LanesAvx2 a, LanesAvx2 b) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(a.v, b.v));
    }
};

} // namespace

namespace pixk {
// Add at full weight is a saturating add of every byte, which the vector
// units do on the packed bytes themselves, eight pixels at a time, without
// widening to 16-bit lanes. The plain path keeps the destination's alpha.
template <bool KeepAlpha>
void AddBytesAvx2(uint32_t* dest, const uint32_t* source, int32_t count) {
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        __m256i r = _mm256_adds_epu8(d, s);
        if (KeepAlpha) r = _mm256_blendv_epi8(r, d, alpha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), r);
    }
    if (i < count) AddBytesTail(dest + i, source + i, count - i, KeepAlpha);
}
template <>
void RowLoop<AddOpaqueS, LanesAvx2>(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t) {
    AddBytesAvx2<false>(dest, source, count);
}
template <>
void RowLoop<AddOpaqueP, LanesAvx2>(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t) {
    AddBytesAvx2<true>(dest, source, count);
}
} // namespace pixk

namespace {

const RowFn kRows[kVectorKernelCount] = {
#define QM_ROW_FN(name) &pixk::RowLoop<pixk::name, LanesAvx2>,
    QM_VECTOR_KERNELS(QM_ROW_FN)
#undef QM_ROW_FN
};

// The bilinear passes, as on SSE2 (see RowsSse2.cpp) but four columns per
// vector; the horizontal pass fetches each column's pixel pair with one
// 64-bit load (faster than a gather instruction on the processors measured).
void SmoothHorizontalAvx2(const uint32_t* row, const SmoothColumns& columns, uint16_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    for (int32_t c = 0; c < columns.count; c += 4) {
        auto pair = [&](int32_t k) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + columns.index[c + k]));
        };
        const __m256i loaded = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(pair(0), pair(1))),
                                                       _mm_unpacklo_epi64(pair(2), pair(3)), 1);
        // Per 128-bit half, two columns' pairs (p0 p1 p0 p1) become p0 p0 p1 p1.
        const __m256i pairs = _mm256_shuffle_epi32(loaded, 0xD8);
        const __m256i p0 = _mm256_unpacklo_epi8(pairs, zero), p1 = _mm256_unpackhi_epi8(pairs, zero);
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.weight + size_t(c) * 4));
        const __m256i h = _mm256_add_epi16(_mm256_slli_epi16(p0, 8), _mm256_mullo_epi16(_mm256_sub_epi16(p1, p0), f));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(c) * 4), h);
    }
}

inline __m256i MixVertical(__m256i h0, __m256i h1, __m256i fy, bool mmx) {
    const __m256i high = _mm256_set1_epi16(short(0xFF00)), low = _mm256_set1_epi16(255);
    const __m256i a = _mm256_add_epi16(
        _mm256_and_si256(h0, high),
        _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(h1, 8), _mm256_srli_epi16(h0, 8)), fy));
    if (mmx) return _mm256_srli_epi16(a, 8);
    const __m256i l0 = _mm256_and_si256(h0, low);
    const __m256i b = _mm256_add_epi16(_mm256_slli_epi16(l0, 8),
                                       _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(h1, low), l0), fy));
    return _mm256_srli_epi16(_mm256_add_epi16(a, _mm256_srli_epi16(b, 8)), 8);
}

template <bool Mmx>
void SmoothVerticalRowAvx2(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, uint32_t* out) {
    const __m256i w = _mm256_set1_epi16(short(fy));
    auto eight = [&](int32_t i) {
        auto load = [](const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
        const size_t o = size_t(i) * 4;
        // Packing works within 128-bit halves: columns 0 1 4 5 | 2 3 6 7.
        const __m256i packed = _mm256_packus_epi16(MixVertical(load(upper + o), load(lower + o), w, Mmx),
                                                   MixVertical(load(upper + o + 16), load(lower + o + 16), w, Mmx));
        return _mm256_permute4x64_epi64(packed, 0xD8);
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), eight(i));
    if (i < n) {
        uint32_t rest[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rest), eight(i));
        std::memcpy(out + i, rest, size_t(n - i) * 4);
    }
}

void SmoothVerticalAvx2(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, bool mmx,
                        uint32_t* out) {
    if (mmx) SmoothVerticalRowAvx2<true>(upper, lower, fy, n, out);
    else SmoothVerticalRowAvx2<false>(upper, lower, fy, n, out);
}

constexpr SmoothPasses kSmoothPasses{&SmoothHorizontalAvx2, &SmoothVerticalAvx2};

// Polygon bilinear samples, eight a step where all eight have their four
// neighbours inside the picture: the positions in 32-bit lanes, each
// pixel's offset y0 * width + x0 as one 16-bit multiply-add, the neighbour
// pairs fetched by 64-bit loads. Vector A holds pixels 0 1 | 4 5 and B
// 2 3 | 6 7, so that packing A with B leaves the pixels in order.
template <bool Mmx>
void PolySmoothRunAvx2T(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n,
                        uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256(), low = _mm256_set1_epi32(255);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i laneU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(du));
    const __m256i laneV = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv));
    const __m256i offset = _mm256_set1_epi32(32767);
    const __m256i strideOne = _mm256_set1_epi32(int32_t(uint32_t(source.width) << 16 | 1u));
    const uint32_t* base = source.pixels;
    const int32_t width = source.width;
    int32_t i = 0;
    while (i < n) {
        if (n - i < 8 || !PolyBlockInside(source, u, v, du, dv, 8)) {
            out[i++] = PolySmoothPixel(source, u, v, Mmx);
            u += du;
            v += dv;
            continue;
        }
        const __m256i uu = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), laneU), offset);
        const __m256i vv = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(v)), laneV), offset);
        const __m256i at = _mm256_madd_epi16(
            _mm256_or_si256(_mm256_srai_epi32(uu, 16), _mm256_slli_epi32(_mm256_srai_epi32(vv, 16), 16)), strideOne);
        alignas(32) int32_t o[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(o), at);
        auto pair = [&](int k, int32_t row) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + o[k] + row));
        };
        auto fetch = [&](int a, int b, int c, int d, int32_t row) {
            return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(pair(a, row), pair(b, row))),
                                           _mm_unpacklo_epi64(pair(c, row), pair(d, row)), 1);
        };
        // Each lane's weight over the four 16-bit lanes of its pixel.
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(uu, 8), low);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(vv, 8), low);
        const __m256i fx2 = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
        const __m256i fy2 = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
        auto horizontal = [&](__m256i loaded, __m256i f) {
            const __m256i pairs = _mm256_shuffle_epi32(loaded, 0xD8); // p0 p0' p1 p1' per half
            const __m256i p0 = _mm256_unpacklo_epi8(pairs, zero), p1 = _mm256_unpackhi_epi8(pairs, zero);
            return _mm256_add_epi16(_mm256_slli_epi16(p0, 8), _mm256_mullo_epi16(_mm256_sub_epi16(p1, p0), f));
        };
        auto mix = [&](int a, int b, int c, int d, __m256i f, __m256i g) {
            return MixVertical(horizontal(fetch(a, b, c, d, 0), f), horizontal(fetch(a, b, c, d, width), f), g, Mmx);
        };
        const __m256i first = mix(0, 1, 4, 5, _mm256_unpacklo_epi32(fx2, fx2), _mm256_unpacklo_epi32(fy2, fy2));
        const __m256i second = mix(2, 3, 6, 7, _mm256_unpackhi_epi32(fx2, fx2), _mm256_unpackhi_epi32(fy2, fy2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(first, second));
        i += 8;
        u += int64_t(du) * 8;
        v += int64_t(dv) * 8;
    }
}

void PolySmoothRunAvx2(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n, bool mmx,
                       uint32_t* out) {
    if (mmx) PolySmoothRunAvx2T<true>(source, u, v, du, dv, n, out);
    else PolySmoothRunAvx2T<false>(source, u, v, du, dv, n, out);
}

// Eight pixels a step: the bytes widened to 16-bit lanes (where a * w +
// b * (256 - w) <= 65280 cannot wrap), each pixel's weight spread over its
// four lanes in the order the unpacking leaves the pixels in.
void WeightedMixAvx2(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* w, int32_t n) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i pd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i w32 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)));
        const __m256i pairs = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
        const __m256i wl = _mm256_unpacklo_epi32(pairs, pairs), wh = _mm256_unpackhi_epi32(pairs, pairs);
        auto mix = [&](__m256i x, __m256i y, __m256i wx) {
            return _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(x, wx), _mm256_mullo_epi16(y, _mm256_sub_epi16(full, wx))), 8);
        };
        const __m256i lo = mix(_mm256_unpacklo_epi8(pa, zero), _mm256_unpacklo_epi8(pb, zero), wl);
        const __m256i hi = mix(_mm256_unpackhi_epi8(pa, zero), _mm256_unpackhi_epi8(pb, zero), wh);
        const __m256i out = _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), pd, alpha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), out);
    }
    if (i < n) WeightedMixPlain(dest + i, a + i, b + i, w + i, n - i);
}

// Eight pixels a step, each channel's 16-bit table index (s << 8 | d) made
// in 32-bit lanes. Blue is looked up by one gather of four bytes per lane
// (the table is padded for the last entry), of which the low byte is kept;
// green and red by plain loads into the stored pixels' bytes, which run
// beside the gather instead of queueing behind two more of them.
void TableMixAvx2(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table) {
    const __m256i low = _mm256_set1_epi32(255), alpha = _mm256_set1_epi32(int(0xFF000000u));
    const int* base = reinterpret_cast<const int*>(table);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i blue = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(s, low), 8), _mm256_and_si256(d, low));
        const __m256i green = _mm256_or_si256(_mm256_and_si256(s, _mm256_set1_epi32(0xFF00)),
                                              _mm256_and_si256(_mm256_srli_epi32(d, 8), low));
        const __m256i red = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(s, 8), _mm256_set1_epi32(0xFF00)),
                                            _mm256_and_si256(_mm256_srli_epi32(d, 16), low));
        const __m256i b = _mm256_and_si256(_mm256_i32gather_epi32(base, blue, 1), low);
        alignas(32) uint32_t greenIndex[8], redIndex[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(greenIndex), green);
        _mm256_store_si256(reinterpret_cast<__m256i*>(redIndex), red);
        const __m256i out = _mm256_or_si256(_mm256_and_si256(d, alpha), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), out);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(dest + i);
        for (int k = 0; k < 8; ++k) {
            bytes[4 * k + 1] = table[greenIndex[k]];
            bytes[4 * k + 2] = table[redIndex[k]];
        }
    }
    if (i < n) TableMixPlain(dest + i, source + i, n - i, table);
}

// Eight pixels a step in 16-bit lanes: w * s + (256 - w) * c <= 65280.
void FadeTowardAvx2(uint32_t* out, const uint32_t* source, int32_t n, uint32_t w, const uint32_t* premultiplied) {
    const __m256i zero = _mm256_setzero_si256(), weight = _mm256_setr_epi16(
        short(w), short(w), short(w), 0, short(w), short(w), short(w), 0, short(w), short(w), short(w), 0, short(w),
        short(w), short(w), 0);
    const short b = short(premultiplied[0]), g = short(premultiplied[1]), r = short(premultiplied[2]);
    const __m256i colour = _mm256_setr_epi16(b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r, 0);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        auto fade = [&](__m256i x) {
            return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, weight), colour), 8);
        };
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(fade(_mm256_unpacklo_epi8(s, zero)), fade(_mm256_unpackhi_epi8(s, zero))));
    }
    if (i < n) FadeTowardPlain(out + i, source + i, n - i, w, premultiplied);
}

// Eight columns a step where they lie within the eight source pixels from
// the first of them (each lane's distance from it is 0..7): one load and one
// permute; within sixteen, two of each. Other runs, and runs whose pixels
// would pass the row's end, are copied column by column.
void ColumnCopyAvx2(uint32_t* dst, const uint32_t* src, const int32_t* columns, int32_t n, int32_t sourceWidth) {
    const __m256i far = _mm256_set1_epi32(~7), farther = _mm256_set1_epi32(~15);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int32_t first = columns[i];
        const __m256i offsets = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)),
                                                 _mm256_set1_epi32(first));
        if (first <= sourceWidth - 8 && _mm256_testz_si256(offsets, far)) {
            const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permutevar8x32_epi32(pixels, offsets));
        } else if (first <= sourceWidth - 16 && _mm256_testz_si256(offsets, farther)) {
            // Within 16 pixels (a reduction down to half): two loads, each
            // lane taking its pixel from the one its offset's bit 3 names.
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first + 8));
            const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28));
            const __m256 pixels = _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, offsets)),
                                                   _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, offsets)),
                                                   pick);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_castps_si256(pixels));
        } else {
            for (int32_t k = i; k < i + 8; ++k) dst[k] = src[columns[k]];
        }
    }
    for (; i < n; ++i) dst[i] = src[columns[i]];
}

} // namespace

WeightedMixFn GetWeightedMixAvx2() { return &WeightedMixAvx2; }
TableMixFn GetTableMixAvx2() { return &TableMixAvx2; }
PolySmoothRunFn GetPolySmoothRunAvx2() { return &PolySmoothRunAvx2; }
FadeTowardFn GetFadeTowardAvx2() { return &FadeTowardAvx2; }
ColumnCopyFn GetColumnCopyAvx2() { return &ColumnCopyAvx2; }

const RowFn* GetRowsAvx2() { return kRows; }
RowFn GetOverAlphaRowAvx2(bool fade) {
    return fade ? &COverRows<PixelsAvx2>::Row<true> : &COverRows<PixelsAvx2>::Row<false>;
}
const SmoothPasses* GetSmoothPassesAvx2() { return &kSmoothPasses; }

#else

const RowFn* GetRowsAvx2() { return nullptr; }
RowFn GetOverAlphaRowAvx2(bool) { return nullptr; }
WeightedMixFn GetWeightedMixAvx2() { return nullptr; }
TableMixFn GetTableMixAvx2() { return nullptr; }
PolySmoothRunFn GetPolySmoothRunAvx2() { return nullptr; }
FadeTowardFn GetFadeTowardAvx2() { return nullptr; }
ColumnCopyFn GetColumnCopyAvx2() { return nullptr; }
const SmoothPasses* GetSmoothPassesAvx2() { return nullptr; }

#endif
