// The curved shapes: ellipses whose radius follows a wave, the dented
// "Rock", the spline boxes, the united ellipses of "Cloud" and "Lump", and
// their drop variants (swelling into a point towards the speaker) and
// thought variants (a smaller body with bubbles instead of a tail).
#include "balloon/outline/ShapeWalks.h"
#include "script/value/CCommand.h"

#include <algorithm>

namespace {
// Takes the outline's own points, so the tail follows the waves instead of the plain ellipse that
// PlaceTail(1) works from. Its callers have set the region first.
void Nearest(CBalloonShaper& shaper, const CShapeArea& a, const std::vector<CIntPoint>& points) {
    shaper.PlaceTailAtNearestPoint(points, a.w, a.h, a.exactCx(), a.exactCy());
}

// The lumps of "Clay": a sine every 16 points, turned over every other
// half-period. Ci = (i + p)·K / N.
double ClayWave(double amplitude, int64_t i, int64_t p, int64_t k, int64_t count) {
    // With BuildClay's and BuildThinkClay's count of 16k this is (i + p) / 16, so the whole part
    // numbers the sine periods and its parity decides the sign. With p = 0 and a positive
    // amplitude, points 0 to 8 dip, 8 to 16 and 16 to 24 bulge, and 24 to 32 dip.
    const double c = double(i + p) * double(k) / double(count);
    const double s = amplitude * std::sin(2 * kShapePi * c);
    return int64_t(c) % 2 == 0 ? -s : s;
}

// The bites of "Potato": from the cusp (0) to the deepest point (1) and
// back every 16 (or 32) points.
double Bite(int64_t i, int64_t q, int64_t count) {
    // A count of 16(q + 2) makes the quotient i / 16: 0 at i = 0, sin(π/2) = 1 at i = 8, and 0
    // again at 16. A count of 32(q + 2) stretches the same arch to 32 points.
    return std::sin(kShapePi * Fmod(double(i) * double(q + 2) / double(count), 1));
}

void BuildDumpling(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    // The default tension 4 gives a swing of 8, the amplitude fixed in BuildDropDumpling and
    // BuildThinkDumpling.
    const double amplitude = 2.0 * ShapeInt(shaper, "tension", 4);
    // One draw shifts the phase of the whole wave, so it must stay outside the lambda. q is the
    // number of waves per a.n points and is whole so that the wave meets itself: N = 640 gives 5.
    // Below 128, q is 0, the sine vanishes and a plain ellipse remains.
    const int64_t m = shaper.Raw(), q = a.N() / 128;
    const auto points = EllipseWalk(a.N(), 0, [&](int64_t i, double theta) {
        return a.AtExact(a.n + amplitude * std::sin(2 * kShapePi * double(q) * double(m + i) / a.n), theta);
    });
    SetPolygon(shaper, points);
    Nearest(shaper, a, points);
}

void BuildClay(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const double amplitude = 2.0 * ShapeInt(shaper, "tension", 8);
    // k is kept even because ClayWave alternates its sign by period; an odd k would join two
    // periods of the same sign at the seam. N = 700 gives k = 10 and count = 160.
    const int64_t p = shaper.R(360), k = 2 * (a.N() / 128), count = 16 * k;
    const auto points = EllipseWalk(count, 0, [&](int64_t i, double theta) {
        return a.AtExact(a.n + ClayWave(amplitude, i, p, k, count), theta);
    });
    SetPolygon(shaper, points);
    Nearest(shaper, a, points);
}

void BuildPotato(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const double amplitude = 2.0 * ShapeInt(shaper, "tension", 16);
    // q + 2 bites of 16 points each, so even the smallest outline has two.
    const int64_t q = a.N() / 128, count = 16 * (q + 2);
    // The middle of a bite faces the orientation.
    const int64_t s = int64_t(NormalisedDegrees(shaper.OrientationAngle())) * count / 360 + 8;
    // Angles run counter-clockwise but the walk runs clockwise, so adding s cancels the
    // orientation. With count = 96 and 90 degrees, s = 24 + 8 = 32; the point facing up is i = 72,
    // and 72 + 32 = 104 is 6.5 bites, the middle of one.
    SetPolygon(shaper, EllipseWalk(count, 0, [&](int64_t i, double theta) {
                   // Cusps stand 48 beyond a.n. The default amplitude of 32 leaves the deepest
                   // point at a.n + 16; a tension above 24 cuts inside a.n.
                   return a.AtExact(a.n + 48 - amplitude * Bite(i + s, q, count), theta);
               }));
    shaper.PlaceTail(1);
}

void BuildPool(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    int32_t vertex = 7;
    float depth = 9.5f;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("vertex", vertex), ParamPercent("depth", depth)});
    const float d = depth * 0.01f;
    // For the default 7 vertices, the factor 7 and the −90 degrees turn a trough (wave = −1)
    // towards the tail.
    const double phase = Radians(7.0 * (shaper.HasTail() ? shaper.TailAngle() : 0) - 90);
    std::vector<CIntPoint> points;
    for (int64_t m = 0; m < 128; ++m) {
        // The wave makes `vertex` whole turns over the 128 points, which closes the outline
        // without a step.
        const double wave = std::sin(phase + double(m * 2 * int64_t(vertex)) * kShapePi / 128);
        // Maps the wave from −1..1 to 1 − d..1, so the default depth gives 0.905 to 1 and the
        // dents only go inwards from the ellipse.
        const double tm = 1 - double(d) + double(d) * (wave + 1) * 0.5, alpha = double(m) * kShapePi / 64;
        points.push_back({TruncCoord(double(l + w / 2) + tm * (w / 2) * std::cos(alpha)),
                          TruncCoord(double(t + h / 2) + tm * (h / 2) * std::sin(alpha))});
    }
    SetPolygon(shaper, points);
    // 4 steps on each of 128 edges give 512 candidate anchors. BuildRock has only 32 long edges
    // and takes 22 steps, 704 candidates.
    shaper.PlaceTailOnPolygon(points, w, h, a.exactCx(), a.exactCy(), 4);
}

