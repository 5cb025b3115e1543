/*
 * Turns blend weights and pixel pairs into new destination pixels. The per-channel modes are small
 * structs of integer formulas that a template runs over blue, green and red, while the hue-based,
 * dissolving and composition modes have their own operators. A row call gets a weight for each
 * pixel, skips weight 0, and sends 255 to the opaque form and the rest to the alpha form. The row
 * overrides must give the same pixels as that one-by-one path, so they return to it when source
 * and destination overlap at an offset. Lookup tables and the shared operators are function-local
 * statics, built on first use and kept for the life of the process.
 */
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/MixRows.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/PixelTypes.h"
#include "graphics/pixel/SoftLightCurve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The Dissolve table: the low bytes of the classic linear congruential
// sequence from its initial state, so the pattern is the same every run.
std::array<uint8_t, 65536> MakeDissolveTable() {
    std::array<uint8_t, 65536> table{};
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The first step gives
    // 2745024, whose upper half is 41, so the table starts with 41.
    uint32_t state = 1;
    for (uint8_t& entry : table) {
        state = state * 214013u + 2531011u;
        entry = uint8_t((state >> 16) & 32767u);
    }
    return table;
}

const std::array<uint8_t, 65536>& DissolveTable() {
    static const std::array<uint8_t, 65536> table = MakeDissolveTable();
    return table;
}

// Row d, column j holds 255 · (d/255)^(j/255), cut down to an integer. The column is an exponent
// in 255ths that runs up to 511, hence two bytes of range for j and 512 columns per row.
const std::vector<uint8_t>& SoftLightTable() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(256 * 512);
        const double k = 1.0 / 255;
        for (int d = 0; d < 256; ++d)
            for (int j = 0; j < 512; ++j) t[size_t(d) * 512 + j] = uint8_t(int(255 * std::pow(d * k, j * k)));
        return t;
    }();
    return table;
}

// The index is the byte address, so neighbouring pixels are four entries apart and the pattern
// repeats after 16384 pixels. The pointer must be the real destination: a temporary copy of the
// pixel would pick another entry.
uint32_t DissolveEntry(const uint32_t* dest) { return DissolveTable()[reinterpret_cast<uintptr_t>(dest) & 0xFFFF]; }

// The SoftLight result for every pair, at s * 256 + d: the row of the
// table above that the source's exponent picks, found once instead of by a
// division per channel. Padded for the vector lookups.
const std::array<uint8_t, 65536 + kTablePadding>& SoftLightPairs() {
    static const std::array<uint8_t, 65536 + kTablePadding> pairs = [] {
        // Zero-filled first, so the padding behind the 65536 results has a defined content when a
        // vector lookup reads into it.
        std::array<uint8_t, 65536 + kTablePadding> p{};
        const std::vector<uint8_t>& t = SoftLightTable();
        for (size_t s = 0; s < 256; ++s) {
            const size_t j = size_t(SoftLightExponent(int32_t(s)));
            // Transposes while copying: the curve table is laid out by destination, the pair table
            // by source, so that s · 256 + d finds the result directly.
            for (size_t d = 0; d < 256; ++d) p[s * 256 + d] = t[d * 512 + j];
        }
        return p;
    }();
    return pairs;
}

// Both arguments must lie in 0..255, as there is no bounds check. The faded sources passed by
// SoftLight::Alpha keep to this: s = 0 at weight 255 gives 1, and s = 255 gives 255.
int32_t SoftLightLookup(int32_t d, int32_t s) { return SoftLightPairs()[size_t(s) * 256 + size_t(d)]; }

// Dodges with the upper half of the source and burns with the lower. The comparisons also guard
// the divisions: at s = 255 the divisor would be 0, but d < 0 fails and 255 is returned; at s = 0,
// d > 255 fails and 0 is returned. For d = 200, s = 64 the result is 73 · 255 / 128 = 145.
int32_t Vivid(int32_t d, int32_t s) {
    if (s >= 128) return d < 510 - 2 * s ? d * 255 / (510 - 2 * s) : 255;
    return d > 255 - 2 * s ? (d + 2 * s - 255) * 255 / (2 * s) : 0;
}
int32_t LinearLightOf(int32_t d, int32_t s) { return std::clamp(d + 2 * s - 255, 0, 255); }
int32_t Pin(int32_t d, int32_t s) { return s >= 128 ? std::max(d, 2 * s - 255) : std::min(d, 2 * s); }
// The test for 255 keeps the divisor from being 0; the outer min is needed because the quotient
// passes 255 as soon as d exceeds 255 − s.
int32_t ColorDodge(int32_t d, int32_t s) { return s == 255 ? 255 : std::min(d * 255 / (255 - s), 255); }
// A source of 0 is answered before the division and gives 0 even over a destination of 255.
int32_t ColorBurn(int32_t d, int32_t s) { return s == 0 ? 0 : std::max(255 - ((255 - d) * 255) / s, 0); }
// The weights add up to 256, so weight 255 falls just short of x: x = 255 over d = 0 gives 254.
// Full weight therefore belongs to the Opaque formulas.
int32_t Mix(int32_t x, int32_t d, int32_t a) { return (x * a + d * (256 - a)) >> 8; }

} // namespace

