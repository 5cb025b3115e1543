#include "OutlineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// The n-gon of a working rectangle w × h at (36, 36), radius rho(i) in the
// measure of the diagonal, point 0 at `start`.
template <class Rho> CSpanRegion Gon(int32_t w, int32_t h, int64_t count, double start, Rho rho) {
    const double n = std::trunc(std::sqrt(double(w) * w + double(h) * h));
    std::vector<CIntPoint> points;
    for (int64_t i = 0; i < count; ++i) {
        const double theta = 2 * kPi * double(i) / double(count) + start;
        points.push_back({int32_t(rho(i) * std::cos(theta) * (w * 0.5) / n + (36 + w * 0.5)),
                          int32_t(rho(i) * std::sin(theta) * (h * 0.5) / n + (36 + h * 0.5))});
    }
    return Poly(points);
}
} // namespace

TEST(CurvedShapes, WaveEllipsesCountsAndPlainCases) {
    // "Clay": no point at 64 × 64 (n = 79), 32 points at 100 × 100 (n = 181,
    // K = 2), p = r(360) drawn first.
    EXPECT_FALSE(Build("Clay", 64, 64).present);
    CRandom draws;
    draws.Seed(7);
    const int64_t p = draws.Next() % 360;
    EXPECT_TRUE(Build("Clay", 100, 100).doubleRegion == Gon(128, 128, 32, 0, [&](int64_t i) {
                    const double c = double(i + p) * 2 / 32, s = 16 * std::sin(2 * kPi * c);
                    return 181 + (int64_t(c) % 2 == 0 ? -s : s);
                }));
    // "Dumpling" of a 200 × 100 working rectangle (n = 223) with tension 0:
    // the plain 223-gon on the body ellipse.
    const CCommand flat = Shape("Dumpling", "tension", 0);
    EXPECT_TRUE(Build("Dumpling", 136, 86, &flat).doubleRegion ==
                Gon(200, 100, 223, 0, [](int64_t) { return 223.0; }));
    // "Potato" at tail 0: s = 8, the deepest point of a bite at point 0.
    const CSpanRegion bites = Gon(200, 100, 48, 0, [](int64_t i) {
        return 223 + 48 - 32 * std::sin(kPi * std::fmod(double(i + 8) * 3 / 48, 1));
    });
    const CSpanRegion tailed = Build("Potato", 136, 86, nullptr, true, 0).doubleRegion;
    EXPECT_TRUE(CSpanRegion::Combined(bites, tailed, CSpanRegion::Combine::Diff).IsEmpty());
    // "Pool" and "Rock" of depth 0: the plain 128-gon and 32-gon.
    CCommand still("Pool");
    still.AddPercentParam("depth", 0);
    // The count-gon on the body ellipse of the 200 × 100 working rectangle.
    auto plainGon = [](int count) {
        std::vector<CIntPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back({int32_t(136 + 1.0 * 100 * std::cos(i * 2 * kPi / count)),
                              int32_t(86 + 1.0 * 50 * std::sin(i * 2 * kPi / count))});
        return Poly(points);
    };
    EXPECT_TRUE(Build("Pool", 136, 86, &still).doubleRegion == plainGon(128));
    CCommand smooth("Rock");
    smooth.AddPercentParam("depth", 0);
    EXPECT_TRUE(Build("Rock", 136, 86, &smooth).doubleRegion == plainGon(32));
    // A negative or huge depth still builds, without faults.
    CCommand deep("Rock");
    deep.AddPercentParam("depth", 1e30f);
    EXPECT_TRUE(Build("Rock", 136, 86, &deep).present);
    deep.AddPercentParam("depth", -40);
    EXPECT_TRUE(Build("Rock", 136, 86, &deep).present);
}

TEST(CurvedShapes, SplinesAndUnitedEllipses) {
    // "Bale" stays inside its box and touches the middle of every side;
    // "Cocoon" reaches 20 beyond its narrowed box at the top and bottom.
    const CSpanRegion bale = Build("Bale", 136, 86).doubleRegion;
    EXPECT_EQ(bale.GetBox(), (CIntRect{36, 36, 236, 136}));
    const CSpanRegion cocoon = Build("Cocoon", 136, 86).doubleRegion;
    EXPECT_LE(cocoon.GetBox().top, 36 + 15 - 10);
    EXPECT_LE(cocoon.GetBox().right, 236);
    // "Cloud" with one lobe draws m and u for it: the generator has moved on
    // by two.
    CRandom generator, fresh;
    generator.Seed(3), fresh.Seed(3);
    const CCommand one = Shape("Cloud", "vertex", 1);
    EXPECT_TRUE(Build("Cloud", 136, 86, &one, false, 0, generator).present);
    fresh.Next(), fresh.Next();
    EXPECT_EQ(generator.Next(), fresh.Next());
    const CCommand none = Shape("Cloud", "vertex", 0);
    EXPECT_FALSE(Build("Cloud", 136, 86, &none).present);
    // "Lump": two ellipses.
    EXPECT_TRUE(Build("Lump", 136, 86).doubleRegion ==
                CSpanRegion::Combined(CSpanRegion::Ellipse(36, 36, 236, 126), CSpanRegion::Ellipse(56, 56, 196, 136),
                                      CSpanRegion::Combine::Or));
}