void BuildRock(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    float depth = 10;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamPercent("depth", depth)});
    // A range of trunc(depth) + 1: a negative depth draws nothing.
    const int32_t range = TruncInt(double(TruncInt(depth)) + 1);
    // Added to the draw, this gives the radius in percent: depth 10 draws 0..10 on top of 90, so
    // the radius runs from 0.90 to 1.00 of the ellipse.
    const float rest = 100.0f - depth;
    std::vector<CIntPoint> points;
    for (int64_t i = 0; i < 32; ++i) {
        // One draw per point in walking order; reordering or skipping one changes the rock a seed
        // gives.
        const double ti = (double(shaper.R(range)) + double(rest)) * 0.01, alpha = double(i) * kShapePi / 16;
        points.push_back({TruncCoord(a.exactCx() + ti * a.exactHx() * std::cos(alpha)),
                          TruncCoord(a.exactCy() + ti * a.exactHy() * std::sin(alpha))});
    }
    SetPolygon(shaper, points);
    shaper.PlaceTailOnPolygon(points, w, h, a.exactCx(), a.exactCy(), 22);
}

// A cubic Bezier curve sampled at t (rounded).
struct CCubic {
    CIntPoint p0, p1, p2, p3;
    CIntPoint At(double t) const { return CubicPoint(p0, p1, p2, p3, t); }
};

