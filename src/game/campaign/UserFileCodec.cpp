#include "game/campaign/UserFileCodec.h"

#include <array>
#include <bit>
#include <cstring>

namespace {
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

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

uint32_t Step(EScrambler kind, uint32_t state, uint8_t plain) {
    const CScramblerRule& rule = kRules[static_cast<int>(kind)];
    const uint32_t mixed = rule.rotation ? std::rotl(state, rule.rotation) : state + (state << 5);
    return mixed + plain + rule.constant;
}
} // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < count; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFFU] ^ (crc >> 8);
    return ~crc;
}

uint32_t ScrambleSeed(EScrambler kind) { return kRules[static_cast<int>(kind)].seed; }

uint32_t ScrambleBytes(EScrambler kind, uint32_t state, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t plain = bytes[i];
        bytes[i] = static_cast<uint8_t>(plain ^ (state & 0xFFU));
        state = Step(kind, state, plain);
    }
    return state;
}

uint32_t DescrambleBytes(EScrambler kind, uint32_t state, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t plain = static_cast<uint8_t>(bytes[i] ^ (state & 0xFFU));
        bytes[i] = plain;
        state = Step(kind, state, plain);
    }
    return state;
}

uint32_t SealBlock(EScrambler kind, std::vector<uint8_t>& block) {
    if (block.size() < 4) block.resize(4);
    const uint32_t check = Crc32(block.data() + 4, block.size() - 4);
    std::memcpy(block.data(), &check, 4);
    const uint32_t key = ScrambleBytes(kind, ScrambleSeed(kind), block.data(), block.size());
    ScrambleBytes(kind, key, block.data(), block.size());
    return key;
}

bool OpenBlock(EScrambler kind, uint32_t key, uint8_t* bytes, size_t count) {
    if (count < 4) return false;
    DescrambleBytes(kind, key, bytes, count);
    DescrambleBytes(kind, ScrambleSeed(kind), bytes, count);
    uint32_t check = 0;
    std::memcpy(&check, bytes, 4);
    return check == Crc32(bytes + 4, count - 4);
}
