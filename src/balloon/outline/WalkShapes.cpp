// The walked shapes: an ellipse or a rectangle walked in small steps, each
// step dented inwards at random ("Numb", "Worm"), shaken at random
// ("Flicker", "Tear") or rippled by a sine ("Ripple").
#include "balloon/outline/ShapeWalks.h"
#include "script/value/CCommand.h"

#include <algorithm>

namespace {
// A point of the rectangle walk and the way into the body from its side.
struct CWalkPoint {
    int64_t x, y;
    int dx, dy;
};

// The rectangle walk with divisor s over the box: the top left to right and
// the bottom right to left with m + 2 points each (m = W div s), the right
// side down and the left side up with m' points (m' = H div s) between them;
// W and H those of the working rectangle even when the box is inset.
std::vector<CWalkPoint> RectangleWalk(const CShapeArea& a, int64_t divisor, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t m = a.w / divisor, mm = a.h / divisor;
    std::vector<CWalkPoint> points;
    if (2 * (m + 2) + 2 * mm > kMaxShapePoints) return points;
    for (int64_t k = 0; k <= m + 1; ++k) points.push_back({x0 + k * (x1 - x0) / (m + 1), y0, 0, 1});
    for (int64_t k = 1; k <= mm; ++k) points.push_back({x1, y0 + k * (y1 - y0) / (mm + 1), -1, 0});
    for (int64_t k = 0; k <= m + 1; ++k) points.push_back({x1 - k * (x1 - x0) / (m + 1), y1, 0, -1});
    for (int64_t k = 1; k <= mm; ++k) points.push_back({x0, y1 - k * (y1 - y0) / (mm + 1), 1, 0});
    return points;
}

std::vector<CIntPoint> Coordinates(const std::vector<CWalkPoint>& walk) {
    std::vector<CIntPoint> points;
    for (const CWalkPoint& p : walk) points.push_back({TruncCoord(double(p.x)), TruncCoord(double(p.y))});
    return points;
}

void Nearest(CBalloonShaper& shaper, const CShapeArea& a, const std::vector<CIntPoint>& points) {
    shaper.PlaceTailAtNearestPoint(points, a.w, a.h, a.cx(), a.cy());
}

// ---- Dents ----

struct CDent {
    int32_t range; // 2 × depth + 1
    int32_t threshold; // out of 10000
    // One draw; a point under the threshold draws its dent, 0 .. 2 × depth.
    int32_t Next(CBalloonShaper& shaper) const {
        return shaper.R(10000) < threshold ? shaper.R(range) : 0;
    }
};

CDent ReadDent(CBalloonShaper& shaper, int32_t depth, float rate) {
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("depth", depth), ParamPercent("rate", rate)});
    return {TruncInt(2.0 * depth + 1), TruncInt(double(rate) * 100)};
}

void DentedEllipse(CBalloonShaper& shaper, const CShapeArea& a, int64_t count, const CDent& dent, bool nearest) {
    const double hw = a.w / 2, hh = a.h / 2;
    const auto points = EllipseWalk(count, 0, [&](int64_t, double theta) {
        const int32_t d = dent.Next(shaper);
        return CIntPoint{TruncCoord(hw + std::cos(theta) * (hw - d) + a.l),
                         TruncCoord(hh + std::sin(theta) * (hh - d) + a.t)};
    });
    SetPolygon(shaper, points);
    if (nearest)
        Nearest(shaper, a, points);
    else
        shaper.PlaceTail(1);
}

void DentedRect(CBalloonShaper& shaper, const CShapeArea& a, int64_t divisor, const CDent& dent, bool nearest) {
    std::vector<CWalkPoint> walk = RectangleWalk(a, divisor, a.l, a.t, a.R(), a.B());
    for (CWalkPoint& p : walk) {
        const int32_t d = dent.Next(shaper);
        p.x += p.dx * int64_t(d), p.y += p.dy * int64_t(d);
    }
    const std::vector<CIntPoint> points = Coordinates(walk);
    SetPolygon(shaper, points);
    if (nearest)
        Nearest(shaper, a, points);
    else
        shaper.PlaceTail(2);
}

void BuildNumbEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    DentedEllipse(shaper, a, int64_t(a.n), ReadDent(shaper, 2, 100), true);
}

void BuildNumbRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    DentedRect(shaper, CShapeArea(l, t, w, h), 2, ReadDent(shaper, 1, 100), true);
}

void BuildWormEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    DentedEllipse(shaper, a, a.Quarter(), ReadDent(shaper, 3, 10), false);
}

void BuildWormRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    DentedRect(shaper, CShapeArea(l, t, w, h), 8, ReadDent(shaper, 3, 10), false);
}

// ---- Shakes ----

int32_t ReadAmplitude(CBalloonShaper& shaper, int32_t amplitude) {
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("Amplitude", amplitude)});
    return std::clamp(amplitude, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit);
}

