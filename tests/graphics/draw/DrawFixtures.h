/*
 * Makes repeatable test pictures and placed states, and measures how far two pictures differ.
 * Equal seeds and sizes give equal pixels, which lets a test draw into two separate copies and
 * compare them.
 */
#pragma once
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "support/PicturePixels.h"

#include <gtest/gtest.h>

#include <cstdint>

// Seeded pictures and states for the dispatcher tests.
inline void FillNoise(CImage& image, uint32_t seed, bool alphaSignificant) {
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < image.GetPixelCount(); ++i) {
        x = x * 1664525u + 1013904223u;
        uint32_t p = x ^ (x >> 13);
        // Some fully transparent and fully opaque pixels among the rest.
        if ((i % 7) == 0) p |= 0xFF000000u;
        // Runs after the opaque step, so it wins where both apply: pixels 0 and 77 end up
        // transparent.
        if ((i % 11) == 0) p &= 0x00FFFFFFu;
        image.GetPixels()[i] = p;
    }
    image.SetAlphaSignificant(alphaSignificant);
}

inline void MakeNoise(CImage& image, int w, int h, uint32_t seed, bool alphaSignificant = false) {
    ASSERT_EQ(image.Create(w, h), 0);
    FillNoise(image, seed, alphaSignificant);
}

inline CDrawState Placed(double x, double y, double opacity = 1.0, double sx = 1, double sy = 1, double degrees = 0) {
    CTransformBlock block(x, y, opacity, sx, sy, degrees);
    return block.GetDrawState();
}

// Returns the largest difference of a single byte, not a sum. The default mask leaves alpha out,
// and b needs at least as many pixels as a.
inline int MaxDifference(const CImage& a, const CImage& b, uint32_t mask = 0x00FFFFFFu) {
    int most = 0;
    for (size_t i = 0; i < a.GetPixelCount(); ++i)
        for (int s = 0; s < 32; s += 8) {
            if (!((mask >> s) & 255)) continue;
            const int d = int(a.GetPixels()[i] >> s & 255) - int(b.GetPixels()[i] >> s & 255);
            most = std::max(most, d < 0 ? -d : d);
        }
    return most;
}
