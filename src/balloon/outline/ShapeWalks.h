#pragma once
// What the shape builders share: saturating conversions, the point lists
// that become one polygon, and the walks several shapes take around an
// ellipse or a rectangle. Internal to the outline library.
#include "balloon/outline/BalloonOutline.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

class CCommand;

constexpr double kShapePi = std::numbers::pi;
// The most points a builder makes; a parameter asking for more gives no
// region (every size-driven count stays far below it).
constexpr int64_t kMaxShapePoints = 1 << 20;

// Real to coordinate: toward zero (trunc) or floor(v + 0.5) (round), cut to
// the region's coordinate range; not-a-number gives 0.
int32_t TruncCoord(double v);
int32_t RoundCoord(double v);
// trunc(√(W² + H²)), the diagonal of the working rectangle.
int32_t Diagonal(int32_t width, int32_t height);
// a mod b for reals, the sign of a (C's fmod); 0 where b is 0.
inline double Fmod(double a, double b) { return b == 0 ? 0 : std::fmod(a, b); }
// The 32-bit real nearest v, used at that value in wider arithmetic.
inline double Single(double v) { return static_cast<double>(static_cast<float>(v)); }

// An int shape parameter by name, or `value` when the shape has none.
int32_t ShapeInt(CBalloonShaper& shaper, const char* name, int32_t value);

// The polygon of the points in order, by the winding rule; no points give
// no region.
void SetPolygon(CBalloonShaper& shaper, const std::vector<CIntPoint>& points);

// The rectangle's point in the sector of the angle g (0..359): each side
// covers 90 degrees, 0 points at the middle of the right side, 45 at the top
// right corner.
CIntPoint SectorPoint(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t g);
// The angle brought into 0..359.
inline int32_t NormalisedDegrees(int32_t angle) { return ((angle % 360) + 360) % 360; }

// A real parameter (or a product of one) as a count or a draw range:
// toward zero, cut to the 32-bit range; not-a-number gives 0.
int32_t TruncInt(double v);

// The radial point rule: the point of radius rho (a length in the measure
// of the diagonal n) at the angle theta, about (cx, cy) with the half-axes
// (hx, hy): (trunc(rho·cos θ·hx / n + cx), trunc(rho·sin θ·hy / n + cy)).
// y grows downwards, so θ runs clockwise on screen.
inline CIntPoint RadialPoint(double rho, double theta, double hx, double hy, double n, double cx, double cy) {
    return {TruncCoord(rho * std::cos(theta) * hx / n + cx), TruncCoord(rho * std::sin(theta) * hy / n + cy)};
}

// Degrees to radians.
inline double Radians(double degrees) { return degrees * kShapePi / 180; }
// The tail's angle in radians, 0 without a tail.
inline double TailRadians(CBalloonShaper& shaper) { return shaper.HasTail() ? Radians(shaper.TailAngle()) : 0; }

// A builder's working rectangle: left, top, width, height and n, its
// diagonal, the measure the radial rules give lengths in. Most shapes take
// the centre and half sides rounded down to whole pixels; the curved ones
// take them exact, and so get their own members.
struct CShapeArea {
    int32_t l, t, w, h;
    double n;
    CShapeArea(int32_t left, int32_t top, int32_t width, int32_t height)
        : l(left), t(top), w(width), h(height), n(Diagonal(width, height)) {}
    int64_t N() const { return int64_t(n); }
    int64_t R() const { return int64_t(l) + w; }
    int64_t B() const { return int64_t(t) + h; }
    double cx() const { return double(int64_t(l) + w / 2); }
    double cy() const { return double(int64_t(t) + h / 2); }
    double exactHx() const { return w * 0.5; }
    double exactHy() const { return h * 0.5; }
    double exactCx() const { return l + w * 0.5; }
    double exactCy() const { return t + h * 0.5; }
    // trunc(√(W² + H²) × 0.25), the step count of the sparser ellipse walks.
    int64_t Quarter() const { return TruncInt(std::sqrt(double(w) * w + double(h) * h) * 0.25); }
    // The radial point about the whole-pixel centre.
    CIntPoint At(double rho, double theta) const { return RadialPoint(rho, theta, w / 2, h / 2, n, cx(), cy()); }
    // The radial point about the exact centre.
    CIntPoint AtExact(double rho, double theta) const {
        return RadialPoint(rho, theta, exactHx(), exactHy(), n, exactCx(), exactCy());
    }
    // The toothed shapes' form of the rule: the half side scales rho before
    // the angle does, which rounds differently in the last bit.
    CIntPoint AtSideFirst(double rho, double theta) const {
        return {TruncCoord(cx() + (w / 2) * rho * std::cos(theta) / n),
                TruncCoord(cy() + (h / 2) * rho * std::sin(theta) / n)};
    }
};

// The walk around an ellipse: count points at θi = 2πi/count + start, each
// made by point(i, θi). A count below 1 or above kMaxShapePoints gives none.
template <class Point> std::vector<CIntPoint> EllipseWalk(int64_t count, double start, Point point) {
    std::vector<CIntPoint> points;
    if (count < 1 || count > kMaxShapePoints) return points;
    points.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) points.push_back(point(i, 2 * kShapePi * double(i) / double(count) + start));
    return points;
}

// The cubic Bezier curve P0(1 − t)³ + 3P1·t(1 − t)² + 3P2·t²(1 − t) + P3·t³
// at t, rounded.
CIntPoint CubicPoint(const CIntPoint& p0, const CIntPoint& p1, const CIntPoint& p2, const CIntPoint& p3, double t);

// The builders of one family each write their entries into the table.
void AddPolygonShapeBuilders(BalloonShapeBuilder* table);
void AddCurvedShapeBuilders(BalloonShapeBuilder* table);
void AddWalkShapeBuilders(BalloonShapeBuilder* table);
void AddBurstShapeBuilders(BalloonShapeBuilder* table);
void AddToothedShapeBuilders(BalloonShapeBuilder* table);
void AddNoiseShapeBuilders(BalloonShapeBuilder* table);
