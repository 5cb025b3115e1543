// The polygonal shapes: cut and jittered rectangles, regular polygons, the
// jittered "Ice", the notched ellipse and rectangle, and the ringed and
// doubled outlines.
#include "balloon/outline/ShapeWalks.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <algorithm>

namespace {
// The working rectangle and its integer halves.
struct CBox {
    int64_t l, t, w, h;
    int64_t R() const { return l + w; }
    int64_t B() const { return t + h; }
    int64_t rx() const { return w / 2; }
    int64_t ry() const { return h / 2; }
    int64_t cx() const { return l + w / 2; }
    int64_t cy() const { return t + h / 2; }
};

CIntPoint Pt(int64_t x, int64_t y) {
    return {int32_t(std::clamp<int64_t>(x, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit)),
            int32_t(std::clamp<int64_t>(y, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit))};
}

// A length parameter doubled into half pixels, kept inside the coordinate
// range.
int64_t Doubled(int32_t v) { return 2 * int64_t(std::clamp(v, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit)); }

void Polygonal(CBalloonShaper& shaper, const CBox& b, const std::vector<CIntPoint>& points, int32_t steps) {
    SetPolygon(shaper, points);
    shaper.PlaceTailOnPolygon(points, int32_t(b.w), int32_t(b.h), double(b.cx()), double(b.cy()), steps);
}

void BuildAngleRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CBox b{l, t, w, h};
    const int64_t c = Doubled(ShapeInt(shaper, "corner", 32));
    Polygonal(shaper, b,
              {Pt(b.l + c, b.t), Pt(b.R() - c, b.t), Pt(b.R(), b.t + c), Pt(b.R(), b.B() - c), Pt(b.R() - c, b.B()),
               Pt(b.l + c, b.B()), Pt(b.l, b.B() - c), Pt(b.l, b.t + c)},
              24);
}

// Four corners, each moved inwards by draws of r(S), y before x, corner by
// corner clockwise from the top left; `inset` moves them in first.
struct CCorners {
    int64_t x[4], y[4];
};
CCorners JitteredCorners(CBalloonShaper& shaper, const CBox& b, int64_t s, int64_t inset) {
    const int32_t range = int32_t(std::min<int64_t>(s, INT32_MAX));
    const int64_t xs[4] = {b.l + inset, b.R() - inset, b.R() - inset, b.l + inset};
    const int64_t ys[4] = {b.t + inset, b.t + inset, b.B() - inset, b.B() - inset};
    const int sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    CCorners c{};
    for (int k = 0; k < 4; ++k) {
        c.y[k] = ys[k] + sy[k] * int64_t(shaper.R(range));
        c.x[k] = xs[k] + sx[k] * int64_t(shaper.R(range));
    }
    return c;
}

void BuildStrainRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CBox b{l, t, w, h};
    const CCorners c = JitteredCorners(shaper, b, Doubled(ShapeInt(shaper, "slip", 12)), 0);
    Polygonal(shaper, b, {Pt(c.x[0], c.y[0]), Pt(c.x[1], c.y[1]), Pt(c.x[2], c.y[2]), Pt(c.x[3], c.y[3])}, 100);
}

void BuildEmerald(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CBox b{l, t, w, h};
    int32_t slip = 16, corner = 16;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("slip", slip), ParamInt("corner", corner)});
    const CCorners k = JitteredCorners(shaper, b, Doubled(slip), std::clamp(slip, -CSpanRegion::kCoordLimit,
                                                                            CSpanRegion::kCoordLimit));
    const int64_t c = std::clamp(corner, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit);
    Polygonal(shaper, b,
              {Pt(k.x[0] - c, k.y[0] + c), Pt(k.x[0] + c, k.y[0] - c), Pt(k.x[1] - c, k.y[1] - c),
               Pt(k.x[1] + c, k.y[1] + c), Pt(k.x[2] + c, k.y[2] - c), Pt(k.x[2] - c, k.y[2] + c),
               Pt(k.x[3] + c, k.y[3] + c), Pt(k.x[3] - c, k.y[3] - c)},
              100);
}

// n corners on the body ellipse from `base` degrees on (clockwise on
// screen), the orientation subtracted; the tail leaves through the middle of
// an edge.
void Regular(CBalloonShaper& shaper, const CBox& b, int64_t n, int32_t base, int32_t steps) {
    const int64_t start = int64_t(base) - shaper.OrientationAngle();
    std::vector<CIntPoint> points;
    for (int64_t k = 0; k < n; ++k) {
        const double phi = (double(start) + double(k) * 360.0 / double(n)) * kShapePi / 180;
        points.push_back(Pt(TruncCoord(double(b.cx()) + double(b.rx()) * std::cos(phi)),
                            TruncCoord(double(b.cy()) + double(b.ry()) * std::sin(phi))));
    }
    Polygonal(shaper, b, points, steps);
}

void BuildPentagon(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    Regular(shaper, CBox{l, t, w, h}, 5, 36, 72);
}

void BuildOctagon(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    Regular(shaper, CBox{l, t, w, h}, 8, 22, 45);
}

void BuildPolygon(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    int32_t vertex = 12;
    // Older scripts read the corner count through the older reader, which
    // reports its own line.
    if (shaper.Shape() && shaper.Version() <= 200)
        ReadParams(*shaper.Shape(), {ParamInt("vertex", vertex)});
    else if (shaper.Shape())
        GetParams(*shaper.Shape(), {ParamInt("vertex", vertex)});
    // No corner (or a count no outline could hold) leaves no region.
    if (vertex < 1 || vertex > kMaxShapePoints) return;
    Regular(shaper, CBox{l, t, w, h}, vertex, 360 / (2 * vertex), 360 / vertex);
}

