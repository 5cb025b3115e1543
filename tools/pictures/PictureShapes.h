#pragma once
#include <algorithm>
#include <cmath>

// Shapes of the sample pictures as signed distances in pixels (negative
// inside), and the coverage of a pixel by such a shape.

// A one-pixel ramp across the edge.
inline double Coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

// A rectangle of half sizes (hw, hh) with corner radius r, centred on (cx, cy).
inline double RoundedBox(double x, double y, double cx, double cy, double hw, double hh, double r) {
    const double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}
