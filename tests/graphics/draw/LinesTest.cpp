/*
 * Checks the curve weights by number and the line and curve drawing by counting or comparing
 * pixels. Curves are drawn in forms whose outcome is known, such as control points on one straight
 * line or all in one spot, so they can be held against a plain line or a pixel count. Far,
 * infinite and NaN endpoints must leave pixels outside the clip alone, and an unsupported kind or
 * mode must throw.
 */
#include "graphics/draw/Lines.h"

#include "core/CException.h"
#include "graphics/image/CImage.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
int Count(const CImage& p, uint32_t background) {
    int n = 0;
    for (size_t i = 0; i < p.GetPixelCount(); ++i) n += p.GetPixels()[i] != background;
    return n;
}
} // namespace

TEST(Lines, CurveWeights) {
    // Hermite is left out because two of its four weights belong to tangents, so the sum need not
    // be 1.
    for (CurveKind kind : {CurveKind::Bezier, CurveKind::BSpline})
        for (int i = 0; i <= 32; ++i) {
            double w[4];
            CurveWeights(kind, i / 32.0, w);
            EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12) << int(kind) << " " << i;
        }
    double w[4];
    CurveWeights(CurveKind::Bezier, 0, w);
    EXPECT_EQ(w[0], 1.0);
    CurveWeights(CurveKind::Bezier, 1, w);
    EXPECT_EQ(w[3], 1.0);
    CurveWeights(CurveKind::BSpline, 0, w); // (P0 + 4 P1 + P2) / 6
    EXPECT_DOUBLE_EQ(w[0], 1.0 / 6);
    EXPECT_DOUBLE_EQ(w[1], 4.0 / 6);
    EXPECT_DOUBLE_EQ(w[2], 1.0 / 6);
    EXPECT_EQ(w[3], 0.0);
    CurveWeights(CurveKind::Hermite, 1, w); // ends at P2
    EXPECT_EQ(w[2], 1.0);
    EXPECT_EQ(w[0] + w[1] + w[3], 0.0);
}

TEST(Lines, LinesAndCurvesDrawWhereExpected) {
    CImage p;
    ASSERT_EQ(p.CreateFilled(40, 20, 0xFF000000), 0);
    DrawBlendLine(p, 0.4, 0.4, 10.6, 0.4, 0xFFFFFFFF, 1, 1, false, nullptr);
    // The ends round to the nearest pixel and are both drawn: 0.4 goes to 0 and 10.6 to 11, so
    // twelve pixels are lit.
    for (int x = 0; x < 14; ++x) EXPECT_EQ(p.GetRow(0)[x] == 0xFFFFFFFFu, x <= 11) << x;

    // A Bezier on one straight line draws that line; so does a Hermite with
    // zero tangents.
    CImage a, b;
    ASSERT_EQ(a.CreateFilled(40, 20, 0xFF000000), 0);
    ASSERT_EQ(b.CreateFilled(40, 20, 0xFF000000), 0);
    DrawBezierCurve(a, {2, 5}, {10, 5}, {20, 5}, {32, 5}, 0xFFFFFFFF, 1, 1, false, nullptr);
    DrawBlendLine(b, 2, 5, 32, 5, 0xFFFFFFFF, 1, 1, false, nullptr);
    for (size_t i = 0; i < a.GetPixelCount(); ++i) ASSERT_EQ(a.GetPixels()[i], b.GetPixels()[i]) << i;
    CImage h;
    ASSERT_EQ(h.CreateFilled(40, 20, 0xFF000000), 0);
    DrawHermiteCurve(h, {0, 3}, {0, 0}, {32, 3}, {0, 0}, 0xFFFFFFFF, 1, 1, true, nullptr);
    // From x = 0 to x = 32 with both ends drawn makes 33 pixels; segment joins fall on pixels
    // already counted.
    EXPECT_EQ(Count(h, 0xFF000000), 33);

    // Four equal points: 32 segments of one pixel.
    CImage s;
    ASSERT_EQ(s.CreateFilled(10, 10, 0xFF000000), 0);
    DrawBSplineCurve(s, {4, 4}, {4, 4}, {4, 4}, {4, 4}, 0xFF404040, 2, 1, false, nullptr);
    // Four additions of 0x40 already reach 256, so the channels are held at 255.
    EXPECT_EQ(s.GetRow(4)[4], 0xFFFFFFFFu); // Add of 0x40 drawn twice per segment join, saturating
    EXPECT_EQ(Count(s, 0xFF000000), 1);
}

TEST(Lines, ClipsFarPointsAndBadKinds) {
    CImage p;
    ASSERT_EQ(p.CreateFilled(16, 16, 0), 0);
    const CIntRect clip{4, 4, 8, 8};
    DrawBlendLine(p, -1e12, -1e12, 1e12, 1e12, 0xFFFFFFFF, 1, 1, false, &clip);
    DrawBlendLine(p, -1e300, 5, 1e300, 5, 0xFFFFFFFF, 7, 2, true, &clip);
    // Drawn without a clip on the same picture, so the scan below also shows that it leaves the
    // area outside the clip untouched.
    DrawBlendLine(p, NAN, 5, 3, INFINITY, 0xFFFFFFFF, 1, 1, true, nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 4 || x >= 8 || y < 4 || y >= 8) {
                ASSERT_EQ(p.GetRow(y)[x], 0u) << x << "," << y;
            }
    // Both far lines pass through (5, 5), so clipping must have kept their visible part.
    EXPECT_NE(p.GetRow(5)[5], 0u);

    CMessageBoxScript boxes;
    // Kind 5 fails here with a valid mode, and mode 30 in the next call with a valid kind, so both
    // arguments are checked.
    EXPECT_THROW(DrawBlendLine(p, 0, 0, 1, 1, 0xFFFFFFFF, 1, 5, false, nullptr), CException_Abort);
    EXPECT_THROW(DrawBezierCurve(p, {}, {}, {}, {}, 0xFFFFFFFF, 30, 1, false, nullptr), CException_Abort);
}
