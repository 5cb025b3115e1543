#include "decor/effects/EffectRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// The colour map 64 pixels at a time without a memory read per pixel: the
// 64 palette indices are gathered into the bytes of one register, and each
// byte plane of the palette (256 bytes = four registers) is looked up with
// two 128-byte permutes, picked by the index's top bit. Two rounds of
// unpacks turn the four planes back into pixels. Everything the rows read
// stays in registers, so the pass runs at the speed of the frame's memory.
// Every other row of the level is the AVX2 row.

namespace {

// Byte q of the gathered indices holds pixel 16·m + 4·L + t, where L = q / 16,
// m = q / 4 mod 4 and t = q mod 4: the unpacks of Transpose then put pixel
// 16·m + d in lane d of output register m. The index sits in byte 1 of each
// 32-bit sum, and a permute reads two sum registers (m mod 2 picks which).
struct CGatherOrder {
    alignas(64) uint8_t bytes[64];
    constexpr CGatherOrder() : bytes() {
        for (int q = 0; q < 64; ++q) {
            const int lane = q >> 4, m = (q >> 2) & 3, t = q & 3;
            bytes[q] = uint8_t((m & 1) * 64 + (4 * lane + t) * 4 + 1);
        }
    }
};
constexpr CGatherOrder kGatherOrder;
// The bytes of registers 2 and 3 (m ≥ 2) in the gathered indices.
constexpr __mmask64 kUpperPixels = 0xFF00FF00FF00FF00ull;

// The high bytes of the 16-bit words of two registers unpacked low and high
// from one register of bytes, back in that register's order.
struct CHighBytes {
    alignas(64) uint8_t bytes[64];
    constexpr CHighBytes() : bytes() {
        for (int q = 0; q < 64; ++q) {
            const int lane = q >> 4, j = q & 15;
            bytes[q] = uint8_t(j < 8 ? 16 * lane + 2 * j + 1 : 64 + 16 * lane + 2 * (j - 8) + 1);
        }
    }
};
constexpr CHighBytes kHighBytes;

constexpr __mmask64 kAlphaBytes = 0x8888888888888888ull;

__mmask16 LaneMask(int32_t count) {
    if (count >= 16) return 0xFFFF;
    return count <= 0 ? 0 : static_cast<__mmask16>((1u << count) - 1);
}

// The palette in registers (kPlanes = 3 when the entries' alpha byte is not
// needed), each byte xor `bias`, and the weights.
template <int kPlanes>
struct CWideMap {
    __m512i plane[kPlanes][4]; // byte plane c, entries 64·j .. 64·j + 63
    __m512i weightBr, weightG, gather;

    CWideMap(const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b, __m512i bias) {
        for (int c = 0; c < kPlanes; ++c) {
            for (int j = 0; j < 4; ++j)
                plane[c][j] = _mm512_xor_si512(_mm512_loadu_si512(palette.planes + c * 256 + j * 64), bias);
        }
        // Words (B, R) times (b, r), and (G, A) times (g, 0), summed in each
        // 32-bit lane: R × r + G × g + B × b < 65536, the index in byte 1.
        // (G, A) come from the pixel shifted down one byte.
        weightBr = _mm512_set1_epi32(static_cast<int>(b | r << 16));
        weightG = _mm512_set1_epi32(static_cast<int>(g));
        gather = _mm512_load_si512(kGatherOrder.bytes);
    }

    __m512i Sum(__m512i p) const {
        const __m512i low = _mm512_set1_epi32(0x00FF00FF);
        return _mm512_add_epi32(_mm512_madd_epi16(_mm512_and_si512(p, low), weightBr),
                                _mm512_madd_epi16(_mm512_and_si512(_mm512_bsrli_epi128(p, 1), low), weightG));
    }

