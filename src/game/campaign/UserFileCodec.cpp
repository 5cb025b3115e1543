#include "game/campaign/UserFileCodec.h"

#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/TransposeAvx2.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
// Slicing-by-8 tables: table[k][n] is the CRC of byte n followed by k zero
// bytes, so eight bytes are folded in per step.
using CCrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CCrcTables MakeCrcTables() {
    CCrcTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (uint32_t n = 0; n < 256; ++n) tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFFU];
    }
    return tables;
}
constexpr CCrcTables kCrc = MakeCrcTables();

// Seed, rotation and added constant of each scrambler. The read-text one
// shifts and adds instead of rotating.
struct CScramblerRule {
    uint32_t seed;
    int rotation;
    uint32_t constant;
};
constexpr CScramblerRule kRules[] = {
    {0x51A7E5EDU, 7, 0x9E3779B9U},  // play blocks
    {0x2545F491U, 11, 0x7F4A7C15U}, // share file
    {0x6C8E9CF5U, 0, 0x3C6EF372U},  // read-text file
};

template <EScrambler Kind>
uint32_t Step(uint32_t state, uint8_t plain) {
    constexpr CScramblerRule rule = kRules[static_cast<int>(Kind)];
    const uint32_t mixed = rule.rotation ? std::rotl(state, rule.rotation) : state + (state << 5);
    return mixed + plain + rule.constant;
}

template <EScrambler Kind, bool Scramble>
uint32_t Code(uint32_t state, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t in = bytes[i];
        const uint8_t out = static_cast<uint8_t>(in ^ (state & 0xFFU));
        bytes[i] = out;
        state = Step<Kind>(state, Scramble ? in : out);
    }
    return state;
}

template <bool Scramble>
uint32_t CodeAs(EScrambler kind, uint32_t state, uint8_t* bytes, size_t count) {
    switch (kind) {
    case EScrambler::kPlay: return Code<EScrambler::kPlay, Scramble>(state, bytes, count);
    case EScrambler::kShare: return Code<EScrambler::kShare, Scramble>(state, bytes, count);
    case EScrambler::kPass: break;
    }
    return Code<EScrambler::kPass, Scramble>(state, bytes, count);
}

// Both passes of opening a sealed block in one walk: the outer pass from
// the key, then the inner one from the start value, two independent chains
// the processor runs side by side.
template <EScrambler Kind>
void OpenBothFrom(uint32_t& outerState, uint32_t& innerState, const uint8_t* from, uint8_t* to, size_t count) {
    uint32_t outer = outerState;
    uint32_t inner = innerState;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t middle = static_cast<uint8_t>(from[i] ^ (outer & 0xFFU));
        outer = Step<Kind>(outer, middle);
        const uint8_t plain = static_cast<uint8_t>(middle ^ (inner & 0xFFU));
        inner = Step<Kind>(inner, plain);
        to[i] = plain;
    }
    outerState = outer;
    innerState = inner;
}

template <EScrambler Kind>
void OpenBoth(uint32_t key, uint8_t* bytes, size_t count) {
    uint32_t inner = kRules[static_cast<int>(Kind)].seed;
    OpenBothFrom<Kind>(key, inner, bytes, bytes, count);
}

// Two blocks opened side by side in plain code: four independent chains a
// step, which the processor overlaps (the wide lanes cost more than they
// give for two blocks).
template <EScrambler Kind>
void OpenPairFrom(uint32_t* outerStates, uint32_t* innerStates, const uint8_t* fromA, const uint8_t* fromB,
                  uint8_t* a, uint8_t* b, size_t count) {
    uint32_t outerA = outerStates[0], outerB = outerStates[1], innerA = innerStates[0], innerB = innerStates[1];
    for (size_t i = 0; i < count; ++i) {
        const uint8_t middleA = static_cast<uint8_t>(fromA[i] ^ (outerA & 0xFFU));
        const uint8_t middleB = static_cast<uint8_t>(fromB[i] ^ (outerB & 0xFFU));
        outerA = Step<Kind>(outerA, middleA);
        outerB = Step<Kind>(outerB, middleB);
        const uint8_t plainA = static_cast<uint8_t>(middleA ^ (innerA & 0xFFU));
        const uint8_t plainB = static_cast<uint8_t>(middleB ^ (innerB & 0xFFU));
        innerA = Step<Kind>(innerA, plainA);
        innerB = Step<Kind>(innerB, plainB);
        a[i] = plainA;
        b[i] = plainB;
    }
    outerStates[0] = outerA;
    outerStates[1] = outerB;
    innerStates[0] = innerA;
    innerStates[1] = innerB;
}