namespace blend {
// Each struct here is a formula pair for the template below: Opaque for full weight, Alpha for a
// partial one. Results are converted to unsigned without a clamp, so a formula has to stay within
// 0..255 by itself. Several shift negative products and count on the shift rounding down.
struct Normal {
    static int32_t Opaque(int32_t, int32_t s) { return s; }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return (a * s + d * (256 - a)) >> 8; }
};
// The weight scales the source before the sum, and the clamp comes last: s = 200 at weight 128
// adds 100.
struct Add {
    static int32_t Opaque(int32_t d, int32_t s) { return std::min(d + s, 255); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return std::min(d + ((a * s) >> 8), 255); }
};
struct Sub {
    static int32_t Opaque(int32_t d, int32_t s) { return std::max(d - s, 0); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return std::max(d - ((a * s) >> 8), 0); }
};
// The shift divides by 256 and not by 255, so white times white gives 254. Alpha first fades the
// source toward white, the colour that changes least here: s = 55 at weight 128 becomes 155.
struct Multiply {
    static int32_t Opaque(int32_t d, int32_t s) { return (d * s) >> 8; }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return (d * (255 - (((255 - s) * a) >> 8))) >> 8; }
};
struct Screen {
    static int32_t Opaque(int32_t d, int32_t s) { return 255 - (((255 - d) * (255 - s)) >> 8); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return 255 - (((255 - d) * (255 - ((s * a) >> 8))) >> 8); }
};
// The destination picks the branch, so it stays the same at every weight. Alpha scales the
// source's distance from the neutral 128; when that distance becomes 0, both branches return d
// exactly.
struct Overlay {
    static int32_t Opaque(int32_t d, int32_t s) {
        return d >= 128 ? 255 - (((255 - s) * (255 - d)) >> 7) : (s * d) >> 7;
    }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) {
        if (d >= 128) {
            const int32_t t = ((s - 128) * a) >> 8;
            return 255 - (((128 - t) * (255 - d)) >> 7);
        }
        const int32_t u = ((128 - s) * a) >> 8;
        return (d * (128 - u)) >> 7;
    }
};
// A partial weight pulls the source toward 128 and then looks up the curve, instead of mixing two
// results: s = 28 at weight 128 is looked up as 78.
struct SoftLight {
    static int32_t Opaque(int32_t d, int32_t s) { return SoftLightLookup(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return SoftLightLookup(d, 128 - (((128 - s) * a) >> 8)); }
};
// Overlay's formula with the source picking the branch. Alpha fades the source toward 128 first
// and lets Opaque choose, so the branch follows the faded value.
struct HardLight {
    static int32_t Opaque(int32_t d, int32_t s) {
        return s >= 128 ? 255 - (((255 - d) * (255 - s)) >> 7) : (d * s) >> 7;
    }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return Opaque(d, 128 - (((128 - s) * a) >> 8)); }
};
struct VividLight {
    static int32_t Opaque(int32_t d, int32_t s) { return Vivid(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return Mix(Vivid(d, s), d, a); }
};
struct LinearLight {
    static int32_t Opaque(int32_t d, int32_t s) { return LinearLightOf(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return Mix(LinearLightOf(d, s), d, a); }
};
struct PinLight {
    static int32_t Opaque(int32_t d, int32_t s) { return Pin(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return Mix(Pin(d, s), d, a); }
};
// Mixes the finished dodge with the destination. Both halves are shifted separately and lose their
// own fraction, so replacing the sum with Mix would change pixels: two halves of 255 at weight 128
// add up to 126 + 127 = 253.
struct Dodge {
    static int32_t Opaque(int32_t d, int32_t s) { return ColorDodge(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) {
        return ((d * (255 - a)) >> 8) + ((ColorDodge(d, s) * a) >> 8);
    }
};
// Fades the source instead of the result, which gives a different curve from Dodge. For d = 100, s
// = 200, weight 128 the source becomes 100 and the result 164, where Dodge gives 49 + 127 = 176.
struct Dodge5 {
    static int32_t Opaque(int32_t d, int32_t s) { return ColorDodge(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return ColorDodge(d, (a * s) >> 8); }
};
struct LinearDodge {
    static int32_t Opaque(int32_t d, int32_t s) { return std::min(d + s, 255); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) {
        return ((std::min(d + s, 255) * a) >> 8) + ((d * (255 - a)) >> 8);
    }
};
struct Burn {
    static int32_t Opaque(int32_t d, int32_t s) { return ColorBurn(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) {
        return ((d * (255 - a)) >> 8) + ((ColorBurn(d, s) * a) >> 8);
    }
};
// The counterpart of Dodge5: the source fades toward 255, at which a burn leaves the destination
// unchanged.
struct Burn5 {
    static int32_t Opaque(int32_t d, int32_t s) { return ColorBurn(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return ColorBurn(d, 255 - (((255 - s) * a) >> 8)); }
};
struct LinearBurn {
    static int32_t Opaque(int32_t d, int32_t s) { return std::max(d + s - 255, 0); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) {
        return ((d * (255 - a)) >> 8) + ((std::max(d + s - 255, 0) * a) >> 8);
    }
};
// Moves d toward s by the weighted distance, and only when s is the darker one; otherwise the
// pixel stays exactly as it was.
struct Darken {
    static int32_t Opaque(int32_t d, int32_t s) { return std::min(d, s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return s < d ? d - (((d - s) * a) >> 8) : d; }
};
struct Lighten {
    static int32_t Opaque(int32_t d, int32_t s) { return std::max(d, s); }
    // (d − s)·a is negative here; the floor shift rounds the step toward s up.
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return s > d ? d - (((d - s) * a) >> 8) : d; }
};
// Switches to 255 when d + s reaches 255. The weighted sum peaks at 256 · 255, so the shift cannot
// give more than 255.
struct HardMix {
    static int32_t Opaque(int32_t d, int32_t s) { return s >= 255 - d ? 255 : 0; }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) {
        return ((256 - a) * d + (s >= 255 - d ? 255 * a : 0)) >> 8;
    }
};
struct Difference {
    static int32_t Opaque(int32_t d, int32_t s) { return std::abs(d - s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) {
        // For a brighter source, the subtracted value runs from about 2d at low weight to s at
        // full weight. Since |d − 2d| is d, the result moves from d to s − d without dipping to 0.
        // For d = 50, s = 200, weight 128, t is 150 and the result 100, halfway between 50 and
        // 150.
        const int32_t t = s < d ? (s * a) >> 8 : s + (((2 * d - s) * (255 - a)) >> 8);
        return std::abs(d - t);
    }
};
// Scales only the source, so a brighter source can pass through black on the way: d = 50, s = 200
// at weight 64 subtracts 50 and gives 0.
struct Difference5 {
    static int32_t Opaque(int32_t d, int32_t s) { return std::abs(d - s); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return std::abs(d - ((a * s) >> 8)); }
};
struct Exclusion {
    static int32_t Opaque(int32_t d, int32_t s) { return 128 - (((128 - d) * (128 - s)) >> 7); }
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return 128 - (((128 - d) * (128 - ((s * a) >> 8))) >> 7); }
};
// The source is added unscaled because its colour already carries the weight; only the destination
// is reduced. For d = 200, s = 100, weight 128: (200 · 127 + 25600) >> 8 = 199.
struct PreMulti {
    static int32_t Opaque(int32_t, int32_t s) { return s; }
    // Wraps only for a source channel above its weight, which a
    // premultiplied source does not have.
    static int32_t Alpha(int32_t d, int32_t s, int32_t a) { return (d * (255 - a) + s * 256) >> 8; }
};
} // namespace blend

template <class F>
void CChannelBlendOp<F>::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    // Both pixels are read before the write, so source and destination may be the same address.
    const uint32_t d = *dest, s = *source;
    const int32_t a = int32_t(weight);
    *dest = MapRgb(AlphaOf(d),
                   [&](int sh) { return uint32_t(F::Alpha(int32_t(Channel(d, sh)), int32_t(Channel(s, sh)), a)); });
}

template <class F>
void CChannelBlendOp<F>::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    const uint32_t d = *dest, s = *source;
    *dest = MapRgb(AlphaOf(d),
                   [&](int sh) { return uint32_t(F::Opaque(int32_t(Channel(d, sh)), int32_t(Channel(s, sh)))); });
}

// The same protocol as the base, with the mode's formulas called directly.
template <class F>
void CChannelBlendOp<F>::BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const {
    if (alpha.GetKind() == CAlphaSource::Kind::Fixed) {
        // The qualified calls bypass virtual dispatch. A subclass that overrides BlendAlpha or
        // BlendOpaque must therefore override the row methods too, or rows will keep using the
        // formulas of F.
        for (int32_t i = 0; i < n; ++i) CChannelBlendOp<F>::BlendOpaque(dest + i, source + i);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        // The weight is read only after the previous pixel has been written. With a source that
        // overlaps the destination, this order is part of the result.
        const uint32_t w = alpha.Weight(dest + i, source + i);
        if (w == 255) CChannelBlendOp<F>::BlendOpaque(dest + i, source + i);
        else if (w != 0) CChannelBlendOp<F>::BlendAlpha(dest + i, source + i, w);
    }
}

template <class F>
void CChannelBlendOp<F>::BlendColourRow(uint32_t* dest, uint32_t colour, int32_t n, const uint8_t* weights) const {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = weights[i];
        if (w == 255) CChannelBlendOp<F>::BlendOpaque(dest + i, &colour);
        else if (w != 0) CChannelBlendOp<F>::BlendAlpha(dest + i, &colour, w);
    }
}

void CBlendOp::BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const {
    // One virtual call per pixel, which lets operators without a row of their own keep their exact
    // per-pixel behaviour.
    for (int32_t i = 0; i < n; ++i) ApplyOp(*this, alpha.Weight(dest + i, source + i), source + i, dest + i);
}

void CBlendOp::BlendColourRow(uint32_t* dest, uint32_t colour, int32_t n, const uint8_t* weights) const {
    for (int32_t i = 0; i < n; ++i) ApplyOp(*this, weights[i], &colour, dest + i);
}

void CBlendOpNormal::BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const {
    if (alpha.GetKind() == CAlphaSource::Kind::Fixed) {
        for (int32_t i = 0; i < n; ++i) dest[i] = (dest[i] & 0xFF000000u) | (source[i] & 0x00FFFFFFu);
        return;
    }
    // A source that is the destination shifted must be read pixel after
    // pixel as the destination changes; the mix reads ahead.
    if (source != dest && source < dest + n && dest < source + n) {
        // Identical pointers do not come here: each pixel then depends only on its own position,
        // so reading ahead changes nothing.
        CChannelBlendOp<blend::Normal>::BlendRow(dest, source, n, alpha);
        return;
    }
    // Weights are gathered in pieces of 256 so that the buffer fits on the stack for a row of any
    // length.
    constexpr int32_t kChunk = 256;
    uint16_t mixWeights[kChunk];
    const WeightedMixFn mix = ChooseWeightedMix();
    for (int32_t i = 0; i < n; i += kChunk) {
        const int32_t m = std::min(kChunk, n - i);
        bool opaque = true;
        // All weights of a piece are read before any of its pixels is written; the overlap test
        // above makes this equal to going pixel by pixel.
        for (int32_t k = 0; k < m; ++k) {
            const uint32_t w = alpha.Weight(dest + i + k, source + i + k);
            opaque &= w == 255;
            // At 256 the destination's share is 0 and the source comes through exactly; at 255 a
            // source of 255 over 0 would end at 254.
            mixWeights[k] = uint16_t(w == 255 ? 256 : w);
        }
        if (opaque) { // every pixel takes the source's colour bytes
            for (int32_t k = i; k < i + m; ++k) dest[k] = (dest[k] & 0xFF000000u) | (source[k] & 0x00FFFFFFu);
        } else {
            mix(dest + i, source + i, dest + i, mixWeights, m);
        }
    }
}

void CBlendOpNormal::BlendColourRow(uint32_t* dest, uint32_t colour, int32_t n, const uint8_t* weights) const {
    // Normal at weight w is (w·s + (256 − w)·d) >> 8 with the destination's
    // alpha kept; at 255 it takes the source's colour bytes, which is the
    // same mix at 256, and at 0 the mix leaves the pixel.
    constexpr int32_t kChunk = 256;
    uint32_t colours[kChunk];
    uint16_t mixWeights[kChunk];
    // Filled once and reused for each piece, since no piece needs more than the first m entries.
    // With n at 0 or below, neither the fill nor the loop does anything.
    std::fill_n(colours, std::min(kChunk, n), colour);
    const WeightedMixFn mix = ChooseWeightedMix();
    for (int32_t i = 0; i < n; i += kChunk) {
        const int32_t m = std::min(kChunk, n - i);
        for (int32_t k = 0; k < m; ++k) mixWeights[k] = uint16_t(weights[i + k] == 255 ? 256 : weights[i + k]);
        mix(dest + i, colours, dest + i, mixWeights, m);
    }
}

// Also builds the curve table, from which the pair table is taken.
CBlendOpSoftLight::CBlendOpSoftLight() { SoftLightPairs(); }

void CBlendOpSoftLight::BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const {
    // A source that is the destination shifted must be read pixel after
    // pixel as the destination changes; the table rows read ahead.
    const bool shifted = source != dest && source < dest + n && dest < source + n;
    // The table row takes no weights, so it can serve only the fixed weight 255; other kinds go
    // through the per-pixel formulas.
    if (alpha.GetKind() == CAlphaSource::Kind::Fixed && !shifted)
        ChooseSoftLightMix()(dest, source, n, SoftLightPairs().data());
    else
        CChannelBlendOp<blend::SoftLight>::BlendRow(dest, source, n, alpha);
}

CBlendOpDissolve::CBlendOpDissolve() { DissolveTable(); }

void CBlendOpDissolve::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    // The separate test for 255 matters to callers that do not come through ApplyOp: an entry of
    // 255 is not below 255, and that pixel would be left out at full weight.
    if (weight == 255 || DissolveEntry(dest) < weight) BlendOpaque(dest, source);
}

void CBlendOpDissolve::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    *dest = (*dest & 0xFF000000u) | (*source & 0x00FFFFFFu);
}

