#include "graphics/draw/SoftwareCursor.h"

#include "graphics/image/CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

namespace {

constexpr uint32_t kGround = 0xFF3366CCu;

void Fill(CImage& image, uint32_t colour) {
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) image.GetRow(y)[x] = colour;
    }
}

} // namespace

// The arrow on a small picture, at any tip, is the arrow drawn on a picture
// with a wide margin and cut back to the small one: clipping keeps exactly
// the pixels inside and touches nothing else, whatever the tip.
TEST(SoftwareCursor, ClippedAsIfDrawnOnALargerPicture) {
    constexpr int kWidth = 37, kHeight = 23, kMargin = 40;
    CImage large;
    ASSERT_EQ(large.Create(kWidth + 2 * kMargin, kHeight + 2 * kMargin), 0);
    CImage small;
    ASSERT_EQ(small.Create(kWidth, kHeight), 0);
    std::mt19937 random(72);
    std::uniform_int_distribution<int> coordinate(-30, 45);
    for (int n = 0; n < 400; ++n) {
        const CIntPoint tip{coordinate(random), coordinate(random)};
        Fill(large, kGround);
        Fill(small, kGround);
        DrawSoftwareCursor(large, {tip.x + kMargin, tip.y + kMargin});
        DrawSoftwareCursor(small, tip);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(small.GetRow(y)[x], large.GetRow(y + kMargin)[x + kMargin])
                    << "tip " << tip.x << "," << tip.y << " pixel " << x << "," << y;
            }
        }
    }
}

// The arrow stays inside its rectangle, which it touches on every side, and
// shows both colours; the tip is the rim's.
TEST(SoftwareCursor, FillsItsRectangleFromTheTip) {
    CImage picture;
    ASSERT_EQ(picture.Create(64, 64), 0);
    Fill(picture, kGround);
    const CIntPoint tip{10, 20};
    DrawSoftwareCursor(picture, tip);
    const CIntRect rect = SoftwareCursorRect(tip);
    EXPECT_EQ(picture.GetRow(tip.y)[tip.x], 0xFF000000u);
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, white = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t pixel = picture.GetRow(y)[x];
            if (pixel == kGround) continue;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            white += pixel == 0xFFFFFFFFu;
        }
    }
    EXPECT_EQ((CIntRect{left, top, right, bottom}), rect);
    EXPECT_GT(white, 20);
}

// Tips at the ends of the int range draw nothing and give ordered rectangles.
TEST(SoftwareCursor, FarTipsAreSafe) {
    CImage picture;
    ASSERT_EQ(picture.Create(8, 8), 0);
    Fill(picture, kGround);
    for (const CIntPoint tip : {CIntPoint{INT32_MAX, INT32_MAX}, CIntPoint{INT32_MIN, INT32_MIN},
                                CIntPoint{INT32_MIN, 0}, CIntPoint{0, INT32_MAX}}) {
        DrawSoftwareCursor(picture, tip);
        const CIntRect rect = SoftwareCursorRect(tip);
        EXPECT_LE(rect.left, rect.right);
        EXPECT_LE(rect.top, rect.bottom);
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(picture.GetRow(y)[x], kGround);
    }
}
