/*
 * Watches whether the mouse cursor is inside a rectangle or ellipse and raises script events when
 * it enters or leaves. Mouse messages test at once through UpdateHover; other changes that may
 * matter set m_refreshNeeded, and the next StepActions does the test. Focus and UnFocus keep
 * m_highlighted and raise an event only when it changes. The area and transform checks here also
 * serve CDecorEdit.
 */
#include "widget/CDecorHit.h"

#include "core/CMatrix3.h"
#include "core/CMouseHook.h"
#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"
#include "platform/WindowMessages.h"
#include "widget/ButtonInput.h"
#include "widget/StringCommands.h"

#include <cmath>

bool IsDegenerateTransform(const CDrawState& state) {
    // A zero determinant flattens the area to a line or point, and the mapping cannot be inverted.
    // Scales 2 and 0 give 0 and are refused, while a mirror with -1 and 1 gives -1 and passes. The
    // negated comparison also catches NaN.
    const double det = state.m[0][0] * state.m[1][1] - state.m[0][1] * state.m[1][0];
    return !(std::fabs(det) > 0) || !std::isfinite(det);
}

CDecorHit::CDecorHit(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, int32_t width,
                     int32_t height, bool hold)
    : CDecorObject(0, 0, depth, scriptPath, classCommand), m_width(width), m_height(height), m_hold(hold) {}

CDecorHit::CDecorHit(const CDecorHit& other)
    : CDecorObject(other), m_width(other.m_width), m_height(other.m_height), m_hold(other.m_hold) {}

bool CDecorHit::AreaContains(int32_t hitMode, int32_t width, int32_t height, double x, double y) {
    // Rounding down tests whole pixels: 9.7 counts as 9, and -0.2 becomes -1, which is outside,
    // where a cast would give 0.
    x = std::floor(x);
    y = std::floor(y);
    const CRealRect area{0, 0, static_cast<double>(width), static_cast<double>(height)};
    if (hitMode == kHitRect || hitMode == kHitDetail) return RectContainsPoint(area, x, y);
    if (hitMode == kHitEllipse) return EllipseContainsPoint(area, x, y);
    return false;
}

// ---- Operations ---------------------------------------------------------

void CDecorHit::Enable() {
    if (m_enabled) return;
    m_enabled = true;
    // The cursor may already be inside, and no mouse message need follow.
    m_refreshNeeded = true;
    RaiseEvent(CCommand("OnHit_Enable"));
}

void CDecorHit::Disable() {
    if (!m_enabled) return;
    m_enabled = false;
    const CCommand event("OnHit_Disable");
    if (HasEvent(event.GetName())) RunScriptFunction(event);
}

void CDecorHit::Focus() {
    if (m_highlighted) return;
    m_highlighted = true;
    RaiseEvent(CCommand("OnHit_Focus"));
}

void CDecorHit::UnFocus() {
    if (!m_highlighted) return;
    m_highlighted = false;
    RaiseEvent(CCommand("OnHit_UnFocus"));
}

// With `overWindowOnly` the cursor must also be over the main window. Mouse messages pass false;
// tests without one pass true, as another window may lie under the cursor.
void CDecorHit::UpdateHover(bool overWindowOnly) {
    if (m_hoverGuard) return;
    if (GetClassCommand().GetName().empty() || !IsVisibleOnScreen() || !m_enabled || IsLocked()) return;
    if (!MayTestHover(*this)) return;
    // Handlers of the events below may cause another test, which the guard turns away.
    m_hoverGuard = true;
    if (IsCursorInside(overWindowOnly)) {
        Focus();
    } else {
        UnFocus();
    }
    m_hoverGuard = false;
}

