#include "decor/kinds/MaskRowsSimd.h"

#include <immintrin.h>

namespace {
struct CAvx2Lanes {
    using V = __m256i;
    static constexpr int32_t kWidth = 8;
    static V Set(int32_t v) { return _mm256_set1_epi32(v); }
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Shr(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V Shl(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
};
} // namespace

MaskRowFn GetMaskRowAvx2(EMaskRow kind) { return CMaskRows<CAvx2Lanes>::Get(kind); }
