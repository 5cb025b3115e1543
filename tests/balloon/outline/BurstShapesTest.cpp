#include "balloon/outline/BalloonOutline.h"

#include "balloon/shape/BalloonShapes.h"
#include "core/CRandom.h"
#include "script/value/CCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

CBalloonOutline Build(const char* name, int32_t w, int32_t h, const CCommand* shape = nullptr, bool tail = false,
                      int32_t angle = 0) {
    CBalloonOutlineRequest r;
    r.shapeId = LookupBalloonShape(name);
    r.shape = shape, r.width = w, r.height = h, r.hasTail = tail, r.tailAngle = angle;
    CRandom random;
    random.Seed(7);
    return BuildBalloonOutline(r, random);
}

// The radial polygon of a square working rectangle of side `side` at
// (36, 36).
template <class Rho> CSpanRegion Radial(int32_t side, int64_t count, double start, Rho rho) {
    const double n = std::trunc(std::sqrt(2.0 * side * side)), c = 36 + side / 2;
    std::vector<CIntPoint> points;
    for (int64_t i = 0; i < count; ++i) {
        const double theta = 2 * kPi * double(i) / double(count) + start;
        points.push_back({int32_t(rho(i) * std::cos(theta) * (side / 2) / n + c),
                          int32_t(rho(i) * std::sin(theta) * (side / 2) / n + c)});
    }
    return CSpanRegion::Polygon(points.data(), points.size());
}
} // namespace

TEST(BurstShapes, SpikesStarsPunchesAndSplashes) {
    CRandom draws;
    draws.Seed(7);
    const int32_t o = draws.Next() % 360;
    // "Explode" of 200 × 200 (n = 463): 926 points, 9 spikes, a gap facing
    // the orientation (r(360) without a tail).
    EXPECT_TRUE(Build("Explode", 200, 200).doubleRegion ==
                Radial(328, 926, kPi / 9 - o * kPi / 180, [](int64_t i) {
                    const double s = 1 - std::sin(kPi * std::fmod(double(i * 9) / 926, 1));
                    return 463 + 64 * (2 * s * s - 1);
                }));
    // "Strike" at its minimum 100 × 100 (n = 181): K = 4, 64 points.
    EXPECT_TRUE(Build("Strike", 60, 60).doubleRegion == Build("Strike", 100, 100).doubleRegion.Scaled(0.6, 0.6));
    EXPECT_TRUE(Build("Strike", 100, 100).doubleRegion == Radial(128, 64, -o * kPi / 180, [](int64_t i) {
                    const double tau = 4.0 * i / 64, s = 1 - std::sin(kPi * std::fmod(tau, 1)), v = s * s;
                    return 181 + 48 - (int64_t(tau + 0.5) % 2 == 0 ? (1 - v) * 128 : (1 - v) * 48 + 80);
                }));
    // "Star" of 5 vertices: the parity of r(4) picks the outer ones, the
    // inner ones at 50 %.
    CRandom star;
    star.Seed(7);
    const int32_t d = star.Next() % 4;
    CCommand five("Star");
    five.AddIntParam("vertex", 5);
    std::vector<CIntPoint> points;
    for (int i = 0; i < 5; ++i) {
        double b = 50;
        if ((d + i) % 2 == 0) {
            const int32_t q = star.Next() % 20;
            b = 100 - 40 - int32_t((q + 20) * 50.0 * double(-0.02f));
        }
        const double theta = 2 * kPi * i / 5;
        points.push_back({int32_t(2 * 100 * (1 + 0.01 * b * std::cos(theta))),
                          int32_t(2 * 75 * (1 + 0.01 * b * std::sin(theta)))});
    }
    EXPECT_TRUE(Build("Star", 200, 150, &five).doubleRegion == CSpanRegion::Polygon(points.data(), points.size()));
    // Degenerate counts leave no region.
    for (const char* name : {"Star", "FatStar", "Punch"}) {
        CCommand none(name);
        none.AddIntParam("vertex", 0);
        EXPECT_FALSE(Build(name, 200, 150, &none).present) << name;
    }
    // "Punch" touches the picture's edge at its points and sags inside.
    const CSpanRegion punch = Build("Punch", 200, 150).doubleRegion;
    EXPECT_TRUE(CSpanRegion::Combined(punch, CSpanRegion::Rect(0, 0, 400, 300), CSpanRegion::Combine::Diff).IsEmpty());
    EXPECT_TRUE(punch.Contains(200, 150));
    // "SplashEllipse" with tail 180 splashes towards 45 degrees (up and
    // right), as does `angle` 90 (halved); its fan stays in the picture.
    for (int variant = 0; variant < 2; ++variant) {
        CCommand splash("SplashEllipse");
        if (variant) splash.AddIntParam("angle", 90);
        const CSpanRegion region = Build("SplashEllipse", 200, 150, &splash, variant == 0, 180).doubleRegion;
        const CSpanRegion outside =
            CSpanRegion::Combined(region, CSpanRegion::Ellipse(28, 28, 372, 272), CSpanRegion::Combine::Diff);
        const CIntRect fan =
            CSpanRegion::Combined(outside, CSpanRegion::Rect(0, 0, 400, 120), CSpanRegion::Combine::And).GetBox();
        EXPECT_GE(fan.left, 200) << variant;
        EXPECT_FALSE(fan.IsEmpty()) << variant;
        EXPECT_TRUE(CSpanRegion::Combined(region, CSpanRegion::Rect(1, 1, 399, 299), CSpanRegion::Combine::Diff)
                        .IsEmpty() ||
                    variant == 0)
            << variant;
    }
}
