#pragma once
#include "core/CTween.h"
#include "core/Rect.h"
#include "script/runtime/CDecorAction.h"
#include "graphics/draw/CDrawState.h"
#include "script/runtime/CCodeNode.h"

#include <cstdint>
#include <memory>

// The role shared by the five transition commands. A compiled statement
// holds one prototype (never begun); every decor the statement reaches gets
// its own copy through MakeDecorTransition, with its own clock, and owns it
// until the copy detaches itself, is replaced or the decor goes away. The
// copy draws the decor's picture (or a colour decor's rectangle) in place of
// the decor's own draw.
class CTransitionCommand : public CCodeNode, public CDecorTransition {
public:
    // The action channel every transition counts on.
    static constexpr int32_t kChannel = 6;

    // `begin` and `end` must already lie in 0..1 (the classes check them
    // with their own lines before they get here).
    CTransitionCommand(uint32_t time, EasingFunction easing, double begin, double end);
    CTransitionCommand(const CTransitionCommand& other);
    CTransitionCommand& operator=(const CTransitionCommand&) = delete;

    // CCodeNode: kind 3, cloned as a prototype.
    ENodeKind Kind() const override { return ENodeKind::kDecorTransition; }
    std::unique_ptr<CDecorTransition> MakeDecorTransition() const override;
    // The copy a decor runs: elapsed 0, no decor.
    virtual std::unique_ptr<CTransitionCommand> CreateAction() const = 0;

    // CDecorTransition, the common model. Begin sets the progress to the
    // start and calls OnBegin; End calls OnEnd and tells the decor's host
    // that its channel-6 action ended.
    void Begin(CDecor& decor) final;
    void End(CDecor& decor) final;
    void Step(uint32_t milliseconds) override;
    bool IsFinished() const override;
    void Prepare(const CDrawState& state) override { (void)state; }
    bool Accepts(const CDrawState& state) const override {
        (void)state;
        return true;
    }
    bool Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const override;
    bool IsShown() const override { return Accepts(CDrawState()); }
    void GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const override;
    void GetPictureDrawRect(CIntRect& rect, const CImage& picture, const CIntRect* sourceRect) const override;
    bool IsRunning() const override { return m_tween.current < m_tween.total; }
    bool IsStarted() const override { return IsRunning() && m_tween.current != 0; }
    uint32_t GetRestTime() const override;

    // The progress of the current time: `end` once the time is over (or
    // when there is none), else the eased share from `begin` to `end`.
    double GetProgress() const;
    double GetCurrentProgress() const { return m_progress; }
    double GetBegin() const { return m_begin; }
    double GetEnd() const { return m_end; }
    uint32_t GetTime() const { return m_tween.total; }
    uint32_t GetElapsed() const { return m_tween.current; }
    CDecor* GetDecor() const { return m_decor; }

protected:
    virtual void OnBegin() {}
    virtual void OnEnd() {}
    void MarkDirty() const;
    // Adds the milliseconds to the clock, limited to the total.
    void AdvanceClock(uint32_t milliseconds);

    CTween m_tween;
    double m_begin;
    double m_end;
    CDecor* m_decor = nullptr;
    double m_progress = 0;
};

// True for the kinds whose picture a transition may take as a source or
// blur: Image, Movie, Buffer, Mask and Snapshot.
bool IsPictureSourceKind(int32_t classId);
