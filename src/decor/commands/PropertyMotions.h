#pragma once
// The timed actions that drive one property each (zoom, rotation, opacity,
// tempo, colour) from the decor's current value to a target, and the
// endless RotateDirective that turns a decor towards its heading.
#include "script/value/CVariant.h"
#include "decor/commands/CMotionCommand.h"

// `Zoom`: targets in pixels of the decor's size (int, float), a percent
// scale, or "Intact".
class CZoomCommand : public CTimedMotion {
public:
    CZoomCommand(int32_t time, const CVariant& sx, const CVariant& sy, bool relativeX, bool relativeY,
                 EasingFunction easing);
    ENodeKind Kind() const override { return ENodeKind::kDecorZoom; }
    int32_t ClassId() const override { return kIdZoom; }
    int32_t GetChannel() const override { return kChannelZoom; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool RefillAction(CDecorAction* spare) const override { return RefillOf(*this, spare); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    const CVariant& GetSx() const { return m_sx; }
    const CVariant& GetSy() const { return m_sy; }
    bool IsRelativeX() const { return m_relativeX; }
    bool IsRelativeY() const { return m_relativeY; }

private:
    CVariant m_sx, m_sy;
    bool m_relativeX, m_relativeY;
    double m_startX = 1, m_startY = 1, m_targetX = 1, m_targetY = 1;
};

// `Rotate`: degrees (int, float), a percent of a full turn, or "Intact".
class CRotateCommand : public CTimedMotion {
public:
    CRotateCommand(int32_t time, const CVariant& angle, bool relative, EasingFunction easing);
    ENodeKind Kind() const override { return ENodeKind::kDecorRotate; }
    int32_t ClassId() const override { return kIdRotate; }
    int32_t GetChannel() const override { return kChannelRotation; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool RefillAction(CDecorAction* spare) const override { return RefillOf(*this, spare); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    const CVariant& GetAngle() const { return m_angle; }
    bool IsRelative() const { return m_relative; }

private:
    CVariant m_angle;
    bool m_relative;
    double m_start = 0, m_target = 0;
};

// `Opaque`: a percent opacity or "Intact".
class COpaqueCommand : public CTimedMotion {
public:
    COpaqueCommand(int32_t time, EasingFunction easing, const CVariant& alpha, bool relative);
    // For engine and game code: the opacity as a fraction 0..1.
    COpaqueCommand(int32_t time, EasingFunction easing, double opacity, bool relative);
    ENodeKind Kind() const override { return ENodeKind::kDecorOpacity; }
    int32_t ClassId() const override { return kIdOpaque; }
    int32_t GetChannel() const override { return kChannelOpacity; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool RefillAction(CDecorAction* spare) const override { return RefillOf(*this, spare); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    const CVariant& GetAlpha() const { return m_alpha; }
    bool IsRelative() const { return m_relative; }

private:
    CVariant m_alpha;
    bool m_relative;
    double m_start = 1, m_target = 1;
};

// `Tempo`: the rate of the decor's clock (1 = normal); below 0 stops it.
class CTempoCommand : public CTimedMotion {
public:
    CTempoCommand(int32_t time, EasingFunction easing, bool relative, double tempo);
    ENodeKind Kind() const override { return ENodeKind::kDecorTempo; }
    int32_t ClassId() const override { return kIdTempo; }
    int32_t GetChannel() const override { return kChannelTempo; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool RefillAction(CDecorAction* spare) const override { return RefillOf(*this, spare); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    double GetTempo() const { return m_tempo; }
    bool IsRelative() const { return m_relative; }

private:
    double m_tempo;
    bool m_relative;
    double m_start = 1, m_target = 1;
};

// `Color`: the colour of decors that fill with a colour or tint a picture,
// each 8-bit channel eased and rounded on its own. Decors without a colour
// ignore it.
class CColorCommand : public CTimedMotion {
public:
    CColorCommand(int32_t time, EasingFunction easing, uint32_t color);
    ENodeKind Kind() const override { return ENodeKind::kDecorColor; }
    int32_t ClassId() const override { return kIdColor; }
    int32_t GetChannel() const override { return kChannelEnterExit; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool RefillAction(CDecorAction* spare) const override { return RefillOf(*this, spare); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;

    uint32_t GetColor() const { return m_color; }
    // The packed channels between two colours at the tween's progress.
    uint32_t Blend(uint32_t from, uint32_t to) const;

private:
    uint32_t m_color;
    uint32_t m_start = 0, m_end = 0;
};

// `RotateDirective`: keeps turning the decor to its heading plus an offset,
// at once or by `speed` degrees per 10 ms, always the short way round. It
// never ends by itself and leaves nothing to wait for.
class CRotateDirectiveCommand : public CMotionCommand {
public:
    CRotateDirectiveCommand(bool instant, double offset, double speed);
    ENodeKind Kind() const override { return ENodeKind::kDecorRotate; }
    int32_t ClassId() const override { return kIdRotateDirective; }
    int32_t GetChannel() const override { return kChannelRotation; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    bool IsRunning() const override { return true; }
    bool IsStarted() const override { return true; }
    uint32_t GetRestTime() const override { return 0; }

    bool IsInstant() const { return m_instant; }
    double GetOffset() const { return m_offset; }
    double GetSpeed() const { return m_speed; }

protected:
    void ResetRun() override { m_accumulator = 0; }

private:
    uint32_t m_accumulator = 0;
    bool m_instant;
    double m_offset;
    double m_speed;
};

// Compile-time checks of the create statements' values ("Sintax Error").
void ReadZoomTargetX(const CVariant& value);
void ReadZoomTargetY(const CVariant& value);
void ReadAngleTarget(const CVariant& value);
void ReadOpacityTarget(const CVariant& value);