uint32_t CBlendOpHueChromaLuma::Rebuild(uint32_t dest, uint32_t source) const {
    const HueChromaLuma d =
        GetHueChromaLuma(int32_t(Channel(dest, 16)), int32_t(Channel(dest, 8)), int32_t(Channel(dest, 0)));
    const HueChromaLuma s =
        GetHueChromaLuma(int32_t(Channel(source, 16)), int32_t(Channel(source, 8)), int32_t(Channel(source, 0)));
    int32_t r, g, b;
    // Each part comes whole from one of the two pixels. The packed result must leave the top byte
    // clear, because BlendOpaque ORs the destination's alpha onto it.
    SetHueChromaLuma(m_hueFromSource ? s.hue : d.hue, m_chromaFromSource ? s.chroma : d.chroma,
                     m_lumaFromSource ? s.luma : d.luma, r, g, b);
    return PackRgb(uint32_t(r), uint32_t(g), uint32_t(b));
}

void CBlendOpHueChromaLuma::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    const uint32_t d = *dest, x = Rebuild(d, *source);
    const int32_t a = int32_t(weight);
    *dest =
        MapRgb(AlphaOf(d), [&](int sh) { return uint32_t(Mix(int32_t(Channel(x, sh)), int32_t(Channel(d, sh)), a)); });
}

