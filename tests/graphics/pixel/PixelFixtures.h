#pragma once

#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/PixelTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A small picture in a vector, seen by the loops.
struct Pic {
    std::vector<uint32_t> pixels;
    PixelSurface view;
    Pic(int w, int h, uint32_t fill = 0) : pixels(size_t(w) * size_t(h), fill), view(pixels.data(), w, h) {}
};

inline FixedPoint Fx(double x, double y) { return FixedPoint{int32_t(x * 65536), int32_t(y * 65536)}; }

// Tests that change the pixel switches or the vector level put them back.
class PixelSwitchTest : public testing::Test {
protected:
    void TearDown() override {
        SetPixelSwitches(true, true);
        ForceVectorLevel(GetBestVectorLevel());
    }
};