void OpenPairAs(EScrambler kind, uint32_t* outer, uint32_t* inner, const uint8_t* fromA, const uint8_t* fromB,
                uint8_t* a, uint8_t* b, size_t count) {
    switch (kind) {
    case EScrambler::kPlay: OpenPairFrom<EScrambler::kPlay>(outer, inner, fromA, fromB, a, b, count); break;
    case EScrambler::kShare: OpenPairFrom<EScrambler::kShare>(outer, inner, fromA, fromB, a, b, count); break;
    case EScrambler::kPass: OpenPairFrom<EScrambler::kPass>(outer, inner, fromA, fromB, a, b, count); break;
    }
}

void OpenBothAs(EScrambler kind, uint32_t& outer, uint32_t& inner, const uint8_t* from, uint8_t* to, size_t count) {
    switch (kind) {
    case EScrambler::kPlay: OpenBothFrom<EScrambler::kPlay>(outer, inner, from, to, count); break;
    case EScrambler::kShare: OpenBothFrom<EScrambler::kShare>(outer, inner, from, to, count); break;
    case EScrambler::kPass: OpenBothFrom<EScrambler::kPass>(outer, inner, from, to, count); break;
    }
}

#if defined(__x86_64__)
// Several blocks opened side by side: each block's running key is serial
// byte after byte, so the only width there is lies across blocks. Sixteen
// blocks take one lane each; 64 bytes of every block are loaded, turned so
// that a register holds the same four bytes of all sixteen, stepped a byte
// at a time in every lane at once, and turned back.
constexpr size_t kLanes = 16;
constexpr size_t kChunk = 64;
// The compiler's own wide-vector helpers start from an undefined register,
// which it then reports as used before set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The 16 x 16 matrix of 32-bit words in `rows` transposed in place.
__attribute__((target("avx512f"))) void Transpose16(__m512i* rows) {
    __m512i a[16], b[16];
    for (int i = 0; i < 16; i += 2) {
        a[i] = _mm512_unpacklo_epi32(rows[i], rows[i + 1]);
        a[i + 1] = _mm512_unpackhi_epi32(rows[i], rows[i + 1]);
    }
    // Within each 128-bit quarter: 4 x 4 blocks transposed.
    for (int i = 0; i < 16; i += 4) {
        b[i] = _mm512_unpacklo_epi64(a[i], a[i + 2]);
        b[i + 1] = _mm512_unpackhi_epi64(a[i], a[i + 2]);
        b[i + 2] = _mm512_unpacklo_epi64(a[i + 1], a[i + 3]);
        b[i + 3] = _mm512_unpackhi_epi64(a[i + 1], a[i + 3]);
    }
    // b[4g + c] holds, in quarter q, column 4q + c of rows 4g..4g+3. Gather
    // the quarters: first pairs of row groups, then all four.
    for (int c = 0; c < 4; ++c) {
        const __m512i g01even = _mm512_shuffle_i32x4(b[c], b[4 + c], 0x88);  // q0, q2 of g0; q0, q2 of g1
        const __m512i g01odd = _mm512_shuffle_i32x4(b[c], b[4 + c], 0xDD);   // q1, q3 of g0; q1, q3 of g1
        const __m512i g23even = _mm512_shuffle_i32x4(b[8 + c], b[12 + c], 0x88);
        const __m512i g23odd = _mm512_shuffle_i32x4(b[8 + c], b[12 + c], 0xDD);
        rows[c] = _mm512_shuffle_i32x4(g01even, g23even, 0x88);      // column c
        rows[8 + c] = _mm512_shuffle_i32x4(g01even, g23even, 0xDD);  // column 8 + c
        rows[4 + c] = _mm512_shuffle_i32x4(g01odd, g23odd, 0x88);    // column 4 + c
        rows[12 + c] = _mm512_shuffle_i32x4(g01odd, g23odd, 0xDD);   // column 12 + c
    }
}

