#include "graphics/wipe/WipeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

using namespace wipe_rows;

namespace {

// Four words of the turn from the words k, k + 1 and the far word, as
// TurnWord computes each.
inline __m128i Turn4(__m128i word, __m128i next, __m128i far) {
    const __m128i y = _mm_or_si128(_mm_and_si128(word, _mm_set1_epi32(int32_t(kUpperMask))),
                                   _mm_and_si128(next, _mm_set1_epi32(int32_t(kLowerMask))));
    const __m128i odd = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(y, _mm_set1_epi32(1)));
    return _mm_xor_si128(_mm_xor_si128(far, _mm_srli_epi32(y, 1)),
                         _mm_and_si128(odd, _mm_set1_epi32(int32_t(kMatrixA))));
}

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The turn four words a step: the words whose far word lies ahead (k below
// 227) read the old state, the rest read far words already turned; every
// step reads its next words before they turn. The last words, which wrap
// round to word 0, go one by one.
void NoiseTurn(uint32_t* state, int32_t* words) {
    constexpr int32_t kNear = kStateSize - kShift;
    int32_t k = 0;
    for (; k + 4 <= kNear; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(state + k),
                         Turn4(Load(state + k), Load(state + k + 1), Load(state + k + kShift)));
    for (; k < kNear; ++k) TurnWord(state, k);
    for (; k + 4 < kStateSize; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(state + k),
                         Turn4(Load(state + k), Load(state + k + 1), Load(state + k - kNear)));
    for (; k < kStateSize; ++k) TurnWord(state, k);
    const __m128i b = _mm_set1_epi32(int32_t(0x9D2C5680u)), c = _mm_set1_epi32(int32_t(0xEFC60000u));
    const __m128i low = _mm_set1_epi32(int32_t(kLowerMask));
    if (!words) return;
    for (k = 0; k < kStateSize; k += 4) {
        __m128i y = Load(state + k);
        y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
        y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 7), b));
        y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 15), c));
        y = _mm_xor_si128(y, _mm_srli_epi32(y, 18));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + k), _mm_and_si128(y, low));
    }
}

// Four pixels put back where their marks are 0.
inline void KeepFour(uint32_t* dest, const uint32_t* saved, int32_t four) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i marks = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    const __m128i keep = _mm_cmpeq_epi32(marks, zero); // lanes put back
    __m128i* at = reinterpret_cast<__m128i*>(dest);
    const __m128i d = _mm_loadu_si128(at);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(saved));
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(keep, s), _mm_andnot_si128(keep, d)));
}

void KeepUnpicked(uint32_t* dest, const uint32_t* saved, const uint8_t* picked, int32_t n) {
    int32_t i = 0;
    // Sixteen marks a step: a run picked throughout is passed over, any
    // other put back four at a time without a test each (within a run of
    // mixed marks such tests go either way).
    const __m128i ones = _mm_set1_epi8(1);
    for (; i + 16 <= n; i += 16) {
        const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picked + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(marks, ones)) == 0xFFFF) continue;
        for (int32_t j = i; j < i + 16; j += 4) {
            int32_t four;
            __builtin_memcpy(&four, picked + j, 4);
            KeepFour(dest + j, saved + j, four);
        }
    }
    for (; i + 4 <= n; i += 4) {
        int32_t four;
        __builtin_memcpy(&four, picked + i, 4);
        if (four != 0x01010101) KeepFour(dest + i, saved + i, four);
    }
    KeepUnpickedPlain(dest + i, saved + i, picked + i, n - i);
}

} // namespace

NoiseTurnFn GetNoiseTurnSse2() { return &NoiseTurn; }
KeepUnpickedFn GetKeepUnpickedSse2() { return &KeepUnpicked; }
#else
NoiseTurnFn GetNoiseTurnSse2() { return nullptr; }
KeepUnpickedFn GetKeepUnpickedSse2() { return nullptr; }
#endif
