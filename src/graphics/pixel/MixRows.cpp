/*
 * Mixes rows of 32-bit pixels byte by byte: two rows by a weight per pixel, two rows through a
 * lookup table, or one row toward a fixed colour. Each mix has a plain loop here and a chooser
 * that returns the best vector routine available, falling back to that loop.
 */
#include "graphics/pixel/MixRows.h"

#include "graphics/pixel/PixelPaths.h"

void WeightedMixPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* w, int32_t n) {
    // Blue and red share one product, green another: no sum leaves its byte pair.
    for (int32_t i = 0; i < n; ++i) {
        // A weight above 256 would make wb wrap around.
        const uint32_t wa = w[i], wb = 256 - wa;
        // For bytes 200 and 100 with w = 64, (200 * 64 + 100 * 192) >> 8 = 125. The mask drops the
        // fraction bits of red that shift into green's place.
        const uint32_t rb = (((a[i] & 0x00FF00FFu) * wa + (b[i] & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
        const uint32_t g = (((a[i] & 0x0000FF00u) * wa + (b[i] & 0x0000FF00u) * wb) >> 8) & 0x0000FF00u;
        dest[i] = (dest[i] & 0xFF000000u) | rb | g;
    }
}

WeightedMixFn ChooseWeightedMix() {
    const VectorLevel level = GetVectorLevel();
    WeightedMixFn mix = nullptr;
    if (level >= VectorLevel::Avx2) mix = GetWeightedMixAvx2();
    // A null AVX2 routine falls through to SSE2 and then to the plain loop, so the result is never
    // null.
    if (!mix && level >= VectorLevel::Sse2) mix = GetWeightedMixSse2();
    return mix ? mix : &WeightedMixPlain;
}

void TableMixPlain(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t d = dest[i], s = source[i];
        uint32_t out = d & 0xFF000000u;
        // Stops before bits 24 to 31, so the alpha taken from dest survives. Bytes s = 2 and d = 5
        // read entry 517.
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t(table[((s >> shift) & 255) << 8 | ((d >> shift) & 255)]) << shift;
        dest[i] = out;
    }
}

TableMixFn ChooseTableMix() {
    const VectorLevel level = GetVectorLevel();
    TableMixFn mix = nullptr;
    if (level >= VectorLevel::Avx2) mix = GetTableMixAvx2();
    if (!mix && level >= VectorLevel::Sse2) mix = GetTableMixSse2();
    return mix ? mix : &TableMixPlain;
}

void FadeTowardPlain(uint32_t* out, const uint32_t* source, int32_t n, uint32_t w, const uint32_t* premultiplied) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t f = 0;
        // With w = 64, byte 200 and premultiplied 19200, the result is (12800 + 19200) >> 8 = 125.
        for (int c = 0; c < 3; ++c) f |= (((w * (source[i] >> (8 * c) & 255) + premultiplied[c]) >> 8) & 255) << (8 * c);
        out[i] = f;
    }
}

FadeTowardFn ChooseFadeToward() {
    const VectorLevel level = GetVectorLevel();
    FadeTowardFn fade = nullptr;
    if (level >= VectorLevel::Avx2) fade = GetFadeTowardAvx2();
    if (!fade && level >= VectorLevel::Sse2) fade = GetFadeTowardSse2();
    return fade ? fade : &FadeTowardPlain;
}
