#pragma once
// The lane type of the vector rows: whole 32-bit pixels, four to a 128-bit
// vector (CPixelLanes<16>, for units built with SSE2) or eight to a 256-bit
// one (CPixelLanes<32>, for units built with AVX2). Every row is written once
// over it; each level's file instantiates the rows with its own lanes and
// flags. Only the operations a level does differently are told apart here.
//
// On 256 bits the unpacks, packs and in-lane shuffles work within each
// 128-bit half. After unpacking a vector's bytes to 16-bit lanes the low
// half holds pixels LowPixel(0..kPixels/2 - 1) (0 1, or 0 1 | 4 5), the high
// half the next two of each 128-bit half; packing the two back restores the
// pixel order.
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

// The vector types of each width (named here: as template arguments they
// would lose their alignment attributes).
template <int kBytes> struct CLaneTypes;
template <> struct CLaneTypes<16> {
    using V = __m128i;
    using F = __m128;
};
template <> struct CLaneTypes<32> {
    using V = __m256i;
    using F = __m256;
};

// An operation of each width, by the instruction of each.
#define QM_LANES_BINARY(name, narrow, wide)                                                                           \
    static V name(V a, V b) {                                                                                         \
        if constexpr (kWide) return wide(a, b);                                                                       \
        else return narrow(a, b);                                                                                     \
    }
#define QM_LANES_UNARY(result, name, argument, narrow, wide)                                                          \
    static result name(argument x) {                                                                                  \
        if constexpr (kWide) return wide(x);                                                                          \
        else return narrow(x);                                                                                        \
    }
#define QM_LANES_SHIFT(name, narrow, wide)                                                                            \
    static V name(V v, int n) {                                                                                       \
        if constexpr (kWide) return wide(v, n);                                                                       \
        else return narrow(v, n);                                                                                     \
    }

template <int kBytes>
struct CPixelLanes {
    static_assert(kBytes == 16 || kBytes == 32);
    static constexpr bool kWide = kBytes == 32;
    using V = typename CLaneTypes<kBytes>::V;
    using F = typename CLaneTypes<kBytes>::F;
    static constexpr int kPixels = kBytes / 4, kAllLanes = (1 << kPixels) - 1;
    // MaskBytes of a vector whose every byte is set.
    static constexpr int kAllBytes = kWide ? -1 : 0xFFFF;
    // One byte per pixel as a single word.
    using Marks = std::conditional_t<kWide, uint64_t, uint32_t>;

    // The pixel that lane k of the low unpack holds (k < kPixels / 2); the
    // high unpack holds LowPixel(k) + 2.
    static constexpr int LowPixel(int k) { return k < 2 ? k : k + 2; }

    // ---- Making, loading and storing ------------------------------------

