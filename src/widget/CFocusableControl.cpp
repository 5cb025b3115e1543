/*
 * Keeps a control's entries in its host's focus manager and control groups in step with its time
 * on the stage, and answers questions about whether and where it can hold the focus. Activation
 * and attachment lead to JoinFocus; release, destruction, detachment and the destructor lead to
 * LeaveFocus. Between the two, m_joinedAt remembers the host, which makes repeated calls of either
 * harmless. The remaining methods work out the control's place on the screen and where an arrow
 * key leads from it.
 */
#include "widget/CFocusableControl.h"

#include "decor/focus/CControlGroups.h"
#include "decor/focus/CFocusManager.h"
#include "widget/CSubStage.h"

#include <algorithm>

CFocusableControl::CFocusableControl(int32_t x, int32_t y, int32_t depth, const CPath& scriptPath,
                                     const CCommand& classCommand, bool tabStop, int32_t tabOrder)
    : CDecorObject(x, y, depth, scriptPath, classCommand), m_tabStop(tabStop), m_tabOrder(tabOrder) {}

// m_joinedAt is not taken over and starts as null: the copy is unregistered, whatever the original
// is, and joins when it becomes active on a host itself.
CFocusableControl::CFocusableControl(const CFocusableControl& other)
    : CDecorObject(other), CFocusInterface(), CFocusTarget(), CControlGroupMember(), CKeyControlTarget(),
      m_navigation(other.m_navigation), m_groups(other.m_groups), m_tabStop(other.m_tabStop),
      m_tabOrder(other.m_tabOrder), m_keyTargetBase(other.m_keyTargetBase),
      m_suspendedByGroup(other.m_suspendedByGroup) {
    std::copy(std::begin(other.m_keyTargets), std::end(other.m_keyTargets), std::begin(m_keyTargets));
}

CFocusableControl::~CFocusableControl() { LeaveFocus(); }

// ---- Registration ---------------------------------------------------------------

void CFocusableControl::JoinFocus() {
    // Activate and OnAttached both end up here, in either order. The first call that finds a host
    // registers the control, and a second one stops at m_joinedAt.
    if (!m_navigation || m_joinedAt) return;
    CScriptHost* host = GetHost();
    if (!host) return;
    m_joinedAt = host;
    if (CFocusManager* focus = host->GetFocusKeyDispatcher()) focus->InsertByTabOrder(this);
    if (CControlGroups* groups = host->GetControlGroups()) {
        if (m_groups.empty()) groups->AddUngrouped(this);
        else groups->JoinControlGroups(m_groups, this);
    }
}

void CFocusableControl::LeaveFocus() {
    if (!m_navigation || !m_joinedAt) return;
    CScriptHost* host = m_joinedAt;
    // Cleared before the calls below, so a LeaveFocus reached again from within them returns at
    // once. The stored host is used because GetHost may already give another answer by now.
    m_joinedAt = nullptr;
    // RemoveTarget clears a leaving holder without calling it: no unfocus
    // event runs for a control that goes away.
    if (CFocusManager* focus = host->GetFocusKeyDispatcher()) focus->RemoveTarget(this);
    if (CControlGroups* groups = host->GetControlGroups()) {
        if (m_groups.empty()) groups->RemoveUngrouped(this);
        else groups->LeaveControlGroups(m_groups, this);
    }
}

void CFocusableControl::SetGroup(const std::string& list) {
    CScriptHost* host = m_joinedAt;
    // Without a registration the new list is just stored, and the next JoinFocus uses it.
    CControlGroups* groups = host && IsActive() ? host->GetControlGroups() : nullptr;
    if (groups) {
        if (m_groups.empty()) groups->RemoveUngrouped(this);
        else groups->LeaveControlGroups(m_groups, this);
    }
    // Assigned between leaving and joining: leaving has to name the old list, or the control would
    // stay behind in its old groups.
    m_groups = list;
    if (groups) {
        if (m_groups.empty()) groups->AddUngrouped(this);
        else groups->JoinControlGroups(m_groups, this);
    }
}

// ---- Decor lifecycle ------------------------------------------------------------------

void CFocusableControl::Activate() {
    ActivateObject();
    JoinFocus();
}

void CFocusableControl::Destroy() {
    LeaveFocus();
    CDecorObject::Destroy();
}

void CFocusableControl::Release() {
    if (!IsActive()) return;
    LeaveFocus();
    CDecorObject::Release();
}

void CFocusableControl::OnAttached() {
    CDecorObject::OnAttached();
    // A control attached before its activation is left alone here; Activate joins it later.
    if (IsActive()) JoinFocus();
}

void CFocusableControl::OnDetached() {
    LeaveFocus();
    CDecorObject::OnDetached();
}

// ---- CFocusTarget ------------------------------------------------------------------------

