#pragma once
// Position motions without a path: homing towards another decor, a Move
// with jitter, and an endless jitter around where the decor stood.
#include "script/value/CVariant.h"
#include "decor/commands/CMoveCommand.h"

// `MoveHoming`: every 16 ms turns its travel angle towards the target decor
// by the turn rate and flies on, faster the farther the target is. Endless;
// a missing target only pauses the flight.
class CMoveHomingCommand : public CMotionCommand {
public:
    // Speeds are per 16-ms tick (the compiler divides the script's values
    // by 60); the angle is in degrees, clockwise on screen.
    CMoveHomingCommand(const CVariant& target, double speed, double angle, double turnRate);
    ENodeKind Kind() const override { return ENodeKind::kDecorMove; }
    int32_t ClassId() const override { return kIdMoveHoming; }
    int32_t GetChannel() const override { return kChannelPosition; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    bool IsRunning() const override { return true; }
    bool IsStarted() const override { return true; }
    uint32_t GetRestTime() const override { return kEndlessActionTime; }

    const CVariant& GetTarget() const { return m_target; }
    double GetSpeed() const { return m_speed; }
    double GetAngle() const { return m_angle; }
    double GetTurnRate() const { return m_turnRate; }

protected:
    void ResetRun() override { m_accumulator = 0; }

private:
    CDecor* FindTarget(CDecor& decor) const;

    CVariant m_target;
    int32_t m_baseCode = 2;
    double m_speed;
    double m_angle;
    double m_turnRate;
    uint32_t m_accumulator = 0;
};

// `MoveShake`: a Move whose position jitters every interval within the
// eased half-widths (w, h) while it runs; once ended it stands on the
// target. With "save", ending early leaves it on the path.
class CMoveShakeCommand : public CMoveCommand {
public:
    // Refuses an interval below 1 and negative widths (Internal Error).
    CMoveShakeCommand(int32_t time, const CVariant& x, const CVariant& y, int32_t wBegin, int32_t wEnd, int32_t hBegin,
                      int32_t hEnd, int32_t interval, bool save, EasingFunction easing, bool relativeX,
                      bool relativeY);
    int32_t ClassId() const override { return kIdMoveShake; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    void End(CDecor& decor) override;

    int32_t GetInterval() const { return m_interval; }

protected:
    void ResetRun() override;

private:
    int32_t m_interval;
    bool m_save;
    int32_t m_wBegin, m_hBegin, m_wEnd, m_hEnd;
    int32_t m_offsetX = 0, m_offsetY = 0;
    uint32_t m_accumulator = 0;
};

// `Shake`: endless jitter of up to half the amplitude either side of the
// place where it began; ending puts the decor back there.
class CShakeCommand : public CMotionCommand {
public:
    // Refuses an interval below 1 and negative amplitudes (Internal Error):
    // the jitter divides by the interval and draws modulo amplitude + 1.
    CShakeCommand(int32_t x, int32_t y, int32_t interval);
    ENodeKind Kind() const override { return ENodeKind::kDecorMove; }
    int32_t ClassId() const override { return kIdShake; }
    int32_t GetChannel() const override { return kChannelPosition; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    void End(CDecor& decor) override;
    bool IsRunning() const override { return true; }
    bool IsStarted() const override { return true; }
    uint32_t GetRestTime() const override { return kEndlessActionTime; }

    int32_t GetAmplitudeX() const { return m_x; }
    int32_t GetAmplitudeY() const { return m_y; }
    int32_t GetInterval() const { return m_interval; }

protected:
    void ResetRun() override;

private:
    int32_t m_x, m_y, m_interval;
    double m_baseX = 0, m_baseY = 0;
    int32_t m_offsetX = 0, m_offsetY = 0;
    uint32_t m_accumulator = 0;
};

// A jitter draw: rand() mod `range` - `shift`, drawn again while it equals
// `previous`, at most ten draws in all.
int32_t DrawJitter(int32_t range, int32_t shift, int32_t previous);
