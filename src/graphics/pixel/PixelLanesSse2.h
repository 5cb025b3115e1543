#pragma once
// Whole 32-bit pixels, four to a 128-bit vector, for the row templates that
// work on pixels rather than 16-bit channel lanes. Only for units built with
// SSE2.
#include <cstdint>
#include <emmintrin.h>

struct PixelsSse2 {
    using V = __m128i;
    static constexpr int kPixels = 4, kAllLanes = 15;
    static V Zero() { return _mm_setzero_si128(); }
    static V Set(int32_t x) { return _mm_set1_epi32(x); }
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Shr32(V v, int n) { return _mm_srli_epi32(v, n); }
    static V Shl32(V v, int n) { return _mm_slli_epi32(v, n); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Select(V m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    static int Mask32(V m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V BroadcastAlpha16(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
    // The low 16 bits of each 16-bit product: exact on 32-bit lanes whose
    // values and products stay below 2^16.
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Shr16(V v, int n) { return _mm_srli_epi16(v, n); }
    static V Pack16(V a, V b) { return _mm_packus_epi16(a, b); }
};