    // The entries of 16 · 4 pixels, as pixels in `out` (the alpha byte is
    // `alpha`'s when only three planes are kept).
    void Look(const __m512i p[4], __m512i out[4], __m512i alpha) const {
        const __m512i low = _mm512_permutex2var_epi8(Sum(p[0]), gather, Sum(p[1]));
        const __m512i high = _mm512_permutex2var_epi8(Sum(p[2]), gather, Sum(p[3]));
        const __m512i index = _mm512_mask_blend_epi8(kUpperPixels, low, high);
        const __mmask64 upper = _mm512_movepi8_mask(index); // entries 128..255
        __m512i bytes[4] = {alpha, alpha, alpha, alpha};
        for (int c = 0; c < kPlanes; ++c) {
            bytes[c] = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(plane[c][0], index, plane[c][1]),
                                              _mm512_permutex2var_epi8(plane[c][2], index, plane[c][3]));
        }
        const __m512i bgLow = _mm512_unpacklo_epi8(bytes[0], bytes[1]), bgHigh = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
        const __m512i raLow = _mm512_unpacklo_epi8(bytes[2], bytes[3]), raHigh = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
        out[0] = _mm512_unpacklo_epi16(bgLow, raLow);
        out[1] = _mm512_unpackhi_epi16(bgLow, raLow);
        out[2] = _mm512_unpacklo_epi16(bgHigh, raHigh);
        out[3] = _mm512_unpackhi_epi16(bgHigh, raHigh);
    }
};

// Runs `block` over 64 pixels at a time; the last block loads and stores
// only the row's own pixels (masked lanes are neither read nor written).
template <class Block>
void ForEach64(uint32_t* row, int32_t n, Block block) {
    __m512i p[4], out[4];
    int32_t i = 0;
    for (; i + 64 <= n; i += 64) {
        for (int m = 0; m < 4; ++m) p[m] = _mm512_loadu_si512(row + i + 16 * m);
        block(p, out);
        for (int m = 0; m < 4; ++m) _mm512_storeu_si512(row + i + 16 * m, out[m]);
    }
    if (i == n) return;
    for (int m = 0; m < 4; ++m) p[m] = _mm512_maskz_loadu_epi32(LaneMask(n - i - 16 * m), row + i + 16 * m);
    block(p, out);
    for (int m = 0; m < 4; ++m) _mm512_mask_storeu_epi32(row + i + 16 * m, LaneMask(n - i - 16 * m), out[m]);
}

void ColorMapRow(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b) {
    const CWideMap<4> map(palette, r, g, b, _mm512_setzero_si512());
    ForEach64(row, n, [&](const __m512i p[4], __m512i out[4]) { map.Look(p, out, _mm512_setzero_si512()); });
}

// The mix (c × (256 − a) + t × a) >> 8 by one multiply-add of unsigned
// weights and signed bytes: with c and t biased by −128 each word is
// (256 − a)(c − 128) + a(t − 128) = mix − 32768, within the signed range, so
// its high byte is (mix >> 8) with the top bit flipped.
void ColorMapMixRow(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b,
                    uint32_t a) {
    const __m512i bias = _mm512_set1_epi8(static_cast<char>(0x80));
    const CWideMap<3> map(palette, r, g, b, bias);
    const __m512i weights = _mm512_set1_epi16(static_cast<short>(a << 8 | (256 - a)));
    const __m512i high = _mm512_load_si512(kHighBytes.bytes);
    ForEach64(row, n, [&](const __m512i p[4], __m512i out[4]) {
        __m512i entries[4];
        map.Look(p, entries, _mm512_setzero_si512());
        for (int m = 0; m < 4; ++m) {
            const __m512i c = _mm512_xor_si512(p[m], bias);
            const __m512i low = _mm512_maddubs_epi16(weights, _mm512_unpacklo_epi8(c, entries[m]));
            const __m512i upper = _mm512_maddubs_epi16(weights, _mm512_unpackhi_epi8(c, entries[m]));
            const __m512i mixed = _mm512_xor_si512(_mm512_permutex2var_epi8(low, high, upper), bias);
            out[m] = _mm512_mask_blend_epi8(kAlphaBytes, mixed, p[m]);
        }
    });
}

} // namespace

// Only the addresses leave this unit: nothing built with its instruction set
// runs before the caller has checked the processor.
const CWideColorMapRows* GetWideColorMapRows() {
    static constexpr CWideColorMapRows kRows{ColorMapRow, ColorMapMixRow};
    return &kRows;
}
#else
const CWideColorMapRows* GetWideColorMapRows() { return nullptr; }
#endif
