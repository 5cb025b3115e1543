#pragma once
#include "core/CVector3.h"
#include "core/Rect.h"

// Cubic curve segments for motion along paths, evaluated at t in 0..1. The
// derivatives give the direction of travel (the stage turns objects along it).

// From p0 to p1 with tangents t0 and t1.
CRealPoint EvalHermite(CIntPoint p0, CIntPoint t0, CIntPoint p1, CIntPoint t1, double t);
CRealPoint EvalBezier(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t);
// Uniform cubic B-spline segment between p1 and p2.
CRealPoint EvalBSpline(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t);
CRealPoint EvalHermiteDerivative(CIntPoint p0, CIntPoint t0, CIntPoint p1, CIntPoint t1, double t);
CRealPoint EvalBezierDerivative(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t);
CRealPoint EvalBSplineDerivative(CIntPoint p0, CIntPoint p1, CIntPoint p2, CIntPoint p3, double t);
CVector3 EvalBSpline3D(const CVector3& p0, const CVector3& p1, const CVector3& p2,
                       const CVector3& p3, double t);
