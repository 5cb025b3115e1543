#include "graphics/draw/GlyphRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace {

// The sums of each run of four 32-bit lanes of a, b, c, d (each lane below
// 2^15): [a, b, c, d] per lane of the result.
inline __m128i SumsOfFours(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i ab = _mm_madd_epi16(_mm_packs_epi32(a, b), ones), cd = _mm_madd_epi16(_mm_packs_epi32(c, d), ones);
    return _mm_madd_epi16(_mm_packs_epi32(ab, cd), ones);
}

// Four pixels a step: every mask row's 16 samples masked to their low bytes
// and summed down the four rows, then each pixel's four columns summed.
void Reduce4x4(uint32_t* dest, const uint32_t* const* mask, int32_t n, uint32_t rgb) {
    const __m128i low = _mm_set1_epi32(255), colour = _mm_set1_epi32(int32_t(rgb & 0x00FFFFFFu));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 4; ++j)
                acc[j] = _mm_add_epi32(
                    acc[j], _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask[r] + 4 * (i + j))),
                                          low));
        const __m128i sum = SumsOfFours(acc[0], acc[1], acc[2], acc[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                         _mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(sum, 4), 24), colour));
    }
    if (i < n) {
        const uint32_t* rest[4] = {mask[0] + 4 * i, mask[1] + 4 * i, mask[2] + 4 * i, mask[3] + 4 * i};
        Reduce4x4RowPlain(dest + i, rest, n - i, rgb);
    }
}

// x / y for 0 <= x <= 65025 and 1 <= y <= 255 through single floats: a
// quotient that is whole comes out exact, and any other lies at least 1/255
// from a whole number, far beyond the division's rounding.
inline __m128i Divide(__m128i x, __m128 y) { return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(x), y)); }

// Four pixels a step. Every product below is at most 255 · 255 and every
// sum at most 255 · A <= 65025, so 16-bit products of the 32-bit lanes are
// exact.
void Under2x2(uint32_t* dest, const uint32_t* upper, const uint32_t* lower, int32_t n, uint32_t colour) {
    const __m128i low = _mm_set1_epi32(255), full = _mm_set1_epi32(255), zero = _mm_setzero_si128();
    const __m128 f255 = _mm_set1_ps(255.0f);
    const __m128i c[3] = {_mm_set1_epi32(int32_t(colour & 255)), _mm_set1_epi32(int32_t(colour >> 8 & 255)),
                          _mm_set1_epi32(int32_t(colour >> 16 & 255))};
    const __m128i ones = _mm_set1_epi16(1);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        auto load = [&](const uint32_t* p) {
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low);
        };
        const __m128i a = _mm_add_epi32(load(upper + 2 * i), load(lower + 2 * i));
        const __m128i b = _mm_add_epi32(load(upper + 2 * i + 4), load(lower + 2 * i + 4));
        const __m128i k = _mm_srli_epi32(_mm_madd_epi16(_mm_packs_epi32(a, b), ones), 2);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i da = _mm_srli_epi32(d, 24);
        const __m128i e = Divide(_mm_mullo_epi16(_mm_sub_epi32(full, da), k), f255);
        const __m128i total = _mm_add_epi32(da, e);
        const __m128 divisor = _mm_cvtepi32_ps(total);
        __m128i out = _mm_slli_epi32(total, 24);
        for (int ch = 0; ch < 3; ++ch) {
            const __m128i dc = _mm_and_si128(_mm_srli_epi32(d, 8 * ch), low);
            const __m128i sum = _mm_add_epi32(_mm_mullo_epi16(dc, da), _mm_mullo_epi16(c[ch], e));
            out = _mm_or_si128(out, _mm_slli_epi32(Divide(sum, divisor), 8 * ch));
        }
        // A total of 0 leaves the pixel alone.
        const __m128i none = _mm_cmpeq_epi32(total, zero);
        out = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
    }
    if (i < n) Under2x2RowPlain(dest + i, upper + 2 * i, lower + 2 * i, n - i, colour);
}

} // namespace

Reduce4x4RowFn GetReduce4x4RowSse2() { return &Reduce4x4; }
Under2x2RowFn GetUnder2x2RowSse2() { return &Under2x2; }
#else
Reduce4x4RowFn GetReduce4x4RowSse2() { return nullptr; }
Under2x2RowFn GetUnder2x2RowSse2() { return nullptr; }
#endif
