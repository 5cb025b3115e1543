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
                      int32_t angle = 0, CRandom* generator = nullptr) {
    CBalloonOutlineRequest r;
    r.shapeId = LookupBalloonShape(name);
    r.shape = shape, r.width = w, r.height = h, r.hasTail = tail, r.tailAngle = angle;
    CRandom random;
    random.Seed(7);
    return BuildBalloonOutline(r, generator ? *generator : random);
}

CSpanRegion Poly(const std::vector<CIntPoint>& points) { return CSpanRegion::Polygon(points.data(), points.size()); }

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

CCommand Shape(const char* name, const char* key, int32_t value) {
    CCommand shape(name);
    shape.AddIntParam(key, value);
    return shape;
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
    EXPECT_TRUE(Build("Cloud", 136, 86, &one, false, 0, &generator).present);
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
