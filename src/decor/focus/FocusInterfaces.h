#pragma once
#include "core/Rect.h"

#include <cstdint>
#include <string>

class CFocusManager;

// What the focus manager sees of a focusable control.
class CFocusTarget {
public:
    virtual ~CFocusTarget() = default;
    // Re-sorts the control in the tab list when it is active.
    virtual void SetTabStop(bool tabStop, int32_t order) = 0;
    // Explicit focus moves of the four arrow keys.
    virtual void SetKeyTargets(const std::string& left, const std::string& right, const std::string& up,
                               const std::string& down) = 0;
    virtual int32_t GetTabOrder() const = 0;
    // The control's full decor name.
    virtual std::string GetFullName() const = 0;
    virtual bool CanTakeFocus() const = 0;
    // The control's local (0, 0) in screen coordinates.
    virtual CRealPoint GetFocusPoint() const = 0;
    // The screen box of the control and its descendants.
    virtual CRealRect GetFocusRect() const = 0;
    // Whether a click could reach the control now: shown and not switched
    // out, tab stop or not.
    virtual bool IsStanding() const { return CanTakeFocus(); }
    // What sort of control it is (a button, a slider, an edit box): a
    // control rebuilt in the place of another of its sort is the same to
    // the player.
    virtual int32_t GetControlKind() const { return 0; }
    // The control shows the focus; the caller makes it the holder.
    virtual void GiveFocus() = 0;
    virtual void TakeFocus() = 0;
    // Whether the control's input is closed from above (a locked SubStage
    // around it): it keeps the focus, but its key handlers see nothing.
    virtual bool IsInputClosed() const { return false; }
    // A key went down (up) while the control holds the focus: true when
    // the control handled it.
    virtual bool OnKeyDown(CFocusManager& manager, int32_t key) = 0;
    virtual bool OnKeyUp(CFocusManager& manager, int32_t key) = 0;
};

// What the control groups see of a grouped control.
class CControlGroupMember {
public:
    virtual ~CControlGroupMember() = default;
    // The comma-separated names of the member's groups.
    virtual std::string GetGroupList() const = 0;
    virtual std::string GetFullName() const = 0;
    // Its group was switched out (in).
    virtual void SuspendByGroup() = 0;
    virtual void ResumeByGroup() = 0;
};