bool CDecorHit::IsCursorInside(bool overWindowOnly) {
    if (GetHitMode() == kHitNone || !IsVisible()) return false;
    // The current position is asked for, not taken from a message, so this works at any time.
    const CIntPoint cursor = GetCursorPosInWindow();
    CDrawState global;
    GetGlobalTransformWithOrigin(global);
    if (IsDegenerateTransform(global)) return false;
    double x = cursor.x, y = cursor.y;
    InverseMapPoint(global, global.translateOnly, x, y);
    if (!AreaContains(GetHitMode(), m_width, m_height, x, y)) return false;
    return !overWindowOnly || IsCursorOverMainWindow();
}

// ---- Commands and messages -----------------------------------------------

void CDecorHit::Command(const CCommand& command) {
    static constexpr CStringCommand<CDecorHit> kCommands[] = {
        {"Enable", [](CDecorHit& h, const CCommand&) { h.Enable(); }},
        {"Disable", [](CDecorHit& h, const CCommand&) { h.Disable(); }},
        {"Focus", [](CDecorHit& h, const CCommand&) { h.Focus(); }},
        {"UnFocus", [](CDecorHit& h, const CCommand&) { h.UnFocus(); }},
        {"HoverTest", [](CDecorHit& h, const CCommand&) { h.UpdateHover(true); }},
    };
    // Names not in the table are left to the base class.
    if (!RunStringCommand(*this, command, kCommands)) CDecorObject::Command(command);
}

void CDecorHit::OnUnlock() {
    CDecorObject::OnUnlock();
    // UpdateHover does nothing while locked, so the cursor may have crossed the edge unnoticed.
    m_refreshNeeded = true;
}

int32_t CDecorHit::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        UpdateHover(false);
        break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        m_refreshNeeded = true;
        break;
    default:
        break;
    }
    // The base class's result is dropped: 0 is returned for every message.
    CDecorObject::OnMessage(window, message, wParam, lParam);
    return 0;
}

// ---- Decor operations ---------------------------------------------------

void CDecorHit::Activate() {
    m_highlighted = m_refreshNeeded = m_hoverGuard = false;
    m_enabled = true;
    CDecorObject::Activate();
}

void CDecorHit::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

void CDecorHit::GetLocalRect(CIntRect& rect) const { rect = CIntRect{0, 0, m_width, m_height}; }

// Tells whether the area could be hit at all under `state`, without a point and without asking
// m_hold.
bool CDecorHit::IsHittable(const CDrawState& state) const {
    if (GetHitMode() == kHitNone || !IsVisible()) return false;
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    CDrawState composed = state;
    composed.Compose(local);
    return !IsDegenerateTransform(composed);
}

bool CDecorHit::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    // Without m_hold the area is left out of ordinary hit tests, yet hovering still works, since
    // IsCursorInside does not ask for it.
    if (!force && (!m_hold || GetHitMode() == kHitNone)) return false;
    if (!IsVisible()) return false;
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    CDrawState composed = state;
    composed.Compose(local);
    if (IsDegenerateTransform(composed)) return false;
    InverseMapPoint(composed, composed.translateOnly, x, y);
    return AreaContains(force ? kHitRect : GetHitMode(), m_width, m_height, x, y);
}

void CDecorHit::BeginFrame() {
    // A highlighted area is tested again each frame, so it notices the cursor leaving even without
    // a mouse message.
    if (m_highlighted) m_refreshNeeded = true;
    CDecorObject::BeginFrame();
}

void CDecorHit::PrepareDraw(const CDrawState& state) {
    CDecorObject::PrepareDraw(state);
    // A change in the tree may have moved the area under a resting cursor.
    if (HasDirtyTree()) m_refreshNeeded = true;
}

void CDecorHit::StepActions(uint32_t milliseconds) {
    if (m_refreshNeeded) {
        if (!m_hoverGuard) UpdateHover(true);
        m_refreshNeeded = false;
    }
    CDecorObject::StepActions(milliseconds);
}

void CDecorHit::Pause() {
    // Drops the highlight first, so "OnHit_UnFocus" is raised before the base class pauses.
    UnFocus();
    CDecorObject::Pause();
}

void CDecorHit::Resume() {
    m_refreshNeeded = true;
    CDecorObject::Resume();
}
