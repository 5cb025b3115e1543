/*
 * Fills the vector interface that the row templates expect with 128-bit SSE2 operations, four
 * pixels to a vector, and builds one table of row functions from it. The templates drive the loops
 * and the tails, while V128 supplies loading, arithmetic, palette reads and the mix. Callers reach
 * the rows through the pointer returned at the end, which is null on processors outside the x86
 * family, so it must be tested before use.
 */
#include "decor/effects/EffectRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "decor/effects/EffectRowsSimd.h"

#include <emmintrin.h>

namespace {
struct V128 {
    using T = __m128i;
    // No gather: the colour map reads two entries at a time from the pairs.
    static constexpr bool kGathersEntries = false;
    // The palette helpers step through the lanes two at a time, so this count has to stay even.
    static constexpr int kPixels = 4;
    static T Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static T Set1(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T AndNot(T m, T b) { return _mm_andnot_si128(m, b); } // b without m
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T Add32(T a, T b) { return _mm_add_epi32(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Madd16(T a, T b) { return _mm_madd_epi16(a, b); }
    static T Srl32(T a, int s) { return _mm_srli_epi32(a, s); }
    static T Sll32(T a, int s) { return _mm_slli_epi32(a, s); }
    static T Srl64(T a, int s) { return _mm_srli_epi64(a, s); }
    // The pairs at the low 16 bits of lanes 0 and 2.
    static T FromPairs(const uint64_t* pairs, const uint32_t* lanes) {
        // The intrinsic takes its high half first, so the pair for pixels 2 and 3 comes before the
        // pair for pixels 0 and 1.
        return _mm_set_epi64x(static_cast<long long>(pairs[lanes[2] & 0xFFFF]),
                              static_cast<long long>(pairs[lanes[0] & 0xFFFF]));
    }
    static T Srl16(T a, int s) { return _mm_srli_epi16(a, s); }
    static T CmpGt32(T a, T b) { return _mm_cmpgt_epi32(a, b); }
    static T UnpackLo8(T a, T z) { return _mm_unpacklo_epi8(a, z); }
    static T UnpackHi8(T a, T z) { return _mm_unpackhi_epi8(a, z); }
    static T PackUs16(T a, T b) { return _mm_packus_epi16(a, b); }
    // Each colour byte (c × (256 − a) + t × a) >> 8 in 16-bit words (below
    // 65536); the alpha byte stays c's.
    struct Mixer {
        T keep, take;
        // Both 16-bit halves of a lane get the same weight, and a must lie in 0..256. For a = 64,
        // c = 100 and t = 200 the sum is 100 × 192 + 200 × 64 = 32000, and the shift by 8 gives
        // 125.
        explicit Mixer(uint32_t a) : keep(Set1((256 - a) << 16 | (256 - a))), take(Set1(a << 16 | a)) {}
        T operator()(T c, T t) const {
            const T zero = _mm_setzero_si128(), alpha = Set1(0xFF000000u);
            // The shift must be logical: sums reach 255 × 256 = 65280, which a signed word would
            // treat as negative. After it each word is at most 255, so the later pack saturates
            // nothing.
            const T lo = Srl16(Add16(Mul16(UnpackLo8(c, zero), keep), Mul16(UnpackLo8(t, zero), take)), 8);
            const T hi = Srl16(Add16(Mul16(UnpackHi8(c, zero), keep), Mul16(UnpackHi8(t, zero), take)), 8);
            return Or(AndNot(alpha, PackUs16(lo, hi)), And(c, alpha));
        }
    };
    // No gather instruction: the indices go through memory.
    static T Gather(const uint32_t* table, T index) {
        alignas(16) uint32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
        // Arguments run from the highest lane down, hence the reversed indices.
        return _mm_set_epi32(static_cast<int>(table[i[3]]), static_cast<int>(table[i[2]]),
                             static_cast<int>(table[i[1]]), static_cast<int>(table[i[0]]));
    }
};

const CEffectRows kRows = effect_rows::MakeRows<V128>();
} // namespace

const CEffectRows* GetSse2EffectRows() { return &kRows; }
#else
const CEffectRows* GetSse2EffectRows() { return nullptr; }
#endif
