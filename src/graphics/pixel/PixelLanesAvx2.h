#pragma once
// Whole 32-bit pixels, eight to a 256-bit vector, for the row templates that
// work on pixels rather than 16-bit channel lanes (unpacking and packing stay
// within 128-bit halves, so pixel order survives). Only for units built with
// AVX2.
#include <cstdint>
#include <immintrin.h>

struct PixelsAvx2 {
    using V = __m256i;
    static constexpr int kPixels = 8, kAllLanes = 255;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set(int32_t x) { return _mm256_set1_epi32(x); }
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Shr32(V v, int n) { return _mm256_srli_epi32(v, n); }
    static V Shl32(V v, int n) { return _mm256_slli_epi32(v, n); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Select(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    static int Mask32(V m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V BroadcastAlpha16(V v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
    // The low 16 bits of each 16-bit product: exact on 32-bit lanes whose
    // values and products stay below 2^16.
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Shr16(V v, int n) { return _mm256_srli_epi16(v, n); }
    static V Pack16(V a, V b) { return _mm256_packus_epi16(a, b); }
};