void CBlendOpHueChromaLuma::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    *dest = (*dest & 0xFF000000u) | Rebuild(*dest, *source);
}

void CBlendOpOver::BlendOpaque(uint32_t* dest, const uint32_t* source) const { *dest = *source | 0xFF000000u; }

// Over an empty destination the source colour is stored with the weight as its alpha; over a solid
// one this is the plain mix. In between, the colours are weighted by their coverage and divided by
// the union of both.
void CBlendOpOver::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    const uint32_t a = weight;
    if (a == 0) return;
    const uint32_t d = *dest, s = *source, da = AlphaOf(d);
    if (da == 0) {
        *dest = WithAlpha(s, a);
    } else if (da == 255) {
        *dest = MapRgb(255, [&](int sh) { return (Channel(d, sh) * (256 - a) + a * Channel(s, sh)) >> 8; });
    } else {
        // w is what remains of the destination's coverage under the source, e the union. With a =
        // 128 and da = 128, w is 64 and e is 192, so the colour is (128 · s + 64 · d) / 192, the
        // division done as a table factor and a shift by 16.
        const uint32_t w = ((256 - a) * da) >> 8, e = (a + w) & 255;
        if (e == 0) return;
        *dest = MapRgb(e, [&](int sh) { return (g_reciprocalTable[e] * (a * Channel(s, sh) + Channel(d, sh) * w)) >> 16; });
    }
}

