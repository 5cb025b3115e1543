#pragma once
// Actions of kind 15 that the adventure layer applies to a SubStage: a fade
// of its fade value, a fade of its text decors' opacity factor, and a pause
// of its main script. The SubStage recognises them by class id, keeps one
// running copy of each class and steps it at every update.
#include "core/CTween.h"
#include "script/runtime/CCodeNode.h"
#include "decor/commands/CommandProtocol.h"

class CDecor;

// The values of a SubStage these actions drive; the SubStage implements it.
class CSubStageValues {
public:
    virtual ~CSubStageValues() = default;
    virtual double GetFadeValue() const = 0;
    // Stores the value and marks the SubStage changed.
    virtual void SetFadeValue(double value) = 0;
    // The opacity factor of the text decors, through the text hook.
    virtual bool HasTextHook() const = 0;
    virtual double GetTextOpacity() const = 0;
    // Stores the factor and tells every text decor of the hook.
    virtual void SetTextOpacity(double factor) = 0;
    // False stops the main script (clearing its wait); true lets it run.
    virtual void SetMainRunning(bool running) = 0;
};

// A fade from the value found when it starts to an end value (no easing).
class CSubStageFade : public CCodeNode {
public:
    CSubStageFade(double endValue, int32_t time) : m_end(endValue), m_tween(1, static_cast<uint32_t>(time), nullptr) {}
    ENodeKind Kind() const override { return static_cast<ENodeKind>(kCommandSubStage); }
    int32_t GetChannel() const { return kChannelEnterExit; }
    // Takes the start from the SubStage and steps by 0.
    virtual void Start(CSubStageValues& subStage) = 0;
    virtual void Step(CSubStageValues& subStage, uint32_t milliseconds) = 0;
    bool IsFinished() const { return m_tween.current >= m_tween.total; }
    // The ended notice to the SubStage decor's host.
    void End(CDecor& decor) const { NotifyActionEnded(decor, GetChannel()); }
    double GetStartValue() const { return m_start; }

protected:
    void Advance(uint32_t milliseconds);
    double Current() const { return m_tween.Interpolate(m_start, m_end); }

    double m_start = 0;
    double m_end;
    CTween m_tween;
};

class CSubStageValueFade : public CSubStageFade {
public:
    using CSubStageFade::CSubStageFade;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSubStageValueFade>(*this); }
    int32_t ClassId() const override { return kIdSubStageValueFade; }
    void Start(CSubStageValues& subStage) override;
    void Step(CSubStageValues& subStage, uint32_t milliseconds) override;
};

class CSubStageTextFade : public CSubStageFade {
public:
    using CSubStageFade::CSubStageFade;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSubStageTextFade>(*this); }
    int32_t ClassId() const override { return kIdSubStageTextFade; }
    void Start(CSubStageValues& subStage) override;
    void Step(CSubStageValues& subStage, uint32_t milliseconds) override;
};

// Holds the SubStage's main script for a time; a pause of 0 ms lets it run
// again within the same call.
class CSubStageScriptPause : public CCodeNode {
public:
    explicit CSubStageScriptPause(int32_t time) : m_tween(1, static_cast<uint32_t>(time), nullptr) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSubStageScriptPause>(*this); }
    ENodeKind Kind() const override { return static_cast<ENodeKind>(kCommandSubStage); }
    int32_t ClassId() const override { return kIdSubStageScriptPause; }
    void Begin(CSubStageValues& subStage);
    void Step(CSubStageValues& subStage, uint32_t milliseconds);
    // Starts over with a new total and advances by `milliseconds`.
    void Restart(CSubStageValues& subStage, int32_t time, uint32_t milliseconds);
    bool IsDone() const { return m_done; }

private:
    CTween m_tween;
    bool m_done = false;
};
