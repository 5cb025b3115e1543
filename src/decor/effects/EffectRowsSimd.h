#pragma once
// The effects' rows written once over a vector type (V128 in the SSE2 unit,
// V256 in the AVX2 unit). Included only by those units. Every row does the
// arithmetic of its plain row exactly: all products fit in 16 bits unsigned
// and every sum in its lane, so no lane wraps. Tails go through a small
// buffer, so nothing past the row is read or written.

#include "decor/effects/EffectRows.h"

#include <algorithm>
#include <cstring>

namespace effect_rows {

// Whole vectors, then the tail through a buffer.
template <class V, class Kernel>
inline void ForEachBlock(uint32_t* row, int32_t n, Kernel kernel) {
    int32_t i = 0;
    for (; i + V::kPixels <= n; i += V::kPixels) V::Store(row + i, kernel(V::Load(row + i), i));
    if (i < n) {
        uint32_t buffer[V::kPixels] = {};
        std::memcpy(buffer, row + i, size_t(n - i) * 4);
        V::Store(buffer, kernel(V::Load(buffer), i));
        std::memcpy(row + i, buffer, size_t(n - i) * 4);
    }
}

// (R × r + G × g + B × b) in each 32-bit lane (below 65536), by two
// multiply-adds of 16-bit words: (B, R) by `br` = (b, r) and (G, A) by
// `g0` = (g, 0). Every weight is at most 256, so no word or sum overflows.
template <class V>
inline typename V::T WeightedSum(typename V::T p, typename V::T br, typename V::T g0) {
    const typename V::T low = V::Set1(0x00FF00FFu);
    return V::Add32(V::Madd16(V::And(p, low), br), V::Madd16(V::And(V::Srl32(p, 8), low), g0));
}

template <class V>
void NegativeRow(uint32_t* row, int32_t n) {
    const typename V::T ones = V::Set1(0xFFFFFFFFu);
    ForEachBlock<V>(row, n, [&](typename V::T p, int32_t) { return V::Xor(p, ones); });
}

template <class V>
void MaskRow(uint32_t* row, int32_t n, uint32_t mask) {
    const typename V::T m = V::Set1(mask);
    ForEachBlock<V>(row, n, [&](typename V::T p, int32_t) { return V::And(p, m); });
}

template <class V>
void MonochromeRow(uint32_t* row, int32_t n) {
    const typename V::T br = V::Set1(151 | 77 << 16), g0 = V::Set1(28);
    ForEachBlock<V>(row, n, [&](typename V::T p, int32_t) {
        const typename V::T v = V::Srl32(WeightedSum<V>(p, br, g0), 8);
        return V::Or(V::Or(v, V::Sll32(v, 8)), V::Sll32(v, 16));
    });
}

// The palette entries of the indices in the lanes, read two pixels at a
// time from the pairs table (one read where a gather makes two), written to
// out.
template <class V>
inline void StorePalette(uint32_t* out, const uint64_t* pairs, typename V::T index) {
    // Each 64-bit lane holds indices i and j; its low 16 bits become i | j << 8.
    uint32_t lanes[V::kPixels];
    V::Store(lanes, V::Or(index, V::Srl64(index, 24)));
    for (int k = 0; k < V::kPixels; k += 2) std::memcpy(out + k, &pairs[lanes[k] & 0xFFFF], 8);
}

// The same, as a vector (built from the reads, not through memory: one wide
// load of several narrow stores would wait for them).
template <class V>
inline typename V::T Palette(const uint64_t* pairs, typename V::T index) {
    uint32_t lanes[V::kPixels];
    V::Store(lanes, V::Or(index, V::Srl64(index, 24)));
    return V::FromPairs(pairs, lanes);
}

template <class V>
void ColorMapRow(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b) {
    const typename V::T br = V::Set1(b | r << 16), g0 = V::Set1(g);
    if constexpr (V::kGathersEntries) {
        const uint32_t* const entries = palette.entries; // not read again after each store
        ForEachBlock<V>(row, n, [&](typename V::T p, int32_t) {
            return V::Gather(entries, V::Srl32(WeightedSum<V>(p, br, g0), 8));
        });
        return;
    }
    int32_t i = 0;
    for (; i + V::kPixels <= n; i += V::kPixels)
        StorePalette<V>(row + i, palette.pairs, V::Srl32(WeightedSum<V>(V::Load(row + i), br, g0), 8));
    ForEachBlock<V>(row + i, n - i, [&](typename V::T p, int32_t) {
        return Palette<V>(palette.pairs, V::Srl32(WeightedSum<V>(p, br, g0), 8));
    });
}

// The entries of a chunk of pixels are read first into a buffer and mixed
// in a second pass: the reads of a whole chunk are then in flight at once,
// and the vector loads of the buffer find the narrow stores long done.
template <class V>
void ColorMapMixRow(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b,
                    uint32_t a) {
    constexpr int32_t kChunk = 256;
    const typename V::T br = V::Set1(b | r << 16), g0 = V::Set1(g);
    const typename V::Mixer mix(a);
    if constexpr (V::kGathersEntries) {
        const uint32_t* const entries = palette.entries; // not read again after each store
        ForEachBlock<V>(row, n, [&](typename V::T p, int32_t) {
            return mix(p, V::Gather(entries, V::Srl32(WeightedSum<V>(p, br, g0), 8)));
        });
        return;
    }
    alignas(32) uint32_t entries[kChunk];
    int32_t i = 0;
    while (n - i >= V::kPixels) {
        const int32_t count = std::min(kChunk, (n - i) / V::kPixels * V::kPixels);
        uint32_t* p = row + i;
        for (int32_t k = 0; k < count; k += V::kPixels)
            StorePalette<V>(entries + k, palette.pairs, V::Srl32(WeightedSum<V>(V::Load(p + k), br, g0), 8));
        for (int32_t k = 0; k < count; k += V::kPixels) V::Store(p + k, mix(V::Load(p + k), V::Load(entries + k)));
        i += count;
    }
    ForEachBlock<V>(row + i, n - i, [&](typename V::T p, int32_t) {
        return mix(p, Palette<V>(palette.pairs, V::Srl32(WeightedSum<V>(p, br, g0), 8)));
    });
}

// The lanes' offsets 0, 1, 2, ... times `step`.
template <class V>
inline typename V::T Ramp(uint32_t start, uint32_t step) {
    uint32_t lanes[V::kPixels];
    for (int k = 0; k < V::kPixels; ++k) lanes[k] = start + uint32_t(k) * step;
    return V::Load(lanes);
}

template <class V>
inline typename V::T TexelIndex(typename V::T u, typename V::T v) {
    return V::Or(V::And(V::Srl32(v, 16), V::Set1(0xFF00)), V::Srl32(u, 24));
}

template <class V>
void TextureRow(uint32_t* row, int32_t n, const uint32_t* table, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    typename V::T vu = Ramp<V>(u, du), vv = Ramp<V>(v, dv);
    const typename V::T su = V::Set1(du * V::kPixels), sv = V::Set1(dv * V::kPixels);
    int32_t i = 0;
    for (; i + V::kPixels <= n; i += V::kPixels) {
        V::Store(row + i, V::Gather(table, TexelIndex<V>(vu, vv)));
        vu = V::Add32(vu, su);
        vv = V::Add32(vv, sv);
    }
    u += uint32_t(i) * du;
    v += uint32_t(i) * dv;
    for (; i < n; ++i, u += du, v += dv) row[i] = table[(v >> 24) << 8 | u >> 24];
}

template <class V>
void TextureDepthRow(uint32_t* row, int32_t n, const uint32_t* table, uint32_t u, uint32_t v, uint32_t du,
                     uint32_t dv, int32_t d, int32_t dd, int32_t limit) {
    typename V::T vu = Ramp<V>(u, du), vv = Ramp<V>(v, dv), vd = Ramp<V>(uint32_t(d), uint32_t(dd));
    const typename V::T su = V::Set1(du * V::kPixels), sv = V::Set1(dv * V::kPixels);
    const typename V::T sd = V::Set1(uint32_t(dd) * V::kPixels), lim = V::Set1(uint32_t(limit));
    int32_t i = 0;
    for (; i + V::kPixels <= n; i += V::kPixels) {
        const typename V::T near = V::CmpGt32(lim, vd); // depth < limit, signed
        const typename V::T texel = V::Gather(table, TexelIndex<V>(vu, vv));
        const typename V::T old = V::Load(row + i);
        V::Store(row + i, V::Or(V::And(near, texel), V::AndNot(near, old)));
        vu = V::Add32(vu, su);
        vv = V::Add32(vv, sv);
        vd = V::Add32(vd, sd);
    }
    u += uint32_t(i) * du;
    v += uint32_t(i) * dv;
    uint32_t depth = uint32_t(d) + uint32_t(i) * uint32_t(dd);
    for (; i < n; ++i, u += du, v += dv, depth += uint32_t(dd)) {
        if (static_cast<int32_t>(depth) < limit) row[i] = table[(v >> 24) << 8 | u >> 24];
    }
}

template <class V>
CEffectRows MakeRows() {
    return CEffectRows{NegativeRow<V>,     MonochromeRow<V>, MaskRow<V>,         ColorMapRow<V>,
                       ColorMapMixRow<V>, TextureRow<V>,    TextureDepthRow<V>, !V::kGathersEntries};
}

} // namespace effect_rows