// Here d is the mode's result, not the original pixel. At alpha 64 it keeps 64/256 of that result
// and takes 192/256 from the source; at 255 the mode's result stands alone.
void CBlendOpDestAlphaMix::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    const uint32_t d = *dest, s = *source, da = AlphaOf(d);
    if (da == 0)
        *dest = s | 0xFF000000u;
    else if (da != 255)
        *dest = MapRgb(255, [&](int sh) { return (Channel(d, sh) * da + Channel(s, sh) * (256 - da)) >> 8; });
}

void CBlendOpDestAlphaMix::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    const uint32_t b = weight;
    if (b == 0) return;
    const uint32_t d = *dest, s = *source, da = AlphaOf(d);
    if (da == 0) {
        *dest = WithAlpha(s, b);
    } else if (da != 255) {
        // The source fills only the part the destination leaves free: da = 128 and b = 128 give w
        // = 64 and e = 192, the same union as in CBlendOpOver.
        const uint32_t w = ((256 - da) * b) >> 8, e = (da + w) & 255;
        if (e == 0) return;
        *dest = MapRgb(e, [&](int sh) { return (g_reciprocalTable[e] * (w * Channel(s, sh) + Channel(d, sh) * da)) >> 16; });
    }
}

CBlendOpOverDissolve::CBlendOpOverDissolve() { DissolveTable(); }

void CBlendOpOverDissolve::BlendOpaque(uint32_t* dest, const uint32_t* source) const { *dest = *source | 0xFF000000u; }

void CBlendOpOverDissolve::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    // A chosen pixel becomes fully opaque and the others stay untouched, so partial coverage shows
    // as the share of pixels replaced, not as an alpha value.
    if (weight == 255 || DissolveEntry(dest) < weight) *dest = *source | 0xFF000000u;
}