template <EScrambler Kind>
__attribute__((target("avx512f"))) __m512i MixLanes(__m512i state) {
    constexpr CScramblerRule rule = kRules[static_cast<int>(Kind)];
    const __m512i mixed = rule.rotation ? _mm512_rol_epi32(state, rule.rotation)
                                        : _mm512_add_epi32(state, _mm512_slli_epi32(state, 5));
    return _mm512_add_epi32(mixed, _mm512_set1_epi32(static_cast<int>(rule.constant)));
}

// The first `count` bytes (a multiple of kChunk) of each lane's block
// opened, read at `lanes` and written at `to` (the same or apart); the
// states carry on from and are left in outer/inner.
template <EScrambler Kind>
__attribute__((target("avx512f,avx512bw"))) void OpenLanes(const uint8_t* const* lanes, uint8_t* const* to,
                                                          size_t count, uint32_t* outerStates,
                                                          uint32_t* innerStates) {
    const __m512i low = _mm512_set1_epi32(0xFF);
    const __m512i byLane = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    __m512i outer = _mm512_loadu_si512(outerStates);
    __m512i inner = _mm512_loadu_si512(innerStates);
    for (size_t at = 0; at < count; at += kChunk) {
        __m512i rows[kLanes];
        for (size_t k = 0; k < kLanes; ++k) rows[k] = _mm512_loadu_si512(lanes[k] + at);
        Transpose16(rows);
        for (__m512i& word : rows) {
            __m512i plain[4];
            for (int b = 0; b < 4; ++b) {
                const __m512i coded = _mm512_srli_epi32(word, 8 * b);
                // (coded ^ outer) & 0xFF, and (middle ^ inner) & 0xFF.
                const __m512i middle = _mm512_ternarylogic_epi32(coded, outer, low, 0x28);
                outer = _mm512_add_epi32(MixLanes<Kind>(outer), middle);
                plain[b] = _mm512_ternarylogic_epi32(middle, inner, low, 0x28);
                inner = _mm512_add_epi32(MixLanes<Kind>(inner), plain[b]);
            }
            // The four plain bytes of each lane gathered into its word by
            // packing, as the 256-bit form does (four operations where
            // shifting and merging took six).
            const __m512i low16 = _mm512_packus_epi32(plain[0], plain[1]);
            const __m512i high16 = _mm512_packus_epi32(plain[2], plain[3]);
            word = _mm512_shuffle_epi8(_mm512_packus_epi16(low16, high16), byLane);
        }
        Transpose16(rows);
        for (size_t k = 0; k < kLanes; ++k) _mm512_storeu_si512(to[k] + at, rows[k]);
    }
    _mm512_storeu_si512(outerStates, outer);
    _mm512_storeu_si512(innerStates, inner);
}

// The same in 256-bit registers: two registers of eight lanes each stand
// for the sixteen, stepped side by side so that each hides the other's
// latency, 32 bytes of every block at a time.
constexpr size_t kChunk256 = 32;

template <EScrambler Kind>
__attribute__((target("avx2"))) __m256i MixLanes8(__m256i state) {
    constexpr CScramblerRule rule = kRules[static_cast<int>(Kind)];
    const __m256i mixed = rule.rotation ? _mm256_or_si256(_mm256_slli_epi32(state, rule.rotation),
                                                          _mm256_srli_epi32(state, 32 - rule.rotation))
                                        : _mm256_add_epi32(state, _mm256_slli_epi32(state, 5));
    return _mm256_add_epi32(mixed, _mm256_set1_epi32(static_cast<int>(rule.constant)));
}

