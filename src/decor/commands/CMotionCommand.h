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
// an enter/exit action that Begin refuses is destroyed without End. A
// decor may keep one ended action of a class that asks for it (RefillOf)
// and fill it again from the next prototype of that class
// (ReuseDecorAction) instead of making a copy: filled, it is what
// CreateAction would have made.
#include "core/CTween.h"
#include "script/runtime/CDecorAction.h"
#include "script/runtime/CCodeNode.h"
#include "decor/commands/CommandProtocol.h"

#include <cstdint>
#include <memory>
#include <typeinfo>

class CMotionCommand : public CCodeNode, public CDecorAction {
public:
    // The channel the action occupies (2 position ... 7 tempo).
    virtual int32_t GetChannel() const = 0;
    // A copy of the compiled parameters with the run state reset.
    virtual std::unique_ptr<CMotionCommand> CreateAction() const = 0;

    std::unique_ptr<CCodeNode> Clone() const final { return CreateAction(); }
    std::unique_ptr<CDecorAction> MakeDecorAction() const final { return CreateAction(); }
    std::unique_ptr<CDecorAction> ReuseDecorAction(std::unique_ptr<CDecorAction>& spare) const final {
        if (spare && RefillAction(spare.get())) return std::move(spare);
        return CreateAction();
    }
    bool IsReusable() const final { return RefillAction(nullptr); }
    // Begin's answer matters only to enter/exit actions; the others accept.
    bool Begin(CDecor& decor) override = 0;
    // The common notice; actions that restore the decor do so first.
    void End(CDecor& decor) override { NotifyActionEnded(decor, GetChannel()); }

protected:
    // Clears what a run changed; called on every fresh copy.
    virtual void ResetRun() {}

    // Classes that hold plain values only answer RefillOf(*this, spare):
    // with a spare, fill it as CreateAction's copy would be; without one,
    // whether this class can be filled so.
    virtual bool RefillAction(CDecorAction* spare) const {
        (void)spare;
        return false;
    }

    // The copy behind CreateAction for a class T.
    template <class T>
    static std::unique_ptr<CMotionCommand> CopyOf(const T& prototype) {
        std::unique_ptr<CMotionCommand> copy = std::make_unique<T>(prototype);
        copy->ResetRun();
        return copy;
    }
    // Fills `spare` as CopyOf(prototype) would make it, when both are of
    // the class T itself (a subclass that did not ask for this is never
    // filled as a T); null `spare` asks only about the prototype's class.
    template <class T>
    static bool RefillOf(const T& prototype, CDecorAction* spare) {
        if (typeid(prototype) != typeid(T)) return false;
        if (!spare) return true;
        if (typeid(*spare) != typeid(T)) return false;
        T& action = static_cast<T&>(*spare);
        action = prototype;
        static_cast<CMotionCommand&>(action).ResetRun();
        return true;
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
