#pragma once
#include "decor/DecorTypes.h"
#include "widget/CFocusableControl.h"

#include <cstdint>
#include <vector>

// The push button of the scripts (CreateButton). It draws nothing itself:
// the script puts its look under it and changes it in its event handlers.
// Mouse messages, the host's decide key, string commands and a hover test
// drive a small state machine (enabled, highlighted, pressed, press-locked),
// and each transition raises one "OnButton_..." event of the script class.
// While held it can raise repeated "OnButton_Press" events after a delay
// and at a period.
class CDecorButton : public CFocusableControl {
public:
    CDecorButton(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, bool tabStop,
                 int32_t tabOrder, int32_t pressBegin, int32_t pressCycle);
    CDecorButton(const CDecorButton& other);
    ~CDecorButton() override;

    // ---- CDecor ---------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecorButton(*this); }
    void BeginFrame() override;
    void PrepareDraw(const CDrawState& state) override;
    void Command(const CCommand& command) override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassButton; }
    void StepActions(uint32_t milliseconds) override;
    // Not pressed, no refresh asked, no script or action running: a button
    // and its plain subclass have no per-frame work. A lit one rests too:
    // its stage has it test its hover at each frame while it rests
    // (RetestRestingLitButtons), where it used to keep every ancestor awake
    // to test it in the frame's update.
    bool IsAtRest() const override;
    // Its begin-frame, update and prepare passes return at once while it
    // rests.
    bool IsFramePassIdleWhileResting() const override;
    // Its own hit test is the Node's, which never answers.
    bool GetSelfHitBox(const CDrawState& state, CIntRect& box) const override;

    // ---- CFocusTarget ---------------------------------------------------
    bool CanTakeFocus() const override;
    void GiveFocus() override;
    void TakeFocus() override;
    bool OnKeyDown(CFocusManager& manager, int32_t key) override;
    bool OnKeyUp(CFocusManager& manager, int32_t key) override;

    // ---- CControlGroupMember --------------------------------------------
    void SuspendByGroup() override;
    void ResumeByGroup() override;

    // ---- Window messages ------------------------------------------------
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // An unlit button's mouse move only lights it when the cursor is over
    // it or below it.
    const void* GetIdleHoverDecor() const override {
        return m_highlighted ? nullptr : static_cast<const CDecor*>(this);
    }
    const void* GetHoverDecor() const override { return static_cast<const CDecor*>(this); }

    // ---- State operations (each with its own conditions) ----------------
    void Enable();
    void Disable();
    void PressDown();
    void PressUp();
    void Focus();
    void UnFocus();
    void PressLock();
    void PressRelease();
    // Hovered: the decor under the cursor is the button or below it.
    void HoverTest(bool overWindowOnly);

    bool IsEnabled() const { return m_enabled; }
    bool IsPressed() const { return m_pressed; }
    bool IsHighlighted() const { return m_highlighted; }
    bool IsPressLocked() const { return m_pressLocked; }
    int32_t GetPressBegin() const { return m_pressBegin; }
    int32_t GetPressCycle() const { return m_pressCycle; }

    // How many automatic presses a button held `heldMs` has raised in all:
    // with a cycle, one per whole cycle after `begin` (the first at
    // begin + cycle); without one, a single press once held longer than
    // `begin`. `raised` is what was raised so far; the answer never falls
    // below it.
    static int32_t DuePressCount(int64_t heldMs, int32_t begin, int32_t cycle, int32_t raised);

protected:
    // The events; derived buttons add their look and sound here.
    virtual void RaiseCreate();
    virtual void RaiseDestroy();
    virtual void NotifyRelease() {}
    virtual void NotifyDisable() {}
    virtual void RaiseEnable();
    virtual void RaiseFocus();
    virtual void RaiseUnFocus();
    virtual void RaiseDown();
    virtual void RaiseUp();
    virtual void RaisePress();
    virtual void RaisePressLock();
    virtual void RaisePressRelease();
    virtual bool RaiseWheelUp();
    virtual bool RaiseWheelDown();

    void OnUnlock() override;
    // The decor's own action step, between the hover refresh and the
    // automatic press step (a 3-D button adds its 3-D channels there).
    virtual void StepOwnActions(uint32_t milliseconds) { CFocusableControl::StepActions(milliseconds); }

    // Raises the event of that name when the class defines it.
    bool RaiseNamed(const char* name);

private:
    // Keeps the stages' list of lit buttons.
    void SetHighlighted(bool highlighted);
    // The usual condition of the state operations.
    bool IsUsable() const { return m_enabled && !IsLocked() && !m_pressLocked; }
    // Ends a press without an event (capture released).
    void DropPress();
    // Mouse-down test: true (handled) when the button went down.
    bool MouseDown(UINT message, int32_t x, int32_t y);
    void StepAutomaticPress();

    bool m_enabled = false;
    bool m_pressed = false;
    bool m_highlighted = false; // set through SetHighlighted
    bool m_pressLocked = false;
    bool m_refreshNeeded = false;
    bool m_hoverGuard = false;
    // Set while this button clears itself as the focus holder, so the
    // manager's TakeFocus call raises nothing of its own.
    bool m_clearingHolder = false;
    int32_t m_pressBegin = 0;
    int32_t m_pressCycle = 0;
    uint32_t m_pressTime = 0;
    int32_t m_repeatCount = 0;
};

class CStage;
// Has the stage's lit buttons whose subtrees rest test their hover (over
// the window only), as every lit button does at each frame: the cursor may
// have left the window, or the scene moved under it, without a message.
// The stage calls it at the start of each frame.
void RetestRestingLitButtons(const CStage& stage);
// The lit buttons of every stage, in the order they lit.
const std::vector<CDecorButton*>& GetLitButtons();
