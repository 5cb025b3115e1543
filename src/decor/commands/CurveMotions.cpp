/*
 * Moves a decor along a chain of cubic curve segments, either by curve parameter or at uniform
 * speed along the path. The constructor settles the control points and the segment count, Begin
 * fixes the base position, and each Step turns the tween's progress into a position and a heading.
 * The uniform variant has Begin sample the whole curve through Evaluate, and its Step then walks
 * the sampled chords instead of evaluating the curve again. Begin must therefore come before the
 * first Step.
 */
#include "decor/commands/CurveMotions.h"

#include "decor/CDecor.h"
#include "decor/commands/CMoveCommand.h"

#include <algorithm>
#include <cmath>

// For t in 0..1 the weights sum to 1 and the derivatives to 0. At t = 0 the weights are 1/6, 2/3,
// 1/6, 0 and at t = 1 they are 0, 1/6, 2/3, 1/6, so a segment ends exactly where the next one,
// shifted by one control point, begins.
void BSplineWeights(double t, double weights[4], double derivatives[4]) {
    const double s = 1 - t;
    weights[0] = s * s * s / 6;
    weights[1] = (3 * t * t * t - 6 * t * t + 4) / 6;
    weights[2] = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6;
    weights[3] = t * t * t / 6;
    derivatives[0] = -s * s / 2;
    derivatives[1] = (9 * t * t - 12 * t) / 6;
    derivatives[2] = (-9 * t * t + 6 * t + 3) / 6;
    derivatives[3] = t * t / 2;
}

namespace {
// The four basis weights of one segment and their derivatives.
void SegmentWeights(ECurveKind kind, double t, double w[4], double d[4]) {
    const double s = 1 - t;
    switch (kind) {
    case ECurveKind::kBezier:
        w[0] = s * s * s;
        w[1] = 3 * s * s * t;
        w[2] = 3 * s * t * t;
        w[3] = t * t * t;
        d[0] = -3 * s * s;
        d[1] = 3 * s * s - 6 * s * t;
        d[2] = 6 * s * t - 3 * t * t;
        d[3] = 3 * t * t;
        return;
    case ECurveKind::kHermite:
        // Control order: P0, T0, P1, T1.
        w[0] = 2 * t * t * t - 3 * t * t + 1;
        w[1] = t * t * t - 2 * t * t + t;
        w[2] = -2 * t * t * t + 3 * t * t;
        w[3] = t * t * t - t * t;
        d[0] = 6 * t * t - 6 * t;
        d[1] = 3 * t * t - 4 * t + 1;
        d[2] = -6 * t * t + 6 * t;
        d[3] = 3 * t * t - 2 * t;
        return;
    case ECurveKind::kBSpline: BSplineWeights(t, w, d); return;
    }
}

// The index of segment k's first control point.
size_t SegmentStart(ECurveKind kind, int32_t k) {
    // Neighbouring segments share control points: a Bézier its end point, a Hermite its end point
    // and tangent, a B-spline three points. Segment 1 thus starts at index 3, 2 or 1.
    switch (kind) {
    case ECurveKind::kBezier: return static_cast<size_t>(3 * k);
    case ECurveKind::kHermite: return static_cast<size_t>(2 * k);
    case ECurveKind::kBSpline: return static_cast<size_t>(k);
    }
    return 0;
}
} // namespace

CCurveMotion::CCurveMotion(ECurveKind kind, const CPointList& points, int32_t time, EasingFunction easing,
                           bool relative, bool unit, int sourceFile, int line)
    : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_kind(kind), m_relative(relative) {
    const int32_t count = static_cast<int32_t>(points.size());
    switch (kind) {
    case ECurveKind::kBezier:
        m_control = points;
        // Integer division drops points that don't fill a segment: 7 and 8 points both give 2
        // segments.
        m_segments = (count - 1) / 3;
        break;
    case ECurveKind::kHermite:
        m_control = points;
        // Counts point and tangent pairs: 6 entries are 3 pairs, hence 2 segments.
        m_segments = (count - 2) / 2;
        break;
    case ECurveKind::kBSpline:
        if (unit) {
            m_control = ClampedBSplineControl(points);
            // Evaluate can reach k = count + 1 at progress 1 and then reads up to index count + 4,
            // so the clamped list must hold at least count + 5 points.
            m_segments = count + 1;
        } else {
            m_control = points;
            // The repeated last point keeps Evaluate in range at progress 1. With 4 points there
            // is 1 segment; p = 1 gives k = 1, t = 0 and reads indices 1 to 4, where index 4 is
            // the copy and has weight 0.
            if (!points.empty()) m_control.push_back(points.back());
            m_segments = count - 3;
        }
        break;
    }
    // Too few points for one segment is fatal, for example 3 points for a Bézier or a B-spline
    // that is not `unit`.
    if (m_segments < 1) CommandInternalError(sourceFile, line);
}

