#include "OutlineTestSupport.h"

#include "core/CException.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// A 200 × 150 picture: working rectangle (36, 36, 328, 228), integer halves
// 164 and 114 about the centre (200, 150); 200 × 100 has (328, 128) about
// (200, 100).

bool Within(const CSpanRegion& inner, const CSpanRegion& outer) {
    return CSpanRegion::Combined(inner, outer, CSpanRegion::Combine::Diff).IsEmpty();
}
} // namespace

TEST(PolygonShapes, CutAndJitteredRectangles) {
    // "AngleRect": every corner cut 45 degrees from 2 × corner units in.
    EXPECT_TRUE(Build("AngleRect", 200, 150).doubleRegion ==
                Poly({{100, 36}, {300, 36}, {364, 100}, {364, 200}, {300, 264}, {100, 264}, {36, 200}, {36, 100}}));
    const CCommand small = Shape("AngleRect", "corner", 5);
    EXPECT_TRUE(Build("AngleRect", 200, 150, &small).doubleRegion ==
                Poly({{46, 36}, {354, 36}, {364, 46}, {364, 254}, {354, 264}, {46, 264}, {36, 254}, {36, 46}}));

    // "StrainRect" and "Emerald" draw r(2 × slip) per coordinate, y before
    // x, corner by corner from the top left.
    CRandom draws;
    draws.Seed(7);
    int32_t j[9];
    for (int k = 1; k <= 8; ++k) j[k] = draws.Next() % 24;
    EXPECT_TRUE(Build("StrainRect", 200, 150).doubleRegion ==
                Poly({{36 + j[2], 36 + j[1]}, {364 - j[4], 36 + j[3]}, {364 - j[6], 264 - j[5]},
                      {36 + j[8], 264 - j[7]}}));
    draws.Seed(7);
    for (int k = 1; k <= 8; ++k) j[k] = draws.Next() % 32;
    const int32_t a = 16, c = 16;
    const CIntPoint tl{36 + a + j[2], 36 + a + j[1]}, tr{364 - a - j[4], 36 + a + j[3]},
        br{364 - a - j[6], 264 - a - j[5]}, bl{36 + a + j[8], 264 - a - j[7]};
    EXPECT_TRUE(Build("Emerald", 200, 150).doubleRegion ==
                Poly({{tl.x - c, tl.y + c}, {tl.x + c, tl.y - c}, {tr.x - c, tr.y - c}, {tr.x + c, tr.y + c},
                      {br.x + c, br.y - c}, {br.x - c, br.y + c}, {bl.x + c, bl.y + c}, {bl.x - c, bl.y - c}}));
    // A slip of 0 draws nothing: the plain rectangle.
    const CCommand still = Shape("StrainRect", "slip", 0);
    EXPECT_TRUE(Build("StrainRect", 200, 150, &still).doubleRegion == CSpanRegion::Rect(36, 36, 364, 264));
}

