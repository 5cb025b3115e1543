#include "graphics/image/CImage.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "PixelFixtures.h"

#include <random>

namespace {
class FrameScalerTest : public PixelSwitchTest {};

void FillRandom(CImage& picture, std::mt19937& random) {
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) picture.GetRow(y)[x] = static_cast<uint32_t>(random());
}

::testing::AssertionResult SamePixels(const CImage& a, const CImage& b) {
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetRow(y)[x] != b.GetRow(y)[x])
                return ::testing::AssertionFailure() << "differs at (" << x << ", " << y << "): "
                                                     << a.GetRow(y)[x] << " against " << b.GetRow(y)[x];
    return ::testing::AssertionSuccess();
}
} // namespace

// Frames of odd sizes scaled up, down and into fractional letterboxes, whole
// and through dirty clips of every shape (including ones that reach past the
// picture), give the plain scaler's pixels on every instruction set.
TEST_F(FrameScalerTest, VectorRowsMatchThePlainScaler) {
    std::mt19937 random(20261212);
    const CPlainFrameScaler plain;
    const CPixelFrameScaler vector;
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 60; ++round) {
        CImage frame, expected, actual;
        const int fw = uniform(1, 41), fh = uniform(1, 29), dw = uniform(1, 97), dh = uniform(1, 61);
        ASSERT_EQ(frame.Create(fw, fh), 0);
        ASSERT_EQ(expected.Create(dw, dh), 0);
        ASSERT_EQ(actual.Create(dw, dh), 0);
        FillRandom(frame, random);
        FillRandom(expected, random);
        ASSERT_EQ(actual.CopyFrom(expected), 0);
        // A destination rectangle with fractional edges, sometimes past the picture.
        const double left = uniform(-8, dw / 2) + uniform(0, 3) * 0.25, top = uniform(-8, dh / 2) + uniform(0, 3) * 0.25;
        const double right = left + uniform(1, dw + 8) + uniform(0, 3) * 0.3, bottom = top + uniform(1, dh + 8) + 0.1 * uniform(0, 5);
        const bool smooth = round % 2 == 0;
        for (int pass = 0; pass < 4; ++pass) {
            const CFrameRect clip = pass == 0 ? CFrameRect{-5, -5, dw + 5, dh + 5}
                                              : CFrameRect{uniform(-3, dw), uniform(-3, dh), uniform(0, dw + 3), uniform(0, dh + 3)};
            plain.Scale(expected, left, top, right, bottom, frame, clip, smooth);
            for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
                ForceVectorLevel(VectorLevel(level));
                vector.Scale(actual, left, top, right, bottom, frame, clip, smooth);
                ASSERT_TRUE(SamePixels(expected, actual)) << "level " << level << " round " << round << " pass " << pass;
            }
        }
    }
}

// A 1:2 bilinear scaling: the mixes follow the documented arithmetic, so a
// change of rule in either scaler shows here and not only as a mismatch.
TEST_F(FrameScalerTest, BilinearMixesOfATwoPixelFrame) {
    CImage frame, out;
    ASSERT_EQ(frame.Create(2, 1), 0);
    frame.GetRow(0)[0] = 0xFF000000u;
    frame.GetRow(0)[1] = 0xFFFFFFFFu;
    ASSERT_EQ(out.Create(4, 1), 0);
    for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
        ForceVectorLevel(VectorLevel(level));
        CPixelFrameScaler().Scale(out, 0, 0, 4, 1, frame, {0, 0, 4, 1}, true);
        // Centres map to −0.25, 0.25, 0.75, 1.25 source pixels: edges clamp,
        // the middle two mix with weights 64 and 192 out of 256.
        EXPECT_EQ(out.GetRow(0)[0], 0xFF000000u);
        EXPECT_EQ(out.GetRow(0)[1], 0xFF3F3F3Fu);
        EXPECT_EQ(out.GetRow(0)[2], 0xFFBFBFBFu);
        EXPECT_EQ(out.GetRow(0)[3], 0xFFFFFFFFu);
    }
}
