#include "decor/effects/EffectRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "decor/effects/EffectRowsSimd.h"

#include <immintrin.h>

#include <type_traits>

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

// The colour map from the pixels' bytes biased by −128 (each byte xored
// with 0x80), where every weight fits a byte (below 256; the only other
// weights are 256 for one colour and 0 for the others): one unsigned-by-signed
// multiply-add of bytes and one of words give Σ w (c − 128) = Σ w c − 32768,
// since the weights sum to 256, and its arithmetic shift by 8 is the
// palette index less 128, read from the palette's middle. No pair of
// products leaves the signed 16-bit range: |Σ w (c − 128)| is at most 128 ×
// 256. The mix takes the biased bytes as they are (see V256::Mixer); its
// alpha pair weighs nothing, so the alpha byte comes out 0 and the pixel's
// own is put back, without a blend.
bool WeightsFitBytes(uint32_t r, uint32_t g, uint32_t b) { return r < 256 && g < 256 && b < 256; }

struct CByteIndex {
    __m256i weights;
    CByteIndex(uint32_t r, uint32_t g, uint32_t b) : weights(V256::Set1(b | g << 8 | r << 16)) {}
    __m256i operator()(__m256i biased) const {
        return _mm256_srai_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(weights, biased), _mm256_set1_epi16(1)), 8);
    }
};

struct CBiasedMixer {
    __m256i weights;
    explicit CBiasedMixer(uint32_t a) {
        const uint64_t w = uint16_t(a << 8 | (256 - a));
        weights = _mm256_set1_epi64x(static_cast<long long>(w | w << 16 | w << 32));
    }
    __m256i operator()(__m256i c, __m256i cb, __m256i tb) const {
        const __m256i lo = V256::Srl16(_mm256_maddubs_epi16(weights, V256::UnpackLo8(cb, tb)), 8);
        const __m256i hi = V256::Srl16(_mm256_maddubs_epi16(weights, V256::UnpackHi8(cb, tb)), 8);
        const __m256i colours = V256::Xor(V256::PackUs16(lo, hi), V256::Set1(0x00808080u));
        return V256::Or(colours, V256::And(c, V256::Set1(0xFF000000u)));
    }
};

void ColorMapRowAvx2(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b) {
    if (!WeightsFitBytes(r, g, b)) return effect_rows::ColorMapRow<V256>(row, n, palette, r, g, b);
    const CByteIndex index(r, g, b);
    const uint32_t* const middle = palette.entries + 128;
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    effect_rows::ForEachBlock<V256>(row, n, [&](__m256i p, int32_t) {
        return V256::Gather(middle, index(V256::Xor(p, bias)));
    });
}

void ColorMapMixRowAvx2(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b,
                        uint32_t a) {
    if (!WeightsFitBytes(r, g, b)) return effect_rows::ColorMapMixRow<V256>(row, n, palette, r, g, b, a);
    const CByteIndex index(r, g, b);
    const CBiasedMixer mix(a);
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    // The entries read biased already where the palette has them so.
    auto run = [&](auto readsBiased) {
        const uint32_t* const middle = (readsBiased ? palette.biased : palette.entries) + 128;
        effect_rows::ForEachBlock<V256>(row, n, [&](__m256i p, int32_t) {
            const __m256i biased = V256::Xor(p, bias);
            const __m256i entries = V256::Gather(middle, index(biased));
            return mix(p, biased, readsBiased ? entries : V256::Xor(entries, bias));
        });
    };
    if (palette.biased) run(std::true_type{});
    else run(std::false_type{});
}

const CEffectRows kRows = [] {
    CEffectRows rows = effect_rows::MakeRows<V256>();
    rows.colorMap = ColorMapRowAvx2;
    rows.colorMapMix = ColorMapMixRowAvx2;
    return rows;
}();
} // namespace

const CEffectRows* GetAvx2EffectRows() { return &kRows; }
#else
const CEffectRows* GetAvx2EffectRows() { return nullptr; }
#endif
