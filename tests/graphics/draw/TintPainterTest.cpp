/*
 * Checks which tints count as having an effect, paints one over a whole picture, and installs the
 * painter in the shared image cache.
 */
#include "graphics/draw/TintPainter.h"

#include "graphics/image/CImage.h"

#include <gtest/gtest.h>

TEST(TintPainter, PaintsTheWholePictureKeepingAlpha) {
    const CFillTintPainter painter;
    EXPECT_FALSE(painter.HasEffect(CImageTint{4, 0xFFFFFFFF})); // white in Multiply
    EXPECT_FALSE(painter.HasEffect(CImageTint{1, 0x00FF0000}));
    EXPECT_TRUE(painter.HasEffect(CImageTint{4, 0xFF808080}));

    CImage picture;
    ASSERT_EQ(picture.CreateFilled(5, 3, 0x40C8C8C8), 0);
    // A pixel of alpha 0 must be tinted like its neighbours.
    picture.GetPixels()[7] = 0x00C8C8C8;
    painter.Paint(picture, CImageTint{4, 0xFF808080});
    for (size_t i = 0; i < picture.GetPixelCount(); ++i) {
        const uint32_t alpha = i == 7 ? 0x00 : 0x40;
        // 200 × 128 >> 8 = 100, so the colour is 0x646464 under the old alpha.
        EXPECT_EQ(picture.GetPixels()[i], alpha << 24 | ((0xC8u * 0x80) >> 8) * 0x010101u) << i;
    }

    InstallImageTintPainter();
    ASSERT_NE(GetImageCache().GetTintPainter(), nullptr);
    EXPECT_TRUE(GetImageCache().GetTintPainter()->HasEffect(CImageTint{2, 0xFF010101}));
}
