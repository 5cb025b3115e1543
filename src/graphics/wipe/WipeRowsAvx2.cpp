#include "graphics/wipe/WipeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

using namespace wipe_rows;

namespace {

// As on SSE2 (see WipeRowsSse2.cpp), eight words a step.
inline __m256i Turn8(__m256i word, __m256i next, __m256i far) {
    const __m256i y = _mm256_or_si256(_mm256_and_si256(word, _mm256_set1_epi32(int32_t(kUpperMask))),
                                      _mm256_and_si256(next, _mm256_set1_epi32(int32_t(kLowerMask))));
    const __m256i odd = _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_and_si256(y, _mm256_set1_epi32(1)));
    return _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi32(y, 1)),
                            _mm256_and_si256(odd, _mm256_set1_epi32(int32_t(kMatrixA))));
}

inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

void NoiseTurn(uint32_t* state, int32_t* words) {
    constexpr int32_t kNear = kStateSize - kShift;
    int32_t k = 0;
    for (; k + 8 <= kNear; k += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + k),
                            Turn8(Load(state + k), Load(state + k + 1), Load(state + k + kShift)));
    for (; k < kNear; ++k) TurnWord(state, k);
    for (; k + 8 < kStateSize; k += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + k),
                            Turn8(Load(state + k), Load(state + k + 1), Load(state + k - kNear)));
    for (; k < kStateSize; ++k) TurnWord(state, k);
    if (!words) return;
    const __m256i b = _mm256_set1_epi32(int32_t(0x9D2C5680u)), c = _mm256_set1_epi32(int32_t(0xEFC60000u));
    const __m256i low = _mm256_set1_epi32(int32_t(kLowerMask));
    for (k = 0; k < kStateSize; k += 8) {
        __m256i y = Load(state + k);
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), b));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15), c));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + k), _mm256_and_si256(y, low));
    }
}

// Eight pixels put back where their marks are 0.
inline void KeepEight(uint32_t* dest, const uint32_t* saved, int64_t eight) {
    const __m256i keep = _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight)), _mm256_setzero_si256());
    __m256i* at = reinterpret_cast<__m256i*>(dest);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(saved)), keep));
}

void KeepUnpicked(uint32_t* dest, const uint32_t* saved, const uint8_t* picked, int32_t n) {
    constexpr int64_t kEightPicked = 0x0101010101010101;
    int32_t i = 0;
    // Thirty-two marks a step: a run picked throughout is passed over, any
    // other put back eight at a time without a test each (within a run of
    // mixed marks such tests go either way).
    const __m256i ones = _mm256_set1_epi8(1);
    for (; i + 32 <= n; i += 32) {
        const __m256i marks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picked + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(marks, ones)) == -1) continue;
        for (int32_t j = i; j < i + 32; j += 8) {
            int64_t eight;
            __builtin_memcpy(&eight, picked + j, 8);
            KeepEight(dest + j, saved + j, eight);
        }
    }
    for (; i + 8 <= n; i += 8) {
        int64_t eight;
        __builtin_memcpy(&eight, picked + i, 8);
        if (eight != kEightPicked) KeepEight(dest + i, saved + i, eight);
    }
    KeepUnpickedPlain(dest + i, saved + i, picked + i, n - i);
}

} // namespace

NoiseTurnFn GetNoiseTurnAvx2() { return &NoiseTurn; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return &KeepUnpicked; }
#else
NoiseTurnFn GetNoiseTurnAvx2() { return nullptr; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return nullptr; }
#endif
