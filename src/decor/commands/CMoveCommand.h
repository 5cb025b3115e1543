#pragma once
#include "script/value/CVariant.h"
#include "decor/commands/CMotionCommand.h"

// `Move`: the position from where the decor is to a target, along the
// tween. Targets are pixels (int or float), a percent of the reference's
// size, or a word that places the decor against its reference (the nearest
// ancestor that passes its transform on; the stage's off-screen size
// without one). Everything that depends on the decor is resolved in Begin.
class CMoveCommand : public CTimedMotion {
public:
    CMoveCommand(int32_t time, const CVariant& x, const CVariant& y, bool relativeX, bool relativeY, int32_t pitch,
                 bool all, EasingFunction easing);

    ENodeKind Kind() const override { return ENodeKind::kDecorMove; }
    int32_t ClassId() const override { return kIdMove; }
    int32_t GetChannel() const override { return kChannelPosition; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool RefillAction(CDecorAction* spare) const override { return RefillOf(*this, spare); }
    // Resolves the targets and, while there is time to run, writes the
    // decor's heading from the direction of travel.
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    const CVariant& GetTargetX() const { return m_x; }
    const CVariant& GetTargetY() const { return m_y; }
    bool IsRelativeX() const { return m_relativeX; }
    bool IsRelativeY() const { return m_relativeY; }
    bool IsAll() const { return m_all; }

protected:
    // The eased position between start and target.
    double CurrentX() const { return Interpolate(m_startX, m_targetX); }
    double CurrentY() const { return Interpolate(m_startY, m_targetY); }

    CVariant m_x;
    CVariant m_y;
    bool m_relativeX;
    bool m_relativeY;
    bool m_all;
    double m_startX = 0, m_startY = 0;
    double m_targetX = 0, m_targetY = 0;
};

// Compile-time checks of position values (the create statements' "x" and
// "y"): an int, a float, a percent or one of the axis' words; another word
// or type is a Sintax Error.
void ReadHorizontalPosition(const CVariant& value);
void ReadVerticalPosition(const CVariant& value);

// Writes the decor's heading for a travel of (dx, dy) in screen pixels
// (y down): degrees counter-clockwise. A travel shorter than 2^-52 on both
// axes leaves it as it was.
void WriteHeading(CDecor& decor, double dx, double dy);
