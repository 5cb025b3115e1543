/*
 * Draws blended lines, and cubic curves as chains of them. The three curve functions differ only
 * in the CurveKind they give DrawCurve, which weighs the four points at each sample and passes
 * neighbouring samples to DrawBlendLine. That function prepares the operator, clip and surface
 * afresh for each line and picks the floating-point or the integer loop.
 */
#include "graphics/draw/Lines.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/DrawGeometry.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/LinesAndPlots.h"

#include <algorithm>

namespace {
// Single precision for the loops, kept inside float's range.
float ToFloat(double v) { return static_cast<float>(std::clamp(v, -1e30, 1e30)); }

// A NaN coordinate in any of the four points spoils that coordinate at every sample, since even 0
// times NaN is NaN, so DrawBlendLine then drops the whole curve.
void DrawCurve(CurveKind curve, CImage& dest, const CCurvePoint (&p)[4], uint32_t colour, int mode, int kind,
               bool fine, const CIntRect* clip) {
    CCurvePoint previous;
    for (int i = 0; i <= 32; ++i) {
        double w[4];
        // The step 1/32 is exact in binary, so i = 32 gives t = 1 exactly and a Bezier ends on p3
        // itself.
        CurveWeights(curve, i * 0.03125, w);
        const CCurvePoint point{w[0] * p[0].x + w[1] * p[1].x + w[2] * p[2].x + w[3] * p[3].x,
                                w[0] * p[0].y + w[1] * p[1].y + w[2] * p[2].y + w[3] * p[3].y};
        if (i > 0) DrawBlendLine(dest, previous.x, previous.y, point.x, point.y, colour, mode, kind, fine, clip);
        previous = point;
    }
}
} // namespace

// Writes all four weights for the point order the curve functions use. At t = 0.5 Bezier gives
// 0.125, 0.375, 0.375, 0.125.
void CurveWeights(CurveKind kind, double t, double w[4]) {
    const double t2 = t * t, t3 = t2 * t, u = 1 - t;
    switch (kind) {
    case CurveKind::Hermite:
        // Only w[0] and w[2], which weigh the end points, sum to 1; w[1] and w[3] scale tangents
        // and are 0 at both ends.
        w[0] = 2 * t3 - 3 * t2 + 1, w[1] = t3 - 2 * t2 + t, w[2] = -2 * t3 + 3 * t2, w[3] = t3 - t2;
        return;
    case CurveKind::Bezier:
        w[0] = u * u * u, w[1] = 3 * t * u * u, w[2] = 3 * t2 * u, w[3] = t3;
        return;
    case CurveKind::BSpline:
        // At t = 0 the weights are 1/6, 4/6, 1/6, 0 and at t = 1 they are 0, 1/6, 4/6, 1/6, so a
        // segment over the points moved on by one starts where this one ends.
        w[0] = (3 * t2 - t3 - 3 * t + 1) / 6, w[1] = (3 * t3 - 6 * t2 + 4) / 6, w[2] = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6,
        w[3] = t3 / 6;
        return;
    }
}

void DrawBlendLine(CImage& dest, double x0, double y0, double x1, double y1, uint32_t colour, int mode, int kind,
                   bool fine, const CIntRect* clip) {
    const COpForKind op(mode, kind);
    // A point that is not a number has no place to draw.
    if (x0 != x0 || y0 != y0 || x1 != x1 || y1 != y1) return;
    // The loops take an IntRect pointer, so the copy must live until they return; no clip stays a
    // null pointer.
    const IntRect clipStore = clip ? IntRect{clip->left, clip->top, clip->right, clip->bottom} : IntRect{};
    const IntRect* c = clip ? &clipStore : nullptr;
    const PixelSurface d(dest);
    if (fine) {
        SetLastDrawLoop("DrawLineWithOpF");
        // Infinite coordinates pass the NaN test above and arrive here as plus or minus 1e30.
        DrawLineWithOpF(c, op, d, ToFloat(x0), ToFloat(y0), ToFloat(x1), ToFloat(y1), colour);
    } else {
        SetLastDrawLoop("DrawLineWithOp");
        DrawLineWithOp(op, d, ToFloat(x0), ToFloat(y0), ToFloat(x1), ToFloat(y1), c, colour);
    }
}

void DrawHermiteCurve(CImage& dest, CCurvePoint p0, CCurvePoint p1, CCurvePoint p2, CCurvePoint p3, uint32_t colour,
                      int mode, int kind, bool fine, const CIntRect* clip) {
    DrawCurve(CurveKind::Hermite, dest, {p0, p1, p2, p3}, colour, mode, kind, fine, clip);
}

void DrawBezierCurve(CImage& dest, CCurvePoint p0, CCurvePoint p1, CCurvePoint p2, CCurvePoint p3, uint32_t colour,
                     int mode, int kind, bool fine, const CIntRect* clip) {
    DrawCurve(CurveKind::Bezier, dest, {p0, p1, p2, p3}, colour, mode, kind, fine, clip);
}

void DrawBSplineCurve(CImage& dest, CCurvePoint p0, CCurvePoint p1, CCurvePoint p2, CCurvePoint p3, uint32_t colour,
                      int mode, int kind, bool fine, const CIntRect* clip) {
    DrawCurve(CurveKind::BSpline, dest, {p0, p1, p2, p3}, colour, mode, kind, fine, clip);
}
