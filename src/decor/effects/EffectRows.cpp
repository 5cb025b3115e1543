/*
 * Provides the scalar pixel rows, the palette tables derived for the vector rows, and the choice
 * of a row set for the current vector level. ChooseEffectRows tries the widest set the level
 * allows and moves to a narrower one when a getter returns null, ending at the plain rows, which
 * are always present. The plain colour maps read only the palette's entries, so they work without
 * the derived tables.
 */
#include "decor/effects/EffectRows.h"

#include "graphics/pixel/PixelPaths.h"

namespace {
void NegativeRow(uint32_t* row, int32_t n) {
    for (int32_t i = 0; i < n; ++i) row[i] = ~row[i];
}

void MonochromeRow(uint32_t* row, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = row[i];
        // The weights add up to 256, so white stays 255. Pure red gives 255 × 77 >> 8 = 76, and
        // the multiplication below copies that byte into all three colours.
        const uint32_t v = (((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 28 + (p & 255) * 151) >> 8;
        row[i] = v * 0x010101u;
    }
}

void MaskRow(uint32_t* row, int32_t n, uint32_t mask) {
    for (int32_t i = 0; i < n; ++i) row[i] &= mask;
}

// The weights must add up to 256: the result then stays within 0 to 255, while a larger sum could
// read past the palette's end.
uint32_t PaletteIndex(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    return (((p >> 16) & 255) * r + ((p >> 8) & 255) * g + (p & 255) * b) >> 8;
}

void ColorMapRow(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b) {
    for (int32_t i = 0; i < n; ++i) row[i] = palette.entries[PaletteIndex(row[i], r, g, b)];
}

void ColorMapMixRow(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b,
                    uint32_t a) {
    // Red and blue side by side in one word (each sum below 65536, so
    // neither carries into the other), green in place.
    const uint32_t keep = 256 - a;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = row[i];
        const uint32_t m = palette.entries[PaletteIndex(p, r, g, b)];
        // With a = 64, bytes 200 and 100 give (200 × 192 + 100 × 64) >> 8 = 175. The last mask
        // removes the fraction bits that red shifts down into the byte above blue.
        const uint32_t rb = (((p & 0x00FF00FFu) * keep + (m & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
        const uint32_t gg = (((p & 0xFF00u) * keep + (m & 0xFF00u) * a) >> 8) & 0xFF00u;
        row[i] = (p & 0xFF000000u) | rb | gg;
    }
}

void TextureRow(uint32_t* row, int32_t n, const uint32_t* table, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    // The top 8 bits are the texel position and the rest its fraction: v = 0x01000000 and u =
    // 0x02800000 read entry 258, row 1, column 2.
    for (int32_t i = 0; i < n; ++i, u += du, v += dv) row[i] = table[(v >> 24) << 8 | u >> 24];
}

void TextureDepthRow(uint32_t* row, int32_t n, const uint32_t* table, uint32_t u, uint32_t v, uint32_t du,
                     uint32_t dv, int32_t d, int32_t dd, int32_t limit) {
    // Depth is summed unsigned because signed overflow is undefined; the cast back makes the
    // comparison signed. Texture positions also advance over the pixels that are skipped.
    uint32_t depth = static_cast<uint32_t>(d);
    for (int32_t i = 0; i < n; ++i, u += du, v += dv, depth += static_cast<uint32_t>(dd)) {
        if (static_cast<int32_t>(depth) < limit) row[i] = table[(v >> 24) << 8 | u >> 24];
    }
}

// Filled by position, so the order must follow the members of CEffectRows.
const CEffectRows kPlainRows = {NegativeRow, MonochromeRow, MaskRow,        ColorMapRow,
                                ColorMapMixRow, TextureRow,  TextureDepthRow, false};

} // namespace

const CEffectRows& GetPlainEffectRows() { return kPlainRows; }

std::vector<uint64_t> MakePalettePairs(const uint32_t* entries) {
    std::vector<uint64_t> pairs(65536);
    // k = 0x0302 holds entry 2 in the low half and entry 3 in the high half.
    for (uint32_t k = 0; k < 65536; ++k) pairs[k] = entries[k & 255] | uint64_t(entries[k >> 8]) << 32;
    return pairs;
}

void MakePalettePlanes(const uint32_t* entries, uint8_t* planes, uint32_t* biased) {
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 256; ++i) planes[c * 256 + i] = uint8_t(entries[i] >> (8 * c));
    }
    for (int i = 0; i < 256; ++i) biased[i] = entries[i] ^ 0x80808080u;
}

const CEffectRows* GetWideEffectRows() {
    static const CEffectRows* const rows = []() -> const CEffectRows* {
#if defined(__x86_64__) || defined(__i386__)
        const CEffectRows* avx2 = GetAvx2EffectRows();
        const CWideColorMapRows* map = GetWideColorMapRows();
        if (!avx2 || !map || GetBestVectorLevel() < VectorLevel::Avx512) return nullptr;
        // A copy, so the AVX2 set keeps its own colour maps; it is static because the returned
        // pointer outlives this call.
        static CEffectRows wide = *avx2;
        wide.colorMap = map->colorMap;
        wide.colorMapMix = map->colorMapMix;
        wide.readsPairs = false;
        return &wide;
#else
        return nullptr;
#endif
    }();
    return rows;
}

const CEffectRows& ChooseEffectRows() {
    const VectorLevel level = GetVectorLevel();
    if (level >= VectorLevel::Avx512) {
        if (const CEffectRows* rows = GetWideEffectRows()) return *rows;
    }
    if (level >= VectorLevel::Avx2) {
        if (const CEffectRows* rows = GetAvx2EffectRows()) return *rows;
    }
    if (level >= VectorLevel::Sse2) {
        if (const CEffectRows* rows = GetSse2EffectRows()) return *rows;
    }
    return kPlainRows;
}
