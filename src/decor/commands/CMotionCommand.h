#pragma once
// The protocol of the timed decor commands. A compiled command is the
// prototype: the program owns it and it never runs. A decor that receives it
// asks for its own copy (CreateAction, reached through MakeDecorAction and
// Clone), begins the copy against its current values, steps it with its own
// elapsed milliseconds and ends it with End, which tells the decor's host
// that the channel's action ended.
//
// The decor calls, in this order: Begin, Step(0), then Step(ms) each frame;
// once IsRunning answers false, End and destruction. A new action of a busy
// channel first ends the running one (its End comes before the new Begin);
// an enter/exit action that Begin refuses is destroyed without End.
#include "core/CTween.h"
#include "script/runtime/CDecorAction.h"
#include "script/runtime/CCodeNode.h"
#include "decor/commands/CommandProtocol.h"

#include <cstdint>
#include <memory>

class CMotionCommand : public CCodeNode, public CDecorAction {
public:
    // The channel the action occupies (2 position ... 7 tempo).
    virtual int32_t GetChannel() const = 0;
    // A copy of the compiled parameters with the run state reset.
    virtual std::unique_ptr<CMotionCommand> CreateAction() const = 0;

    std::unique_ptr<CCodeNode> Clone() const final { return CreateAction(); }
    std::unique_ptr<CDecorAction> MakeDecorAction() const final { return CreateAction(); }
    // Begin's answer matters only to enter/exit actions; the others accept.
    bool Begin(CDecor& decor) override = 0;
    // The common notice; actions that restore the decor do so first.
    void End(CDecor& decor) override { NotifyActionEnded(decor, GetChannel()); }

protected:
    // Clears what a run changed; called on every fresh copy.
    virtual void ResetRun() {}

    // The copy behind CreateAction for a class T.
    template <class T>
    static std::unique_ptr<CMotionCommand> CopyOf(const T& prototype) {
        std::unique_ptr<CMotionCommand> copy = std::make_unique<T>(prototype);
        copy->ResetRun();
        return copy;
    }
};

// A motion timed by a tween: total ("time"), elapsed, quantum ("pitch", 1
// elsewhere) and easing ("step", null = linear).
//
// Progress p is 1 once elapsed reaches total (so a time of 0 ends in the
// Step(0) that follows Begin), else easing((elapsed - elapsed mod quantum) /
// total); a value goes from a to exactly b, as a + p (b - a); integer
// channels round with floor(v + 0.5).
class CTimedMotion : public CMotionCommand {
public:
    CTimedMotion(int32_t quantum, uint32_t total, EasingFunction easing) : m_tween(quantum, total, easing) {}

    bool IsRunning() const override { return m_tween.current < m_tween.total; }
    bool IsStarted() const override { return m_tween.current > 0 && m_tween.current < m_tween.total; }
    uint32_t GetRestTime() const override { return IsRunning() ? m_tween.total - m_tween.current : 0; }

    const CTween& GetTween() const { return m_tween; }

protected:
    void ResetRun() override { m_tween.current = 0; }
    // elapsed := min(elapsed + ms, total), without wrapping.
    void AdvanceTween(uint32_t milliseconds) {
        const uint64_t sum = uint64_t{m_tween.current} + milliseconds;
        m_tween.current = sum < m_tween.total ? static_cast<uint32_t>(sum) : m_tween.total;
    }
    double Progress() const { return m_tween.GetProgress(); }
    double Interpolate(double from, double to) const { return m_tween.Interpolate(from, to); }
    int32_t InterpolateInt(int32_t from, int32_t to) const { return m_tween.InterpolateInt(from, to); }

    CTween m_tween;
};
