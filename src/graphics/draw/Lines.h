#pragma once
#include "core/Rect.h"

#include <cstdint>

class CImage;

// Lines and cubic curves in destination pixels (no draw state), through the
// operator of a blend mode for a composition kind; the colour's alpha is the
// coverage. `fine` steps in floating point along the longer axis; otherwise
// the end points are rounded and stepped in integers. The clip may be none;
// the line never leaves the destination.
void DrawBlendLine(CImage& dest, double x0, double y0, double x1, double y1, uint32_t colour, int mode, int kind,
                   bool fine, const CIntRect* clip);

struct CCurvePoint {
    double x = 0, y = 0;
};

// Each curve is sampled at t = i / 32 (i = 0..32) and drawn as the 32 lines
// between neighbouring samples.
// Hermite: from p0 to p2, tangent p1 at p0 and p3 at p2.
void DrawHermiteCurve(CImage& dest, CCurvePoint p0, CCurvePoint p1, CCurvePoint p2, CCurvePoint p3, uint32_t colour,
                      int mode, int kind, bool fine, const CIntRect* clip);
// Bezier: control points p0..p3, from p0 to p3.
void DrawBezierCurve(CImage& dest, CCurvePoint p0, CCurvePoint p1, CCurvePoint p2, CCurvePoint p3, uint32_t colour,
                     int mode, int kind, bool fine, const CIntRect* clip);
// One segment of the uniform cubic B-spline over p0..p3.
void DrawBSplineCurve(CImage& dest, CCurvePoint p0, CCurvePoint p1, CCurvePoint p2, CCurvePoint p3, uint32_t colour,
                      int mode, int kind, bool fine, const CIntRect* clip);

// The four weights of each curve at parameter t (they sum to 1 for Bezier
// and B-spline).
enum class CurveKind { Hermite, Bezier, BSpline };
void CurveWeights(CurveKind kind, double t, double weights[4]);
