#pragma once
#include "core/MathTables.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/WipeFramework.h"
#include "graphics/wipe/WipeTable.h"
#include "support/EveryVectorLevel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

// An opaque picture whose every pixel tells its position, so a drawn pixel
// shows where it came from.
inline void MakePositionPicture(CImage& image, int w, int h) {
    ASSERT_EQ(image.Create(w, h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.GetRow(y)[x] = 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
}
// A position picture with random noise over its colour bits (and over its
// alpha where `alpha` is set, which makes the alpha significant), so blends
// and tints meet varied pixels.
inline void MakeNoisyPositionPicture(CImage& image, int w, int h, bool alpha, std::mt19937& rng) {
    MakePositionPicture(image, w, h);
    for (size_t i = 0; i < image.GetPixelCount(); ++i)
        image.GetPixels()[i] ^= uint32_t(rng()) & (alpha ? 0xFFF0F0F0u : 0x00F0F0F0u);
    image.SetAlphaSignificant(alpha);
}
inline int PositionX(uint32_t pixel) { return int(pixel & 0xFFF); }
inline int PositionY(uint32_t pixel) { return int(pixel >> 12 & 0xFFF); }

struct WipeRun {
    std::string name;
    double progress = 0;
    CDrawState state;
    std::optional<CIntRect> clip;
    std::optional<CIntRect> sourceRect;
    int32_t seed = 12345;
};

// Draws the named pattern from `source` onto a cleared destination.
inline void RunWipe(const WipeRun& run, const CImage& source, CImage& dest, int destW, int destH) {
    InitSineTable();
    ASSERT_EQ(dest.Create(destW, destH), 0);
    const WipeFunc pattern = WipeFromName(run.name);
    ASSERT_NE(pattern, nullptr) << run.name;
    WipeParams params;
    params.destination = &dest;
    params.source = &source;
    params.sourceRect = run.sourceRect;
    params.clip = run.clip;
    params.state = run.state;
    params.progress = run.progress;
    WipeContext context(run.seed);
    pattern(context, params);
}

inline int CountDrawn(const CImage& image) {
    int count = 0;
    for (size_t i = 0; i < image.GetPixelCount(); ++i) count += image.GetPixels()[i] != 0;
    return count;
}

inline CDrawState Translated(double x, double y) {
    CTransformBlock block(x, y);
    return block.GetDrawState();
}
