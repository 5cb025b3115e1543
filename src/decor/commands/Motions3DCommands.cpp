/*
 * Carries out the 3-D commands on decors that As3D resolves to a 3-D interface; other decors are
 * left untouched. For the timed ones, Begin reads the decor's current state and fixes the end
 * points, then Step advances the tween and writes the value for the new progress. Begin therefore
 * has to run before the first Step, which only interpolates what Begin stored. The spline differs
 * in storing a base position and evaluating its curve at each step. The origin command does its
 * whole work in one call.
 */
#include "decor/commands/Motions3DCommands.h"

#include "decor/commands/CDecor3D.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/commands/CurveMotions.h"

#include <algorithm>

namespace {
// Turns one axis operand into an absolute coordinate. With start 10, the number 5 gives 15 when
// relative and 5 otherwise. "Intact" gives the start in both cases, so that axis stands still
// while the others move; another string falls through to the type error.
double AxisTarget(const CVariant& value, bool relative, double start, int line) {
    switch (value.GetCode()) {
    case kTypeInt: return (relative ? start : 0.0) + value.GetInt();
    case kTypeFloat: return (relative ? start : 0.0) + value.GetFloat();
    case kTypeString:
        if (value.GetString() == kWordIntact) return start;
        [[fallthrough]];
    default: CommandInternalError(kSourceMove3D, line);
    }
}

CVector3 Add(const CVector3& a, const CVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
} // namespace

// ---- Move3D ----------------------------------------------------------------------

CMove3DCommand::CMove3DCommand(int32_t time, const CVariant& x, const CVariant& y, const CVariant& z, bool relative,
                               EasingFunction easing)
    : CMotion3D(kCommand3DPosition, kChannelPosition, time, easing), m_x(x), m_y(y), m_z(z), m_relative(relative) {}

// Start and target are fixed here once, so a relative move is measured from where the decor stood
// at Begin, not from where a later Step finds it.
bool CMove3DCommand::Begin(CDecor& decor) {
    CDecor3D* node = As3D(decor);
    if (!node) return true;
    m_start = node->GetPosition3D();
    m_target = {AxisTarget(m_x, m_relative, m_start.x, 99), AxisTarget(m_y, m_relative, m_start.y, 108),
                AxisTarget(m_z, m_relative, m_start.z, 117)};
    return true;
}

// The tween has to advance first, because Current() interpolates at the progress it leaves behind.
void CMove3DCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    if (CDecor3D* node = As3D(decor)) node->SetPosition3D(Current());
}

// ---- MoveBSpline3D ---------------------------------------------------------------

CMoveBSpline3DCommand::CMoveBSpline3DCommand(const std::vector<CVector3>& points, bool relative, int32_t time,
                                             EasingFunction easing)
    : CMotion3D(kCommand3DPosition, kChannelPosition, time, easing), m_control(ClampedBSplineControl(points)),
      m_relative(relative), m_segments(static_cast<int32_t>(points.size()) + 1) {
    if (points.empty()) CommandInternalError(kSourceBSpline, 49);
}

// Splits the progress into a segment number and a position inside that segment, then blends four
// consecutive control points. Three points make 4 segments, so p = 0.6 gives u = 2.4, hence k = 2,
// a local position of 0.4 and control entries 2 to 5.
CVector3 CMoveBSpline3DCommand::Evaluate(double p) const {
    // A negative p would otherwise give a negative index into the control points.
    p = std::clamp(p, 0.0, 1.0);
    const double u = p * m_segments;
    const int32_t k = static_cast<int32_t>(u);
    double w[4], d[4];
    BSplineWeights(u - k, w, d);
    CVector3 point;
    for (int i = 0; i < 4; ++i) {
        const CVector3& q = m_control[static_cast<size_t>(k + i)];
        point.x += w[i] * q.x;
        point.y += w[i] * q.y;
        point.z += w[i] * q.z;
    }
    return point;
}

// Relative points are offsets from the position held at Begin. In the absolute case the base is
// zero, so Step can add it either way.
bool CMoveBSpline3DCommand::Begin(CDecor& decor) {
    CDecor3D* node = As3D(decor);
    m_base = node && m_relative ? node->GetPosition3D() : CVector3();
    return true;
}