void CBlendOpDestAlpha::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    if (!m_inner) return;
    // Dissolve keeps the destination's alpha, which would leave chosen pixels as transparent as
    // before; the member operator sets it to 255 instead.
    if (m_inner->IsDissolve()) {
        m_dissolve.BlendOpaque(dest, source);
        return;
    }
    const uint32_t da = AlphaOf(*dest);
    // An empty destination has no colour for the mode to work with, so the source is taken as it
    // is.
    if (da == 0) {
        *dest = *source | 0xFF000000u;
        return;
    }
    // The order is fixed: the mode first, then the mix on its result. The mix reads the alpha from
    // the pixel again, so the inner operator has to leave it unchanged.
    m_inner->BlendOpaque(dest, source);
    if (da != 255) m_mix.BlendOpaque(dest, source);
}

void CBlendOpDestAlpha::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    if (weight == 0 || !m_inner) return;
    if (m_inner->IsDissolve()) {
        if (weight == 255)
            m_dissolve.BlendOpaque(dest, source);
        else
            m_dissolve.BlendAlpha(dest, source, weight);
        return;
    }
    const uint32_t da = AlphaOf(*dest);
    if (da == 0) {
        *dest = WithAlpha(*source, weight);
        return;
    }
    // Both steps get the same weight: the first fades the mode's effect, the second decides how
    // much source colour and coverage is added.
    ApplyOp(*m_inner, weight, source, dest);
    if (da != 255) ApplyOp(m_mix, weight, source, dest);
}

// The destination pixel serves as scratch space because a dissolving tint operator chooses by
// address; a local variable would break its pattern. The old pixel is put back before returning,
// so the draw that follows sees the real destination.
uint32_t CBlendOpTint::Tinted(uint32_t* dest, const uint32_t* source) const {
    const uint32_t saved = *dest;
    *dest = *source;
    // The tint's own alpha byte is its strength: 0 leaves the source untinted, 255 uses the opaque
    // form.
    ApplyOp(*m_tintOp, AlphaOf(m_tint), &m_tint, dest);
    const uint32_t tinted = *dest;
    *dest = saved;
    return tinted;
}

void CBlendOpTint::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    const uint32_t tinted = Tinted(dest, source);
    m_drawOp->BlendOpaque(dest, &tinted);
}

void CBlendOpTint::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    const uint32_t tinted = Tinted(dest, source);
    ApplyOp(*m_drawOp, weight, &tinted, dest);
}

void CBlendOpMaskAlpha::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    *dest = WithAlpha(*dest, *source & 255u);
}

void CBlendOpMaskAlpha::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    const uint32_t m = *source & 255u;
    // The new alpha replaces the old one instead of mixing with it, so a mask of 0 clears it at
    // any weight. Full weight is separate to stay exact, as 255 · 255 >> 8 would be 254. A mask of
    // 200 at weight 128 writes 100.
    if (m == 0)
        *dest = WithAlpha(*dest, 0);
    else if (weight == 255)
        *dest = WithAlpha(*dest, m);
    else
        *dest = WithAlpha(*dest, ((m * weight) >> 8) & 255u);
}

void CopyPixelWithOp(const PixelSurface& dest, int32_t x, int32_t y, const PixelSurface& source, int32_t sx, int32_t sy,
                     const CAlphaSource& alpha, const CBlendOp& op) {
    // Both points are checked before either address is formed; a point outside its picture makes
    // the call do nothing.
    if (x < 0 || x >= dest.width || y < 0 || y >= dest.height) return;
    if (sx < 0 || sx >= source.width || sy < 0 || sy >= source.height) return;
    uint32_t* d = &dest.At(x, y);
    const uint32_t* s = &source.At(sx, sy);
    ApplyOp(op, alpha.Weight(d, s), s, d);
}

// Colour spaces.

void RgbToHls(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& l, int32_t& s) {
    const int32_t cmax = std::max({r, g, b}), cmin = std::min({r, g, b});
    l = ((cmax + cmin + 1) * 255) / 510;
    if (cmax == cmin) {
        s = 0;
        // Marks a grey, which has no hue. SetHueChromaLuma tests for this exact value, so the two
        // must change together.
        h = -1000;
        return;
    }
    // Not 0 here, because unequal channels keep the sum strictly between 0 and 510.
    const int32_t n = l <= 127 ? cmax + cmin : 510 - cmax - cmin;
    s = ((cmax - cmin) * 255 + n / 2) / n;
    const int32_t e = cmax - cmin;
    // Each distance from the maximum is scaled to a sixth of the hue circle, 42 steps, and
    // rounded. For r = 200, g = 100, b = 0, gg is 21 and bb is 42, which gives hue 21. The largest
    // channel sets the base of 0, 85 or 170.
    const int32_t rr = ((cmax - r) * 42 + e / 2) / e;
    const int32_t gg = ((cmax - g) * 42 + e / 2) / e;
    const int32_t bb = ((cmax - b) * 42 + e / 2) / e;
    if (r == cmax)
        h = bb - gg;
    else if (g == cmax)
        h = 85 + rr - bb;
    else
        h = 170 + gg - rr;
    if (h < 0) h += 255;
    if (h > 255) h -= 255;
}

