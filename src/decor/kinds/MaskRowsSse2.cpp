#include "decor/kinds/MaskRowsSimd.h"

#include <emmintrin.h>

namespace {
struct CSse2Lanes {
    using V = __m128i;
    static constexpr int32_t kWidth = 4;
    static V Set(int32_t v) { return _mm_set1_epi32(v); }
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Add(V a, V b) { return _mm_add_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Shr(V a, int n) { return _mm_srli_epi32(a, n); }
    static V Shl(V a, int n) { return _mm_slli_epi32(a, n); }
    // Both operands below 2^16 with their high halves 0: the low 16 bits
    // of each product (exact here) land in the low half.
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
};
} // namespace

MaskRowFn GetMaskRowSse2(EMaskRow kind) { return CMaskRows<CSse2Lanes>::Get(kind); }
