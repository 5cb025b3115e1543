#include "game/campaign/UserFileCodec.h"

#include <array>
#include <bit>
#include <cstring>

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
void OpenBoth(uint32_t key, uint8_t* bytes, size_t count) {
    uint32_t outer = key;
    uint32_t inner = kRules[static_cast<int>(Kind)].seed;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t middle = static_cast<uint8_t>(bytes[i] ^ (outer & 0xFFU));
        outer = Step<Kind>(outer, middle);
        const uint8_t plain = static_cast<uint8_t>(middle ^ (inner & 0xFFU));
        inner = Step<Kind>(inner, plain);
        bytes[i] = plain;
    }
}
uint32_t LittleEndian32(const uint8_t* bytes) {
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) {
        value = (value >> 24) | ((value >> 8) & 0xFF00U) | ((value << 8) & 0xFF0000U) | (value << 24);
    }
    return value;
}
} // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc) {
    crc = ~crc;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint32_t low = LittleEndian32(bytes + i) ^ crc;
        const uint32_t high = LittleEndian32(bytes + i + 4);
        crc = kCrc[7][low & 0xFFU] ^ kCrc[6][(low >> 8) & 0xFFU] ^ kCrc[5][(low >> 16) & 0xFFU] ^ kCrc[4][low >> 24] ^
              kCrc[3][high & 0xFFU] ^ kCrc[2][(high >> 8) & 0xFFU] ^ kCrc[1][(high >> 16) & 0xFFU] ^
              kCrc[0][high >> 24];
    }
    for (; i < count; ++i) crc = kCrc[0][(crc ^ bytes[i]) & 0xFFU] ^ (crc >> 8);
    return ~crc;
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