void CMoveBSpline3DCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    if (CDecor3D* node = As3D(decor)) node->SetPosition3D(Add(m_base, Evaluate(Progress())));
}

// ---- Rotate3D and Zoom3D ---------------------------------------------------------

CRotate3DCommand::CRotate3DCommand(double rx, double ry, double rz, EasingFunction easing, int32_t time, bool relative)
    : CMotion3D(kCommand3DRotation, kChannelRotation, time, easing), m_value(rx, ry, rz), m_relative(relative) {}

// Angles are added and interpolated as they stand, without wrapping: a start of 3 and a relative 4
// give a target of 7 radians, and the turn runs through all 4.
bool CRotate3DCommand::Begin(CDecor& decor) {
    CDecor3D* node = As3D(decor);
    if (!node) return true;
    m_start = node->GetRotation3D();
    m_target = m_relative ? Add(m_start, m_value) : m_value;
    return true;
}

void CRotate3DCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    if (CDecor3D* node = As3D(decor)) node->SetRotation3D(Current());
}

CZoom3DCommand::CZoom3DCommand(double sx, double sy, double sz, bool relative, int32_t time, EasingFunction easing)
    : CMotion3D(kCommand3DScale, kChannelZoom, time, easing), m_value(sx, sy, sz), m_relative(relative) {}

bool CZoom3DCommand::Begin(CDecor& decor) {
    CDecor3D* node = As3D(decor);
    if (!node) return true;
    m_start = node->GetScale3D();
    m_target = m_relative ? Add(m_start, m_value) : m_value;
    return true;
}

void CZoom3DCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    if (CDecor3D* node = As3D(decor)) node->SetScale3D(Current());
}

// ---- SetOrigin3D -----------------------------------------------------------------

namespace {
// The anchor words of one axis: low names the bounding box's minimum side, high its maximum side.
struct CAnchor3D {
    const char* centre;
    const char* low;
    const char* high;
};

// Resolves one axis of the new origin. Numbers are taken as coordinates, while a percent runs from
// the low to the high side of the box: with low -2 and high 6, 25% gives -2 + 25 * 8 * 0.01 = 0.
// "Intact" keeps the current origin.
double Origin3DValue(const CVariant& value, const CAnchor3D& words, double low, double high, double current,
                     int wordLine, int typeLine) {
    switch (value.GetCode()) {
    case kTypeInt: return value.GetInt();
    case kTypeFloat: return value.GetFloat();
    case kTypePercent: return low + value.GetFloat() * (high - low) * 0.01;
    case kTypeString: {
        const std::string& word = value.GetString();
        if (word == words.centre) return (low + high) * 0.5;
        if (word == words.low) return low;
        if (word == words.high) return high;
        if (word == kWordIntact) return current;
        CommandInternalError(kSourceSetOrigin3D, wordLine);
    }
    default: CommandInternalError(kSourceSetOrigin3D, typeLine);
    }
}
} // namespace

bool CSetOrigin3DCommand::ExecuteOnDecor(CDecor& decor) const {
    CDecor3D* node = As3D(decor);
    if (!node || !node->Is3DNode()) return false;
    CVector3 minimum, maximum;
    node->GetBoundingBox(minimum, maximum);
    const CVector3 current = node->GetOrigin3D();
    const CVector3 origin{
        Origin3DValue(m_ox, {"Center", "Left", "Right"}, minimum.x, maximum.x, current.x, 90, 97),
        Origin3DValue(m_oy, {"Middle", "Top", "Bottom"}, minimum.y, maximum.y, current.y, 126, 133),
        Origin3DValue(m_oz, {"Core", "Front", "Back"}, minimum.z, maximum.z, current.z, 162, 169)};
    // The position shifts by the same amount as the origin: an origin going from 2 to 5 moves a
    // position of 10 to 13. The old origin was read above, before SetOrigin3D replaces it.
    if (m_save) {
        const CVector3 position = node->GetPosition3D();
        node->SetPosition3D({position.x + origin.x - current.x, position.y + origin.y - current.y,
                             position.z + origin.z - current.z});
    }
    node->SetOrigin3D(origin);
    return false;
}
