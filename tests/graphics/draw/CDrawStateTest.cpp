/*
 * Checks the arithmetic of CDrawState, a matrix with an opacity, and of CTransformBlock, which
 * builds such a state from position, scale and angle. Points act as row vectors, so the offset
 * sits in row 2 of m. The two helpers make a state by writing the offset directly or by going
 * through a block, and the tests push points and rectangles through the result. Comparisons of
 * rotated points allow a small tolerance.
 */
#include "graphics/draw/CDrawState.h"

#include "core/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Relies on a default state being the identity with translateOnly set, so the flag is still right
// after only the offset is written.
CDrawState Translation(double x, double y, double opacity = 1.0) {
    CDrawState s;
    s.m[2][0] = x;
    s.m[2][1] = y;
    s.opacity = opacity;
    return s;
}

CDrawState FromBlock(double x, double y, double sx, double sy, double degrees, double opacity = 1.0) {
    CTransformBlock block(x, y, opacity, sx, sy, degrees);
    return block.GetDrawState();
}
} // namespace

TEST(CDrawState, ComposeKeepsTranslateOnlyAndMultipliesOpacity) {
    CDrawState a = Translation(3, 4, 0.5);
    a.Compose(Translation(10, -2, 0.5));
    EXPECT_TRUE(a.translateOnly);
    EXPECT_EQ(a.m[2][0], 13);
    EXPECT_EQ(a.m[2][1], 2);
    EXPECT_EQ(a.opacity, 0.25);

    // Child rotated 90 degrees, parent translated: child first, then parent.
    CDrawState parent = Translation(100, 50, 0.5);
    // The point (10, 0) turns to (0, -10), then moves to (100, 40). The opposite order would move
    // it to (110, 50) first and end at (50, -110).
    parent.Compose(FromBlock(0, 0, 1, 1, 90, 0.5));
    EXPECT_FALSE(parent.translateOnly);
    EXPECT_EQ(parent.opacity, 0.25);
    double x = 10, y = 0;
    parent.TransformPoint(x, y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 40, 1e-9); // positive angles turn x toward -y
}

