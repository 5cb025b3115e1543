#pragma once
#include "core/CMessageDispatcher.h"
#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"

#include <cstdint>
#include <string>

class CImage;
class CStageManager;
class CEngineDisplay;

// One screen of the program: the current stage receives input and is
// updated and drawn every pass of the frame loop. The stage manager owns
// stages and calls these operations; the base ones do the bookkeeping every
// stage needs (binding to the manager, input subscription) and nothing else.
class CStageBase : public CWindowListener {
public:
    CStageBase() = default;
    ~CStageBase() override;
    CStageBase(const CStageBase&) = delete;
    CStageBase& operator=(const CStageBase&) = delete;

    // Starts the stage: binds it to the manager and subscribes it to the
    // manager's listeners (priority 0).
    virtual void Enter(CStageManager& manager);
    // Just before deletion: leaves every listener list.
    virtual void Teardown();
    // Unsubscribes from the manager; pauses.
    virtual void Suspend();
    // Subscribes again (priority 0); resumes.
    virtual void Resume();
    // Prepares a full redraw.
    virtual void Refresh() {}
    // Whether this stage takes the result of the stage returning to it.
    // Stage results are words such as "Load", "GoTitle" or "".
    virtual bool AcceptReturn(CStageBase* returning, const std::string& result);
    // Before the returning stage is disposed.
    virtual void BeforeReturn(CStageBase* returning, const std::string& result);
    // After the returned stage was disposed (it lives until the next pass).
    virtual void OnCalleeReturned(CStageBase* returned, const std::string& result);
    // Queued for deletion: stops its sounds.
    virtual void OnDispose() {}
    // A new stage of the same kind and arguments, in its initial state;
    // owned by the caller, null when it cannot be made.
    virtual CStageBase* Clone() const = 0;
    // 0 for a plain stage-stack entry; script stages answer 1, mode stages 3.
    virtual int GetStageKind() const { return 0; }
    // Whether this entry runs a script scene (and so owns a decor tree).
    virtual bool IsStage() const { return false; }

    // The frame: pre-update, update by elapsed milliseconds, drawing into
    // the target picture within the clip rectangle, presentation.
    virtual void PreUpdate() {}
    virtual void UpdateFrame(uint32_t elapsedMs) { (void)elapsedMs; }
    virtual void PrepareDraw(const CDrawState& state) { (void)state; }
    virtual void Draw(CImage& target, const CDrawState& state, const CIntRect& clip);
    virtual void EndFrame(CEngineDisplay& display);

    // Returns to the stage below through the manager: the manager's code, or
    // -1 when the stage has no manager.
    int32_t ReturnToCaller(const std::string& result);

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    CStageManager* GetManager() const { return m_manager; }

protected:
    // The part of the frame that changed since the last presentation.
    void MarkDirty(const CIntRect& rect) { m_dirty = UnionRect(m_dirty, rect); }

private:
    void Subscribe();
    void Unsubscribe();

    CStageManager* m_manager = nullptr;
    bool m_subscribed = false;
    CIntRect m_dirty;
};

// The stage shown while the program has nothing else: a dark frame.
class CEmptyStage : public CStageBase {
public:
    static constexpr uint32_t kBackground = 0xFF101014;

    void Refresh() override { m_painted = false; }
    CStageBase* Clone() const override;
    void Draw(CImage& target, const CDrawState& state, const CIntRect& clip) override;

private:
    bool m_painted = false;
};
