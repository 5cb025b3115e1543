#include "OutlineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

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
    const CSpanRegion wart = Build("Wart", 436, 136, nullptr, true, 0).doubleRegion;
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
        EXPECT_TRUE(Build(name, 200, 150, nullptr, true, 0).doubleRegion == Build(name, 200, 150).doubleRegion) << name;
    EXPECT_TRUE(Build("PlosiveEllipse", 200, 150, nullptr, true, 30).doubleRegion ==
                Build("PlosiveEllipse", 200, 150).doubleRegion);
    EXPECT_FALSE(Build("SawEllipse", 200, 150, nullptr, true, 20).doubleRegion == Build("SawEllipse", 200, 150).doubleRegion);
    // "StepRect": a side without a step has no points between its corners,
    // so the shape stays inside its box inset by 2.
    const CSpanRegion steps = Build("StepRect", 136, 86).doubleRegion;
    EXPECT_TRUE(CSpanRegion::Combined(steps, CSpanRegion::Rect(38, 38, 234, 134), diff).IsEmpty());
    EXPECT_TRUE(CSpanRegion::Combined(CSpanRegion::Rect(40, 40, 232, 132), steps, diff).IsEmpty());
}

namespace {
// The side walk around the box (x0, y0, x1, y1) with m steps across and mm
// down, each step pushed outwards by v(i); `corner(k, points)` adds what
// comes after side k (0 top, 1 right, 2 bottom, 3 left).
template <class Offset, class Corner>
std::vector<CIntPoint> SideWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t m, int32_t mm, bool across,
                                bool down, Offset v, Corner corner) {
    const int32_t w = x1 - x0, h = y1 - y0;
    std::vector<CIntPoint> points;
    if (across) {
        for (int32_t i = 1; i < m; ++i) points.push_back({x0 + i * w / m, int32_t(y0 - v(i))});
    }
    corner(0, points);
    if (down) {
        for (int32_t i = 1; i < mm; ++i) points.push_back({int32_t(x1 + v(i)), y0 + i * h / mm});
    }
    corner(1, points);
    if (across) {
        for (int32_t i = 1; i < m; ++i) points.push_back({x1 - i * w / m, int32_t(y1 + v(i))});
    }
    corner(2, points);
    if (down) {
        for (int32_t i = 1; i < mm; ++i) points.push_back({int32_t(x0 - v(i)), y1 - i * h / mm});
    }
    corner(3, points);
    return points;
}
void NoCorner(int, std::vector<CIntPoint>&) {}
} // namespace

// The side-walk rectangles point by point, for a 456 × 200 picture (working
// rectangle (36, 36, 876, 364): W div 64 = 13, H div 64 = 5) and one
// narrower than 64 working units.
TEST(ToothedShapes, SideWalkRectanglesPointByPoint) {
    struct Case {
        const char* name;
        int32_t inset, perSixtyFour, extra;
        bool always;
        double (*v)(int32_t i);
    };
    const Case cases[] = {
        {"PlosiveRect", 24, 32, 16, true,
         [](int32_t i) { return (i % 32 >= 16 ? 24 : 12) * (1 - std::sin(std::fmod(i * kPi / 16 + kPi / 2, kPi))); }},
        {"SpineRect", 16, 16, 0, false, [](int32_t i) { return 16 * (1 - std::sin(std::fmod(i * kPi / 8, kPi))); }},
        {"SawRect", 16, 16, 0, false,
         [](int32_t i) { return 16 * (1 - std::sin(std::fmod(i * kPi / 16, kPi / 2))); }},
        {"HollyRect", 0, 34, 17, true,
         [](int32_t i) { return -(i / 17 % 2 == 1 ? 24 : 12) * std::sin(std::fmod(i * kPi / 17 + kPi / 2, kPi)); }},
    };
    for (const auto& [pw, ph] : {std::pair{456, 200}, std::pair{64, 200}}) {
        const int32_t w = 2 * pw - 72, h = 2 * ph - 72;
        for (const Case& c : cases) {
            const int32_t m = c.perSixtyFour * (w / 64) + c.extra, mm = c.perSixtyFour * (h / 64) + c.extra;
            const auto points = SideWalk(36 + c.inset, 36 + c.inset, 36 + w - c.inset, 36 + h - c.inset, m, mm,
                                         c.always || w / 64 >= 1, c.always || h / 64 >= 1, c.v, NoCorner);
            const CBalloonOutline built = Build(c.name, pw, ph);
            EXPECT_EQ(built.present, !points.empty()) << c.name << " " << pw;
            if (!points.empty()) {
                EXPECT_TRUE(built.doubleRegion == CSpanRegion::Polygon(points.data(), points.size()))
                    << c.name << " " << pw;
            }
        }
        // "FlowerRect": petals where M > 1, and a quarter arc of 7 points
        // around each corner after its side.
        const int32_t x0 = 60, y0 = 60, x1 = 36 + w - 24, y1 = 36 + h - 24, m = 16 * (w / 64), mm = 16 * (h / 64);
        auto arc = [&](int k, std::vector<CIntPoint>& points) {
            const CIntPoint corner[] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
            const double start[] = {kPi / 2, 0, 3 * kPi / 2, kPi};
            for (int j = 1; j <= 7; ++j) {
                const double a = start[k] - j * kPi / 16;
                points.push_back({int32_t(corner[k].x + 24 * std::cos(a)), int32_t(corner[k].y - 24 * std::sin(a))});
            }
        };
        const auto flower =
            SideWalk(x0, y0, x1, y1, m, mm, m > 1, mm > 1,
                     [](int32_t i) { return 24 * std::sin(std::fmod(i * kPi / 16 + kPi / 2, kPi)); }, arc);
        EXPECT_TRUE(Build("FlowerRect", pw, ph).doubleRegion == CSpanRegion::Polygon(flower.data(), flower.size()))
            << pw;
    }
}