TEST(CurvedShapes, DropsPointAndThoughtsBubble) {
    // "DropEllipse" without a tail is the n-gon; with tail 0 point 0 swells 96
    // beyond the ellipse and the points 16 away are back on it.
    const CSpanRegion plain = Gon(200, 100, 223, 0, [](int64_t) { return 223.0; });
    EXPECT_TRUE(Build("DropEllipse", 136, 86).doubleRegion == plain);
    const CSpanRegion drop = Build("DropEllipse", 136, 86, nullptr, true, 0).doubleRegion;
    EXPECT_TRUE(drop == Gon(200, 100, 223, 0, [](int64_t i) {
                    const int64_t j = i < 16 ? i : 223 - i <= 16 ? 223 - i : -1;
                    if (j < 0) return 223.0;
                    const double v = 1 - std::sin(j * kPi / 32);
                    return 223 + 96 * v * v * v * v;
                }));
    EXPECT_GT(drop.GetBox().right, 236 + 20);
    // "ThinkEllipse" at 270: a smaller body and bubbles below it.
    const CSpanRegion think = Build("ThinkEllipse", 136, 86, nullptr, true, 270).doubleRegion;
    const CSpanRegion body = CSpanRegion::Ellipse(52, 52, 220, 120);
    EXPECT_TRUE(CSpanRegion::Combined(body, think, CSpanRegion::Combine::Diff).IsEmpty());
    const CIntRect bubbles = CSpanRegion::Combined(think, body, CSpanRegion::Combine::Diff).GetBox();
    EXPECT_GE(bubbles.top, 100);
    EXPECT_GT(bubbles.bottom, 136);
    // "ThinkCloud" differs from "Cloud" only beside the tail and by bubbles.
    EXPECT_TRUE(Build("ThinkCloud", 136, 86).present);
    EXPECT_FALSE(Build("DropClay", 64, 64).present);
}

// The spline shapes "Ball" and "Cocoon" point by point, for a working
// rectangle of 240 × 130 at (36, 36).
TEST(CurvedShapes, BallAndCocoonPointByPoint) {
    struct P {
        double x, y;
    };
    auto round = [](P p) { return CIntPoint{int32_t(std::floor(p.x + 0.5)), int32_t(std::floor(p.y + 0.5))}; };
    const double l = 36, t = 36, w = 240, h = 130;

    // "Ball": four Bezier quarters between the side middles, each corner
    // pulled g = 7 beyond the box from one side.
    const double cx = l + w * 0.5, cy = t + h * 0.5, rx = w * 0.5, ry = h * 0.5, g = 6 * 240 / 200;
    const double xr = std::trunc(cx + rx), xl = std::trunc(cx - rx), yt = std::trunc(cy - ry), yb = std::trunc(cy + ry);
    const P mid[4] = {{xr, std::trunc(cy)}, {std::trunc(cx), yt}, {xl, std::trunc(cy)}, {std::trunc(cx), yb}};
    const P inner[4][2] = {{mid[0], {std::trunc(cx + rx + g), yt}},
                           {{std::trunc(cx - rx - g), yt}, mid[2]},
                           {mid[2], {std::trunc(cx - rx - g), yb}},
                           {{std::trunc(cx + rx + g), yb}, mid[0]}};
    std::vector<CIntPoint> ball;
    for (int k = 0; k < 4; ++k) {
        const P p0 = mid[k], p1 = inner[k][0], p2 = inner[k][1], p3 = mid[(k + 1) % 4];
        for (int j = 0; j < 100; ++j) {
            const double s = j * 0.01, u = 1 - s;
            ball.push_back(round({p0.x * u * u * u + 3 * p1.x * s * u * u + 3 * p2.x * s * s * u + p3.x * s * s * s,
                                  p0.y * u * u * u + 3 * p1.y * s * u * u + 3 * p2.y * s * s * u + p3.y * s * s * s}));
        }
    }
    EXPECT_TRUE(Build("Ball", 156, 101).doubleRegion == Poly(ball));

    // "Cocoon": a closed B-spline through 12 control points around the box
    // narrowed by 4 and 15, 25 samples a segment.
    const double a = (w - 8) * 0.5, b = (h - 30) * 0.5, x = l + 4 + a, y = t + 15 + b;
    const double p = std::trunc(0.1 * a), q = std::trunc(0.18 * b);
    const double control[12][2] = {{x + a - 3, y},     {x + a, y - q},     {x + a - p, y - b}, {x, y - b - 20},
                                   {x - a + p, y - b}, {x - a, y - q},     {x - a + 3, y},     {x - a, y + q},
                                   {x - a + p, y + b}, {x, y + b + 20},    {x + a - p, y + b}, {x + a, y + q}};
    std::vector<CIntPoint> cocoon;
    for (int s = 0; s < 12; ++s) {
        P c[4];
        for (int i = 0; i < 4; ++i) c[i] = {std::trunc(control[(s + i) % 12][0]), std::trunc(control[(s + i) % 12][1])};
        for (int j = 0; j < 25; ++j) {
            const double v = j * 0.04, u = 1 - v;
            const double k0 = u * u * u, k1 = 3 * v * v * v - 6 * v * v + 4, k2 = -3 * v * v * v + 3 * v * v + 3 * v + 1,
                         k3 = v * v * v;
            cocoon.push_back(round({(k0 * c[0].x + k1 * c[1].x + k2 * c[2].x + k3 * c[3].x) / 6,
                                    (k0 * c[0].y + k1 * c[1].y + k2 * c[2].y + k3 * c[3].y) / 6}));
        }
    }
    ASSERT_EQ(cocoon.size(), 300u);
    EXPECT_TRUE(Build("Cocoon", 156, 101).doubleRegion == Poly(cocoon));
}