// OpenLanes for `count` a multiple of kChunk256.
template <EScrambler Kind>
__attribute__((target("avx2"))) void OpenLanesAvx2(const uint8_t* const* lanes, uint8_t* const* to, size_t count,
                                                  uint32_t* outerStates, uint32_t* innerStates) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i byLane = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                            9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m256i outer[2], inner[2];
    for (int g = 0; g < 2; ++g) {
        outer[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outerStates + 8 * g));
        inner[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(innerStates + 8 * g));
    }
    for (size_t at = 0; at < count; at += kChunk256) {
        __m256i rows[2][8];
        for (size_t g = 0; g < 2; ++g) {
            for (size_t k = 0; k < 8; ++k)
                rows[g][k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[8 * g + k] + at));
            TransposeWords8(rows[g]);
        }
        for (int w = 0; w < 8; ++w) {
            __m256i plain[2][4];
            for (int b = 0; b < 4; ++b) {
                for (int g = 0; g < 2; ++g) {
                    const __m256i coded = _mm256_srli_epi32(rows[g][w], 8 * b);
                    const __m256i middle = _mm256_and_si256(_mm256_xor_si256(coded, outer[g]), low);
                    outer[g] = _mm256_add_epi32(MixLanes8<Kind>(outer[g]), middle);
                    plain[g][b] = _mm256_and_si256(_mm256_xor_si256(middle, inner[g]), low);
                    inner[g] = _mm256_add_epi32(MixLanes8<Kind>(inner[g]), plain[g][b]);
                }
            }
            // The four plain bytes of each lane gathered into its word by
            // packing (no shift and merge a byte): the packs leave, in each
            // half, byte b of its four lanes side by side, and one byte
            // shuffle turns that 4 x 4 block about its diagonal.
            for (int g = 0; g < 2; ++g) {
                const __m256i low16 = _mm256_packus_epi32(plain[g][0], plain[g][1]);
                const __m256i high16 = _mm256_packus_epi32(plain[g][2], plain[g][3]);
                rows[g][w] = _mm256_shuffle_epi8(_mm256_packus_epi16(low16, high16), byLane);
            }
        }
        for (size_t g = 0; g < 2; ++g) {
            TransposeWords8(rows[g]);
            for (size_t k = 0; k < 8; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to[8 * g + k] + at), rows[g][k]);
        }
    }
    for (int g = 0; g < 2; ++g) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outerStates + 8 * g), outer[g]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(innerStates + 8 * g), inner[g]);
    }
}

#pragma GCC diagnostic pop

// The lanes' chunk on the level in use: 64 bytes in 512-bit registers, 32
// in 256-bit ones, 0 without lanes.
size_t LaneChunk() {
    if (VectorLevelAtLeast(VectorLevel::Avx512)) return kChunk;
    if (VectorLevelAtLeast(VectorLevel::Avx2)) return kChunk256;
    return 0;
}

template <EScrambler Kind>
void OpenLanesOnLevel(const uint8_t* const* lanes, uint8_t* const* to, size_t count, uint32_t* outerStates,
                      uint32_t* innerStates) {
    if (VectorLevelAtLeast(VectorLevel::Avx512)) OpenLanes<Kind>(lanes, to, count, outerStates, innerStates);
    else OpenLanesAvx2<Kind>(lanes, to, count, outerStates, innerStates);
}
#endif

uint32_t LittleEndian32(const uint8_t* bytes) {
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) {
        value = (value >> 24) | ((value >> 8) & 0xFF00U) | ((value << 8) & 0xFF0000U) | (value << 24);
    }
    return value;
}

// The CRC register run over the bytes with the tables.
uint32_t CrcByTables(const uint8_t* bytes, size_t count, uint32_t crc) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint32_t low = LittleEndian32(bytes + i) ^ crc;
        const uint32_t high = LittleEndian32(bytes + i + 4);
        crc = kCrc[7][low & 0xFFU] ^ kCrc[6][(low >> 8) & 0xFFU] ^ kCrc[5][(low >> 16) & 0xFFU] ^ kCrc[4][low >> 24] ^
              kCrc[3][high & 0xFFU] ^ kCrc[2][(high >> 8) & 0xFFU] ^ kCrc[1][(high >> 16) & 0xFFU] ^
              kCrc[0][high >> 24];
    }
    for (; i < count; ++i) crc = kCrc[0][(crc ^ bytes[i]) & 0xFFU] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