// Every point moves by r(2E + 1) − E in x, then in y.
void Shake(CBalloonShaper& shaper, std::vector<CIntPoint>& points, int64_t e) {
    const int32_t range = TruncInt(2.0 * double(e) + 1);
    for (CIntPoint& p : points) {
        p.x = TruncCoord(double(p.x + int64_t(shaper.R(range)) - e));
        p.y = TruncCoord(double(p.y + int64_t(shaper.R(range)) - e));
    }
}

void BuildFlickerEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t e = 2 * int64_t(ReadAmplitude(shaper, 1));
    std::vector<CIntPoint> points;
    for (int k = 0; k < 32; ++k)
        points.push_back({TruncCoord(a.l + w / 2 + (w / 2) * std::cos(k * kShapePi / 16)),
                          TruncCoord(a.t + h / 2 + (h / 2) * std::sin(k * kShapePi / 16))});
    Shake(shaper, points, e);
    SetPolygon(shaper, points);
    shaper.PlaceTail(1);
}

void ShakenRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h, int64_t divisor, int32_t fallback) {
    const CShapeArea a(l, t, w, h);
    const int64_t e = 2 * int64_t(ReadAmplitude(shaper, fallback));
    std::vector<CIntPoint> points = Coordinates(RectangleWalk(a, divisor, a.l + e, a.t + e, a.R() - e, a.B() - e));
    Shake(shaper, points, e);
    SetPolygon(shaper, points);
    Nearest(shaper, a, points);
}

void BuildFlickerRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    ShakenRect(shaper, l, t, w, h, 32, 1);
}

void BuildTearRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    ShakenRect(shaper, l, t, w, h, 8, 2);
}

void BuildTearEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const double e = 2.0 * ReadAmplitude(shaper, 2);
    const int32_t range = TruncInt(2 * e + 1);
    SetPolygon(shaper, EllipseWalk(a.Quarter(), 0, [&](int64_t, double theta) {
                   const double x = a.cx() + (shaper.R(range) + (w / 2) * std::cos(theta) - e);
                   const double y = a.cy() + (shaper.R(range) + (h / 2) * std::sin(theta) - e);
                   return CIntPoint{TruncCoord(x), TruncCoord(y)};
               }));
    shaper.PlaceTail(1);
}

// ---- Ripples ----

void BuildRippleEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const double amplitude = 8.0 * ReadAmplitude(shaper, 1);
    const uint32_t m = uint32_t(shaper.Raw());
    const double q = 2 * (int64_t(a.n) / 32);
    const auto points = EllipseWalk(int64_t(a.n), 0, [&](int64_t i, double theta) {
        // m + i is a 32-bit sum.
        const double phase = double(int32_t(m + uint32_t(i)));
        return RadialPoint(a.n + amplitude * std::sin(phase * q * kShapePi / a.n), theta, w / 2, h / 2, a.n, a.cx(),
                           a.cy());
    });
    SetPolygon(shaper, points);
    Nearest(shaper, a, points);
}

// Eight steps a period of sin(kπ/4) × E across every side of the inset box,
// positive into the body; the box corners are not points.
void BuildRippleRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t e = 2 * int64_t(ReadAmplitude(shaper, 1));
    const int64_t x0 = a.l + e, y0 = a.t + e, x1 = a.R() - e, y1 = a.B() - e, iw = w - 2 * e, ih = h - 2 * e;
    const int64_t across = 8 * (w / 64), down = 8 * (h / 64);
    auto v = [&](int64_t k) { return std::sin(double(k) * kShapePi / 4) * double(e); };
    std::vector<CIntPoint> points;
    if (2 * (across + down) > kMaxShapePoints) return;
    auto add = [&](double x, double y) { points.push_back({TruncCoord(x), TruncCoord(y)}); };
    if (w / 64 >= 1)
        for (int64_t k = 1; k < across; ++k) add(double(x0 + k * iw / across), double(y0) + v(k));
    if (down > 1)
        for (int64_t k = 1; k < down; ++k) add(double(x1) - v(k), double(y0 + k * ih / down));
    if (w / 64 >= 1)
        for (int64_t k = 1; k < across; ++k) add(double(x1 - k * iw / across), double(y1) - v(k));
    if (down > 1)
        for (int64_t k = 1; k < down; ++k) add(double(x0) + v(k), double(y1 - k * ih / down));
    SetPolygon(shaper, points);
    Nearest(shaper, a, points);
}
} // namespace

void AddWalkShapeBuilders(BalloonShapeBuilder* table) {
    table[19] = BuildFlickerEllipse;
    table[20] = BuildFlickerRect;
    table[21] = BuildTearEllipse;
    table[22] = BuildTearRect;
    table[23] = BuildRippleEllipse;
    table[24] = BuildRippleRect;
    table[31] = BuildNumbEllipse;
    table[32] = BuildNumbRect;
    table[33] = BuildWormEllipse;
    table[34] = BuildWormRect;
}
