#include "OutlineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// The pictures here are 136 × 86: working rectangle 200 × 100 at (36, 36),
// n = 223.
CCommand Rate(const char* name, float rate) {
    CCommand shape(name);
    shape.AddPercentParam("rate", rate);
    return shape;
}
} // namespace

TEST(NoiseShapes, RatesBurstsAndHalvedSpikes) {
    // Rate 0 starts no burst: the plain 111-gon (n div 2) after one draw a
    // point; the noise rectangles are their box inset by the amplitude.
    const CCommand calm = Rate("NoiseEllipse", 0);
    int draws = 0;
    std::vector<CIntPoint> points;
    for (int i = 0; i < 111; ++i) {
        const double theta = 2 * kPi * i / 111;
        points.push_back({int32_t(223 * std::cos(theta) * 100 / 223 + 136),
                          int32_t(223 * std::sin(theta) * 50 / 223 + 86)});
    }
    EXPECT_TRUE(BuildCountingDraws("NoiseEllipse", 136, 86, &calm, draws).doubleRegion ==
                CSpanRegion::Polygon(points.data(), points.size()));
    EXPECT_EQ(draws, 111);
    const CCommand flat = Rate("HNoiseRect", 0);
    EXPECT_TRUE(Build("HNoiseRect", 136, 86, &flat).doubleRegion == CSpanRegion::Rect(44, 44, 228, 128));
    const CCommand still = Rate("VNoiseRect", 0);
    EXPECT_TRUE(Build("VNoiseRect", 136, 86, &still).doubleRegion == CSpanRegion::Rect(44, 44, 228, 128));
    // Rate 100: every candidate starts a burst of eight points, each with a
    // spike draw after its start draw.
    const CCommand loud = Rate("NoiseEllipse", 100);
    const CSpanRegion bursts = BuildCountingDraws("NoiseEllipse", 136, 86, &loud, draws).doubleRegion;
    EXPECT_EQ(draws, 111 / 8 * 9 + 1 + 111 % 8);
    EXPECT_FALSE(bursts == CSpanRegion::Polygon(points.data(), points.size()));
    // A rate near 114.3 would divide by zero: no burst instead.
    const CCommand odd = Rate("NoiseEllipse", 114.28572f);
    EXPECT_TRUE(Build("NoiseEllipse", 136, 86, &odd).present);
    // "ExactNoiseEllipse" reaches A = 96 units out but only 48 in (scaled by
    // the half-axis over n).
    const CSpanRegion exact = Build("ExactNoiseEllipse", 136, 86).doubleRegion;
    EXPECT_TRUE(CSpanRegion::Combined(CSpanRegion::Ellipse(36 + 23, 36 + 12, 236 - 23, 136 - 12), exact,
                                      CSpanRegion::Combine::Diff)
                    .IsEmpty());
    EXPECT_FALSE(
        CSpanRegion::Combined(exact, CSpanRegion::Ellipse(36, 36, 236, 136), CSpanRegion::Combine::Diff).IsEmpty());
    // "VShockRect" halves its downward offsets: its top edge (box top 48)
    // reaches up by a whole jitter and spike (up to 11 + 24) but down by
    // half of one, its bottom edge (124) down by half and up by a whole.
    const CSpanRegion shock = Build("VShockRect", 136, 86).doubleRegion;
    EXPECT_LE(shock.GetBox().top, 48 - 12);
    EXPECT_GE(shock.GetBox().top, 48 - 35);
    EXPECT_LE(shock.GetBox().bottom, 124 + 18 + 1);
    EXPECT_TRUE(CSpanRegion::Combined(CSpanRegion::Rect(60, 48 + 18, 212, 124 - 35), shock,
                                      CSpanRegion::Combine::Diff)
                    .IsEmpty());
}
