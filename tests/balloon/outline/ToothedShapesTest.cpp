#include "balloon/outline/BalloonOutline.h"

#include "balloon/shape/BalloonShapes.h"
#include "core/CRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

CBalloonOutline Build(const char* name, int32_t w, int32_t h, bool tail = false, int32_t angle = 0) {
    CBalloonOutlineRequest r;
    r.shapeId = LookupBalloonShape(name);
    r.width = w, r.height = h, r.hasTail = tail, r.tailAngle = angle;
    CRandom random;
    random.Seed(7);
    return BuildBalloonOutline(r, random);
}
} // namespace

TEST(ToothedShapes, TeethWartsPetalsAndTails) {
    // "JaggedCircle" of a 200 × 100 working rectangle (n = 223): 54 points
    // by turns on the body ellipse and 16 units inside it.
    std::vector<CIntPoint> points;
    for (int i = 0; i < 54; ++i) {
        const double theta = 2 * kPi * i / 54, rho = i % 2 == 0 ? 223 : 207;
        points.push_back({int32_t(136 + 100 * rho * std::cos(theta) / 223),
                          int32_t(86 + 50 * rho * std::sin(theta) / 223)});
    }
    EXPECT_TRUE(Build("JaggedCircle", 136, 86).doubleRegion == CSpanRegion::Polygon(points.data(), points.size()));
    // Below n = 8 nothing: the smallest picture still has more, so the
    // toothed ellipses always have a region.
    EXPECT_TRUE(Build("BlockEllipse", 64, 64).present);

    // "BlockRect": crenellations 4 units deep inside the box inset by 4;
    // the level 4 inside every side is solid.
    const CSpanRegion block = Build("BlockRect", 136, 86).doubleRegion;
    const auto diff = CSpanRegion::Combine::Diff;
    EXPECT_TRUE(CSpanRegion::Combined(block, CSpanRegion::Rect(40, 40, 232, 132), diff).IsEmpty());
    EXPECT_TRUE(CSpanRegion::Combined(CSpanRegion::Rect(44, 44, 228, 128), block, diff).IsEmpty());
    const CSpanRegion topRow =
        CSpanRegion::Combined(block, CSpanRegion::Rect(0, 41, 400, 42), CSpanRegion::Combine::And);
    EXPECT_FALSE(topRow.IsEmpty());
    EXPECT_FALSE(topRow == CSpanRegion::Rect(40, 41, 232, 42));

    // "Wart" with a working half-width of 400 caps its warts at 32 units:
    // the notch facing the orientation 0 lies at 368, not 360.
    const CSpanRegion wart = Build("Wart", 436, 136, true, 0).doubleRegion;
    const CSpanRegion plain = Build("Wart", 436, 136).doubleRegion;
    EXPECT_TRUE(plain.Contains(436 + 366, 136));
    EXPECT_FALSE(plain.Contains(436 + 369, 136));
    EXPECT_TRUE(wart.Contains(436 + 380, 136)); // the tail fills the notch

    // "FlowerRect" narrower than 64 working units: no top and bottom petals,
    // yet its corner arcs.
    EXPECT_TRUE(Build("FlowerRect", 64, 136).present);
    // "PlosiveEllipse" and "SawEllipse" never show a tail; the saw still
    // turns its teeth with the tail angle.
    for (const char* name : {"PlosiveEllipse", "SawEllipse"})
        EXPECT_TRUE(Build(name, 200, 150, true, 0).doubleRegion == Build(name, 200, 150).doubleRegion) << name;
    EXPECT_TRUE(Build("PlosiveEllipse", 200, 150, true, 30).doubleRegion ==
                Build("PlosiveEllipse", 200, 150).doubleRegion);
    EXPECT_FALSE(Build("SawEllipse", 200, 150, true, 20).doubleRegion == Build("SawEllipse", 200, 150).doubleRegion);
    // "StepRect": a side without a step has no points between its corners,
    // so the shape stays inside its box inset by 2.
    const CSpanRegion steps = Build("StepRect", 136, 86).doubleRegion;
    EXPECT_TRUE(CSpanRegion::Combined(steps, CSpanRegion::Rect(38, 38, 234, 134), diff).IsEmpty());
    EXPECT_TRUE(CSpanRegion::Combined(CSpanRegion::Rect(40, 40, 232, 132), steps, diff).IsEmpty());
}
