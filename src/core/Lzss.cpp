/*
 * Packs and unpacks bytes by replacing repeats with references into a window of recent output. The
 * decoder keeps that window as a real ring, while the encoder searches its own input and turns a
 * position into a ring slot only when it writes a match. Both must count from the same starting
 * slot, or the references would point at the wrong bytes.
 */
#include "core/Lzss.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kRingSize = 4096;
constexpr size_t kRingMask = kRingSize - 1;
constexpr size_t kRingStart = 4078;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
// A match may reach back at most this far: the ring slot it reads must not
// have been written again before the copy reads it.
constexpr size_t kMaxDistance = kRingSize - kMaxMatch - 1;
constexpr size_t kHashSize = 1 << 14;
constexpr int kMaxChain = 128;

// Needs three readable bytes at p. Collisions do no harm, since the encoder compares the bytes
// themselves.
size_t Hash3(const uint8_t* p) {
    return ((static_cast<size_t>(p[0]) << 10) ^ (static_cast<size_t>(p[1]) << 5) ^ p[2]) &
           (kHashSize - 1);
}
} // namespace

LzssResult LzssDecode(uint8_t* output, size_t outputSize, const uint8_t* input, size_t inputSize) {
    if (outputSize == 0) return LzssResult::kEmpty;
    uint8_t ring[kRingSize] = {};
    size_t write = kRingStart;
    size_t out = 0;
    size_t in = 0;
    unsigned flags = 0;
    int flagBits = 0;
    while (out < outputSize) {
        if (flagBits == 0) {
            if (in >= inputSize) break;
            flags = input[in++];
            flagBits = 8;
        }
        const bool literal = flags & 1;
        flags >>= 1;
        --flagBits;
        if (literal) {
            if (in >= inputSize) break;
            const uint8_t c = input[in++];
            output[out++] = c;
            ring[write] = c;
            write = (write + 1) & kRingMask;
            continue;
        }
        if (in + 2 > inputSize) break;
        const uint8_t b0 = input[in++];
        const uint8_t b1 = input[in++];
        // The high half of b1 holds bits 8 to 11 of the slot: b0 = 0xEE and b1 = 0xF0 give 0xFEE =
        // 4078, the first slot written, with length 3.
        size_t source = b0 + (static_cast<size_t>(b1 & 0xF0) << 4);
        const size_t length = (b1 & 0x0F) + kMinMatch;
        for (size_t k = 0; k < length && out < outputSize; ++k) {
            // Copied byte by byte because a match may overlap its own output: at distance 1 each
            // byte read is the one just written, which spreads one literal into a run.
            const uint8_t c = ring[(source + k) & kRingMask];
            output[out++] = c;
            ring[write] = c;
            write = (write + 1) & kRingMask;
        }
    }
    if (out < outputSize) {
        std::memset(output + out, 0, outputSize - out);
        return LzssResult::kTruncated;
    }
    return LzssResult::kDone;
}

std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + size / 8 + 16);
    // Hash chains over input positions; prev[p & kRingMask] links position p
    // to the previous one with the same three-byte hash.
    std::vector<int64_t> head(kHashSize, -1);
    std::vector<int64_t> prev(kRingSize, -1);
    size_t flagIndex = 0;
    // Starts full so that the first item opens a flag byte.
    int itemCount = 8;
    auto insert = [&](size_t p) {
        // The last two positions have no three bytes to hash and stay out of the chains.
        if (p + kMinMatch > size) return;
        const size_t h = Hash3(data + p);
        prev[p & kRingMask] = head[h];
        head[h] = static_cast<int64_t>(p);
    };
    size_t p = 0;
    while (p < size) {
        if (itemCount == 8) {
            flagIndex = out.size();
            out.push_back(0);
            itemCount = 0;
        }
        size_t bestLength = 0;
        size_t bestPosition = 0;
        if (p + kMinMatch <= size) {
            int64_t candidate = head[Hash3(data + p)];
            const size_t limit = std::min(kMaxMatch, size - p);
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const size_t q = static_cast<size_t>(candidate);
                // Chains lead from newer to older positions, so once one is too far back the rest
                // are too.
                if (p - q > kMaxDistance) break;
                size_t length = 0;
                while (length < limit && data[q + length] == data[p + length]) ++length;
                // Strictly longer, so among equal matches the nearest one is kept.
                if (length > bestLength) {
                    bestLength = length;
                    bestPosition = q;
                    if (length == limit) break;
                }
                const int64_t next = prev[q & kRingMask];
                if (next >= candidate) break; // the slot was reused by a newer position
                candidate = next;
            }
        }
        if (bestLength >= kMinMatch) {
            // Input position 0 lies in slot 4078, so position 20 lies in (4078 + 20) & 4095 = 2.
            const size_t ringPosition = (kRingStart + bestPosition) & kRingMask;
            out.push_back(static_cast<uint8_t>(ringPosition & 0xFF));
            out.push_back(static_cast<uint8_t>(((ringPosition >> 4) & 0xF0) | (bestLength - kMinMatch)));
            // Positions inside the match are entered as well, so a later match may start at one of
            // them.
            for (size_t k = 0; k < bestLength; ++k) insert(p + k);
            p += bestLength;
        } else {
            out[flagIndex] |= static_cast<uint8_t>(1u << itemCount);
            out.push_back(data[p]);
            insert(p);
            ++p;
        }
        ++itemCount;
    }
    return out;
}
