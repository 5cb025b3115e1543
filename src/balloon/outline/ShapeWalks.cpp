/*
 * Turns computed real positions into bounded integer coordinates and supplies the builders with
 * shared geometry, parameter reading and the step that hands a finished point list to the shaper
 * as its region.
 */
#include "balloon/outline/ShapeWalks.h"

#include "script/value/CCommand.h"

#include <algorithm>
#include <climits>

namespace {
int32_t ToCoord(double v) {
    // Clamping lets not-a-number through, and casting that to an integer is undefined, so it is
    // caught first.
    if (std::isnan(v)) return 0;
    const double limit = CSpanRegion::kCoordLimit;
    return static_cast<int32_t>(std::clamp(v, -limit, limit));
}
} // namespace

int32_t TruncCoord(double v) { return ToCoord(std::trunc(v)); }

int32_t TruncInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

// Halves go up, also below zero: 2.5 gives 3 and −2.5 gives −2.
int32_t RoundCoord(double v) { return ToCoord(std::floor(v + 0.5)); }

int32_t Diagonal(int32_t width, int32_t height) {
    return TruncCoord(std::sqrt(double(width) * width + double(height) * height));
}

int32_t ShapeInt(CBalloonShaper& shaper, const char* name, int32_t value) {
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt(name, value)});
    return value;
}

void SetPolygon(CBalloonShaper& shaper, const std::vector<CIntPoint>& points) {
    if (!points.empty()) shaper.SetRegion(CSpanRegion::Polygon(points.data(), points.size()));
}

// The right side is split between the first and last branch because angle 0 lies at its middle:
// with h = 180, g = 0 gives top + 180 − 90. An angle outside 0..359 must be normalised first.
CIntPoint SectorPoint(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t g) {
    const int64_t w = right - left, h = bottom - top;
    if (g < 45) return {int32_t(right), int32_t(top + h - (g + 45) * h / 90)};
    if (g < 135) return {int32_t(left + w - (g - 45) * w / 90), int32_t(top)};
    if (g < 225) return {int32_t(left), int32_t(top + (g - 135) * h / 90)};
    if (g < 315) return {int32_t(left + (g - 225) * w / 90), int32_t(bottom)};
    return {int32_t(right), int32_t(top + h - (g - 315) * h / 90)};
}

CIntPoint CubicPoint(const CIntPoint& p0, const CIntPoint& p1, const CIntPoint& p2, const CIntPoint& p3, double t) {
    const double u = 1 - t;
    auto mix = [&](double a, double b, double c, double d) {
        return a * u * u * u + 3 * b * t * u * u + 3 * c * t * t * u + d * t * t * t;
    };
    return {RoundCoord(mix(p0.x, p1.x, p2.x, p3.x)), RoundCoord(mix(p0.y, p1.y, p2.y, p3.y))};
}
