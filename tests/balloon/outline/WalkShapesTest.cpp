#include "OutlineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// The count-gon on the body ellipse of the 200 × 100 working rectangle at
// (36, 36) (a 136 × 86 picture).
CSpanRegion EllipseGon(int64_t count) {
    std::vector<CIntPoint> points;
    for (int64_t i = 0; i < count; ++i) {
        const double theta = 2 * kPi * double(i) / double(count);
        points.push_back({int32_t(100 + std::cos(theta) * 100 + 36), int32_t(50 + std::sin(theta) * 50 + 36)});
    }
    return CSpanRegion::Polygon(points.data(), points.size());
}
} // namespace

TEST(WalkShapes, DentsShakesAndRipplesAtTheirPlainSettings) {
    // "NumbEllipse" with rate 0: the n-gon (n = 223), one draw per point.
    CCommand calm("NumbEllipse");
    calm.AddPercentParam("rate", 0);
    int draws = 0;
    EXPECT_TRUE(BuildCountingDraws("NumbEllipse", 136, 86, &calm, draws).doubleRegion == EllipseGon(223));
    EXPECT_EQ(draws, 223);
    // With depth 0 every dent is r(1) = 0: the plain rectangle, two draws a
    // point at rate 100.
    const CCommand flat = Shape("NumbRect", "depth", 0);
    EXPECT_TRUE(BuildCountingDraws("NumbRect", 136, 86, &flat, draws).doubleRegion == CSpanRegion::Rect(36, 36, 236, 136));
    EXPECT_EQ(draws, 2 * (2 * (100 + 2) + 2 * 50));
    // Dents only ever go inwards.
    const CSpanRegion worm = Build("WormRect", 136, 86, nullptr).doubleRegion;
    EXPECT_TRUE(CSpanRegion::Combined(worm, CSpanRegion::Rect(36, 36, 236, 136), CSpanRegion::Combine::Diff).IsEmpty());
    EXPECT_FALSE(worm == CSpanRegion::Rect(36, 36, 236, 136));
    // "TearEllipse" with Amplitude 0: the trunc(n / 4)-gon, after as many
    // draws as coordinates.
    const CCommand still = Shape("TearEllipse", "Amplitude", 0);
    EXPECT_TRUE(BuildCountingDraws("TearEllipse", 136, 86, &still, draws).doubleRegion == EllipseGon(55));
    EXPECT_EQ(draws, 2 * 55);
    // "FlickerRect" of 56 working units has m = 1: three points on its top
    // and bottom, one on each side; at Amplitude 0 it is its box.
    const CCommand quiet = Shape("FlickerRect", "Amplitude", 0);
    EXPECT_TRUE(BuildCountingDraws("FlickerRect", 64, 64, &quiet, draws).doubleRegion == CSpanRegion::Rect(36, 36, 92, 92));
    EXPECT_EQ(draws, 2 * (2 * 3 + 2 * 1));
    // "RippleRect" at the minimum size 64 × 64 has no point; larger, its
    // corners are cut and every side ripples up to E = 2 either way of its
    // box inset by E.
    EXPECT_FALSE(Build("RippleRect", 64, 64, nullptr).present);
    const CSpanRegion ripple = Build("RippleRect", 136, 86, nullptr).doubleRegion;
    EXPECT_TRUE(
        CSpanRegion::Combined(ripple, CSpanRegion::Rect(36, 36, 236, 136), CSpanRegion::Combine::Diff).IsEmpty());
    EXPECT_FALSE(
        CSpanRegion::Combined(ripple, CSpanRegion::Rect(38, 38, 234, 134), CSpanRegion::Combine::Diff).IsEmpty());
    EXPECT_FALSE(ripple.Contains(38, 38));
    // Negative sizes of a draw give no draw and no fault.
    const CCommand negative = Shape("WormEllipse", "depth", -9), loud = Shape("FlickerEllipse", "Amplitude", -3);
    EXPECT_TRUE(Build("WormEllipse", 136, 86, &negative).present);
    EXPECT_TRUE(Build("FlickerEllipse", 136, 86, &loud).present);
}