// "Bale" and "Ball": four quarters from the middle of the right side
// counter-clockwise, 100 samples each.
void BuildSplineBox(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h, bool ball) {
    const CShapeArea a(l, t, w, h);
    const int32_t xr = TruncCoord(a.exactCx() + a.exactHx()), xl = TruncCoord(a.exactCx() - a.exactHx());
    const int32_t yt = TruncCoord(a.exactCy() - a.exactHy()), yb = TruncCoord(a.exactCy() + a.exactHy());
    const int32_t mx = TruncCoord(a.exactCx()), my = TruncCoord(a.exactCy());
    // corners[k] lies between middles[k] and middles[k + 1], so both tables must keep the same
    // order.
    const CIntPoint middles[4] = {{xr, my}, {mx, yt}, {xl, my}, {mx, yb}};
    const CIntPoint corners[4] = {{xr, yt}, {xl, yt}, {xl, yb}, {xr, yb}};
    // 3 percent of the width, in whole units: w = 400 gives 12. The 64-bit product keeps 6 × w
    // from overflowing.
    const int64_t g = 6 * int64_t(w) / 200;
    const int32_t outR = TruncCoord(a.exactCx() + a.exactHx() + double(g)), outL = TruncCoord(a.exactCx() - a.exactHx() - double(g));
    // The ball's quarters have one control on the side middle and the other g units outside the
    // corner, level with the top or bottom. The curve therefore passes the top and bottom middles
    // horizontally.
    const CIntPoint pulls[4][2] = {{middles[0], {outR, yt}},
                                   {{outL, yt}, middles[2]},
                                   {middles[2], {outL, yb}},
                                   {{outR, yb}, middles[0]}};
    std::vector<CIntPoint> points;
    for (int k = 0; k < 4; ++k) {
        // The bale uses the corner for both controls. At t = 0.5 they weigh 6/8 and the end points
        // 1/8 each, so the curve reaches 7/8 of the half width and half height, fuller than an
        // ellipse.
        const CCubic curve = ball ? CCubic{middles[k], pulls[k][0], pulls[k][1], middles[(k + 1) % 4]}
                                  : CCubic{middles[k], corners[k], corners[k], middles[(k + 1) % 4]};
        if (ball) {
            for (int j = 0; j < 100; ++j) points.push_back(curve.At(j * 0.01));
        } else {
            // Here the parameter is accumulated, so it differs from j × 0.01 in its last bits and
            // a sample may round to another unit. A hundred additions end just above 1, which
            // still gives 100 samples. The end point is left to the next quarter.
            for (double s = 0; s < 1; s += 0.01) points.push_back(curve.At(s));
        }
    }
    SetPolygon(shaper, points);
    Nearest(shaper, a, points);
}

void BuildBale(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    BuildSplineBox(shaper, l, t, w, h, false);
}

void BuildBall(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    BuildSplineBox(shaper, l, t, w, h, true);
}

// A closed uniform cubic B-spline through 12 control points around a box
// narrowed by 4 at the sides and 15 at the top and bottom, the top and bottom
// points 20 beyond it: 25 samples a segment.
void BuildCocoon(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    // a and b are the half sizes of the narrowed box; x and y remain the centre of the full one.
    const double a = (w - 8) * 0.5, b = (h - 30) * 0.5, x = l + 4 + a, y = t + 15 + b;
    const double p = TruncCoord(0.1 * a), q = TruncCoord(0.18 * b);
    // The curve does not pass through these points. At a joint it is (previous + 4 × point + next)
    // / 6, so the top control at t − 5 puts the outline's top near t + 1.7, inside the working
    // rectangle.
    const double table[12][2] = {{x + a - 3, y},     {x + a, y - q},     {x + a - p, y - b}, {x, y - b - 20},
                                 {x - a + p, y - b}, {x - a, y - q},     {x - a + 3, y},     {x - a, y + q},
                                 {x - a + p, y + b}, {x, y + b + 20},    {x + a - p, y + b}, {x + a, y + q}};
    CIntPoint control[12];
    for (int k = 0; k < 12; ++k) control[k] = {TruncCoord(table[k][0]), TruncCoord(table[k][1])};
    std::vector<CIntPoint> points;
    for (int s = 0; s < 12; ++s) {
        const CIntPoint &p0 = control[s], &p1 = control[(s + 1) % 12], &p2 = control[(s + 2) % 12],
                        &p3 = control[(s + 3) % 12];
        for (int j = 0; j < 25; ++j) {
            const double u = j * 0.04, u2 = u * u, u3 = u2 * u;
            // The four weights add up to 6 and are not negative for u in 0..1, so the curve stays
            // within the hull of its control points.
            auto mix = [&](double a0, double a1, double a2, double a3) {
                return ((1 - u) * (1 - u) * (1 - u) * a0 + (3 * u3 - 6 * u2 + 4) * a1 +
                        (-3 * u3 + 3 * u2 + 3 * u + 1) * a2 + u3 * a3) /
                       6;
            };
            points.push_back({RoundCoord(mix(p0.x, p1.x, p2.x, p3.x)), RoundCoord(mix(p0.y, p1.y, p2.y, p3.y))});
        }
    }
    SetPolygon(shaper, points);
    shaper.PlaceTailAtNearestPoint(points, w - 8, h - 30, x, y);
}