void BuildIce(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CBox b{l, t, w, h};
    int32_t vertex = 7, slip = 16;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("vertex", vertex), ParamInt("slip", slip)});
    const int64_t o = shaper.OrientationAngle();
    if (vertex > kMaxShapePoints) return;
    const int64_t s = Doubled(slip);
    const int32_t range = int32_t(std::clamp<int64_t>(s + 1, INT32_MIN, INT32_MAX));
    std::vector<CIntPoint> points;
    for (int64_t k = 0; k < vertex; ++k) {
        const double phi = double(180 - o) * kShapePi / 180 + 2 * kShapePi * double(k) / vertex;
        const int64_t x = TruncCoord(double(b.cx()) + double(b.rx()) * std::cos(phi)) + shaper.R(range) - s / 2;
        const int64_t y = TruncCoord(double(b.cy()) + double(b.ry()) * std::sin(phi)) + shaper.R(range) - s / 2;
        points.push_back(Pt(x, y));
    }
    Polygonal(shaper, b, points, 100);
}

// The notch angle: "Random" keeps it at least 45 degrees from the tail, an
// int is taken as it is, anything else is 0.
int64_t NotchAngle(CBalloonShaper& shaper) {
    CVariant angle = MakeStringVariant("Random");
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamValue("angle", angle)});
    if (angle.IsInt()) return angle.GetInt();
    if (angle.GetCode() == kTypeString && angle.GetString() == "Random")
        return int64_t(shaper.R(270)) + (shaper.HasTail() ? shaper.TailAngle() : 0) + 45;
    return 0;
}

// The notch triangle (16, −12), (−reach, 0), (16, 12) in the notch's own
// coordinates (u outwards along α, v across), placed at (ex, ey) and cut
// out of the shaper's region.
void CutNotch(CBalloonShaper& shaper, double ex, double ey, double alpha, double reach) {
    const double c = std::cos(alpha), s = std::sin(alpha);
    const double corners[3][2] = {{16, -12}, {-reach, 0}, {16, 12}};
    std::vector<CIntPoint> points;
    for (const auto& [u, v] : corners)
        points.push_back({TruncCoord(ex + u * c - v * s), TruncCoord(ey - u * s - v * c)});
    shaper.Region().CombineWith(CSpanRegion::Polygon(points.data(), points.size()), CSpanRegion::Combine::Diff);
}

int32_t NotchDepth(CBalloonShaper& shaper, int32_t fallback) {
    return std::clamp(ShapeInt(shaper, "depth", fallback), -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit);
}

void BuildLackEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CBox b{l, t, w, h};
    const int64_t angle = NotchAngle(shaper);
    const int32_t depth = NotchDepth(shaper, 10);
    const double alpha = double(angle) * kShapePi / 180;
    shaper.SetRegion(CSpanRegion::Ellipse(l, t, l + w, t + h));
    CutNotch(shaper, double(b.cx()) + double(b.rx()) * std::cos(alpha),
             double(b.cy()) - double(b.ry()) * std::sin(alpha), alpha, 2.0 * depth);
    shaper.PlaceTail(1);
}

void BuildLackRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const int64_t angle = NotchAngle(shaper);
    const int32_t depth = NotchDepth(shaper, 5);
    const CIntPoint p = SectorPoint(l, t, int64_t(l) + w, int64_t(t) + h,
                                    NormalisedDegrees(int32_t(std::clamp<int64_t>(angle, INT32_MIN, INT32_MAX))));
    shaper.SetRegion(CSpanRegion::Rect(l, t, l + w, t + h));
    CutNotch(shaper, p.x, p.y, double(angle) * kShapePi / 180, 4.0 * depth);
    shaper.PlaceTail(2);
}

// An ellipse or a rectangle inset by `d` on every side.
CSpanRegion Body(bool ellipse, int32_t l, int32_t t, int32_t w, int32_t h, int32_t d) {
    return ellipse ? CSpanRegion::Ellipse(l + d, t + d, l + w - d, t + h - d)
                   : CSpanRegion::Rect(l + d, t + d, l + w - d, t + h - d);
}

// A ring two pixels wide; the tail, put on before the hollowing, loses its
// part inside the hole.
template <bool kEllipse> void BuildRim(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    shaper.SetRegion(Body(kEllipse, l, t, w, h, 0));
    shaper.PlaceTail(kEllipse ? 1 : 2);
    shaper.Region().CombineWith(Body(kEllipse, l, t, w, h, 4), CSpanRegion::Combine::Diff);
}

// An outer ring, a gap and the inner body, the tail over all three.
template <bool kEllipse> void BuildDouble(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    CSpanRegion region = CSpanRegion::Combined(Body(kEllipse, l, t, w, h, 0), Body(kEllipse, l, t, w, h, 4),
                                               CSpanRegion::Combine::Xor);
    region.CombineWith(Body(kEllipse, l, t, w, h, 8), CSpanRegion::Combine::Or);
    shaper.SetRegion(std::move(region));
    shaper.PlaceTail(kEllipse ? 1 : 2);
}
} // namespace

void AddPolygonShapeBuilders(BalloonShapeBuilder* table) {
    table[10] = BuildPentagon;
    table[11] = BuildOctagon;
    table[12] = BuildPolygon;
    table[13] = BuildAngleRect;
    table[14] = BuildEmerald;
    table[15] = BuildIce;
    table[18] = BuildStrainRect;
    table[29] = BuildLackEllipse;
    table[30] = BuildLackRect;
    table[82] = BuildRim<true>;
    table[83] = BuildRim<false>;
    table[84] = BuildDouble<true>;
    table[85] = BuildDouble<false>;
}