TEST(CDrawState, TransformRectRoundsEveryBound) {
    CIntRect r{0, 0, 10, 10};
    // Halves round upward, below zero too: 2.5 gives 3 and -0.5 gives 0, where rounding away from
    // zero would give -1.
    Translation(2.5, -0.5).TransformRect(r);
    EXPECT_EQ(r, (CIntRect{3, 0, 13, 10}));

    CIntRect q{0, 0, 10, 20};
    FromBlock(0.4, 0.4, 1, 1, 90).TransformRect(q);
    // Corners map to (0,0), (20,0), (0,-10), (20,-10) plus 0.4.
    EXPECT_EQ(q, (CIntRect{0, -10, 20, 0}));

    CRealRect f{0, 0, 10, 20};
    FromBlock(0, 0, 2, 0.5, 0).TransformRectF(f);
    EXPECT_DOUBLE_EQ(f.right, 20);
    EXPECT_DOUBLE_EQ(f.bottom, 10);

    // Far beyond the int32 range the bounds stop at its ends.
    CIntRect far{-10, -10, 10, 10};
    // The corners land at plus and minus 10^13. Converting such a double straight to int32_t is
    // undefined in C++, so the bounds must be limited first.
    FromBlock(0, 0, 1e12, 1e12, 0).TransformRect(far);
    EXPECT_EQ(far, (CIntRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
}

TEST(CDrawState, Classification) {
    struct Case {
        const char* what;
        CDrawState state;
        bool visible, unscaled, rotated;
    };
    CDrawState faint = Translation(5, 5, 1e-17);
    // IsRotated also holds for mirrored and zero scales, so false means upright with positive
    // scales. Visibility needs more than a nonzero opacity: 1e-17 already counts as invisible.
    const Case cases[] = {
        {"identity", CDrawState(), true, true, false},
        {"faint", faint, false, true, false},
        {"zero scale", FromBlock(3, 3, 0, 0, 0), false, false, true},
        {"mirror", FromBlock(0, 0, -1, 1, 0), true, false, true},
        {"flip", FromBlock(0, 0, 1, -1, 0), true, false, true},
        {"scale", FromBlock(0, 0, 2, 3, 0), true, false, false},
        {"rotate", FromBlock(0, 0, 1, 1, 30), true, false, true},
        {"tiny scale", FromBlock(0, 0, 1.0000001, 1, 0), true, false, false},
        {"negative zero angle", FromBlock(7, 8, 1, 1, -0.0), true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.state.IsVisible(), c.visible) << c.what;
        EXPECT_EQ(c.state.IsUnscaled(), c.unscaled) << c.what;
        EXPECT_EQ(c.state.IsRotated(), c.rotated) << c.what;
    }
    // A lost flag does not hide an identity linear part.
    CDrawState general;
    general.translateOnly = false;
    CDrawState composed = Translation(4, 4);
    composed.Compose(general);
    EXPECT_FALSE(composed.translateOnly);
    EXPECT_TRUE(composed.IsUnscaled());
    EXPECT_FALSE(composed.IsRotated());
}

TEST(CDrawState, AlphaFromOpacity) {
    struct Case {
        double opacity;
        uint32_t alpha;
        int32_t scaled200;
    };
    // GetAlpha rounds and clamps to 0..255: 0.7 × 255 = 178.5 gives 179, and 2.0 gives 255.
    // ScaleAlpha does not clamp, so 2.0 turns 200 into 400 and -0.3 turns it into -60.
    const Case cases[] = {{1.0, 255, 200}, {0.5, 128, 100}, {0.7, 179, 140}, {0.0, 0, 0},
                          {-0.3, 0, -60}, {2.0, 255, 400}, {0.001, 0, 0}};
    for (const Case& c : cases) {
        CDrawState s = Translation(0, 0, c.opacity);
        EXPECT_EQ(s.GetAlpha(), c.alpha) << c.opacity;
        EXPECT_EQ(s.ScaleAlpha(200), c.scaled200) << c.opacity;
    }
    CDrawState nan = Translation(0, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.GetAlpha(), 0u);
}

TEST(CTransformBlock, BuildsAndCachesState) {
    CTransformBlock plain(0, 0, 0.75, 1, 1, 0);
    CDrawState s = plain.GetDrawState();
    EXPECT_TRUE(s.translateOnly);
    EXPECT_EQ(s.opacity, 0.75);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(s.m[i][j], i == j ? 1.0 : 0.0);

    // Scale about the origin, then rotate, then translate.
    CTransformBlock block(10, 20, 1.0, 2, 3, 90);
    // Scaling gives (2, 3), the turn gives (3, -2), and the offset gives (13, 18). Turning before
    // scaling would end at (12, 17).
    double x = 1, y = 1;
    block.GetDrawState().TransformPoint(x, y);
    EXPECT_NEAR(x, 10 + 3, 1e-12);
    EXPECT_NEAR(y, 20 - 2, 1e-12);

    // The cache stays until dirty; the opacity is read every time.
    block.x = 50;
    block.opacity = 0.5;
    CDrawState cached = block.GetDrawState();
    EXPECT_EQ(cached.m[2][0], 10);
    EXPECT_EQ(cached.opacity, 0.5);
    // Code that writes a geometry field must set this flag itself, or the old matrix is returned.
    block.dirty = true;
    EXPECT_EQ(block.GetDrawState().m[2][0], 50);
}

TEST(CDrawState, InverseCancelsPlacement) {
    const CDrawState s = FromBlock(12, -7, 2, 0.5, 33, 0.6);
    // The inverse keeps the opacity at 0.6 instead of taking 1 / 0.6; only the geometry is undone.
    const CDrawState inv = InvertDrawState(s);
    EXPECT_EQ(inv.opacity, 0.6);
    EXPECT_FALSE(inv.translateOnly);
    double x = 5, y = 9;
    s.TransformPoint(x, y);
    inv.TransformPoint(x, y);
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 9, 1e-9);
}
