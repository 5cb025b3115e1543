#include "graphics/draw/FadeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {
// Eight pixels per step, as the SSE2 row.
__m256i Mix(__m256i a, __m256i b, __m256i k, __m256i m) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), k),
                                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), m)),
                                         8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), k),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), m)),
                                         8);
    return _mm256_packus_epi16(lo, hi); // unpack and pack stay within each 128-bit half
}

void Row(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t k, uint32_t m, bool alphaFromA) {
    const __m256i vk = _mm256_set1_epi16(int16_t(k)), vm = _mm256_set1_epi16(int16_t(m));
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i mixed = _mm256_or_si256(_mm256_and_si256(Mix(va, vb, vk, vm), rgb),
                                              _mm256_and_si256(alphaFromA ? va : vd, alpha));
        const __m256i same =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(va, vb), rgb), _mm256_setzero_si256());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), _mm256_blendv_epi8(mixed, va, same));
    }
    CrossFadeRowPlain(dest + i, a + i, b + i, n - i, k, m, alphaFromA);
}
} // namespace

CrossFadeRowFn GetCrossFadeRowAvx2() { return &Row; }
#else
CrossFadeRowFn GetCrossFadeRowAvx2() { return nullptr; }
#endif