void CFocusableControl::SetTabStop(bool tabStop, int32_t order) {
    const bool active = IsActive();
    // The tab order decides the place at insertion, so a changed order needs a full leave and
    // join. The control's group membership is given up and taken again along with it.
    if (active) LeaveFocus();
    m_tabStop = tabStop;
    m_tabOrder = order;
    if (active) JoinFocus();
}

void CFocusableControl::SetKeyTargets(const std::string& left, const std::string& right, const std::string& up,
                                      const std::string& down) {
    m_keyTargets[0] = left;
    m_keyTargets[1] = right;
    m_keyTargets[2] = up;
    m_keyTargets[3] = down;
}

const std::string& CFocusableControl::GetKeyTarget(int32_t key) const {
    // The method returns a reference, so the empty answer for other keys needs a string that
    // outlives the call.
    static const std::string kNone;
    switch (key) {
    case kKeyLeft: return m_keyTargets[0];
    case kKeyRight: return m_keyTargets[1];
    case kKeyUp: return m_keyTargets[2];
    case kKeyDown: return m_keyTargets[3];
    default: return kNone;
    }
}

bool CFocusableControl::CanTakeFocus() const { return m_tabStop && IsStanding(); }

bool CFocusableControl::IsStanding() const { return IsVisible() && !IsLocked() && !m_suspendedByGroup; }

bool CFocusableControl::IsInputClosed() const {
    // One locked SubStage at any level above is enough. Its lock stops messages at its own
    // dispatcher, but the focus manager belongs to the host above, so it has to learn of the lock
    // here.
    for (const CDecor* up = GetParent(); up; up = up->GetParent()) {
        if (const auto* sub = dynamic_cast<const CSubStage*>(up); sub && sub->IsControlLocked()) return true;
    }
    return false;
}

CRealPoint CFocusableControl::GetFocusPoint() const {
    CRealPoint point;
    const_cast<CFocusableControl*>(this)->LocalToGlobal(point.x, point.y);
    return point;
}

CRealRect CFocusableControl::GetFocusRect() const {
    auto* self = const_cast<CFocusableControl*>(this);
    CIntRect bounds;
    self->UnionBounds(bounds);
    if (bounds.IsEmpty()) return {};
    // UnionBounds is in the parent's space; the parent's global transform
    // (with the layer it keeps this control in) takes it to the screen.
    CDrawState parent;
    self->GetParentGlobalState(parent);
    // Under rotation any corner may become the outermost, so four are transformed. If the parent
    // turns (x, y) into (-y, x), the box 0, 0 to 10, 4 gives (0, 0), (-4, 0), (0, 10) and (-4,
    // 10), hence the rect -4, 0 to 0, 10.
    const double xs[2] = {static_cast<double>(bounds.left), static_cast<double>(bounds.right)};
    const double ys[2] = {static_cast<double>(bounds.top), static_cast<double>(bounds.bottom)};
    CRealRect rect;
    bool first = true;
    for (double bx : xs) {
        for (double by : ys) {
            double x = bx, y = by;
            parent.TransformPoint(x, y);
            // The first corner seeds the rect; starting from zeros would stretch it to the
            // screen's origin.
            if (first) {
                rect = {x, y, x, y};
                first = false;
            }
            rect.left = std::min(rect.left, x);
            rect.top = std::min(rect.top, y);
            rect.right = std::max(rect.right, x);
            rect.bottom = std::max(rect.bottom, y);
        }
    }
    return rect;
}

// ---- Keys ------------------------------------------------------------------------------------

CFocusManager* CFocusableControl::GetFocusManager() {
    CScriptHost* host = GetHost();
    return host ? host->GetFocusKeyDispatcher() : nullptr;
}

bool CFocusableControl::MayTakeClick(UINT message) {
    CFocusManager* focus = GetFocusManager();
    // The order of the tests matters: TakeClick is reached for a left button press alone, so other
    // messages pass without the manager hearing of them.
    return message != WM_LBUTTONDOWN || !focus || focus->TakeClick(this);
}

bool CFocusableControl::HasFocus() {
    CFocusManager* focus = GetFocusManager();
    // The control has several bases, and its CFocusTarget part has another address than the
    // object's start, so that part is what gets compared.
    return focus && focus->GetFocused() == static_cast<CFocusTarget*>(this);
}

bool CFocusableControl::HandleArrowKey(CFocusManager& manager, int32_t key) {
    double angle = 0;
    switch (key) {
    case kKeyLeft: angle = 180; break;
    case kKeyUp: angle = 90; break;
    case kKeyRight: angle = 0; break;
    case kKeyDown: angle = 270; break;
    default: return false;
    }
    const std::string& targets = GetKeyTarget(key);
    if (targets.empty()) return false;
    // Copied: the move may change the control's targets through events.
    const std::string copy = targets;
    manager.MoveFocusByKey(copy, GetBaseDecor(m_keyTargetBase), angle);
    return true;
}
