#include "decor/effects/EffectRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "decor/effects/EffectRowsSimd.h"

#include <immintrin.h>

namespace {
// 16-bit unpacks and packs work within each 128-bit half; unpacking low and
// high and packing them again keeps every pixel in its place.
struct V256 {
    using T = __m256i;
    // The colour map gathers its entries from the 1 KB palette, which stays
    // in the first-level cache; the pairs table (512 KB) would not.
    static constexpr bool kGathersEntries = true;
    static constexpr int kPixels = 8;
    static T Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static T Set1(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T m, T b) { return _mm256_andnot_si256(m, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T Add32(T a, T b) { return _mm256_add_epi32(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Mul16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Madd16(T a, T b) { return _mm256_madd_epi16(a, b); }
    static T Srl32(T a, int s) { return _mm256_srli_epi32(a, s); }
    static T Sll32(T a, int s) { return _mm256_slli_epi32(a, s); }
    static T Srl64(T a, int s) { return _mm256_srli_epi64(a, s); }
    // The pairs at the low 16 bits of lanes 0, 2, 4 and 6.
    static T FromPairs(const uint64_t* pairs, const uint32_t* lanes) {
        return _mm256_set_epi64x(
            static_cast<long long>(pairs[lanes[6] & 0xFFFF]), static_cast<long long>(pairs[lanes[4] & 0xFFFF]),
            static_cast<long long>(pairs[lanes[2] & 0xFFFF]), static_cast<long long>(pairs[lanes[0] & 0xFFFF]));
    }
    static T Srl16(T a, int s) { return _mm256_srli_epi16(a, s); }
    static T CmpGt32(T a, T b) { return _mm256_cmpgt_epi32(a, b); }
    static T UnpackLo8(T a, T z) { return _mm256_unpacklo_epi8(a, z); }
    static T UnpackHi8(T a, T z) { return _mm256_unpackhi_epi8(a, z); }
    static T PackUs16(T a, T b) { return _mm256_packus_epi16(a, b); }
    // Each colour byte (c × (256 − a) + t × a) >> 8 by one multiply-add of
    // unsigned weights and signed bytes: with c and t biased by −128 each
    // word is (256 − a)(c − 128) + a(t − 128) = mix − 32768, within the
    // signed range, so its high byte is (mix >> 8) with the top bit flipped.
    // The alpha byte stays c's.
    struct Mixer {
        T weights;
        explicit Mixer(uint32_t a) : weights(_mm256_set1_epi16(static_cast<short>(a << 8 | (256 - a)))) {}
        T operator()(T c, T t) const {
            const T bias = _mm256_set1_epi8(static_cast<char>(0x80)), alpha = Set1(0xFF000000u);
            const T cb = Xor(c, bias), tb = Xor(t, bias);
            const T lo = Srl16(_mm256_maddubs_epi16(weights, UnpackLo8(cb, tb)), 8);
            const T hi = Srl16(_mm256_maddubs_epi16(weights, UnpackHi8(cb, tb)), 8);
            return _mm256_blendv_epi8(Xor(PackUs16(lo, hi), bias), c, alpha);
        }
    };
    static T Gather(const uint32_t* table, T index) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 4);
    }
};

const CEffectRows kRows = effect_rows::MakeRows<V256>();
} // namespace

const CEffectRows* GetAvx2EffectRows() { return &kRows; }
#else
const CEffectRows* GetAvx2EffectRows() { return nullptr; }
#endif
