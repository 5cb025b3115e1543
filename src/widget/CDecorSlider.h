#pragma once
#include "decor/DecorTypes.h"
#include "script/value/CVariant.h"
#include "widget/CFocusableControl.h"

#include <cstdint>

// The value slider (CreateSlider): an integer between a minimum and a
// maximum, shown by moving its child "Head" along a track of `length`
// pixels; its child "Bar" is the track the user clicks. Dragging the Head,
// clicking the Bar, the wheel, the keys of the focused slider and string
// commands change the value; every change goes to the notify target as
// "OnSlider_Changed", changes made with the mouse also as
// "OnSlider_ChangedByControl". Hover, capture and locking follow the
// Button's rules, for the two parts separately.
class CDecorSlider : public CFocusableControl {
public:
    struct CRange {
        int32_t min = 0, max = 0, init = 0;
        int32_t pitch = 1, page = 0, snap = 0;
        int32_t length = 0; // pixels; 0 or less: the mouse does not position
    };

    CDecorSlider(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, bool tabStop,
                 int32_t tabOrder, const CVariant& notify, const CRange& range, bool vertical, bool reverse);
    CDecorSlider(const CDecorSlider& other);

    // ---- CDecor ---------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecorSlider(*this); }
    void BeginFrame() override;
    void Command(const CCommand& command) override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassSlider; }
    void StepActions(uint32_t milliseconds) override;

    // ---- CFocusTarget ---------------------------------------------------
    bool CanTakeFocus() const override;
    void GiveFocus() override;
    void TakeFocus() override;
    bool OnKeyDown(CFocusManager& manager, int32_t key) override;
    bool OnKeyUp(CFocusManager& manager, int32_t key) override;

    // ---- CControlGroupMember --------------------------------------------
    void SuspendByGroup() override;
    void ResumeByGroup() override;

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Value operations -----------------------------------------------
    void Enable();
    void Disable();
    void LineDec();
    void LineInc();
    void PageDec();
    void PageInc();
    // `notches` wheel notches away from the user lower the value (raise it
    // when reversed); no enabled test.
    void Scroll(int32_t notches);
    // Rounds to the pitch, clamps and moves the Head. True when the value
    // changed and the Head was placed; a slider without a Head, or with an
    // empty range, stores the value and answers false.
    bool SetValue(int32_t value, bool forced = false);
    // For engine code: the whole range at once; the value becomes `init`
    // without events. A pitch below 1 is taken as 1.
    void SetRange(const CRange& range);
    // SetValue, and "OnSlider_Changed" when it changed.
    void SetValueAndNotify(int32_t value);
    // Cursor to value, for the Head drag (with its offset) and the Bar
    // click (snapped); both report a change with the mouse's two events.
    void DragTo(double x, double y);
    void JumpTo(double x, double y);

    int32_t GetValue() const { return m_value; }
    const CRange& GetRange() const { return m_range; }
    bool IsVertical() const { return m_vertical; }
    bool IsReverse() const { return m_reverse; }
    bool IsEnabled() const { return m_enabled; }
    bool IsHeadHighlighted() const { return m_headHighlighted; }
    bool IsBarHighlighted() const { return m_barHighlighted; }
    bool IsHeadDragging() const { return m_headDragging; }
    bool IsBarPressed() const { return m_barPressed; }
    const CVariant& GetNotify() const { return m_notify; }

    // The value `v` rounded to a multiple of `pitch` (ties up) and held in
    // [min, max]; pitch must be at least 1.
    static int32_t RoundAndClamp(int32_t v, int32_t pitch, int32_t min, int32_t max);
    // The value at track position `c` (truncated towards zero), or false
    // when the track has no length.
    static bool ValueAtPosition(double c, const CRange& range, int32_t& value);

protected:
    void OnUnlock() override;

private:
    // The two change events, to the notify target.
    void RaiseChanged();
    void RaiseChangedByControl();
    void DeliverChange(const CCommand& event);
    bool RaiseNamed(const char* name);
    // Value step by `delta` with its own event first.
    void Step(int32_t delta, const char* event);
    // The cursor mapped into the slider's local space, along the track.
    bool LocalCursor(double x, double y, double& localX, double& localY);
    void ReportMouseChange();
    bool OnMouseDown(UINT message, int32_t x, int32_t y);
    void PressHead(int32_t x, int32_t y);
    void PressBar(int32_t x, int32_t y);
    void ReleaseHead();
    void ReleaseBar();
    // Ends a drag or press without an event (capture released).
    void DropPress();
    void HoverTest(bool overWindowOnly);
    bool MayReact() const;

    CVariant m_notify;
    CRange m_range;
    bool m_vertical = false;
    bool m_reverse = false;
    int32_t m_value = 0;
    bool m_enabled = false;
    bool m_headDragging = false;
    bool m_barPressed = false;
    bool m_headHighlighted = false;
    bool m_barHighlighted = false;
    double m_dragOffsetX = 0, m_dragOffsetY = 0;
    bool m_refreshNeeded = false;
    // Whether the last placement found a Head.
    bool m_headPlaced = false;
    bool m_hoverGuard = false;
    bool m_clearingHolder = false;
};
