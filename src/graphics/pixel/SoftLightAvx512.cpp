// SoftLight's row on AVX-512 with byte permutes: every table of the curve
// (SoftLightCurve.h) sits in registers, so a channel costs no memory lookup.
// Built with its own flags; called only where the processor has them.

#include "graphics/pixel/SoftLightCurve.h"

#if defined(__x86_64__) || defined(__i386__)

#include <array>
#include <immintrin.h>

namespace {

// Word positions that bring the curve's 32-bit lanes back to channel order.
// The lanes come from two rounds of unpacking within 128-bit quarters: for
// the channel at byte 16q + o of a quarter, lane q * 4 + (o & 3) of the vector
// o >> 2 (0..3). Half A holds each quarter's channels 0..7 (vectors 0 and 1),
// half B its channels 8..15 (vectors 2 and 3); word 2k is a lane's low half.
constexpr std::array<uint16_t, 32> LaneWords(int32_t half, int32_t word) {
    std::array<uint16_t, 32> index{};
    for (int32_t w = 0; w < 32; ++w) {
        const int32_t quarter = w / 8, channel = w % 8 + 8 * half;
        const int32_t vector = (channel / 4) & 1, lane = quarter * 4 + channel % 4;
        index[size_t(w)] = uint16_t(vector * 32 + lane * 2 + word);
    }
    return index;
}

// Byte positions that pack the colour channels of 64 pixels (four vectors)
// into three vectors of 64 channels, and back.
constexpr std::array<uint8_t, 64> PackChannels(int32_t part) {
    std::array<uint8_t, 64> index{};
    for (int32_t c = 0; c < 64; ++c) {
        const int32_t channel = c + 64 * part;
        index[size_t(c)] = uint8_t(4 * (channel / 3) + channel % 3 - 64 * part);
    }
    return index;
}
constexpr std::array<uint8_t, 64> UnpackChannels(int32_t part) {
    // Vector `part` of pixels takes its channels from packed vectors
    // (part > 0 ? part - 1 : 0) and the next; the last from 1 and 2.
    const int32_t first = part == 3 ? 1 : part > 0 ? part - 1 : 0;
    std::array<uint8_t, 64> index{};
    for (int32_t b = 0; b < 64; ++b) {
        const int32_t pixel = 16 * part + b / 4, byte = b % 4;
        index[size_t(b)] = byte < 3 ? uint8_t(3 * pixel + byte - 64 * first) : 0;
    }
    return index;
}

// Byte positions of the buckets (the high halves' low bytes) in channel
// order: a quarter's channels 0..7 from half A, 8..15 from half B.
constexpr std::array<uint8_t, 64> BucketBytes() {
    std::array<uint8_t, 64> index{};
    for (int32_t c = 0; c < 64; ++c) {
        const int32_t quarter = c / 16, channel = c % 16;
        index[size_t(c)] = uint8_t((channel < 8 ? 0 : 64) + 2 * (quarter * 8 + channel % 8));
    }
    return index;
}

alignas(64) constexpr std::array<uint8_t, 64> kBucketBytes = BucketBytes();
alignas(64) constexpr std::array<uint16_t, 32> kLowA = LaneWords(0, 0), kHighA = LaneWords(0, 1),
                                               kLowB = LaneWords(1, 0), kHighB = LaneWords(1, 1);
alignas(64) constexpr std::array<uint8_t, 64> kPack0 = PackChannels(0), kPack1 = PackChannels(1),
                                              kPack2 = PackChannels(2);
alignas(64) constexpr std::array<uint8_t, 64> kUnpack0 = UnpackChannels(0), kUnpack1 = UnpackChannels(1),
                                              kUnpack2 = UnpackChannels(2), kUnpack3 = UnpackChannels(3);

constexpr __mmask64 kAlphaBytes = 0x8888888888888888ull;

__m512i Load(const void* p) { return _mm512_loadu_si512(p); }

// A 256-entry byte table at every byte of `index`; `high` holds each index's
// top bit.
__m512i Lookup(__m512i index, __mmask64 high, const uint8_t* table) {
    const __m512i low = _mm512_permutex2var_epi8(Load(table), index, Load(table + 64));
    const __m512i upper = _mm512_permutex2var_epi8(Load(table + 128), index, Load(table + 192));
    return _mm512_mask_blend_epi8(high, low, upper);
}

struct Constants {
    __m512i lowA, highA, lowB, highB, bucketBytes, zero, ones, exponentTop, one;
};

// The curve's value for 64 channels (source bytes s, destination bytes d, any
// order); the result keeps their order.
__m512i Channels(__m512i s, __m512i d, const SoftLightCurve& curve, const Constants& k) {
    const __mmask64 sourceHigh = _mm512_movepi8_mask(s), destHigh = _mm512_movepi8_mask(d);
    // Bits 16..23 of the exponent's float; its top byte is the same for all.
    const __m512i flipped = _mm512_xor_si512(s, k.ones);
    // Flipped, s < 128 already holds them; from 128 up the table has them at
    // 255 - s.
    const __m512i middle = _mm512_mask2_permutex2var_epi8(Load(curve.exponentBits), flipped, sourceHigh,
                                                          Load(curve.exponentBits + 64));
    const __m512i log0 = Lookup(d, destHigh, curve.logBytes[0]), log1 = Lookup(d, destHigh, curve.logBytes[1]);
    const __m512i log2 = Lookup(d, destHigh, curve.logBytes[2]), log3 = Lookup(d, destHigh, curve.logBytes[3]);
    const __m512i exponentLow = _mm512_unpacklo_epi8(middle, k.exponentTop);
    const __m512i exponentHigh = _mm512_unpackhi_epi8(middle, k.exponentTop);
    const __m512i log01Low = _mm512_unpacklo_epi8(log0, log1), log01High = _mm512_unpackhi_epi8(log0, log1);
    const __m512i log23Low = _mm512_unpacklo_epi8(log2, log3), log23High = _mm512_unpackhi_epi8(log2, log3);
    auto fixed = [](__m512i exponent, __m512i log) {
        // The zero-masked form: the plain one trips a false warning in some
        // compilers' headers.
        return _mm512_maskz_cvttps_epi32(__mmask16(0xFFFF),
                                         _mm512_mul_ps(_mm512_castsi512_ps(exponent), _mm512_castsi512_ps(log)));
    };
    const __m512i y0 = fixed(_mm512_unpacklo_epi16(k.zero, exponentLow), _mm512_unpacklo_epi16(log01Low, log23Low));
    const __m512i y1 = fixed(_mm512_unpackhi_epi16(k.zero, exponentLow), _mm512_unpackhi_epi16(log01Low, log23Low));
    const __m512i y2 =
        fixed(_mm512_unpacklo_epi16(k.zero, exponentHigh), _mm512_unpacklo_epi16(log01High, log23High));
    const __m512i y3 =
        fixed(_mm512_unpackhi_epi16(k.zero, exponentHigh), _mm512_unpackhi_epi16(log01High, log23High));
    // Back to channel order as 16-bit halves: the low half is the position
    // within the bucket, the high half the bucket (low byte) and n (high byte).
    const __m512i lowA = _mm512_permutex2var_epi16(y0, k.lowA, y1), lowB = _mm512_permutex2var_epi16(y2, k.lowB, y3);
    const __m512i highA = _mm512_permutex2var_epi16(y0, k.highA, y1);
    const __m512i highB = _mm512_permutex2var_epi16(y2, k.highB, y3);
    const __m512i bucket = _mm512_permutex2var_epi8(highA, k.bucketBytes, highB);
    const __mmask64 bucketHigh = _mm512_movepi8_mask(bucket);
    const __m512i value = Lookup(bucket, bucketHigh, curve.bucketValue);
    const __m512i splitLow = Lookup(bucket, bucketHigh, curve.bucketSplit[0]);
    const __m512i splitHigh = Lookup(bucket, bucketHigh, curve.bucketSplit[1]);
    const __mmask32 pastA = _mm512_cmpgt_epu16_mask(lowA, _mm512_unpacklo_epi8(splitLow, splitHigh));
    const __mmask32 pastB = _mm512_cmpgt_epu16_mask(lowB, _mm512_unpackhi_epi8(splitLow, splitHigh));
    const __m512i valueA = _mm512_unpacklo_epi8(value, k.zero), valueB = _mm512_unpackhi_epi8(value, k.zero);
    // A shift of 16 or more leaves 0, as the channel is for n >= 8.
    const __m512i resultA =
        _mm512_srlv_epi16(_mm512_mask_sub_epi16(valueA, pastA, valueA, k.one), _mm512_srli_epi16(highA, 8));
    const __m512i resultB =
        _mm512_srlv_epi16(_mm512_mask_sub_epi16(valueB, pastB, valueB, k.one), _mm512_srli_epi16(highB, 8));
    return _mm512_packus_epi16(resultA, resultB);
}

} // namespace

