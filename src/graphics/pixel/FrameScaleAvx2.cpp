// The frame scaler's rows on AVX2: eight pixels per step, the samples
// fetched with the gather instruction.

#include "graphics/pixel/FrameScaleRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace {

__m256i Gather8(const uint32_t* row, const int32_t* index) {
    const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index));
    // Indices count pixels, and the scale of 4 turns them into byte offsets. Nothing checks them
    // against the row's length.
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), i, 4);
}

// (a × (256 − f) + b × f) >> 8 on 16-bit lanes; g = 256 − f.
__m256i Mix16(__m256i a, __m256i b, __m256i f, __m256i g) {
    // Needs a and b up to 255 and f from 0 to 256: the sum then peaks at 65280 and fits an
    // unsigned lane. For a = 100, b = 200, f = 64 it gives 32000 >> 8 = 125.
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
}

void NearestRowAvx2(uint32_t* out, const uint32_t* row, const int32_t* first, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Gather8(row, first + i));
    // The plain loop takes the last 0 to 7 pixels. row is not advanced, since the indices count
    // from its start.
    CPlainFrameScaler::NearestRowPlain(out + i, row, first + i, count - i);
}

void SmoothRowAvx2(uint32_t* out, const uint32_t* upper, const uint32_t* lower, const CFrameColumns& columns,
                   int count, uint32_t fy) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k256 = _mm256_set1_epi16(256);
    const __m256i vy = _mm256_set1_epi16(static_cast<short>(fy));
    const __m256i gy = _mm256_sub_epi16(k256, vy);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const int32_t* c = columns.first + i;
        const int32_t* d = columns.second + i;
        const __m256i u0 = Gather8(upper, c), u1 = Gather8(upper, d);
        const __m256i l0 = Gather8(lower, c), l1 = Gather8(lower, d);
        // The byte unpacks work within each 128-bit half (pixels 0, 1 | 4, 5
        // low; 2, 3 | 6, 7 high); the weights are spread the same way.
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.weight + i));
        // Copies the weight into the upper 16 bits, so 0x00000040 becomes 0x00400040 and the
        // unpacks below give all four channels the same weight.
        const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
        const __m256i fLo = _mm256_unpacklo_epi32(w2, w2), fHi = _mm256_unpackhi_epi32(w2, w2);
        const __m256i gLo = _mm256_sub_epi16(k256, fLo), gHi = _mm256_sub_epi16(k256, fHi);
        const __m256i aLo = Mix16(_mm256_unpacklo_epi8(u0, zero), _mm256_unpacklo_epi8(u1, zero), fLo, gLo);
        const __m256i aHi = Mix16(_mm256_unpackhi_epi8(u0, zero), _mm256_unpackhi_epi8(u1, zero), fHi, gHi);
        const __m256i bLo = Mix16(_mm256_unpacklo_epi8(l0, zero), _mm256_unpacklo_epi8(l1, zero), fLo, gLo);
        const __m256i bHi = Mix16(_mm256_unpackhi_epi8(l0, zero), _mm256_unpackhi_epi8(l1, zero), fHi, gHi);
        // The horizontal mixes have already dropped their fractions, so swapping the two stages
        // could change pixels and break the match with the plain rows.
        const __m256i lo = Mix16(aLo, bLo, vy, gy), hi = Mix16(aHi, bHi, vy, gy);
        // The pack also works within each 128-bit half, which undoes the unpack order without a
        // permute.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    const CFrameColumns tail{columns.first + i, columns.second + i, columns.weight + i};
    CPlainFrameScaler::SmoothRowPlain(out + i, upper, lower, tail, count - i, fy);
}

constexpr FrameScaleRows kRows{NearestRowAvx2, SmoothRowAvx2};

} // namespace

// This does not test the processor; the caller must know AVX2 is present before running these
// rows.
const FrameScaleRows* GetFrameScaleRowsAvx2() { return &kRows; }

#else

const FrameScaleRows* GetFrameScaleRowsAvx2() { return nullptr; }

#endif