TEST(PolygonShapes, RegularPolygonsTurnAnEdgeToTheTail) {
    // "Pentagon" at tail 0: corners at 36, 108, 180, 252 and 324 degrees
    // clockwise, a vertical edge on the right through whose middle the tail
    // leaves, a corner pointing left.
    const CSpanRegion pentagon = Poly({{332, 137}, {149, 160}, {36, 100}, {149, 39}, {332, 62}});
    const CSpanRegion tailed = Build("Pentagon", 200, 100, nullptr, true, 0).doubleRegion;
    EXPECT_TRUE(Within(pentagon, tailed));
    const CIntRect tail = CSpanRegion::Combined(tailed, pentagon, CSpanRegion::Combine::Diff).GetBox();
    EXPECT_GE(tail.left, 332 - 40);
    EXPECT_GE(tail.top, 100 - 18);
    EXPECT_LE(tail.bottom, 100 + 18);

    // "Polygon" 4 is the rectangle inscribed in the body ellipse, 3 a
    // triangle with a vertical edge on the right.
    const CCommand four = Shape("Polygon", "vertex", 4), three = Shape("Polygon", "vertex", 3);
    const CSpanRegion square = Build("Polygon", 200, 100, &four, true, 0).doubleRegion;
    EXPECT_TRUE(Within(CSpanRegion::Rect(84, 54, 315, 145), square));
    EXPECT_TRUE(CSpanRegion::Combined(square, CSpanRegion::Rect(0, 0, 315, 200), CSpanRegion::Combine::And) ==
                CSpanRegion::Rect(84, 54, 315, 145));
    const CSpanRegion triangle = Build("Polygon", 200, 100, &three, true, 0).doubleRegion;
    EXPECT_TRUE(CSpanRegion::Combined(triangle, CSpanRegion::Rect(0, 0, 282, 200), CSpanRegion::Combine::And) ==
                Poly({{282, 155}, {36, 100}, {282, 44}}));

    // Without a tail the orientation is r(360), drawn first.
    CRandom draws;
    draws.Seed(7);
    const int32_t o = draws.Next() % 360;
    const CBalloonOutline turned = Build("Polygon", 200, 100, &four);
    const CBalloonOutline octagon = Build("Octagon", 200, 100);
    std::vector<CIntPoint> corners;
    for (int k = 0; k < 8; ++k) {
        const double phi = (22.0 - o + k * 45.0) * 3.14159265358979323846 / 180;
        corners.push_back({int32_t(200 + 164 * std::cos(phi)), int32_t(100 + 64 * std::sin(phi))});
    }
    EXPECT_TRUE(octagon.doubleRegion == Poly(corners));
    EXPECT_FALSE(turned.doubleRegion == square);

    // No corner, a negative count or one no outline could hold: no region.
    // More than 360 corners: no tail steps, so no tail.
    for (int32_t v : {0, -3, 1 << 30}) {
        const CCommand bad = Shape("Polygon", "vertex", v);
        EXPECT_FALSE(Build("Polygon", 200, 100, &bad, true, 0).present) << v;
    }
    const CCommand many = Shape("Polygon", "vertex", 400);
    EXPECT_LE(Build("Polygon", 200, 100, &many, true, 0).doubleRegion.GetBox().right, 364);
    // A vertex of the wrong type is a syntax fault, at every version.
    CCommand wrong("Polygon");
    wrong.AddStringParam("vertex", "many");
    CMessageBoxScript boxes;
    EXPECT_THROW(Build("Polygon", 200, 100, &wrong), CException_Abort);
    EXPECT_THROW(Build("Polygon", 200, 100, &wrong, false, 0, 7, 200), CException_Abort);
    const std::string codes = boxes.TakeCodes();
    EXPECT_NE(codes.find(' '), std::string::npos) << codes;
}

TEST(PolygonShapes, IceJittersCornersOnTheEllipse) {
    // Tail 90: o = 90, corner k at 90° + 2πk/7, x then y moved by
    // r(33) − 16.
    CRandom draws;
    draws.Seed(7);
    std::vector<CIntPoint> corners;
    for (int k = 0; k < 7; ++k) {
        const double phi = 90 * 3.14159265358979323846 / 180 + 2 * 3.14159265358979323846 * k / 7;
        const int32_t x = int32_t(200 + 164 * std::cos(phi)) + int32_t(draws.Next() % 33) - 16;
        const int32_t y = int32_t(150 + 114 * std::sin(phi)) + int32_t(draws.Next() % 33) - 16;
        corners.push_back({x, y});
    }
    const CSpanRegion ice = Build("Ice", 200, 150, nullptr, true, 90).doubleRegion;
    EXPECT_TRUE(Within(Poly(corners), ice));
    EXPECT_TRUE(CSpanRegion::Combined(ice, CSpanRegion::Rect(0, 60, 400, 300), CSpanRegion::Combine::And) ==
                CSpanRegion::Combined(Poly(corners), CSpanRegion::Rect(0, 60, 400, 300), CSpanRegion::Combine::And));
    const CCommand none = Shape("Ice", "vertex", 0), negative = Shape("Ice", "slip", -5);
    EXPECT_FALSE(Build("Ice", 200, 150, &none).present);
    EXPECT_TRUE(Build("Ice", 200, 150, &negative).present);
}