    static V Zero() {
        if constexpr (kWide) return _mm256_setzero_si256();
        else return _mm_setzero_si128();
    }
    QM_LANES_UNARY(V, Set, int32_t, _mm_set1_epi32, _mm256_set1_epi32)
    QM_LANES_UNARY(V, Set16, int16_t, _mm_set1_epi16, _mm256_set1_epi16)
    QM_LANES_UNARY(V, Set8, char, _mm_set1_epi8, _mm256_set1_epi8)
    // Each pixel's four 16-bit lanes b g r a.
    static V Set16x4(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
        const short sb = short(b), sg = short(g), sr = short(r), sa = short(a);
        if constexpr (kWide)
            return _mm256_setr_epi16(sb, sg, sr, sa, sb, sg, sr, sa, sb, sg, sr, sa, sb, sg, sr, sa);
        else return _mm_setr_epi16(sb, sg, sr, sa, sb, sg, sr, sa);
    }
    // Lane k holds x[k].
    static V SetLanes(const uint32_t* x) {
        const auto i = [&](int k) { return int32_t(x[k]); };
        if constexpr (kWide) return _mm256_setr_epi32(i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7));
        else return _mm_setr_epi32(i(0), i(1), i(2), i(3));
    }
    // Lane k holds k * step, wrapping as a 32-bit product.
    static V StepLanes(int32_t step) {
        if constexpr (kWide) return _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step));
        else // no 32-bit product before SSE4.1
            return _mm_setr_epi32(0, step, int32_t(uint32_t(step) * 2u), int32_t(uint32_t(step) * 3u));
    }
    template <class T> static V Load(const T* p) {
        if constexpr (kWide) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        else return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    template <class T> static void Store(T* p, V v) {
        if constexpr (kWide) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
        else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    // Lanes whose mark byte is 0 (kPixels marks, first in the low byte).
    static V Unmarked(Marks marks) {
        if constexpr (kWide) return _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(marks))), Zero());
        else {
            const __m128i zero = _mm_setzero_si128();
            const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(marks)), zero), zero);
            return _mm_cmpeq_epi32(wide, zero);
        }
    }
    // Each pixel's 16-bit weight in both halves of its 32-bit lane.
    static V WordPairs(const uint16_t* w) {
        if constexpr (kWide) {
            const __m256i w32 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
            return _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
        } else {
            const __m128i w4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
            return _mm_unpacklo_epi16(w4, w4);
        }
    }
    // Each pixel's weight w[k] over its four 16-bit lanes, for the low and
    // the high unpack of a vector of pixels.
    static void SpreadWeights(const uint32_t* w, V& lo, V& hi) {
        const auto h = [&](int k) { return int16_t(w[k]); };
        if constexpr (kWide) {
            lo = _mm256_set_epi16(h(5), h(5), h(5), h(5), h(4), h(4), h(4), h(4), h(1), h(1), h(1), h(1), h(0), h(0),
                                  h(0), h(0));
            hi = _mm256_set_epi16(h(7), h(7), h(7), h(7), h(6), h(6), h(6), h(6), h(3), h(3), h(3), h(3), h(2), h(2),
                                  h(2), h(2));
        } else {
            lo = _mm_set_epi16(h(1), h(1), h(1), h(1), h(0), h(0), h(0), h(0));
            hi = _mm_set_epi16(h(3), h(3), h(3), h(3), h(2), h(2), h(2), h(2));
        }
    }
    // Four 16-bit entries per pixel, in the order of the low and the high
    // unpack of a vector of pixels.
    static void LoadQuads(const uint16_t* p, V& lo, V& hi) {
        if constexpr (kWide) {
            const __m256i first = Load(p), second = Load(p + 16);
            lo = _mm256_permute2x128_si256(first, second, 0x20);
            hi = _mm256_permute2x128_si256(first, second, 0x31);
        } else {
            lo = Load(p);
            hi = Load(p + 8);
        }
    }
    // Pairs loaded side by side (first and second pixel of each pair in
    // turn) put in LoadPairs' order.
    static V PairsInLoadOrder(V pairs) {
        if constexpr (kWide) return _mm256_shuffle_epi32(pairs, 0xD8);
        else return _mm_shuffle_epi32(pairs, 0xD8);
    }
    // The two pixels p, p + 1 at base + at(k) for k < kPixels / 2, laid out
    // as the low unpack's pixels followed by the high unpack's (pixels p of
    // pairs 0 1, then pixels p + 1, in each 128-bit half).
    template <class At> static V LoadPairs(const uint32_t* base, At at) {
        const auto pair = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at(k))); };
        if constexpr (kWide) {
            const __m256i loaded = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(pair(0), pair(1))),
                                                           _mm_unpacklo_epi64(pair(2), pair(3)), 1);
            return _mm256_shuffle_epi32(loaded, 0xD8);
        } else return _mm_unpacklo_epi32(pair(0), pair(1));
    }
    // The low bytes of table[index] for each lane's index (the table may be
    // read four bytes from each index).
    static V LookupBytes(const uint8_t* table, V index) {
        if constexpr (kWide)
            return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 1), Set(255));
        else {
            alignas(16) uint32_t at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
            return _mm_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
        }
    }

    // ---- Bitwise and 32-bit lanes ----------------------------------------

    QM_LANES_BINARY(And, _mm_and_si128, _mm256_and_si256)
    QM_LANES_BINARY(AndNot, _mm_andnot_si128, _mm256_andnot_si256) // b where a is clear
    QM_LANES_BINARY(Or, _mm_or_si128, _mm256_or_si256)
    QM_LANES_BINARY(Xor, _mm_xor_si128, _mm256_xor_si256)
    // a where the whole lane of m is set, else b.
    static V Select(V m, V a, V b) {
        if constexpr (kWide) return _mm256_blendv_epi8(b, a, m);
        else return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    QM_LANES_SHIFT(Shr32, _mm_srli_epi32, _mm256_srli_epi32)
    QM_LANES_SHIFT(Sar32, _mm_srai_epi32, _mm256_srai_epi32)
    QM_LANES_SHIFT(Shl32, _mm_slli_epi32, _mm256_slli_epi32)
    QM_LANES_BINARY(Add32, _mm_add_epi32, _mm256_add_epi32)
    QM_LANES_BINARY(Sub32, _mm_sub_epi32, _mm256_sub_epi32)
    QM_LANES_BINARY(Eq32, _mm_cmpeq_epi32, _mm256_cmpeq_epi32)
    QM_LANES_BINARY(Gt32, _mm_cmpgt_epi32, _mm256_cmpgt_epi32)
    // The low 32 bits of each 32-bit product.
    static V Mul32(V a, V b) {
        if constexpr (kWide) return _mm256_mullo_epi32(a, b);
        else { // no 32-bit product before SSE4.1: the even and the odd lanes apart
            const __m128i even = _mm_mul_epu32(a, b);
            const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
            return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
        }
    }
    QM_LANES_BINARY(Eq8, _mm_cmpeq_epi8, _mm256_cmpeq_epi8)
    static int Mask32(V m) {
        if constexpr (kWide) return _mm256_movemask_ps(_mm256_castsi256_ps(m));
        else return _mm_movemask_ps(_mm_castsi128_ps(m));
    }
    QM_LANES_UNARY(int, MaskBytes, V, _mm_movemask_epi8, _mm256_movemask_epi8)
    QM_LANES_BINARY(AddSat8, _mm_adds_epu8, _mm256_adds_epu8)
    QM_LANES_BINARY(UnpackLo32, _mm_unpacklo_epi32, _mm256_unpacklo_epi32)
    QM_LANES_BINARY(UnpackHi32, _mm_unpackhi_epi32, _mm256_unpackhi_epi32)
    // The 32-bit lanes in pixel order after kPacks rounds of packing two
    // vectors into one (nothing to do where the vector is one 128-bit half).
    template <int kPacks> static V InPixelOrder(V v) {
        static_assert(kPacks == 1 || kPacks == 2);
        if constexpr (!kWide) return v;
        else if constexpr (kPacks == 1) return _mm256_permute4x64_epi64(v, 0xD8);
        else return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }

    // ---- 16-bit lanes ------------------------------------------------------

    QM_LANES_BINARY(UnpackLo8, _mm_unpacklo_epi8, _mm256_unpacklo_epi8)
    QM_LANES_BINARY(UnpackHi8, _mm_unpackhi_epi8, _mm256_unpackhi_epi8)
    // Word kWord of each pixel's four in all four.
    template <int kWord> static V BroadcastWord(V v) {
        constexpr int kPick = kWord * 0x55;
        if constexpr (kWide) return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, kPick), kPick);
        else return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, kPick), kPick);
    }
    static V BroadcastAlpha16(V v) { return BroadcastWord<3>(v); }
    // The low 16 bits of each 16-bit product: exact on 32-bit lanes whose
    // values and products stay below 2^16.
    QM_LANES_BINARY(Mul16, _mm_mullo_epi16, _mm256_mullo_epi16)
    // Pairs of signed 16-bit products summed to 32 bits.
    QM_LANES_BINARY(MulAdd16, _mm_madd_epi16, _mm256_madd_epi16)
    QM_LANES_BINARY(Add16, _mm_add_epi16, _mm256_add_epi16)
    QM_LANES_BINARY(Sub16, _mm_sub_epi16, _mm256_sub_epi16)
    QM_LANES_BINARY(Min16, _mm_min_epi16, _mm256_min_epi16)
    QM_LANES_BINARY(Max16, _mm_max_epi16, _mm256_max_epi16)
    QM_LANES_BINARY(Gt16, _mm_cmpgt_epi16, _mm256_cmpgt_epi16)
    QM_LANES_BINARY(Eq16, _mm_cmpeq_epi16, _mm256_cmpeq_epi16)
    QM_LANES_SHIFT(Shr16, _mm_srli_epi16, _mm256_srli_epi16)
    QM_LANES_SHIFT(Shl16, _mm_slli_epi16, _mm256_slli_epi16)
    // Shifts by a count held in a register.
    static V ShrCount16(V v, int n) {
        if constexpr (kWide) return _mm256_srl_epi16(v, _mm_cvtsi32_si128(n));
        else return _mm_srl_epi16(v, _mm_cvtsi32_si128(n));
    }
    static V SarCount16(V v, int n) {
        if constexpr (kWide) return _mm256_sra_epi16(v, _mm_cvtsi32_si128(n));
        else return _mm_sra_epi16(v, _mm_cvtsi32_si128(n));
    }
    static int First16(V v) {
        if constexpr (kWide) return _mm256_extract_epi16(v, 0);
        else return _mm_extract_epi16(v, 0);
    }
    // To bytes with unsigned saturation; the signed packs to the next narrower lane.
    QM_LANES_BINARY(Pack16, _mm_packus_epi16, _mm256_packus_epi16)
    QM_LANES_BINARY(PackSigned16, _mm_packs_epi16, _mm256_packs_epi16)
    QM_LANES_BINARY(PackSigned32, _mm_packs_epi32, _mm256_packs_epi32)

    // ---- Single floats -----------------------------------------------------

    QM_LANES_UNARY(F, SetF, float, _mm_set1_ps, _mm256_set1_ps)
    QM_LANES_UNARY(F, ToFloat, V, _mm_cvtepi32_ps, _mm256_cvtepi32_ps)
    QM_LANES_UNARY(V, TruncateF, F, _mm_cvttps_epi32, _mm256_cvttps_epi32)
    static F AddF(F a, F b) {
        if constexpr (kWide) return _mm256_add_ps(a, b);
        else return _mm_add_ps(a, b);
    }
    static F MulF(F a, F b) {
        if constexpr (kWide) return _mm256_mul_ps(a, b);
        else return _mm_mul_ps(a, b);
    }
    // About 1 / x (relative error below 1.5 * 2^-12; not the same bits on
    // every processor).
    QM_LANES_UNARY(F, RoughReciprocal, F, _mm_rcp_ps, _mm256_rcp_ps)
    // trunc(x / y) per lane.
    static V DivideTrunc(V x, F y) {
        if constexpr (kWide) return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(x), y));
        else return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(x), y));
    }
};

using PixelsSse2 = CPixelLanes<16>;
using PixelsAvx2 = CPixelLanes<32>;

#undef QM_LANES_BINARY
#undef QM_LANES_SHIFT
#undef QM_LANES_UNARY