// Folding with the carry-less multiply: 16 bytes at a time, the register
// kept as a 128-bit remainder-equivalent of what was read (four of them side
// by side over long runs). A block of 128 bits folded D bits further is
// its low half times x^(D+32) and its high half times x^(D-32), mod P, in
// the reflected order; the last remainder and the bytes after it go through
// the tables from a zero register.
__attribute__((target("pclmul,sse2"))) __m128i Fold(__m128i x, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) uint32_t CrcByFolding(const uint8_t* bytes, size_t count, uint32_t crc) {
    const __m128i by64 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4); // x^480, x^544
    const __m128i by16 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0); // x^96, x^160
    auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    __m128i x = _mm_xor_si128(load(0), _mm_cvtsi32_si128(static_cast<int>(crc)));
    size_t i = 16;
    if (count >= 64) {
        __m128i lanes[4] = {x, load(16), load(32), load(48)};
        for (i = 64; i + 64 <= count; i += 64) {
            for (int k = 0; k < 4; ++k) lanes[k] = _mm_xor_si128(Fold(lanes[k], by64), load(i + 16 * static_cast<size_t>(k)));
        }
        x = lanes[0];
        for (int k = 1; k < 4; ++k) x = _mm_xor_si128(Fold(x, by16), lanes[k]);
    }
    for (; i + 16 <= count; i += 16) x = _mm_xor_si128(Fold(x, by16), load(i));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return CrcByTables(bytes + i, count - i, CrcByTables(rest, sizeof rest, 0));
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return can;
}

// The same folding four 128-bit blocks to a register: four registers side
// by side over runs of 256 bytes, folded together and into one register
// of 64 bytes at the end, whose bytes and the rest go on as above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("vpclmulqdq,avx512f"))) __m512i FoldWide(__m512i x, __m512i constants) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, constants, 0x00), _mm512_clmulepi64_epi128(x, constants, 0x11));
}

__attribute__((target("vpclmulqdq,avx512f"))) uint32_t CrcByWideFolding(const uint8_t* bytes, size_t count,
                                                                       uint32_t crc) {
    const __m512i by256 = _mm512_broadcast_i32x4(_mm_set_epi64x(0x1322D1430, 0x11542778A)); // x^2016, x^2080
    const __m512i by64 = _mm512_broadcast_i32x4(_mm_set_epi64x(0x1C6E41596, 0x154442BD4));  // x^480, x^544
    __m512i lanes[4];
    for (size_t k = 0; k < 4; ++k) lanes[k] = _mm512_loadu_si512(bytes + 64 * k);
    lanes[0] = _mm512_xor_si512(lanes[0], _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    size_t i = 256;
    for (; i + 256 <= count; i += 256) {
        for (size_t k = 0; k < 4; ++k) {
            lanes[k] = _mm512_xor_si512(FoldWide(lanes[k], by256), _mm512_loadu_si512(bytes + i + 64 * k));
        }
    }
    __m512i x = lanes[0];
    for (int k = 1; k < 4; ++k) x = _mm512_xor_si512(FoldWide(x, by64), lanes[k]);
    alignas(64) uint8_t rest[64];
    _mm512_store_si512(rest, x);
    return CrcByTables(bytes + i, count - i, CrcByTables(rest, sizeof rest, 0));
}
#pragma GCC diagnostic pop

// The same in 256-bit registers: two 128-bit blocks a register, four
// registers side by side over runs of 128 bytes, folded into one register
// of 32 bytes at the end.
__attribute__((target("vpclmulqdq,avx2"))) __m256i FoldHalfWide(__m256i x, __m256i constants) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, constants, 0x00), _mm256_clmulepi64_epi128(x, constants, 0x11));
}

__attribute__((target("avx2"))) inline __m256i Load256(const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("vpclmulqdq,avx2"))) uint32_t CrcByHalfWideFolding(const uint8_t* bytes, size_t count,
                                                                        uint32_t crc) {
    const __m256i by128 = _mm256_broadcastsi128_si256(_mm_set_epi64x(0x14A7FE880, 0x1E88EF372)); // x^992, x^1056
    const __m256i by32 = _mm256_broadcastsi128_si256(_mm_set_epi64x(0x15A546366, 0x0F1DA05AA));  // x^224, x^288
    __m256i lanes[4];
    for (size_t k = 0; k < 4; ++k) lanes[k] = Load256(bytes + 32 * k);
    lanes[0] = _mm256_xor_si256(lanes[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    size_t i = 128;
    for (; i + 128 <= count; i += 128) {
        for (size_t k = 0; k < 4; ++k) lanes[k] = _mm256_xor_si256(FoldHalfWide(lanes[k], by128), Load256(bytes + i + 32 * k));
    }
    __m256i x = lanes[0];
    for (int k = 1; k < 4; ++k) x = _mm256_xor_si256(FoldHalfWide(x, by32), lanes[k]);
    alignas(32) uint8_t rest[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(rest), x);
    return CrcByTables(bytes + i, count - i, CrcByTables(rest, sizeof rest, 0));
}

bool HasWideCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("vpclmulqdq");
    return has;
}
#endif
} // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc) {
#if defined(__x86_64__)
    // Each level folds in its own registers; the carry-less multiply of
    // the wide registers is a feature of its own.
    const VectorLevel level = GetVectorLevel();
    if (count >= 256 && level >= VectorLevel::Avx512 && HasWideCarrylessMultiply())
        return ~CrcByWideFolding(bytes, count, ~crc);
    if (count >= 128 && level >= VectorLevel::Avx2 && HasWideCarrylessMultiply())
        return ~CrcByHalfWideFolding(bytes, count, ~crc);
    if (count >= 64 && level >= VectorLevel::Sse2 && CanFold()) return ~CrcByFolding(bytes, count, ~crc);