HueChromaLuma GetHueChromaLuma(int32_t r, int32_t g, int32_t b) {
    int32_t h, l, s;
    RgbToHls(r, g, b, h, l, s);
    // The luma weights add up to exactly 65536, so white gives 255. Only the hue is used from
    // RgbToHls; chroma is the plain spread of the channels.
    return HueChromaLuma{h, std::max({r, g, b}) - std::min({r, g, b}), (19595 * r + 38470 * g + 7471 * b) >> 16};
}

// One channel's level around a hue circle of 1530 steps: rising over 255, high until 765, falling
// until 1020, then low. Only one turn is taken off, which covers positions up to 2040. Those from
// −510 to −1 become large numbers after the mask and end in the low part, where the circle has
// them too.
int32_t HueRamp(int32_t position) {
    uint32_t p = uint32_t(position) & 0xFFFFu;
    if (p > 1530) p = (p - 1530) & 0xFFFFu;
    constexpr int32_t lo = 1, hi = 255;
    const int32_t q = int32_t(p);
    if (q < 255) return lo + ((hi - lo) * q) / 255;
    if (q < 765) return hi;
    if (q < 1020) return lo + ((hi - lo) * (1020 - q)) / 255;
    return lo;
}

void SetHueChromaLuma(int32_t hue, int32_t chroma, int32_t luma, int32_t& r, int32_t& g, int32_t& b) {
    if (hue == -1000) {
        r = g = b = 128;
    } else {
        const int32_t h = 6 * hue;
        // The three channels read the same ramp a third of a turn apart. Hue 0 gives 255, 1, 1.
        r = HueRamp(h + 510);
        g = HueRamp(h);
        b = HueRamp(h - 510);
    }
    // y0 is the luma of the pure hue, and k the largest chroma that still fits at the wanted luma.
    // For hue 0, y0 is 76; at luma 200, k is 55 · 255 / 179 = 78, and a larger chroma is cut to
    // that.
    const int32_t y0 = (19595 * r + 38470 * g + 7471 * b) >> 16;
    int32_t k;
    if (luma > y0)
        k = y0 < 255 ? ((255 - luma) * 255) / (255 - y0) : 0;
    else
        k = y0 > 0 ? (luma * 255) / y0 : 0;
    int32_t c = std::min(chroma, k);
    if (c < 0) c = 0;
    r = r * c / 255;
    g = g * c / 255;
    b = b * c / 255;
    // The luma still missing is added equally to all channels, which leaves their spread alone.
    // Continuing the example, 78, 0, 0 gets 176 added and becomes 254, 176, 176. The clamps catch
    // what falls outside the range.
    const int32_t u = (luma * 65536 - (19595 * r + 38470 * g + 7471 * b)) >> 16;
    r = std::clamp(r + u, 0, 255);
    g = std::clamp(g + u, 0, 255);
    b = std::clamp(b + u, 0, 255);
}

void RgbToHsv(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& v) {
    const int32_t cmax = std::max({r, g, b}), cmin = std::min({r, g, b});
    v = cmax;
    s = cmax == 0 ? 0 : ((cmax - cmin) * 255) / cmax;
    // Catches black and greys, so the spread e below is at least 1.
    if (s == 0) {
        h = 0;
        return;
    }
    const int32_t e = cmax - cmin;
    const int32_t rr = ((cmax - r) * 255) / e, gg = ((cmax - g) * 255) / e, bb = ((cmax - b) * 255) / e;
    int32_t hh;
    if (r == cmax)
        hh = bb - gg;
    else if (g == cmax)
        hh = 512 + rr - bb;
    else
        hh = 1024 + gg - rr;
    // A third of the circle is 512, so dividing by 6 gives a scale that wraps at 256, while
    // RgbToHls wraps at 255. For 200, 100, 0, hh is 255 − 127 = 128 and the hue 21.
    h = hh / 6;
    if (h < 0) h += 256;
}

void HsvToRgb(int32_t h, int32_t s, int32_t v, int32_t& r, int32_t& g, int32_t& b) {
    if (s == 0) {
        r = g = b = v;
        return;
    }
    // A hue outside 0..255 is taken as the nearest one inside, so that every
    // input names one of the six sectors.
    const int32_t hh = 6 * std::clamp(h, 0, 255), f = hh & 255;
    // p is the lowest channel, q the one falling through the sector and t the one rising. For h =
    // 21, s = 255, v = 200, hh is 126, which is sector 0 with f = 126; t is 99 and p is 0, giving
    // 200, 99, 0.
    const int32_t p = ((255 - s) * v) >> 8;
    const int32_t q = ((255 - ((f * s) >> 8)) * v) >> 8;
    const int32_t t = ((255 - (((255 - f) * s) >> 8)) * v) >> 8;
    switch (hh >> 8) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break; // sector 5
    }
}

