#include "graphics/draw/GlyphRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// As on SSE2 (see GlyphRowsSse2.cpp), eight pixels a step. The packs and
// multiply-adds work within 128-bit halves, so the sums come out as pixels
// 0 2 4 6 | 1 3 5 7 and one permute puts them in order.
void Reduce4x4(uint32_t* dest, const uint32_t* const* mask, int32_t n, uint32_t rgb) {
    const __m256i low = _mm256_set1_epi32(255), colour = _mm256_set1_epi32(int32_t(rgb & 0x00FFFFFFu));
    const __m256i ones = _mm256_set1_epi16(1), order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                          _mm256_setzero_si256()};
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 4; ++j)
                acc[j] = _mm256_add_epi32(
                    acc[j],
                    _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask[r] + 4 * i + 8 * j)),
                                     low));
        // acc[j] holds pixels 2j | 2j + 1.
        const __m256i ab = _mm256_madd_epi16(_mm256_packs_epi32(acc[0], acc[1]), ones);
        const __m256i cd = _mm256_madd_epi16(_mm256_packs_epi32(acc[2], acc[3]), ones);
        const __m256i sum =
            _mm256_permutevar8x32_epi32(_mm256_madd_epi16(_mm256_packs_epi32(ab, cd), ones), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i),
                            _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(sum, 4), 24), colour));
    }
    if (i < n) {
        const uint32_t* rest[4] = {mask[0] + 4 * i, mask[1] + 4 * i, mask[2] + 4 * i, mask[3] + 4 * i};
        Reduce4x4RowPlain(dest + i, rest, n - i, rgb);
    }
}

inline __m256i Divide(__m256i x, __m256 y) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(x), y));
}

void Under2x2(uint32_t* dest, const uint32_t* upper, const uint32_t* lower, int32_t n, uint32_t colour) {
    const __m256i low = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(1), order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256 f255 = _mm256_set1_ps(255.0f);
    const __m256i c[3] = {_mm256_set1_epi32(int32_t(colour & 255)), _mm256_set1_epi32(int32_t(colour >> 8 & 255)),
                          _mm256_set1_epi32(int32_t(colour >> 16 & 255))};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        auto load = [&](const uint32_t* p) {
            return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), low);
        };
        // a: pixels 0 1 | 2 3, b: 4 5 | 6 7 (two columns each); the pack and
        // multiply-add leave 0 1 4 5 | 2 3 6 7.
        const __m256i a = _mm256_add_epi32(load(upper + 2 * i), load(lower + 2 * i));
        const __m256i b = _mm256_add_epi32(load(upper + 2 * i + 8), load(lower + 2 * i + 8));
        const __m256i k = _mm256_srli_epi32(
            _mm256_permutevar8x32_epi32(_mm256_madd_epi16(_mm256_packs_epi32(a, b), ones), order), 2);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i da = _mm256_srli_epi32(d, 24);
        const __m256i e = Divide(_mm256_mullo_epi16(_mm256_sub_epi32(low, da), k), f255);
        const __m256i total = _mm256_add_epi32(da, e);
        const __m256 divisor = _mm256_cvtepi32_ps(total);
        __m256i out = _mm256_slli_epi32(total, 24);
        for (int ch = 0; ch < 3; ++ch) {
            const __m256i dc = _mm256_and_si256(_mm256_srli_epi32(d, 8 * ch), low);
            const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi16(dc, da), _mm256_mullo_epi16(c[ch], e));
            out = _mm256_or_si256(out, _mm256_slli_epi32(Divide(sum, divisor), 8 * ch));
        }
        out = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(total, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), out);
    }
    if (i < n) Under2x2RowPlain(dest + i, upper + 2 * i, lower + 2 * i, n - i, colour);
}

} // namespace

Reduce4x4RowFn GetReduce4x4RowAvx2() { return &Reduce4x4; }
Under2x2RowFn GetUnder2x2RowAvx2() { return &Under2x2; }
#else
Reduce4x4RowFn GetReduce4x4RowAvx2() { return nullptr; }
Under2x2RowFn GetUnder2x2RowAvx2() { return nullptr; }
#endif