#endif
    return ~CrcByTables(bytes, count, ~crc);
}

uint32_t ScrambleSeed(EScrambler kind) { return kRules[static_cast<int>(kind)].seed; }

uint32_t ScrambleBytes(EScrambler kind, uint32_t state, uint8_t* bytes, size_t count) {
    return CodeAs<true>(kind, state, bytes, count);
}

uint32_t DescrambleBytes(EScrambler kind, uint32_t state, uint8_t* bytes, size_t count) {
    return CodeAs<false>(kind, state, bytes, count);
}

uint32_t SealBlock(EScrambler kind, std::vector<uint8_t>& block) {
    if (block.size() < 4) block.resize(4);
    return SealBlockAt(kind, block.data(), block.size());
}

uint32_t SealBlockAt(EScrambler kind, uint8_t* bytes, size_t count) {
    const uint32_t check = Crc32(bytes + 4, count - 4);
    std::memcpy(bytes, &check, 4);
    const uint32_t key = ScrambleBytes(kind, ScrambleSeed(kind), bytes, count);
    ScrambleBytes(kind, key, bytes, count);
    return key;
}

namespace {
// One run of each of `n` blocks opened side by side: run k's `counts[k]`
// bytes read at from[k] and written at to[k] (the same or apart), its
// states carried on in outer[k] and inner[k].
void OpenRuns(EScrambler kind, const uint8_t* const* from, uint8_t* const* to, const size_t* counts, size_t n,
              uint32_t* outer, uint32_t* inner) {
    std::vector<size_t> done(n, 0);
#if defined(__x86_64__)
    if (const size_t chunk = LaneChunk(); chunk != 0) {
        // Runs in groups of three to sixteen, side by side as far as the
        // shortest of the group reaches. Lanes without a run of their own
        // repeat the group's first, so they store the very bytes it does.
        for (size_t first = 0; first + 1 < n; first += kLanes) {
            const size_t members = std::min(kLanes, n - first);
            size_t common = SIZE_MAX;
            for (size_t k = 0; k < members; ++k) common = std::min(common, counts[first + k]);
            common = common / chunk * chunk;
            if (members < 3 || common == 0) continue;
            const uint8_t* lanes[kLanes];
            uint8_t* lanesTo[kLanes];
            alignas(64) uint32_t outerLanes[kLanes];
            alignas(64) uint32_t innerLanes[kLanes];
            for (size_t k = 0; k < kLanes; ++k) {
                const size_t at = first + (k < members ? k : 0);
                lanes[k] = from[at];
                lanesTo[k] = to[at];
                outerLanes[k] = outer[at];
                innerLanes[k] = inner[at];
            }
            switch (kind) {
            case EScrambler::kPlay:
                OpenLanesOnLevel<EScrambler::kPlay>(lanes, lanesTo, common, outerLanes, innerLanes);
                break;
            case EScrambler::kShare:
                OpenLanesOnLevel<EScrambler::kShare>(lanes, lanesTo, common, outerLanes, innerLanes);
                break;
            case EScrambler::kPass:
                OpenLanesOnLevel<EScrambler::kPass>(lanes, lanesTo, common, outerLanes, innerLanes);
                break;
            }
            for (size_t k = 0; k < members; ++k) {
                outer[first + k] = outerLanes[k];
                inner[first + k] = innerLanes[k];
                done[first + k] = common;
            }
        }
    }
#endif
    // Runs the lanes left whole go in pairs as far as the shorter reaches.
    for (size_t k = 0; k + 1 < n; ++k) {
        if (done[k] != 0 || done[k + 1] != 0 || counts[k] == 0 || counts[k + 1] == 0) continue;
        const size_t common = std::min(counts[k], counts[k + 1]);
        uint32_t outerPair[2] = {outer[k], outer[k + 1]}, innerPair[2] = {inner[k], inner[k + 1]};
        OpenPairAs(kind, outerPair, innerPair, from[k], from[k + 1], to[k], to[k + 1], common);
        for (size_t j = 0; j < 2; ++j) {
            outer[k + j] = outerPair[j];
            inner[k + j] = innerPair[j];
            done[k + j] = common;
        }
        ++k;
    }
    for (size_t k = 0; k < n; ++k) {
        OpenBothAs(kind, outer[k], inner[k], from[k] + done[k], to[k] + done[k], counts[k] - done[k]);
    }
}
} // namespace

