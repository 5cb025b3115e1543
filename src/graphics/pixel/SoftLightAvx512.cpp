// SoftLight's row on AVX-512 with byte permutes: every table of the curve
// (SoftLightCurve.h) sits in registers, so a channel costs no memory lookup.
// Built with its own flags; called only where the processor has them.
//
// The work is split in two passes over 256 pixels at a time: the products
// (exponent and log tables) into a small buffer, then the bucket step (bucket
// tables). Each pass keeps its tables in registers; done in one pass, the
// tables outnumber the registers and are read from memory on every step.

#include "graphics/pixel/SoftLightCurve.h"

#if defined(__x86_64__) || defined(__i386__)

#include <array>
#include <immintrin.h>

namespace {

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
// order. The 16-bit halves come from unpacking bytes within 128-bit quarters:
// a quarter's channels 0..7 are in half A, 8..15 in half B.
constexpr std::array<uint8_t, 64> BucketBytes() {
    std::array<uint8_t, 64> index{};
    for (int32_t c = 0; c < 64; ++c) {
        const int32_t quarter = c / 16, channel = c % 16;
        index[size_t(c)] = uint8_t((channel < 8 ? 0 : 64) + 2 * (quarter * 8 + channel % 8));
    }
    return index;
}

alignas(64) constexpr std::array<uint8_t, 64> kBucketBytes = BucketBytes();
alignas(64) constexpr std::array<uint8_t, 64> kPack0 = PackChannels(0), kPack1 = PackChannels(1),
                                              kPack2 = PackChannels(2);
alignas(64) constexpr std::array<uint8_t, 64> kUnpack0 = UnpackChannels(0), kUnpack1 = UnpackChannels(1),
                                              kUnpack2 = UnpackChannels(2), kUnpack3 = UnpackChannels(3);

constexpr __mmask64 kAlphaBytes = 0x8888888888888888ull;

__m512i Load(const void* p) { return _mm512_loadu_si512(p); }

// A 256-entry byte table in four registers. The tables are loaded once per
// row into these: read through the curve inside the loop, they would be
// loaded again on every step, as a store to the row may alias them.
struct Table256 {
    __m512i part[4];
    explicit Table256(const uint8_t* t) : part{Load(t), Load(t + 64), Load(t + 128), Load(t + 192)} {}
};

struct ProductTables {
    __m512i exponent[2], logHigh[2];
    Table256 log0, log1;
    explicit ProductTables(const SoftLightCurve& c)
        : exponent{Load(c.exponentLow), Load(c.exponentLow + 64)}, logHigh{Load(c.logHigh), Load(c.logHigh + 64)},
          log0(c.logLow[0]), log1(c.logLow[1]) {}
};

struct BucketTables {
    Table256 value, split0, split1;
    explicit BucketTables(const SoftLightCurve& c)
        : value(c.bucketValue), split0(c.bucketSplit[0]), split1(c.bucketSplit[1]) {}
};

struct Constants {
    __m512i bucketBytes, zero, oneBytes, one, twoFiftyFour;
};

// y = j * logFixed[d] for 64 channels, as 16-bit halves unpacked within
// 128-bit quarters: half A holds a quarter's channels 0..7, half B its
// channels 8..15 (the final pack undoes that order).
struct Fixed {
    __m512i highA, highB, lowA, lowB;
};

// A 256-entry byte table at every byte of `index`; `high` holds each index's
// top bit. The upper half's bytes take the place of the indices with that bit
// set, and the lower half looks up the rest, so no blend is needed.
[[gnu::always_inline]] inline __m512i Lookup(__m512i index, __mmask64 high, const Table256& table) {
    const __m512i upper = _mm512_mask2_permutex2var_epi8(table.part[2], index, high, table.part[3]);
    return _mm512_mask2_permutex2var_epi8(table.part[0], upper, _knot_mask64(high), table.part[1]);
}

// The products for 64 channels (source bytes s, destination bytes d, any
// order). Inlined, as are the other steps, so that the calls of a loop
// interleave and no call spills the vector registers.
[[gnu::always_inline]] inline Fixed Products(__m512i s, __m512i d, const ProductTables& t, const Constants& k) {
    const __mmask64 sourceHigh = _mm512_movepi8_mask(s), destHigh = _mm512_movepi8_mask(d);
    // The exponent j: its ninth bit is set below 128, where its low byte is
    // 254 - 2s, which stays where the permute is masked off; from 128 up the
    // low byte comes from the table.
    const __m512i index = _mm512_mask_sub_epi8(s, _knot_mask64(sourceHigh), k.twoFiftyFour, _mm512_add_epi8(s, s));
    const __m512i exponentLow = _mm512_mask2_permutex2var_epi8(t.exponent[0], index, sourceHigh, t.exponent[1]);
    const __m512i exponentHigh = _mm512_mask_blend_epi8(sourceHigh, k.oneBytes, k.zero);
    const __m512i exponentA = _mm512_unpacklo_epi8(exponentLow, exponentHigh);
    const __m512i exponentB = _mm512_unpackhi_epi8(exponentLow, exponentHigh);
    // logFixed[d] as a low 16-bit part and a high part that is 0 from 128 up.
    const __m512i log0 = Lookup(d, destHigh, t.log0), log1 = Lookup(d, destHigh, t.log1);
    const __m512i logHigh = _mm512_maskz_permutex2var_epi8(_knot_mask64(destHigh), t.logHigh[0], d, t.logHigh[1]);
    // y < 2^32: its low half is j times log's low part, its high half j
    // times the high part plus the high half of j times the low part.
    Fixed y;
    auto product = [](__m512i exponent, __m512i low, __m512i high, __m512i& yLow) {
        yLow = _mm512_mullo_epi16(exponent, low);
        return _mm512_add_epi16(_mm512_mulhi_epu16(exponent, low), _mm512_mullo_epi16(exponent, high));
    };
    y.highA = product(exponentA, _mm512_unpacklo_epi8(log0, log1), _mm512_unpacklo_epi8(logHigh, k.zero), y.lowA);
    y.highB = product(exponentB, _mm512_unpackhi_epi8(log0, log1), _mm512_unpackhi_epi8(logHigh, k.zero), y.lowB);
    return y;
}

// The channels from their products, in the channels' own order. The low half
// of y is the position within the bucket, the high half the bucket (low
// byte) and n (high byte).
[[gnu::always_inline]] inline __m512i Buckets(const Fixed& y, const BucketTables& t, const Constants& k) {
    const __m512i bucket = _mm512_permutex2var_epi8(y.highA, k.bucketBytes, y.highB);
    const __mmask64 bucketHigh = _mm512_movepi8_mask(bucket);
    const __m512i value = Lookup(bucket, bucketHigh, t.value);
    const __m512i splitLow = Lookup(bucket, bucketHigh, t.split0);
    const __m512i splitHigh = Lookup(bucket, bucketHigh, t.split1);
    const __mmask32 pastA = _mm512_cmpgt_epu16_mask(y.lowA, _mm512_unpacklo_epi8(splitLow, splitHigh));
    const __mmask32 pastB = _mm512_cmpgt_epu16_mask(y.lowB, _mm512_unpackhi_epi8(splitLow, splitHigh));
    const __m512i valueA = _mm512_unpacklo_epi8(value, k.zero), valueB = _mm512_unpackhi_epi8(value, k.zero);
    // A shift of 16 or more leaves 0, as the channel is for n >= 8.
    const __m512i resultA =
        _mm512_srlv_epi16(_mm512_mask_sub_epi16(valueA, pastA, valueA, k.one), _mm512_srli_epi16(y.highA, 8));
    const __m512i resultB =
        _mm512_srlv_epi16(_mm512_mask_sub_epi16(valueB, pastB, valueB, k.one), _mm512_srli_epi16(y.highB, 8));
    return _mm512_packus_epi16(resultA, resultB);
}

// The colour channels of 64 pixels, packed into three vectors.
struct Packed {
    __m512i channels[3];
};

[[gnu::always_inline]] inline Packed PackPixels(const uint32_t* p, const __m512i (&pack)[3]) {
    const __m512i p0 = Load(p), p1 = Load(p + 16), p2 = Load(p + 32), p3 = Load(p + 48);
    return {{_mm512_permutex2var_epi8(p0, pack[0], p1), _mm512_permutex2var_epi8(p1, pack[1], p2),
             _mm512_permutex2var_epi8(p2, pack[2], p3)}};
}

// Stores the colour bytes only: each pixel keeps its own alpha byte.
[[gnu::always_inline]] inline void StorePixels(uint32_t* p, __m512i c0, __m512i c1, __m512i c2,
                                               const __m512i (&unpack)[4]) {
    _mm512_mask_storeu_epi8(p, ~kAlphaBytes, _mm512_permutex2var_epi8(c0, unpack[0], c1));
    _mm512_mask_storeu_epi8(p + 16, ~kAlphaBytes, _mm512_permutex2var_epi8(c0, unpack[1], c1));
    _mm512_mask_storeu_epi8(p + 32, ~kAlphaBytes, _mm512_permutex2var_epi8(c1, unpack[2], c2));
    _mm512_mask_storeu_epi8(p + 48, ~kAlphaBytes, _mm512_permutex2var_epi8(c1, unpack[3], c2));
}

} // namespace

