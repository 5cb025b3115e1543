/*
 * Recomputes the outlines of spiked and splashed balloons from their formulas and compares them
 * with what Build returns, region against region. The expected side seeds its own generator with 7
 * and has to draw the same numbers in the same order as the builder, so an extra or swapped draw
 * shifts the points after it. Coordinates are at double scale, so a 200 × 150 picture spans 400 ×
 * 300 units. Where exact points are not the issue, region differences check containment and
 * direction instead.
 */
#include "OutlineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The radial polygon of a square working rectangle of side `side` at
// (36, 36).
template <class Rho> CSpanRegion Radial(int32_t side, int64_t count, double start, Rho rho) {
    // A radius of n lands on the circle inscribed in the working rectangle, and a larger one goes
    // beyond it. For side 328, n is 463, so rho = 463 gives 164 units around the centre 200.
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
    // One draw serves both Explode and Strike below, because each takes its orientation as the
    // first draw after seeding.
    const int32_t o = draws.Next() % 360;
    // "Explode" of 200 × 200 (n = 463): 926 points, 9 spikes, a gap facing
    // the orientation (r(360) without a tail).
    EXPECT_TRUE(Build("Explode", 200, 200).doubleRegion ==
                Radial(328, 926, kPi / 9 - o * kPi / 180, [](int64_t i) {
                    // s falls from 1 at a spike's tip to 0 midway between tips, so the radius runs
                    // from 527 down to 399.
                    const double s = 1 - std::sin(kPi * std::fmod(double(i * 9) / 926, 1));
                    return 463 + 64 * (2 * s * s - 1);
                }));
    // "Strike" at its minimum 100 × 100 (n = 181): K = 4, 64 points.
    EXPECT_TRUE(Build("Strike", 60, 60).doubleRegion == Build("Strike", 100, 100).doubleRegion.Scaled(0.6, 0.6));
    EXPECT_TRUE(Build("Strike", 100, 100).doubleRegion == Radial(128, 64, -o * kPi / 180, [](int64_t i) {
                    // Tips fall on whole tau and alternate in length: 229 at tau 0 and 2, 149 at 1
                    // and 3. Both branches give 101 at the half steps, so the outline doesn't jump
                    // where the parity changes.
                    const double tau = 4.0 * i / 64, s = 1 - std::sin(kPi * std::fmod(tau, 1)), v = s * s;
                    return 181 + 48 - (int64_t(tau + 0.5) % 2 == 0 ? (1 - v) * 128 : (1 - v) * 48 + 80);
                }));
    // "Star" of 5 vertices: the parity of r(4) picks the outer ones, the
    // inner ones at 50 %.
    CRandom star;
    star.Seed(7);
    // With five vertices an even d makes 0, 2 and 4 outer, an odd d only 1 and 3. Inner vertices
    // draw nothing, so d also decides how many draws follow.
    const int32_t d = star.Next() % 4;
    CCommand five("Star");
    five.AddIntParam("vertex", 5);
    std::vector<CIntPoint> points;
    for (int i = 0; i < 5; ++i) {
        double b = 50;
        if ((d + i) % 2 == 0) {
            const int32_t q = star.Next() % 20;
            // The float constant matters: -0.02f is slightly nearer zero than -0.02, so q = 0
            // truncates to -19, not -20, and b is 79. The range is 79 to 98.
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
        // This ellipse is 8 units wider than the body on every side, which absorbs the wobble of
        // the body's edge and leaves just what sticks out.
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

namespace {
// The cubic Bezier curve P0 .. P3 at t, as reals.
struct CCurvePoint {
    double x, y;
};
CCurvePoint Bezier(CCurvePoint p0, CCurvePoint p1, CCurvePoint p2, CCurvePoint p3, double t) {
    const double u = 1 - t;
    return {p0.x * u * u * u + 3 * p1.x * t * u * u + 3 * p2.x * t * t * u + p3.x * t * t * t,
            p0.y * u * u * u + 3 * p1.y * t * u * u + 3 * p2.y * t * t * u + p3.y * t * t * t};
}
// Rounds halves upward, also below zero, unlike the truncating casts used for the other points.
CIntPoint Rounded(CCurvePoint p) { return {int32_t(std::floor(p.x + 0.5)), int32_t(std::floor(p.y + 0.5))}; }
} // namespace

// "Punch" and "SplashEllipse" point by point, from their draws.
TEST(BurstShapes, PunchAndSplashPointByPoint) {
    // "Punch" of a 200 × 150 picture, 6 vertices, tension 32 (T = 64).
    CRandom draws;
    draws.Seed(7);
    const double e = 2 * kPi / 6, mu = (draws.Next() % 201 - 100) * 0.01 * 2 * kPi;
    std::vector<CCurvePoint> outer, inner;
    for (int i = 0; i < 6; ++i) {
        const int32_t u = draws.Next() % 201 - 100;
        // The jitter is at most a quarter of the 60 degree step, so neighbours stay at least 30
        // degrees apart and keep their order.
        const double gamma = mu + e * i + u * 0.01 * e * 0.25;
        outer.push_back({std::trunc(200 * (std::cos(gamma) + 1)), std::trunc(150 * (std::sin(gamma) + 1))});
        inner.push_back({std::trunc(200 + std::cos(gamma) * (200 - 64)), std::trunc(150 + (150 - 64) * std::sin(gamma))});
    }
    std::vector<CIntPoint> punch;
    for (int i = 0; i < 6; ++i) {
        // t stops at 15/16 because t = 1 would repeat the next segment's first point.
        for (int k = 0; k < 16; ++k)
            punch.push_back(Rounded(Bezier(outer[i], inner[i], inner[(i + 1) % 6], outer[(i + 1) % 6], k * 0.0625)));
    }
    EXPECT_TRUE(Build("Punch", 200, 150).doubleRegion == CSpanRegion::Polygon(punch.data(), punch.size()));

    // "SplashEllipse" of a 200 × 150 picture without a tail: working
    // rectangle (36, 36, 328, 228), n = 399, size "Auto" 12, angle "Auto" 135.
    draws.Seed(7);
    const double cx = 36 + 164, cy = 36 + 114;
    std::vector<CIntPoint> body;
    int k = 0;
    for (int i = 0; i < 32; ++i) {
        const int32_t q = draws.Next() % 5 - 2;
        const double phi = (i + 0.1 * q) * kPi / 16;
        body.push_back({int32_t(cx + 164 * std::cos(phi) + k), int32_t(cy + 114 * std::sin(phi) + k)});
        // k is a random walk that shifts x and y alike. It is updated after the point is stored,
        // so the first point is unshifted, and q must be drawn before this step.
        k = std::clamp(draws.Next() % 2 == 1 ? k + 1 : k - 1, -4, 4);
    }
    const double alpha = 135 * kPi / 180;
    // The fan starts halfway from the centre to the body's edge, at (142, 109); sine is subtracted
    // because y grows downwards.
    std::vector<CIntPoint> fan{{int32_t(cx + 82 * std::cos(alpha)), int32_t(cy - 57 * std::sin(alpha))}};
    for (int i = 1; i <= 15; ++i) {
        // The integer division keeps beta in whole degrees, from 95 at i = 1 to 174 at i = 15.
        const double beta = (135 - 45 + (90 * i / 16)) * kPi / 180;
        const int32_t m = draws.Next() % 8, c = i % 2 == 1 ? 3 : 1;
        // Odd rays are long and even ones short, tallest near the middle: with m = 0, d is 35 at i
        // = 7 but 12 at i = 8.
        const int32_t d = int32_t(m + c * 12 * std::sin((i + 1) * 10 * kPi / 180));
        fan.push_back({std::clamp(int32_t(fan[0].x + (82 + d) * std::cos(beta)), 1, 399),
                       std::clamp(int32_t(fan[0].y - (57 + d) * std::sin(beta)), 1, 299)});
    }
    EXPECT_TRUE(Build("SplashEllipse", 200, 150).doubleRegion ==
                CSpanRegion::Combined(CSpanRegion::Polygon(body.data(), body.size()),
                                      CSpanRegion::Polygon(fan.data(), fan.size()), CSpanRegion::Combine::Or));
}
