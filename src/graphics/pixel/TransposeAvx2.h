#pragma once
// Included only by code that runs where the processor has AVX2 (units built
// for it, or functions that carry its target).
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Eight rows of eight 32-bit words turned about their diagonal, in place.
__attribute__((target("avx2"), always_inline)) inline void TransposeWords8(__m256i (&v)[8]) {
    __m256i t[8];
    for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_epi32(v[k], v[k + 1]);
        t[k + 1] = _mm256_unpackhi_epi32(v[k], v[k + 1]);
    }
    // Within each 128-bit half: 4 x 4 blocks turned; u[4g + c] holds, in
    // half h, column 4h + c of rows 4g..4g+3.
    __m256i u[8];
    for (int k = 0; k < 8; k += 4) {
        u[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]);
        u[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
        u[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]);
        u[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
        v[k + 4] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
    }
}
#endif