// 256 pixels a pass pair, their colour channels packed (no work goes to
// alpha); then 64 and 16 at a time in one pass; the last pixels by the table.
void SoftLightMixAvx512(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table,
                        const SoftLightCurve& curve) {
    // The index arrays are read by address, not through their member
    // functions: an out-of-line copy of a library function built with this
    // file's flags could be the one the whole program links to.
    const Constants k{Load(&kBucketBytes), _mm512_setzero_si512(), _mm512_set1_epi8(1), _mm512_set1_epi16(1),
                      _mm512_set1_epi8(char(254))};
    const __m512i pack[3] = {Load(&kPack0), Load(&kPack1), Load(&kPack2)};
    const __m512i unpack[4] = {Load(&kUnpack0), Load(&kUnpack1), Load(&kUnpack2), Load(&kUnpack3)};
    const ProductTables productTables(curve);
    const BucketTables bucketTables(curve);
    constexpr int32_t kSteps = 4;
    // Every pixel of a pass pair is read before any is written, so the row
    // may be its own source.
    alignas(64) Fixed products[kSteps][3];
    int32_t i = 0;
    for (; i + 64 * kSteps <= n; i += 64 * kSteps) {
        for (int32_t step = 0; step < kSteps; ++step) {
            const Packed s = PackPixels(source + i + 64 * step, pack), d = PackPixels(dest + i + 64 * step, pack);
            for (int32_t c = 0; c < 3; ++c)
                products[step][c] = Products(s.channels[c], d.channels[c], productTables, k);
        }
        for (int32_t step = 0; step < kSteps; ++step)
            StorePixels(dest + i + 64 * step, Buckets(products[step][0], bucketTables, k),
                        Buckets(products[step][1], bucketTables, k), Buckets(products[step][2], bucketTables, k),
                        unpack);
    }
    for (; i + 64 <= n; i += 64) {
        const Packed s = PackPixels(source + i, pack), d = PackPixels(dest + i, pack);
        __m512i c[3];
        for (int32_t part = 0; part < 3; ++part)
            c[part] = Buckets(Products(s.channels[part], d.channels[part], productTables, k), bucketTables, k);
        StorePixels(dest + i, c[0], c[1], c[2], unpack);
    }
    for (; i + 16 <= n; i += 16) {
        const __m512i d = Load(dest + i);
        const __m512i c = Buckets(Products(Load(source + i), d, productTables, k), bucketTables, k);
        _mm512_storeu_si512(dest + i, _mm512_mask_blend_epi8(kAlphaBytes, c, d));
    }
    if (i < n) TableMixPlain(dest + i, source + i, n - i, table);
}

#endif
