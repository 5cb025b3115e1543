#pragma once
// The pixel rows of the effects that rewrite or fill every pixel of their
// area, on each instruction set. Every level gives the pixels of the plain
// row. Internal to the effects library (and its tests).

#include <cstdint>
#include <vector>

// A palette of 256 entries in the forms the rows read. pairs[i | j << 8]
// holds entry i in its low and entry j in its high 32 bits, so the SSE2 rows
// fetch two neighbouring pixels with one read; planes[c × 256 + i]
// is byte c of entry i, for the wide rows that look up a whole vector of
// indices in registers; biased[i] is entry i with every byte xored with
// 0x80, for the AVX2 mix, which works on bytes biased so (null: the rows
// bias the entries they read).
struct CPaletteTable {
    const uint32_t* entries = nullptr;
    const uint64_t* pairs = nullptr;
    const uint8_t* planes = nullptr;
    const uint32_t* biased = nullptr;
};
std::vector<uint64_t> MakePalettePairs(const uint32_t* entries);
// Fills the 1,024 bytes of `planes` and the 256 words of `biased`.
void MakePalettePlanes(const uint32_t* entries, uint8_t* planes, uint32_t* biased);

struct CEffectRows {
    // Every bit inverted, alpha included.
    void (*negative)(uint32_t* row, int32_t n);
    // v = (R × 77 + G × 28 + B × 151) >> 8 in red, green and blue; alpha 0.
    void (*monochrome)(uint32_t* row, int32_t n);
    // Each byte of the pixel and `mask`.
    void (*mask)(uint32_t* row, int32_t n, uint32_t mask);
    // The palette entry (R × r + G × g + B × b) >> 8, whole (r + g + b = 256,
    // each 0..256).
    void (*colorMap)(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b);
    // The same entry mixed in: each colour byte (c × (256 − a) + m × a) >> 8
    // (0 < a < 256); the alpha byte stays.
    void (*colorMapMix)(uint32_t* row, int32_t n, const CPaletteTable& palette, uint32_t r, uint32_t g, uint32_t b,
                        uint32_t a);
    // Texels of a 256 × 256 table along a row: pixel k takes
    // table[(v + k·dv) >> 24 << 8 | (u + k·du) >> 24] (wrapping 32-bit sums).
    void (*texture)(uint32_t* row, int32_t n, const uint32_t* table, uint32_t u, uint32_t v, uint32_t du,
                    uint32_t dv);
    // The same, written only where the depth d + k·dd (wrapping) is below
    // `limit`.
    void (*textureDepth)(uint32_t* row, int32_t n, const uint32_t* table, uint32_t u, uint32_t v, uint32_t du,
                         uint32_t dv, int32_t d, int32_t dd, int32_t limit);
    // Which palette form the two colour map rows read: the pairs (true) or
    // the entries and planes (false).
    bool readsPairs;
};

const CEffectRows& GetPlainEffectRows();
const CEffectRows* GetSse2EffectRows(); // null where the build has no such unit
const CEffectRows* GetAvx2EffectRows();
// The AVX2 rows with the colour map done by 64-lane byte permutes (AVX-512 F,
// BW and VBMI): the rows of the Avx512 level; null where the build has no
// such unit or the processor lacks one of them.
const CEffectRows* GetWideEffectRows();
// The wide rows' own colour map rows, null where the build has no such unit;
// to be called only where the processor has AVX-512 F, BW and VBMI.
struct CWideColorMapRows {
    decltype(CEffectRows::colorMap) colorMap;
    decltype(CEffectRows::colorMapMix) colorMapMix;
};
const CWideColorMapRows* GetWideColorMapRows();
// The rows of the current vector level.
const CEffectRows& ChooseEffectRows();