// 64 pixels a step: their 192 colour channels packed into three vectors, so
// no work goes to alpha; then 16 a step; the last pixels by the table.
void SoftLightMixAvx512(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table,
                        const SoftLightCurve& curve) {
    // The index arrays are read by address, not through their member
    // functions: an out-of-line copy of a library function built with this
    // file's flags could be the one the whole program links to.
    const Constants k{Load(&kLowA),           Load(&kHighA),        Load(&kLowB),
                      Load(&kHighB),          Load(&kBucketBytes),  _mm512_setzero_si512(),
                      _mm512_set1_epi8(-1),   _mm512_set1_epi8(0x43), _mm512_set1_epi16(1)};
    const __m512i pack0 = Load(&kPack0), pack1 = Load(&kPack1), pack2 = Load(&kPack2);
    const __m512i unpack0 = Load(&kUnpack0), unpack1 = Load(&kUnpack1);
    const __m512i unpack2 = Load(&kUnpack2), unpack3 = Load(&kUnpack3);
    int32_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i d0 = Load(dest + i), d1 = Load(dest + i + 16), d2 = Load(dest + i + 32), d3 = Load(dest + i + 48);
        const __m512i s0 = Load(source + i), s1 = Load(source + i + 16), s2 = Load(source + i + 32);
        const __m512i s3 = Load(source + i + 48);
        const __m512i c0 = Channels(_mm512_permutex2var_epi8(s0, pack0, s1), _mm512_permutex2var_epi8(d0, pack0, d1),
                                    curve, k);
        const __m512i c1 = Channels(_mm512_permutex2var_epi8(s1, pack1, s2), _mm512_permutex2var_epi8(d1, pack1, d2),
                                    curve, k);
        const __m512i c2 = Channels(_mm512_permutex2var_epi8(s2, pack2, s3), _mm512_permutex2var_epi8(d2, pack2, d3),
                                    curve, k);
        // The colour bytes only: each pixel keeps its own alpha byte.
        _mm512_mask_storeu_epi8(dest + i, ~kAlphaBytes, _mm512_permutex2var_epi8(c0, unpack0, c1));
        _mm512_mask_storeu_epi8(dest + i + 16, ~kAlphaBytes, _mm512_permutex2var_epi8(c0, unpack1, c1));
        _mm512_mask_storeu_epi8(dest + i + 32, ~kAlphaBytes, _mm512_permutex2var_epi8(c1, unpack2, c2));
        _mm512_mask_storeu_epi8(dest + i + 48, ~kAlphaBytes, _mm512_permutex2var_epi8(c1, unpack3, c2));
    }
    for (; i + 16 <= n; i += 16) {
        const __m512i d = Load(dest + i);
        _mm512_storeu_si512(dest + i, _mm512_mask_blend_epi8(kAlphaBytes, Channels(Load(source + i), d, curve, k), d));
    }
    if (i < n) TableMixPlain(dest + i, source + i, n - i, table);
}

#endif
