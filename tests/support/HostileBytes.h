#pragma once
// Hostile stored forms: every cut of a file, and every byte changed, must
// end in the reader's refusal within a time and memory bound.
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "support/BoundedCost.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Every cut of `bytes` and every byte changed (one bit set, one flipped)
// gives a code other than 0 from `read`, which must leave its object
// unchanged (`unchanged` says so); only changes outside `checkedFrom` ..
// `checkedTo` may read. Each read is one hostile file, but the walk reads
// thousands of them, so its CPU bound is the sum of theirs, not one file's.
inline void ExpectHostileBytes(const std::vector<uint8_t>& bytes, const std::function<int(std::vector<uint8_t>)>& read,
                               const std::function<bool()>& unchanged, size_t checkedFrom, size_t checkedTo,
                               const std::function<bool(size_t)>& skip = nullptr) {
    ExpectBoundedCost("cuts and changed bytes", [&] {
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            if (read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))) == 0) {
                return 10;
            }
            if (!unchanged()) return 11;
        }
        for (size_t at = checkedFrom; at < checkedTo; ++at) {
            if (skip && skip(at)) continue;
            for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
                std::vector<uint8_t> changed = bytes;
                changed[at] ^= flip;
                if (read(changed) == 0) return 12;
                if (!unchanged()) return 13;
            }
        }
        return 0;
    }, kBoundedGrowthBytes, 8 * kBoundedCpuSeconds);
}

// 1 when serializing `object` from `bytes` throws the read error, 0 when it
// reads: the answer ExpectHostileBytes wants of a reader that throws.
template <class Object> int ThrowsReadError(Object& object, std::vector<uint8_t>& bytes) {
    CBinaryStream reader(false, &bytes);
    try {
        object.Serialize(reader);
    } catch (const CException_IO&) {
        return 1;
    }
    return 0;
}