// "Cloud" and "ThinkCloud" on the picture's own size: a core ellipse half
// the picture's size and `vertex` lobes on its rim; the two lobes beside the
// tail direction take `sideFactor` + 0.01 × u.
void BuildLobes(CBalloonShaper& shaper, double sideFactor) {
    const int32_t vertex = ShapeInt(shaper, "vertex", 8);
    // No lobe (or more lobes than an outline could hold) leaves no region.
    if (vertex < 1 || vertex > kMaxShapePoints) return;
    const int64_t pw = shaper.Width(), ph = shaper.Height();
    CSpanRegion region = CSpanRegion::Ellipse(TruncCoord(double(2 * pw / 4)), TruncCoord(double(2 * ph / 4)),
                                              TruncCoord(double(6 * pw / 4)), TruncCoord(double(6 * ph / 4)));
    // Starts half a lobe past the tail direction, so the first and last lobes flank it: 8 lobes
    // put them 22.5 degrees to either side.
    double phi = kShapePi / vertex - TailRadians(shaper);
    for (int32_t i = 0; i < vertex; ++i, phi += 2 * kShapePi / vertex) {
        const int32_t gx = TruncCoord((std::cos(phi) * double(pw / 4) + double(pw / 2)) * 2);
        const int32_t gy = TruncCoord((std::sin(phi) * double(ph / 4) + double(ph / 2)) * 2);
        // Drawn for the two flanking lobes as well, which then draw again for their own factor.
        // Moving this into an else branch would shift every later draw. Other lobes get a factor
        // of 0.55 to 0.955.
        const int32_t m = shaper.R(10);
        double f = Single(0.55) + Single(0.045) * m;
        if (i == 0 || i == vertex - 1) f = sideFactor + Single(0.01) * shaper.R(10);
        const int32_t hx = TruncCoord(f * double(pw / 2)), hy = TruncCoord(f * double(ph / 2));
        region.CombineWith(CSpanRegion::Ellipse(gx - hx, gy - hy, gx + hx, gy + hy), CSpanRegion::Combine::Or);
    }
    shaper.SetRegion(std::move(region));
}

void BuildCloud(CBalloonShaper& shaper, int32_t, int32_t, int32_t, int32_t) {
    BuildLobes(shaper, Single(0.7));
    shaper.PlaceTail(1);
}

void BuildLump(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    // For a 200 × 200 rectangle at the origin, the first ellipse spans 0..200 by 0..180 and the
    // second 20..160 by 40..200, a lower lump set slightly to the left.
    CSpanRegion region = CSpanRegion::Ellipse(l, t, l + w, TruncCoord(double(t) + h - 0.1 * h));
    region.CombineWith(CSpanRegion::Ellipse(TruncCoord(l + 0.1 * w), TruncCoord(t + 0.2 * h),
                                            TruncCoord(double(l) + w - 0.2 * w), t + h),
                       CSpanRegion::Combine::Or);
    shaper.SetRegion(std::move(region));
    shaper.PlaceTail(1);
}

// ---- Drop and thought shapes ----

// The drop bump on the J points on either side of point 0 (only with a
// tail): 96 × (1 − sin(jπ / 2J))⁴ at the distance j from point 0.
double DropBump(CBalloonShaper& shaper, int64_t i, int64_t count, int64_t reach) {
    // The bump replaces the tail triangle: the drop builders call no tail routine.
    if (!shaper.HasTail()) return 0;
    int64_t j;
    // Distances are measured both ways round the closed outline, so the bump is symmetric across
    // the seam. With reach 16 it is 96 at j = 0, about 14 at j = 4, below 1 at j = 8 and 0 at j =
    // 16.
    if (i < reach)
        j = i;
    else if (count - i <= reach)
        j = count - i;
    else
        return 0;
    const double v = 1 - std::sin(double(j) * kShapePi / double(2 * reach));
    return 96 * v * v * v * v;
}

// Points of a drop or thought shape: the radius of point i from `radius`,
// point 0 in the tail direction for the drops.
template <class Radius> void Drop(CBalloonShaper& shaper, const CShapeArea& a, int64_t count, double start, Radius radius) {
    SetPolygon(shaper, EllipseWalk(count, start, [&](int64_t i, double theta) { return a.AtExact(radius(i), theta); }));
}

// Negative because tail angles are counter-clockwise while the walk goes clockwise.
double DropStart(CBalloonShaper& shaper) { return -TailRadians(shaper); }

void BuildDropEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t count = a.N();
    Drop(shaper, a, count, DropStart(shaper), [&](int64_t i) { return a.n + DropBump(shaper, i, count, 16); });
}

void BuildDropDumpling(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t count = a.N(), q = a.N() / 128;
    Drop(shaper, a, count, DropStart(shaper), [&](int64_t i) {
        // Unlike BuildDumpling the phase is fixed: the sine is 0 at point 0, so the tip stands
        // exactly 96 beyond a.n.
        return a.n + 8 * std::sin(2 * kShapePi * double(q) * double(i) / a.n) + DropBump(shaper, i, count, 16);
    });
}

void BuildDropPotato(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t q = a.N() / 128, count = 32 * (q + 2);
    // Bites take 32 points here, so the 16 centres one on point 0. With a tail the tip rises from
    // its bottom, to a.n − 32 + 96 = a.n + 64.
    Drop(shaper, a, count, DropStart(shaper),
         [&](int64_t i) { return a.n - 32 * Bite(i + 16, q, count) + DropBump(shaper, i, count, 6); });
}

void BuildDropClay(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    // A multiple of 64 holds whole pairs of 32-point periods, so the alternating sign matches at
    // the seam. The outline dips by 16 at 8 points on either side of the tip, where the bump has
    // ended.
    const int64_t count = 64 * (a.N() / 128);
    Drop(shaper, a, count, DropStart(shaper), [&](int64_t i) {
        const double s = 16 * std::sin(2 * kShapePi * double(i) / 32);
        return a.n + ((i / 32) % 2 == 0 ? -s : s) + DropBump(shaper, i, count, 8);
    });
}

void BuildThinkEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    shaper.SetRegion(CSpanRegion::Ellipse(l + 16, t + 16, l + w - 16, t + h - 16));
    shaper.PlaceThinkBubbles();
}

void BuildThinkDumpling(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t m = shaper.Raw(), q = a.N() / 128;
    Drop(shaper, a, a.N(), 0, [&](int64_t i) {
        // Radii run from a.n − 32 to a.n − 16, leaving room around the body for the bubbles.
        return a.n - 24 + 8 * std::sin(2 * kShapePi * double(q) * double(m + i) / a.n);
    });
    shaper.PlaceThinkBubbles();
}

void BuildThinkPotato(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t o = shaper.OrientationAngle(), q = a.N() / 128, count = 16 * (q + 2);
    const int64_t s = int64_t(NormalisedDegrees(int32_t(o))) * count / 360;
    // The 8 that BuildPotato adds to s is added here instead, so a bite's middle again faces the
    // orientation. Radii run from a.n − 40 to a.n − 8.
    Drop(shaper, a, count, 0, [&](int64_t i) { return a.n - 8 - 32 * Bite(s + i + 8, q, count); });
    shaper.PlaceThinkBubbles();
}

void BuildThinkClay(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t p = shaper.R(360), k = 2 * (a.N() / 128), count = 16 * k;
    Drop(shaper, a, count, 0, [&](int64_t i) { return a.n - 32 + ClayWave(16, i, p, k, count); });
    shaper.PlaceThinkBubbles();
}

void BuildThinkCloud(CBalloonShaper& shaper, int32_t, int32_t, int32_t, int32_t) {
    // The flanking lobes get 0.60 to 0.69 here, against 0.70 to 0.79 in BuildCloud.
    BuildLobes(shaper, Single(0.6));
    shaper.PlaceThinkBubbles();
}
} // namespace

// Writes only its own slots, up to index 63, so the table needs at least 64 entries.
void AddCurvedShapeBuilders(BalloonShapeBuilder* table) {
    table[3] = BuildDumpling;
    table[4] = BuildClay;
    table[5] = BuildPotato;
    table[6] = BuildBall;
    table[7] = BuildCocoon;
    table[8] = BuildBale;
    table[25] = BuildPool;
    table[26] = BuildCloud;
    table[27] = BuildRock;
    table[28] = BuildLump;
    table[55] = BuildDropEllipse;
    table[56] = BuildDropDumpling;
    table[57] = BuildDropPotato;
    table[58] = BuildDropClay;
    table[59] = BuildThinkEllipse;
    table[60] = BuildThinkDumpling;
    table[61] = BuildThinkPotato;
    table[62] = BuildThinkClay;
    table[63] = BuildThinkCloud;
}
