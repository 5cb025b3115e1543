/*
 * Evaluates cubic curve segments by turning t into four weights and summing the four control
 * values with them. The curve kinds differ only in their weights, and the derivative functions use
 * the derivatives of those weights by t, so their results are not unit vectors. Nothing clamps t.
 */
#include "core/Curves.h"

namespace {
// w0 p0 + w1 p1 + w2 p2 + w3 p3, coordinate by coordinate.
CRealPoint Blend(const double w[4], CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3) {
    return {w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x,
            w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y};
}

// The weights sum to 1. At t = 0 they are 1/6, 4/6, 1/6 and 0, so the curve is drawn towards p1
// without having to touch it.
void BSplineWeights(double t, double w[4]) {
    const double u = 1 - t, t2 = t * t, t3 = t2 * t;
    w[0] = u * u * u / 6;
    w[1] = (3 * t3 - 6 * t2 + 4) / 6;
    w[2] = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6;
    w[3] = t3 / 6;
}
} // namespace

CRealPoint EvalHermite(CIntPoint p0, CIntPoint t0, CIntPoint p1, CIntPoint t1, double t) {
    const double t2 = t * t, t3 = t2 * t;
    // Weights follow the order p0, t0, p1, t1: t = 0 gives 1, 0, 0, 0 and t = 1 gives 0, 0, 1, 0.
    const double w[4] = {2 * t3 - 3 * t2 + 1, t3 - 2 * t2 + t, -2 * t3 + 3 * t2, t3 - t2};
    return Blend(w, p0, t0, p1, t1);
}

CRealPoint EvalBezier(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t) {
    const double u = 1 - t;
    const double w[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    return Blend(w, p0, p1, p2, p3);
}

CRealPoint EvalBSpline(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t) {
    double w[4];
    BSplineWeights(t, w);
    return Blend(w, p0, p1, p2, p3);
}

CRealPoint EvalHermiteDerivative(CIntPoint p0, CIntPoint t0, CIntPoint p1, CIntPoint t1, double t) {
    const double t2 = t * t;
    const double w[4] = {6 * t2 - 6 * t, 3 * t2 - 4 * t + 1, 6 * t - 6 * t2, 3 * t2 - 2 * t};
    return Blend(w, p0, t0, p1, t1);
}

CRealPoint EvalBezierDerivative(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t) {
    const double u = 1 - t, t2 = t * t;
    // At t = 0 this is 3 * (p1 - p0), so equal points there give a zero vector and no direction.
    const double w[4] = {-3 * u * u, 9 * t2 - 12 * t + 3, 6 * t - 9 * t2, 3 * t2};
    return Blend(w, p0, p1, p2, p3);
}

CRealPoint EvalBSplineDerivative(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t) {
    const double t2 = t * t;
    // At t = 0 this is half of p2 - p0.
    const double w[4] = {(-3 * t2 + 6 * t - 3) / 6, (9 * t2 - 12 * t) / 6, (-9 * t2 + 6 * t + 3) / 6,
                         3 * t2 / 6};
    return Blend(w, p0, p1, p2, p3);
}

CVector3 EvalBSpline3D(const CVector3& p0, const CVector3& p1, const CVector3& p2,
                       const CVector3& p3, double t) {
    double w[4];
    BSplineWeights(t, w);
    // Written out because Blend takes integer points without a z.
    return {w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x,
            w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y,
            w[0] * p0.z + w[1] * p1.z + w[2] * p2.z + w[3] * p3.z};
}
