#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Ring-buffer LZSS: a 4096-byte ring (all 0 at the start, writing from 4078);
// before each group of eight items a flag byte, used from its lowest bit up;
// bit 1 is one literal byte, bit 0 a two-byte match b0, b1 of source
// position b0 + (b1 & 0xF0) * 16 and length (b1 & 0x0F) + 3.

enum class LzssResult {
    kDone = 0,
    kEmpty = 1,     // the unpacked size is 0; nothing written
    kTruncated = 2, // the input ended before the unpacked size was reached
};

// Unpacks into exactly `outputSize` bytes, stopping there even inside a
// match. Never reads beyond `inputSize` bytes of input; on kTruncated the
// rest of the output is zero-filled.
[[nodiscard]] LzssResult LzssDecode(uint8_t* output, size_t outputSize, const uint8_t* input, size_t inputSize);

// Packs `size` bytes into a stream LzssDecode unpacks to the same bytes.
std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size);