CCurvePoint CCurveMotion::Evaluate(double p) const {
    // An easing that leaves 0..1 is cut off here, which keeps the control point index in range.
    p = std::clamp(p, 0.0, 1.0);
    // The whole part of u picks the segment and the rest is its t: with 2 segments, p = 0.75 gives
    // u = 1.5, so k = 1 and t = 0.5.
    const double u = p * m_segments;
    int32_t k = static_cast<int32_t>(u);
    // Bézier and Hermite end at t = 1 of their last segment; the B-spline's
    // padding segment starts on the last point.
    if (m_kind != ECurveKind::kBSpline && k >= m_segments) k = m_segments - 1;
    const double t = u - k;
    double w[4] = {}, d[4] = {};
    SegmentWeights(m_kind, t, w, d);
    const size_t first = SegmentStart(m_kind, k);
    CCurvePoint point;
    for (size_t i = 0; i < 4; ++i) {
        const CPoint2& q = m_control[first + i];
        point.x += w[i] * q.x;
        point.y += w[i] * q.y;
        point.dx += d[i] * q.x;
        point.dy += d[i] * q.y;
    }
    return point;
}

// A relative curve takes its control points as offsets from the decor's position at this moment;
// an absolute one has base 0. The first control point is not subtracted, so a curve that doesn't
// start at (0, 0) makes the decor jump.
bool CCurveMotion::Begin(CDecor& decor) {
    m_baseX = m_relative ? decor.GetX() : 0.0;
    m_baseY = m_relative ? decor.GetY() : 0.0;
    return true;
}

void CCurveMotion::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    const CCurvePoint point = Evaluate(Progress());
    decor.SetPosition(m_baseX + point.x, m_baseY + point.y);
    // The derivative is taken by the segment's t, not by time; only its direction matters here.
    // Where it vanishes, the heading stays as it was.
    WriteHeading(decor, point.dx, point.dy);
}

// ---- Uniform speed -------------------------------------------------------------

void CCurveUniformMotion::ResetRun() {
    CCurveMotion::ResetRun();
    m_samples.clear();
    m_totalLength = 0;
    m_walkedLength = 0;
    m_index = 0;
}

bool CCurveUniformMotion::Begin(CDecor& decor) {
    CCurveMotion::Begin(decor);
    m_samples.clear();
    m_samples.reserve(kSamples);
    m_totalLength = 0;
    m_walkedLength = 0;
    m_index = 0;
    for (int i = 0; i < kSamples; ++i) {
        // Samples are evenly spaced in curve parameter, not in distance; the chord lengths summed
        // below make up for that. The base is already added, so Step uses the samples as they are.
        const CCurvePoint point = Evaluate(i * 0.001);
        m_samples.push_back({m_baseX + point.x, m_baseY + point.y});
        if (i > 0) m_totalLength += std::hypot(m_samples[i].x - m_samples[i - 1].x, m_samples[i].y - m_samples[i - 1].y);
    }
    return true;
}

void CCurveUniformMotion::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    // Easing applies to the distance travelled, so with linear easing the decor covers equal
    // lengths in equal times.
    const double distance = Progress() * m_totalLength;
    // The index only moves forward: each step walks the samples passed
    // since the previous one.
    while (m_index + 1 < kSamples) {
        const CSample& a = m_samples[m_index];
        const CSample& b = m_samples[m_index + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double reached = m_walkedLength + length;
        if (distance < reached) {
            // Guards the division below against two samples that coincide.
            if (length == 0) {
                decor.SetPosition(a.x, a.y);
                return;
            }
            // r is the share of the chord already covered: with 10 walked, a chord of 4 and a
            // distance of 11, reached is 14 and r = 1 - 3/4 = 0.25.
            const double r = 1 - (reached - distance) / length;
            decor.SetPosition(a.x + r * (b.x - a.x), a.y + r * (b.y - a.y));
            WriteHeading(decor, b.x - a.x, b.y - a.y);
            return;
        }
        ++m_index;
        m_walkedLength = reached;
    }
    // Reached once the distance is no longer below the summed chords, also at once for a curve of
    // length 0. The decor lands exactly on the last sample and keeps its last heading.
    decor.SetPosition(m_samples.back().x, m_samples.back().y);
}

// ---- The six classes -------------------------------------------------------------

CMoveBezierCommand::CMoveBezierCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative)
    : CCurveMotion(ECurveKind::kBezier, points, time, easing, relative, false, kSourceBSpline, 49) {}

CMoveHermiteCommand::CMoveHermiteCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative)
    : CCurveMotion(ECurveKind::kHermite, points, time, easing, relative, false, kSourceBSpline, 49) {}

// Only the B-spline classes hand `unit` on; the constructor ignores it for the other kinds.
CMoveBSplineCommand::CMoveBSplineCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative,
                                         bool unit)
    : CCurveMotion(ECurveKind::kBSpline, points, time, easing, relative, unit, kSourceBSpline, 49) {}

// The uniform classes differ from the plain ones in their base class and in the source number of
// the too-few-points fault.
CMoveBezierUniformCommand::CMoveBezierUniformCommand(const CPointList& points, int32_t time, EasingFunction easing,
                                                     bool relative)
    : CCurveUniformMotion(ECurveKind::kBezier, points, time, easing, relative, false, kSourceBSplineUniform, 48) {}

CMoveHermiteUniformCommand::CMoveHermiteUniformCommand(const CPointList& points, int32_t time, EasingFunction easing,
                                                       bool relative)
    : CCurveUniformMotion(ECurveKind::kHermite, points, time, easing, relative, false, kSourceBSplineUniform, 48) {}

CMoveBSplineUniformCommand::CMoveBSplineUniformCommand(const CPointList& points, int32_t time, EasingFunction easing,
                                                       bool relative, bool unit)
    : CCurveUniformMotion(ECurveKind::kBSpline, points, time, easing, relative, unit, kSourceBSplineUniform, 48) {}
