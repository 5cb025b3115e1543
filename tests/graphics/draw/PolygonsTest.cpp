/*
 * Draws quads and fills onto noise pictures and judges them in two ways: by the name of the loop
 * that ran last, and by the pixels left behind. The loop name is shared state outside the
 * pictures, so it is reset before a draw whose choice is tested. Corners are 16.16 fixed-point
 * values given in order round the quad, and that order decides between the upright loops and the
 * polygon ones.
 */
#include "graphics/draw/Polygons.h"

#include "graphics/draw/DrawFixtures.h"
#include "graphics/draw/DrawGeometry.h"

#include <gtest/gtest.h>

namespace {
// 16.16 fixed point, cut towards zero: F(10, 0.5) gives {655360, 32768}. Coordinates must stay
// below 32768 to fit int32_t.
FixedPoint F(double x, double y) { return FixedPoint{int32_t(x * 65536), int32_t(y * 65536)}; }

struct Quads {
    CImage dest, source;
    Quads() {
        MakeNoise(dest, 32, 24, 21);
        MakeNoise(source, 10, 10, 22);
    }
};
} // namespace

TEST(Polygons, PicksTheLoopOfEachRule) {
    const FixedPoint upright[4] = {F(0, 0), F(10, 0), F(10, 10), F(0, 10)};
    const FixedPoint mirrored[4] = {F(10, 0), F(0, 0), F(0, 10), F(10, 10)};
    // The far source corners stop one 65536th short of 10, so their whole part is 9, the last
    // column and row of the 10 × 10 source.
    const FixedPoint whole[4] = {{0, 0}, {10 * 65536 - 1, 0}, {10 * 65536 - 1, 10 * 65536 - 1}, {0, 10 * 65536 - 1}};
    struct Case {
        const char* what;
        const FixedPoint* corners;
        int32_t alpha;
        int mode, kind;
        const char* loop;
    };
    const Case cases[] = {
        {"upright normal", upright, 255, 1, 1, "BlitCopyScaled"},
        {"upright darken fade", upright, 100, 18, 1, "BlitDarkenScaledFade"},
        {"upright hard light is generic", upright, 255, 8, 1, "BlitScaledWithOp"},
        {"upright kind 3", upright, 255, 4, 3, "BlitScaledOpaque"},
        {"mirrored", mirrored, 255, 1, 1, "BlitCopyPoly"},
        {"mirrored kind 2", mirrored, 255, 1, 2, "BlitPolyWithOp"},
        {"mirrored kind 4 add", mirrored, 200, 2, 4, "BlitPolyWithOp"},
        {"kind 5", mirrored, 255, 1, 5, ""},
    };
    for (const Case& c : cases) {
        Quads q;
        // Without the reset, a name left by an earlier draw could pass for this one.
        ResetLastDrawLoop();
        DrawImagePolygon(q.dest, c.corners, nullptr, q.source, whole, c.alpha, c.mode, c.kind);
        EXPECT_STREQ(GetLastDrawLoop(), c.loop) << c.what;
    }
    Quads q;
    ResetLastDrawLoop();
    DrawImagePolygonSmooth(q.dest, upright, nullptr, q.source, whole, 255, 2, 1);
    EXPECT_STREQ(GetLastDrawLoop(), "BlitAddPolySmooth");
    FillPolygon(q.dest, mirrored, nullptr, 0xFF102030, 4, 3);
    EXPECT_STREQ(GetLastDrawLoop(), "FillPolygonOpaque");
}

TEST(Polygons, FillsAndColours) {
    const FixedPoint square[4] = {F(2, 2), F(12, 2), F(12, 12), F(2, 12)};
    Quads q;
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    CImage before;
    ASSERT_EQ(before.CopyFrom(q.dest), 0);
    FillPolygonGouraud(q.dest, square, nullptr, white, 4, 1);
    EXPECT_TRUE(SamePixels(q.dest, before));
    // White multiplies to no change; a single grey corner is enough to alter the square.
    const uint32_t oneGrey[4] = {0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF};
    FillPolygonGouraud(q.dest, square, nullptr, oneGrey, 4, 1);
    EXPECT_FALSE(SamePixels(q.dest, before));

    // Kind 3 in Multiply fills an opaque "Normal" quad.
    FillPolygon(q.dest, square, nullptr, 0xFF102030, 4, 3);
    EXPECT_EQ(q.dest.GetRow(5)[5], 0xFF102030u);

    // Colour 0xFF808080 halves every colour channel and keeps the coverage.
    CImage dest, source;
    ASSERT_EQ(dest.CreateFilled(10, 10, 0xFF000000), 0);
    ASSERT_EQ(source.CreateFilled(10, 10, 0xFFC8643C), 0);
    const FixedPoint whole[4] = {{0, 0}, {10 * 65536 - 1, 0}, {10 * 65536 - 1, 10 * 65536 - 1}, {0, 10 * 65536 - 1}};
    // The half-pixel drop of one corner stops this being an axis-aligned rectangle, while pixel
    // (5, 5) stays well inside.
    const FixedPoint tilted[4] = {F(0, 0), F(10, 0.5), F(10, 10), F(0, 10)};
    DrawImagePolygonColor(dest, tilted, nullptr, source, whole, 0xFF808080, 1, 1);
    // 200, 100 and 60 become 100, 50 and 30, so 0x64321E; the alpha byte is masked out of the
    // comparison.
    EXPECT_EQ(dest.GetRow(5)[5] & 0xFFFFFF, ((0xC8u * 0x80) >> 8) << 16 | ((0x64u * 0x80) >> 8) << 8 | ((0x3Cu * 0x80) >> 8));
}

TEST(Polygons, UprightQuads) {
    const FixedPoint upright[4] = {F(0, 0), F(10, 0), F(10, 10), F(0, 10)};
    const FixedPoint mirrored[4] = {F(10, 0), F(0, 0), F(0, 10), F(10, 10)};
    const FixedPoint skew[4] = {F(0, 0), F(10, 0), F(11, 10), F(0, 10)};
    EXPECT_TRUE(IsUprightQuad(upright));
    EXPECT_FALSE(IsUprightQuad(mirrored));
    EXPECT_FALSE(IsUprightQuad(skew));
}
