/*
 * Runs the quadratic blur's loops one lane at a time and picks which instruction set's loops a
 * pass gets. Pixels are widened into lanes, stepped through three running sums held by the caller,
 * then divided back into pixels. Those sums must start at 0 for a block and carry over from step
 * to step.
 */
#include "graphics/wipe/BlurRows.h"
#include "graphics/pixel/PixelPaths.h"

void QuadWidenPlain(uint32_t* channels, uint32_t* counts, const uint32_t* pixels, int32_t n, uint32_t keep,
                    uint32_t force, bool significant) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t pixel = (pixels[i] & keep) | force;
        if (significant) {
            const bool counted = (pixel >> 24) != 0;
            if (!counted) pixel = 0;
            counts[i] = counted ? 1 : 0;
        }
        for (int c = 0; c < 4; ++c) channels[4 * i + c] = (pixel >> (8 * c)) & 255;
    }
}

void QuadStepPlain(uint32_t* state, const uint32_t* const* taps, uint32_t weight, int32_t lanes) {
    uint32_t* first = state;
    uint32_t* second = state + lanes;
    uint32_t* third = state + 2 * lanes;
    for (int32_t l = 0; l < lanes; ++l) {
        // Unsigned wrap-around stands in for negative values. With r = 0 and weight 4, a lone 1
        // gives d = 1, -3, 3, -1 and third = 1, 0, 0, 0.
        const uint32_t d =
            taps[0][l] + taps[1][l] - weight * (taps[2][l] - taps[3][l]) - taps[4][l] - taps[5][l];
        first[l] += d;
        second[l] += first[l];
        third[l] += second[l];
    }
}

void QuadNormalisePlain(uint32_t* out, const uint32_t* sums, const uint32_t* counts, uint32_t fullWeight,
                        int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t counted = counts ? counts[i] : fullWeight;
        if (counted == 0) {
            out[i] = 0;
            continue;
        }
        const uint32_t* s = sums + 4 * i;
        // Uncounted pixels thin alpha but not colour: with r = 1, only the centre counted, blue
        // 200 and alpha 255 give 800 / 4 = 200 and 1020 / 6 = 170.
        out[i] = (s[0] / counted) | (s[1] / counted) << 8 | (s[2] / counted) << 16 | (s[3] / fullWeight) << 24;
    }
}

const QuadRows& ChooseQuadRows() {
    static const QuadRows plain{&QuadWidenPlain, &QuadStepPlain, &QuadNormalisePlain};
    const VectorLevel level = GetVectorLevel();
    const QuadRows* rows = nullptr;
    if (level >= VectorLevel::Avx2) rows = GetQuadRowsAvx2();
    if (!rows && level >= VectorLevel::Sse2) rows = GetQuadRowsSse2();
    return rows ? *rows : plain;
}
