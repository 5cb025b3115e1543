// The frame scaler's rows on SSE2: four pixels per step, each byte widened
// to a 16-bit lane so that a × (256 − f) + b × f (at most 65280) fits.

#include "graphics/pixel/FrameScaleRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

namespace {

__m128i Gather4(const uint32_t* row, const int32_t* index) {
    return _mm_setr_epi32(static_cast<int>(row[index[0]]), static_cast<int>(row[index[1]]),
                          static_cast<int>(row[index[2]]), static_cast<int>(row[index[3]]));
}

// (a × (256 − f) + b × f) >> 8 on 16-bit lanes; g = 256 − f.
__m128i Mix16(__m128i a, __m128i b, __m128i f, __m128i g) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), 8);
}

void NearestRowSse2(uint32_t* out, const uint32_t* row, const int32_t* first, int count) {
    // Without a gather instruction the plain loop is as fast as any.
    CPlainFrameScaler::NearestRowPlain(out, row, first, count);
}

void SmoothRowSse2(uint32_t* out, const uint32_t* upper, const uint32_t* lower, const CFrameColumns& columns,
                   int count, uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i vy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i gy = _mm_sub_epi16(k256, vy);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const int32_t* c = columns.first + i;
        const int32_t* d = columns.second + i;
        const __m128i u0 = Gather4(upper, c), u1 = Gather4(upper, d);
        const __m128i l0 = Gather4(lower, c), l1 = Gather4(lower, d);
        // Each pixel's weight in its four 16-bit lanes: pixels 0, 1 in the
        // low half's order, 2, 3 in the high half's.
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.weight + i));
        const __m128i w2 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        const __m128i fLo = _mm_unpacklo_epi32(w2, w2), fHi = _mm_unpackhi_epi32(w2, w2);
        const __m128i gLo = _mm_sub_epi16(k256, fLo), gHi = _mm_sub_epi16(k256, fHi);
        const __m128i aLo = Mix16(_mm_unpacklo_epi8(u0, zero), _mm_unpacklo_epi8(u1, zero), fLo, gLo);
        const __m128i aHi = Mix16(_mm_unpackhi_epi8(u0, zero), _mm_unpackhi_epi8(u1, zero), fHi, gHi);
        const __m128i bLo = Mix16(_mm_unpacklo_epi8(l0, zero), _mm_unpacklo_epi8(l1, zero), fLo, gLo);
        const __m128i bHi = Mix16(_mm_unpackhi_epi8(l0, zero), _mm_unpackhi_epi8(l1, zero), fHi, gHi);
        const __m128i lo = Mix16(aLo, bLo, vy, gy), hi = Mix16(aHi, bHi, vy, gy);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    const CFrameColumns tail{columns.first + i, columns.second + i, columns.weight + i};
    CPlainFrameScaler::SmoothRowPlain(out + i, upper, lower, tail, count - i, fy);
}

constexpr FrameScaleRows kRows{NearestRowSse2, SmoothRowSse2};

} // namespace

const FrameScaleRows* GetFrameScaleRowsSse2() { return &kRows; }

#else

const FrameScaleRows* GetFrameScaleRowsSse2() { return nullptr; }

#endif
