#pragma once
// The 3-D commands: timed moves along a line or a B-spline, rotation and
// scale of a 3-D decor (kinds 12 to 14, kept in the 3-D decor's own
// channels), and SetOrigin3D (instant). A decor without the 3-D interface
// is left alone.
#include "core/CVector3.h"
#include "script/value/CVariant.h"
#include "decor/commands/CMotionCommand.h"
#include "decor/commands/InstantCommands.h"

#include <vector>

class CDecor3D;

// What the three timed 3-D classes share: the kind and channel, and a
// start and target vector interpolated per axis.
class CMotion3D : public CTimedMotion {
public:
    CMotion3D(int32_t kind, int32_t channel, int32_t time, EasingFunction easing)
        : CTimedMotion(1, static_cast<uint32_t>(time), easing), m_kind(kind), m_channel(channel) {}
    ENodeKind Kind() const override { return static_cast<ENodeKind>(m_kind); }
    int32_t GetChannel() const override { return m_channel; }

protected:
    CVector3 Current() const {
        return {Interpolate(m_start.x, m_target.x), Interpolate(m_start.y, m_target.y),
                Interpolate(m_start.z, m_target.z)};
    }

    int32_t m_kind, m_channel;
    CVector3 m_start, m_target;
};

// `Move3D`: each axis a number (added to the start when relative) or
// "Intact".
class CMove3DCommand : public CMotion3D {
public:
    CMove3DCommand(int32_t time, const CVariant& x, const CVariant& y, const CVariant& z, bool relative,
                   EasingFunction easing);
    int32_t ClassId() const override { return kIdMove3D; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

private:
    CVariant m_x, m_y, m_z;
    bool m_relative;
};

// `MoveBSpline3D`: a clamped uniform cubic B-spline through the points
// (starts on the first, ends on the last).
class CMoveBSpline3DCommand : public CMotion3D {
public:
    CMoveBSpline3DCommand(const std::vector<CVector3>& points, bool relative, int32_t time, EasingFunction easing);
    int32_t ClassId() const override { return kIdMoveBSpline3D; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    // The curve (without base) at progress p.
    CVector3 Evaluate(double p) const;

private:
    std::vector<CVector3> m_control;
    bool m_relative;
    int32_t m_segments;
    CVector3 m_base;
};

// `Rotate3D`: radians about x, y and z (the compiler converts degrees).
class CRotate3DCommand : public CMotion3D {
public:
    CRotate3DCommand(double rx, double ry, double rz, EasingFunction easing, int32_t time, bool relative);
    int32_t ClassId() const override { return kIdRotate3D; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    CVector3 GetRotation() const { return m_value; }

private:
    CVector3 m_value;
    bool m_relative;
};

// `Zoom3D`: scale factors (the compiler turns percents into fractions).
class CZoom3DCommand : public CMotion3D {
public:
    CZoom3DCommand(double sx, double sy, double sz, bool relative, int32_t time, EasingFunction easing);
    int32_t ClassId() const override { return kIdZoom3D; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    CVector3 GetScale() const { return m_value; }

private:
    CVector3 m_value;
    bool m_relative;
};

// `SetOrigin3D`: the origin of a 3-D node from numbers, a percent of its
// bounding box or anchor words; with `save` the node keeps its place.
class CSetOrigin3DCommand : public CInstantCommand<CSetOrigin3DCommand, kIdSetOrigin3D> {
public:
    CSetOrigin3DCommand(const CVariant& ox, const CVariant& oy, const CVariant& oz, bool save)
        : m_ox(ox), m_oy(oy), m_oz(oz), m_save(save) {}
    bool ExecuteOnDecor(CDecor& decor) const override;

private:
    CVariant m_ox, m_oy, m_oz;
    bool m_save;
};
