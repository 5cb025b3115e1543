#pragma once

// The one row skeleton, instantiated per lane type in the plain, SSE2 and
// AVX2 files. Included only by those files.

#include "graphics/pixel/PixelKernels.h"

#include <cstdint>
#include <cstring>

namespace pixk {

// Whole blocks of two lane vectors, then the tail through a small buffer
// (so nothing past the row is read or written).
template <class K, class V>
void RowLoop(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t weight) {
    constexpr int32_t kBlock = 2 * V::kPixels;
    const V w = Splat<V>(uint16_t(weight));
    int32_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        V d0, d1, s0, s1;
        V::Load2(dest + i, d0, d1);
        V::Load2(source + i, s0, s1);
        V::Store2(dest + i, K::Apply(d0, s0, w), K::Apply(d1, s1, w));
    }
    const int32_t rest = count - i;
    if (rest > 0) {
        // Fixed-length loops rather than library copies: a row of one or
        // two pixels (a column drawn row by row) costs a few instructions.
        uint32_t d[kBlock] = {}, s[kBlock] = {};
        for (int32_t k = 0; k < kBlock; ++k)
            if (k < rest) d[k] = dest[i + k], s[k] = source[i + k];
        V d0, d1, s0, s1;
        V::Load2(d, d0, d1);
        V::Load2(s, s0, s1);
        V::Store2(d, K::Apply(d0, s0, w), K::Apply(d1, s1, w));
        for (int32_t k = 0; k < kBlock; ++k)
            if (k < rest) dest[i + k] = d[k];
    }
}

// The last pixels of a saturating byte add, one byte at a time.
inline void AddBytesTail(uint32_t* dest, const uint32_t* source, int32_t count, bool keepAlpha) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t sum = ((dest[i] >> shift) & 255) + ((source[i] >> shift) & 255);
            out |= (sum > 255 ? 255 : sum) << shift;
        }
        dest[i] = keepAlpha ? (out & 0x00FFFFFFu) | (dest[i] & 0xFF000000u) : out;
    }
}

} // namespace pixk
