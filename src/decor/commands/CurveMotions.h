#pragma once
// Position motions along a curve through control points: cubic Bézier
// chains, Hermite chains (point, tangent pairs) and uniform cubic
// B-splines, each at parameter speed (the tween drives the curve parameter)
// or at uniform speed (the tween drives the distance along 1001 samples).
#include "script/compiler/ArgumentReaders.h"
#include "decor/commands/CMotionCommand.h"

#include <vector>

enum class ECurveKind { kBezier, kHermite, kBSpline };

// A point of a curve and its direction at one parameter.
struct CCurvePoint {
    double x = 0, y = 0;
    double dx = 0, dy = 0;
};

// The curve shared by the six classes: the control list, its segment count
// and the base the curve is placed at (the start position when relative).
class CCurveMotion : public CTimedMotion {
public:
    CCurveMotion(ECurveKind kind, const CPointList& points, int32_t time, EasingFunction easing, bool relative,
                 bool unit, int sourceFile, int line);

    ENodeKind Kind() const override { return ENodeKind::kDecorMove; }
    int32_t GetChannel() const override { return kChannelPosition; }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    // The curve (without base) at progress p in 0..1.
    CCurvePoint Evaluate(double p) const;
    const CPointList& GetControlPoints() const { return m_control; }
    int32_t GetSegments() const { return m_segments; }
    bool IsRelative() const { return m_relative; }

protected:
    ECurveKind m_kind;
    CPointList m_control;
    bool m_relative;
    int32_t m_segments = 0;
    double m_baseX = 0, m_baseY = 0;
};

// Uniform speed: Begin samples the curve at 1001 evenly spaced parameters;
// Step walks forward along the samples to the eased share of their length.
class CCurveUniformMotion : public CCurveMotion {
public:
    using CCurveMotion::CCurveMotion;
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    static constexpr int kSamples = 1001;
    double GetTotalLength() const { return m_totalLength; }

protected:
    void ResetRun() override;

private:
    struct CSample {
        double x, y;
    };
    std::vector<CSample> m_samples;
    double m_totalLength = 0;
    double m_walkedLength = 0;
    int32_t m_index = 0;
};

class CMoveBezierCommand : public CCurveMotion {
public:
    CMoveBezierCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative);
    int32_t ClassId() const override { return kIdMoveBezier; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
};

class CMoveHermiteCommand : public CCurveMotion {
public:
    CMoveHermiteCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative);
    int32_t ClassId() const override { return kIdMoveHermite; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
};

class CMoveBSplineCommand : public CCurveMotion {
public:
    // Without "unit" fewer than four points leave no segment: Internal Error.
    CMoveBSplineCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative, bool unit);
    int32_t ClassId() const override { return kIdMoveBSpline; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
};

class CMoveBezierUniformCommand : public CCurveUniformMotion {
public:
    CMoveBezierUniformCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative);
    int32_t ClassId() const override { return kIdMoveBezierUniform; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
};

class CMoveHermiteUniformCommand : public CCurveUniformMotion {
public:
    CMoveHermiteUniformCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative);
    int32_t ClassId() const override { return kIdMoveHermiteUniform; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
};

class CMoveBSplineUniformCommand : public CCurveUniformMotion {
public:
    CMoveBSplineUniformCommand(const CPointList& points, int32_t time, EasingFunction easing, bool relative,
                               bool unit);
    int32_t ClassId() const override { return kIdMoveBSplineUniform; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
};

// The uniform cubic B-spline weights of Q(k) ... Q(k+3) at t, and their
// derivatives; shared with the 3-D spline.
void BSplineWeights(double t, double weights[4], double derivatives[4]);
// The control list of a B-spline that starts on its first point and ends on
// its last: the first point three times, the last four times.
template <class Point>
std::vector<Point> ClampedBSplineControl(const std::vector<Point>& points) {
    std::vector<Point> control;
    if (points.empty()) return control;
    control.insert(control.end(), 2, points.front());
    control.insert(control.end(), points.begin(), points.end());
    control.insert(control.end(), 3, points.back());
    return control;
}
