#pragma once
#include "decor/DecorSettings.h"
#include "decor/commands/InstantCommands.h"
#include "decor/focus/FocusInterfaces.h"
#include "widget/CDecorObject.h"

#include <string>

// Key codes of the arrow keys and their directions (degrees, 0 right, 90 up).
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;

// The base of every control that takes part in keyboard navigation: its
// entry in the host's focus manager (tab stop, tab order, a target list for
// each arrow key) and its membership in the host's control groups. A
// control is registered exactly while it is active and attached to a host.
// The derived controls supply how they show the focus and handle keys.
class CFocusableControl : public CDecorObject,
                          public CFocusInterface,
                          public CFocusTarget,
                          public CControlGroupMember,
                          public CKeyControlTarget {
public:
    CFocusableControl(int32_t x, int32_t y, int32_t depth, const CPath& scriptPath, const CCommand& classCommand,
                      bool tabStop, int32_t tabOrder);
    CFocusableControl(const CFocusableControl& other);
    ~CFocusableControl() override;

    // ---- CDecor ----------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    int32_t GetClassId() const override { return kClassFocusableControl; }
    CFocusInterface* GetFocusInterface() override { return this; }
    void OnAttached() override;
    void OnDetached() override;

    // ---- CFocusTarget ------------------------------------------------------
    void SetTabStop(bool tabStop, int32_t order) override;
    void SetKeyTargets(const std::string& left, const std::string& right, const std::string& up,
                       const std::string& down) override;
    int32_t GetTabOrder() const override { return m_tabOrder; }
    std::string GetFullName() const override { return CDecor::GetFullName(); }
    // Tab stop, visible, not locked and not switched out by its group.
    bool CanTakeFocus() const override;
    bool IsInputClosed() const override;
    CRealPoint GetFocusPoint() const override;
    CRealRect GetFocusRect() const override;
    bool IsStanding() const override;
    int32_t GetControlKind() const override { return GetClassId(); }

    // ---- CControlGroupMember -------------------------------------------------
    std::string GetGroupList() const override { return m_groups; }
    void SuspendByGroup() override { m_suspendedByGroup = true; }
    void ResumeByGroup() override { m_suspendedByGroup = false; }

    // ---- CKeyControlTarget (SetKeyControl) -------------------------------------
    void SetTabOrder(int32_t order, bool valid) override { SetTabStop(valid, valid ? order : 0); }
    void SetKeyNeighbours(const std::string& left, const std::string& right, const std::string& up,
                          const std::string& down) override {
        SetKeyTargets(left, right, up, down);
    }

    // A new group list: the control leaves its old groups and joins the new.
    void SetGroup(const std::string& list);
    void SetNavigation(bool takesPart) { m_navigation = takesPart; }
    void SetKeyTargetBase(int32_t code) { m_keyTargetBase = code; }
    bool IsTabStop() const { return m_tabStop; }
    bool IsSuspendedByGroup() const { return m_suspendedByGroup; }
    const std::string& GetKeyTarget(int32_t key) const;
    int32_t GetKeyTargetBase() const { return m_keyTargetBase; }

    // Registration in the host's focus manager and control groups.
    void JoinFocus();
    void LeaveFocus();

protected:
    // An arrow key with a key target moves the focus there (the key counts
    // as handled whatever the move achieved); false for other keys and
    // empty targets, so the focus manager's own search applies.
    bool HandleArrowKey(CFocusManager& manager, int32_t key);
    // The control's own focus manager, or null without a host.
    CFocusManager* GetFocusManager();
    // Asked before the control reacts to a mouse button going down: false
    // when a left click comes while the player clicks through pages; the
    // control then answers the click as taken and does nothing.
    bool MayTakeClick(UINT message);
    // Whether this control holds its host's focus.
    bool HasFocus();

private:
    bool m_navigation = true;
    std::string m_groups;
    bool m_tabStop;
    int32_t m_tabOrder;
    std::string m_keyTargets[4]; // left, right, up, down
    int32_t m_keyTargetBase = 2;
    bool m_suspendedByGroup = false;
    // The host the control registered with (null while unregistered).
    CScriptHost* m_joinedAt = nullptr;
};