TEST(PolygonShapes, NotchesRingsAndDoubles) {
    // "LackRect" with angle 45: the notch at the top right body corner,
    // 20 units deep along the diagonal.
    const CCommand corner = Shape("LackRect", "angle", 45);
    EXPECT_TRUE(Build("LackRect", 200, 150, &corner).doubleRegion ==
                CSpanRegion::Combined(CSpanRegion::Rect(36, 36, 364, 264), Poly({{383, 33}, {349, 50}, {366, 16}}),
                                      CSpanRegion::Combine::Diff));
    // "LackEllipse" with angle 90: the notch at the top, pointing down 20
    // units into the body.
    const CCommand top = Shape("LackEllipse", "angle", 90);
    const CSpanRegion notched = Build("LackEllipse", 200, 150, &top).doubleRegion;
    const CSpanRegion body = CSpanRegion::Ellipse(36, 36, 364, 264);
    EXPECT_TRUE(Within(notched, body));
    const CIntRect cut = CSpanRegion::Combined(body, notched, CSpanRegion::Combine::Diff).GetBox();
    EXPECT_GE(cut.left, 200 - 12);
    EXPECT_LE(cut.right, 200 + 12);
    EXPECT_EQ(cut.top, 36);
    EXPECT_LE(cut.bottom, 36 + 20);
    EXPECT_GE(cut.bottom, 36 + 17);
    // "Random" with tail 270 keeps the notch 45 degrees or more from the
    // tail: never at the bottom of the body.
    for (uint32_t seed = 1; seed < 30; ++seed) {
        const CSpanRegion random = Build("LackEllipse", 200, 150, nullptr, true, 270, seed).doubleRegion;
        const CSpanRegion cutOut = CSpanRegion::Combined(body, random, CSpanRegion::Combine::Diff);
        EXPECT_FALSE(cutOut.IsEmpty()) << seed;
        EXPECT_TRUE(CSpanRegion::Combined(cutOut, CSpanRegion::Rect(200 - 90, 200, 200 + 90, 300),
                                          CSpanRegion::Combine::And)
                        .IsEmpty())
            << seed;
    }

    // Rings two pixels wide; the doubles add a gap and an inner body.
    const CSpanRegion rim = CSpanRegion::Combined(CSpanRegion::Rect(36, 36, 364, 264),
                                                  CSpanRegion::Rect(40, 40, 360, 260), CSpanRegion::Combine::Diff);
    EXPECT_TRUE(Build("RimRect", 200, 150).doubleRegion == rim);
    EXPECT_TRUE(Build("DoubleRect", 200, 150).doubleRegion ==
                CSpanRegion::Combined(rim, CSpanRegion::Rect(44, 44, 356, 256), CSpanRegion::Combine::Or));
    const CSpanRegion ring = CSpanRegion::Combined(CSpanRegion::Ellipse(36, 36, 364, 264),
                                                   CSpanRegion::Ellipse(40, 40, 360, 260), CSpanRegion::Combine::Xor);
    EXPECT_TRUE(Build("RimEllipse", 200, 150).doubleRegion == ring);
    EXPECT_TRUE(Build("DoubleEllipse", 200, 150).doubleRegion ==
                CSpanRegion::Combined(ring, CSpanRegion::Ellipse(44, 44, 356, 256), CSpanRegion::Combine::Or));
    // The rim's tail is cut where it lies over the hole; the double's lies
    // over all three parts.
    const CSpanRegion rimTail = Build("RimRect", 200, 150, nullptr, true, 0).doubleRegion;
    EXPECT_FALSE(rimTail.Contains(360 - 10, 150));
    EXPECT_TRUE(rimTail.Contains(380, 150));
    const CSpanRegion doubleTail = Build("DoubleRect", 200, 150, nullptr, true, 0).doubleRegion;
    EXPECT_TRUE(doubleTail.Contains(358, 150));
}
