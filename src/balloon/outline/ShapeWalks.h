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

// The polygon of the points in order, by the winding rule; no points give
// no region.
void SetPolygon(CBalloonShaper& shaper, const std::vector<CIntPoint>& points);

// The rectangle's point in the sector of the angle g (0..359): each side
// covers 90 degrees, 0 points at the middle of the right side, 45 at the top
// right corner.
CIntPoint SectorPoint(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t g);
// The angle brought into 0..359.
inline int32_t NormalisedDegrees(int32_t angle) { return ((angle % 360) + 360) % 360; }

// The builders of one family each write their entries into the table.
void AddPolygonShapeBuilders(BalloonShapeBuilder* table);