void OpenBlocks(EScrambler kind, const uint32_t* keys, uint8_t* const* blocks, const size_t* counts, size_t n,
                bool* opened) {
    OpenBlocksInto(kind, keys, blocks, counts, n, nullptr, opened);
}

void OpenBlocksInto(EScrambler kind, const uint32_t* keys, uint8_t* const* blocks, const size_t* counts, size_t n,
                    const COpenedWindow* windows, bool* opened) {
    std::vector<uint32_t> outer(keys, keys + n);
    std::vector<uint32_t> inner(n, ScrambleSeed(kind));
    // Each block in three runs, one after the other: the bytes before its
    // window and the window's (both empty without one) and the rest. A
    // block too short for a check value stays untouched.
    std::vector<const uint8_t*> from(n);
    std::vector<uint8_t*> to(n);
    std::vector<size_t> lengths(n);
    std::vector<size_t> ends[2] = {std::vector<size_t>(n, 0), std::vector<size_t>(n, 0)};
    for (size_t k = 0; k < n; ++k) {
        if (counts[k] < 4) continue;
        ends[0][k] = ends[1][k] = counts[k];
        if (windows && windows[k].to && windows[k].at >= 4 && windows[k].at <= counts[k] &&
            windows[k].size <= counts[k] - windows[k].at) {
            ends[0][k] = windows[k].at;
            ends[1][k] = windows[k].at + windows[k].size;
        }
    }
    for (size_t run = 0; run < 3; ++run) {
        for (size_t k = 0; k < n; ++k) {
            const size_t begin = run == 0 ? 0 : ends[run - 1][k];
            const size_t end = run == 2 ? std::max(begin, counts[k] < 4 ? 0 : counts[k]) : ends[run][k];
            from[k] = blocks[k] + begin;
            lengths[k] = end - begin;
            to[k] = run == 1 && lengths[k] != 0 ? windows[k].to : blocks[k] + begin;
        }
        OpenRuns(kind, from.data(), to.data(), lengths.data(), n, outer.data(), inner.data());
    }
    for (size_t k = 0; k < n; ++k) {
        opened[k] = false;
        if (counts[k] < 4) continue;
        uint32_t check = 0;
        std::memcpy(&check, blocks[k], 4);
        const size_t windowAt = ends[0][k], windowEnd = ends[1][k];
        uint32_t crc = Crc32(blocks[k] + 4, windowAt - 4);
        if (windowEnd > windowAt) crc = Crc32(windows[k].to, windowEnd - windowAt, crc);
        crc = Crc32(blocks[k] + windowEnd, counts[k] - windowEnd, crc);
        opened[k] = check == crc;
    }
}

bool OpenBlock(EScrambler kind, uint32_t key, uint8_t* bytes, size_t count) {
    if (count < 4) return false;
    switch (kind) {
    case EScrambler::kPlay: OpenBoth<EScrambler::kPlay>(key, bytes, count); break;
    case EScrambler::kShare: OpenBoth<EScrambler::kShare>(key, bytes, count); break;
    case EScrambler::kPass: OpenBoth<EScrambler::kPass>(key, bytes, count); break;
    }
    uint32_t check = 0;
    std::memcpy(&check, bytes, 4);
    return check == Crc32(bytes + 4, count - 4);
}