const uint8_t* GetDissolveTable() { return DissolveTable().data(); }
// The curve table by destination and exponent, not the pair table that the SoftLight operator
// reads.
const uint8_t* GetSoftLightTable() { return SoftLightTable().data(); }

// Mode names and the process-wide operators.

namespace {
// Entry i names mode i + 1, so the order must match both the BlendMode enum and the table in
// ModeOps. A name missing at the end would compile and leave an empty entry.
constexpr std::string_view kModeNames[kBlendModeCount] = {
    "Normal",     "Add",         "Sub",      "Multiply",   "Screen",     "Overlay",     "SoftLight", "HardLight",
    "VividLight", "LinearLight", "PinLight", "Dodge",      "Dodge5",     "LinearDodge", "Burn",      "Burn5",
    "LinearBurn", "Darken",      "Lighten",  "HardMix",    "Difference", "Difference5", "Exclusion", "Dissolve",
    "Hue",        "Saturation",  "Color",    "Luminosity", "PreMulti"};

struct ModeOps {
    CBlendOpNormal normal;
    CBlendOpAdd add;
    CBlendOpSub sub;
    CBlendOpMultiply multiply;
    CBlendOpScreen screen;
    CBlendOpOverlay overlay;
    CBlendOpSoftLight softLight;
    CBlendOpHardLight hardLight;
    CBlendOpVividLight vivid;
    CBlendOpLinearLight linearLight;
    CBlendOpPinLight pin;
    CBlendOpDodge dodge;
    CBlendOpDodge5 dodge5;
    CBlendOpLinearDodge linearDodge;
    CBlendOpBurn burn;
    CBlendOpBurn5 burn5;
    CBlendOpLinearBurn linearBurn;
    CBlendOpDarken darken;
    CBlendOpLighten lighten;
    CBlendOpHardMix hardMix;
    CBlendOpDifference difference;
    CBlendOpDifference5 difference5;
    CBlendOpExclusion exclusion;
    CBlendOpDissolve dissolve;
    CBlendOpHue hue;
    CBlendOpSaturation saturation;
    CBlendOpColor color;
    CBlendOpLuminosity luminosity;
    CBlendOpPreMulti preMulti;

    // Holds addresses of this object's own members, so a copy of ModeOps would still point into
    // the original.
    const CBlendOp* table[kBlendModeCount] = {
        &normal,     &add,         &sub,     &multiply,   &screen,     &overlay,     &softLight, &hardLight,
        &vivid,      &linearLight, &pin,     &dodge,      &dodge5,     &linearDodge, &burn,      &burn5,
        &linearBurn, &darken,      &lighten, &hardMix,    &difference, &difference5, &exclusion, &dissolve,
        &hue,        &saturation,  &color,   &luminosity, &preMulti};
};
} // namespace

std::string_view GetBlendModeName(int mode) {
    return mode >= 1 && mode <= kBlendModeCount ? kModeNames[mode - 1] : std::string_view();
}

int FindBlendMode(std::string_view name) {
    for (int i = 0; i < kBlendModeCount; ++i)
        if (kModeNames[i] == name) return i + 1;
    return 0;
}

const CBlendOp* GetBlendOp(int mode) {
    // A single instance shared by all callers. It owns the operators, so the returned pointers
    // must not be deleted.
    static const ModeOps ops;
    return mode >= 1 && mode <= kBlendModeCount ? ops.table[mode - 1] : nullptr;
}

// The template bodies are defined in this source file and not in the header, so other units link
// against these instantiations. A new per-channel mode needs its own line here.
template class CChannelBlendOp<blend::Normal>;
template class CChannelBlendOp<blend::Add>;
template class CChannelBlendOp<blend::Sub>;
template class CChannelBlendOp<blend::Multiply>;
template class CChannelBlendOp<blend::Screen>;
template class CChannelBlendOp<blend::Overlay>;
template class CChannelBlendOp<blend::SoftLight>;
template class CChannelBlendOp<blend::HardLight>;
template class CChannelBlendOp<blend::VividLight>;
template class CChannelBlendOp<blend::LinearLight>;
template class CChannelBlendOp<blend::PinLight>;
template class CChannelBlendOp<blend::Dodge>;
template class CChannelBlendOp<blend::Dodge5>;
template class CChannelBlendOp<blend::LinearDodge>;
template class CChannelBlendOp<blend::Burn>;
template class CChannelBlendOp<blend::Burn5>;
template class CChannelBlendOp<blend::LinearBurn>;
template class CChannelBlendOp<blend::Darken>;
template class CChannelBlendOp<blend::Lighten>;
template class CChannelBlendOp<blend::HardMix>;
template class CChannelBlendOp<blend::Difference>;
template class CChannelBlendOp<blend::Difference5>;
template class CChannelBlendOp<blend::Exclusion>;
template class CChannelBlendOp<blend::PreMulti>;
