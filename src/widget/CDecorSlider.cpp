/*
 * Turns mouse, wheel, key and command input into an integer value and places the Head to match.
 * Each input path ends in SetValue, which rounds, clamps, stores and moves the Head; its answer
 * decides whether the caller raises change events. Presses set a flag and take the capture, and a
 * release, a deactivation or DropPress undoes both. Anything that may alter what lies under the
 * cursor sets m_refreshNeeded, and the next StepActions then repeats the hover test. Script
 * handlers run in the middle of many methods, so flags are set before events or checked again
 * after them.
 */
#include "widget/CDecorSlider.h"

#include "core/CMatrix3.h"
#include "core/ErrorBox.h"
#include "core/KeyState.h"
#include "graphics/draw/CDrawState.h"
#include "platform/WindowMessages.h"
#include "script/runtime/DecorPaths.h"
#include "decor/StageQueries.h"
#include "decor/focus/CFocusManager.h"
#include "widget/ButtonInput.h"
#include "widget/StringCommands.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSliderSource = 20712;
constexpr int32_t kKeyShift = 16;
constexpr int32_t kKeyPrior = 33; // Page Up
constexpr int32_t kKeyNext = 34;  // Page Down

// Relies on the arrow codes being consecutive from Left to Down, as the Windows virtual keys are.
bool IsArrowKey(int32_t key) { return key >= kKeyLeft && key <= kKeyDown; }

// Doubles beyond the int32 range saturate.
int32_t ToInt32(double v) {
    // Written as a negated comparison so that NaN also ends here and never reaches the cast, which
    // would be undefined for it.
    if (!(v > INT32_MIN)) return INT32_MIN;
    if (v >= INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(v);
}
} // namespace

CDecorSlider::CDecorSlider(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, bool tabStop,
                           int32_t tabOrder, const CVariant& notify, const CRange& range, bool vertical,
                           bool reverse)
    : CFocusableControl(0, 0, depth, scriptPath, classCommand, tabStop, tabOrder),
      m_notify(notify),
      m_range(range),
      m_vertical(vertical),
      m_reverse(reverse) {
    // The pitch is a divisor in RoundAndClamp, so it must not be 0.
    m_range.pitch = std::max(m_range.pitch, 1);
}

// Copies the settings but not the state: the clone has value 0, no press and no highlight until
// Activate gives it the initial value.
CDecorSlider::CDecorSlider(const CDecorSlider& other)
    : CFocusableControl(other),
      m_notify(other.m_notify),
      m_range(other.m_range),
      m_vertical(other.m_vertical),
      m_reverse(other.m_reverse) {}

// ---- Arithmetic ---------------------------------------------------------

int32_t CDecorSlider::RoundAndClamp(int32_t v, int32_t pitch, int32_t min, int32_t max) {
    // Multiples count from 0, not from min: with pitch 5, 7 gives floor(1.9) * 5 = 5 and 8 gives
    // floor(2.1) * 5 = 10. The clamp comes last, so a limit that is no multiple can still be
    // reached: with max 12, 13 rounds to 15 and is held at 12.
    const double rounded = std::floor(static_cast<double>(v) / pitch + 0.5) * pitch;
    if (rounded < min) return min;
    if (rounded > max) return max;
    return static_cast<int32_t>(rounded);
}

bool CDecorSlider::ValueAtPosition(double c, const CRange& range, int32_t& value) {
    // A track without length has no positions (and must not divide by 0).
    if (range.length <= 0 || !std::isfinite(c)) return false;
    // The subtraction is done in double because max - min can exceed int32. With -10..10 on 100
    // pixels, position 33 gives -10 + 6.6 = -3.4, truncated to -3. A position off the track gives
    // a value outside the range, which SetValue clamps later.
    const double span = static_cast<double>(range.max) - range.min;
    value = ToInt32(std::trunc(range.min + span * c / range.length));
    return true;
}

bool CDecorSlider::SetValue(int32_t value, bool forced) {
    const int32_t v = RoundAndClamp(value, m_range.pitch, m_range.min, m_range.max);
    // Forced calls go on with an unchanged value, because the Head may still have to be placed for
    // it.
    if (!forced && v == m_value) return false;
    m_value = v;
    CDecor* head = FindChild("Head");
    m_headPlaced = head != nullptr;
    // The value is already stored here. An empty range must stop before the division below, whose
    // divisor would be 0.
    if (!head || m_range.max <= m_range.min) return false;
    // The inverse of ValueAtPosition: in 0..100 on a track of 200 pixels, value 25 puts the Head
    // at 50.
    const double offset = (static_cast<double>(v) - m_range.min) * m_range.length /
                          (static_cast<double>(m_range.max) - m_range.min);
    if (m_vertical) {
        head->SetPosition(head->GetX(), offset);
    } else {
        head->SetPosition(offset, head->GetY());
    }
    // The Head may have moved under or away from a resting cursor, so the hover has to be tested
    // again.
    m_refreshNeeded = true;
    return true;
}

void CDecorSlider::SetRange(const CRange& range) {
    m_range = range;
    m_range.pitch = std::max(m_range.pitch, 1);
    m_value = range.init;
    // Forced, since m_value was just set to init and an unforced call could return before placing
    // the Head. It also rounds and clamps init.
    SetValue(m_value, true);
}

void CDecorSlider::SetValueAndNotify(int32_t value) {
    if (SetValue(value)) RaiseChanged();
}

// ---- Events -------------------------------------------------------------

bool CDecorSlider::RaiseNamed(const char* name) { return RaiseEvent(CCommand(name)); }

void CDecorSlider::DeliverChange(const CCommand& event) {
    // A string target is a path, resolved at each delivery; the other accepted types name decors
    // directly, and anything else is a fatal error.
    if (m_notify.GetCode() == kTypeString) {
        SendCommandByPath(m_notify.GetString(), event);
        return;
    }
    if (!IsDecorTargetType(m_notify.GetType())) {
        ThrowFatalError(kSliderSource, 1, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    // The callback takes a plain void pointer, hence the const_cast; the lambda only reads the
    // command.
    EvaluateDecorTargets(
        [](CDecor* decor, void* data) {
            decor->Command(*static_cast<const CCommand*>(data));
            return true;
        },
        m_notify, const_cast<CCommand*>(&event));
}

void CDecorSlider::RaiseChanged() {
    CCommand event("OnSlider_Changed");
    event.AddStringParam("name", GetName());
    event.AddIntParam("value", m_value);
    event.AddIntParam("min", m_range.min);
    event.AddIntParam("max", m_range.max);
    DeliverChange(event);
}

void CDecorSlider::RaiseChangedByControl() {
    CCommand event("OnSlider_ChangedByControl");
    event.AddStringParam("name", GetName());
    event.AddIntParam("value", m_value);
    DeliverChange(event);
}

void CDecorSlider::ReportMouseChange() {
    RaiseChangedByControl();
    RaiseChanged();
}

// ---- Value operations ---------------------------------------------------

void CDecorSlider::Enable() {
    if (m_enabled) return;
    m_enabled = true;
    RaiseNamed("OnSlider_Enable");
    m_refreshNeeded = true;
}

void CDecorSlider::Disable() {
    m_barHighlighted = false;
    if (!m_enabled) return;
    m_enabled = false;
    const CCommand event("OnSlider_Disable");
    if (HasEvent(event.GetName())) RunScriptFunction(event);
}

void CDecorSlider::Step(int32_t delta, const char* event) {
    if (!m_enabled) return;
    // Added in 64 bits and then clamped, so a large page near the end of int32 saturates instead
    // of wrapping to the other side.
    const int64_t target = static_cast<int64_t>(m_value) + delta;
    // No event is raised for a step that changes nothing, such as LineInc at the maximum.
    // Otherwise the new value is already stored when the step's own event runs.
    if (!SetValue(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)))) return;
    RaiseNamed(event);
    RaiseChanged();
}

void CDecorSlider::LineDec() { Step(-m_range.pitch, "OnSlider_LineDec"); }
void CDecorSlider::LineInc() { Step(m_range.pitch, "OnSlider_LineInc"); }
void CDecorSlider::PageDec() { Step(-m_range.page, "OnSlider_PageDec"); }
void CDecorSlider::PageInc() { Step(m_range.page, "OnSlider_PageInc"); }

void CDecorSlider::Scroll(int32_t notches) {
    if (m_reverse) notches = -notches;
    // With value 50 and pitch 5, two notches give 40, or 60 when reversed. Unlike Step this raises
    // no line event, only the change.
    const int64_t target = static_cast<int64_t>(m_value) - static_cast<int64_t>(m_range.pitch) * notches;
    if (SetValue(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)))) RaiseChanged();
}

bool CDecorSlider::LocalCursor(double x, double y, double& localX, double& localY) {
    CDrawState global;
    GetGlobalTransform(global);
    if (!global.IsVisible()) return false;
    // The track is measured in the slider's own coordinates, so the point goes through the inverse
    // of the global transform. Moved, scaled or rotated sliders thus need no special case.
    InverseMapPoint(global, global.translateOnly, x, y);
    localX = x;
    localY = y;
    return true;
}

void CDecorSlider::DragTo(double x, double y) {
    double lx = 0, ly = 0;
    if (!LocalCursor(x, y, lx, ly)) return;
    double c = m_vertical ? ly : lx;
    // Subtracting the grip offset keeps the grabbed point of the Head under the cursor: a Head at
    // 50 grabbed at 54 has offset 4, so a cursor at 74 asks for position 70. Moves during a Bar
    // press also come here, without an offset.
    if (m_headDragging) c -= m_vertical ? m_dragOffsetY : m_dragOffsetX;
    int32_t v = 0;
    if (!ValueAtPosition(c, m_range, v)) return;
    if (SetValue(v)) ReportMouseChange();
}

void CDecorSlider::JumpTo(double x, double y) {
    double lx = 0, ly = 0;
    if (!LocalCursor(x, y, lx, ly)) return;
    int32_t v = 0;
    if (!ValueAtPosition(m_vertical ? ly : lx, m_range, v)) return;
    // A snap of 0 turns snapping off. With snap 25, 40 becomes floor(2.1) * 25 = 50; SetValue then
    // still applies the pitch and the limits.
    if (m_range.snap != 0) {
        v = ToInt32(std::floor(static_cast<double>(v) / m_range.snap + 0.5) * m_range.snap);
    }
    if (SetValue(v)) ReportMouseChange();
}

// ---- Mouse --------------------------------------------------------------

bool CDecorSlider::MayReact() const {
    // Visibility is not part of this test; callers check it separately.
    return m_enabled && !IsLocked() && !IsSuspendedByGroup();
}

bool CDecorSlider::OnMouseDown(UINT message, int32_t x, int32_t y) {
    CScriptHost* host = GetHost();
    // The host decides which mouse buttons count as a click.
    if (!host || !host->IsExtraClick(message)) return false;
    // While one press is held, a second button cannot start another.
    if (!IsVisibleOnScreen() || !MayReact() || m_headDragging || m_barPressed) return false;
    CStage* stage = GetStage();
    std::string name;
    if (!stage || !StageHitTestAt(*stage, 0, name, x, y)) return false;
    const std::string full = GetFullName();
    // A click on the slider that may not be taken is still reported as handled, but it starts no
    // press.
    if ((IsNameAtOrBelow(name, full + "/Head") || IsNameAtOrBelow(name, full + "/Bar")) && !MayTakeClick(message)) {
        return true;
    }
    // Decors below the Head count as the Head, so it can be built from several parts.
    if (IsNameAtOrBelow(name, full + "/Head")) {
        PressHead(x, y);
        return true;
    }
    if (IsNameAtOrBelow(name, full + "/Bar")) {
        PressBar(x, y);
        return true;
    }
    return false;
}

void CDecorSlider::PressHead(int32_t x, int32_t y) {
    m_headDragging = true;
    AcquireControlCapture();
    double lx = 0, ly = 0;
    // Stays 0 when the cursor cannot be mapped or there is no Head, so no offset of an earlier
    // drag is reused.
    m_dragOffsetX = m_dragOffsetY = 0;
    if (LocalCursor(x, y, lx, ly)) {
        const CDecor* head = FindChild("Head");
        m_dragOffsetX = head ? lx - head->GetX() : 0;
        m_dragOffsetY = head ? ly - head->GetY() : 0;
    }
    RaiseNamed("OnSlider_HeadDown");
    // The handler just run may have ended the drag, for instance by pausing the slider, so the
    // flag is read again.
    if (m_headDragging) DragTo(x, y);
}

void CDecorSlider::PressBar(int32_t x, int32_t y) {
    m_barPressed = true;
    AcquireControlCapture();
    RaiseNamed("OnSlider_BarDown");
    // Checked again for the same reason as in PressHead.
    if (m_barPressed) JumpTo(x, y);
}

void CDecorSlider::ReleaseHead() {
    if (!m_headDragging) return;
    // Cleared before the capture is released and the event runs, so a nested call finds nothing
    // left to release.
    m_headDragging = false;
    m_refreshNeeded = true;
    ReleaseControlCapture();
    // The press ends in any case; only the event depends on the slider being visible, enabled and
    // unlocked.
    if (IsVisibleOnScreen() && m_enabled && !IsLocked()) RaiseNamed("OnSlider_HeadUp");
}

void CDecorSlider::ReleaseBar() {
    if (!m_barPressed) return;
    m_barPressed = false;
    m_refreshNeeded = true;
    ReleaseControlCapture();
    if (IsVisibleOnScreen() && m_enabled && !IsLocked()) RaiseNamed("OnSlider_BarUp");
}

void CDecorSlider::DropPress() {
    // The capture is released only if a press holds it, so the call is harmless without one.
    if (m_headDragging || m_barPressed) ReleaseControlCapture();
    m_headDragging = m_barPressed = false;
}

void CDecorSlider::HoverTest(bool overWindowOnly) {
    // The events below run script code that may lead back here; the guard stops a nested test from
    // working on half-updated highlights.
    if (m_hoverGuard) return;
    if (IsSuspendedByGroup() || !IsVisibleOnScreen() || !m_enabled || IsLocked()) return;
    if (!MayTestHover(*this)) return;
    m_hoverGuard = true;
    const std::string name = StageDecorNameAtMouse(*GetStage(), overWindowOnly);
    const std::string full = GetFullName();
    const bool head = IsNameAtOrBelow(name, full + "/Head");
    const bool bar = IsNameAtOrBelow(name, full + "/Bar");
    // Leaving is handled before entering, so a move from the Head to the Bar raises
    // "OnSlider_HeadUnFocus" before "OnSlider_BarFocus".
    if (!head && m_headHighlighted) {
        // While the flag passed here is set, TakeFocus returns early, which leaves the unfocus
        // event to this method.
        ClearFocusHolder(GetFocusManager(), this, m_clearingHolder);
        RaiseNamed("OnSlider_HeadUnFocus");
        m_headHighlighted = false;
    }
    if (!bar && m_barHighlighted) {
        ClearFocusHolder(GetFocusManager(), this, m_clearingHolder);
        RaiseNamed("OnSlider_BarUnFocus");
        m_barHighlighted = false;
    }
    if (head && !m_headHighlighted) {
        if (CFocusManager* focus = GetFocusManager()) focus->SetFocusedControl(this);
        RaiseNamed("OnSlider_HeadFocus");
        m_headHighlighted = true;
    }
    if (bar && !m_barHighlighted) {
        if (CFocusManager* focus = GetFocusManager()) focus->SetFocusedControl(this);
        RaiseNamed("OnSlider_BarFocus");
        m_barHighlighted = true;
    }
    m_hoverGuard = false;
}

int32_t CDecorSlider::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
        if (IsVisibleOnScreen() && MayReact()) {
            // During a press, moves change the value and leave the hover alone, so the Head stays
            // highlighted when the cursor strays from it.
            if (m_headDragging || m_barPressed) {
                DragTo(PointX(lParam), PointY(lParam));
            } else {
                HoverTest(false);
            }
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return OnMouseDown(message, PointX(lParam), PointY(lParam)) ? 1 : 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        // The hover is tested before the release: if the cursor has left the Head, its unfocus
        // event comes before "OnSlider_HeadUp". Any button going up ends the press, whichever one
        // began it.
        HoverTest(false);
        if (m_headDragging) {
            ReleaseHead();
        } else {
            ReleaseBar();
        }
        break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        // A low word of 0 means the window or application is being deactivated. The button may
        // then go up elsewhere, so the press is ended here.
        if (LowWord(wParam) == 0) {
            if (m_headDragging) {
                ReleaseHead();
            } else {
                ReleaseBar();
            }
            m_refreshNeeded = true;
        }
        break;
    case WM_MOUSEWHEEL:
        if (IsVisibleOnScreen() && MayReact() && (m_headHighlighted || m_barHighlighted)) {
            // The delta is signed and a notch is 120: a high word of 65416 must become -120, hence
            // the int16_t cast, and gives -1 notch. Smaller deltas divide to 0 but are still
            // reported as handled.
            Scroll(static_cast<int16_t>(HighWord(wParam)) / 120);
            return 1;
        }
        break;
    default:
        break;
    }
    return CFocusableControl::OnMessage(window, message, wParam, lParam);
}

// ---- String commands ----------------------------------------------------

void CDecorSlider::Command(const CCommand& command) {
    using Slider = CDecorSlider;
    // The page commands ignore m_reverse, which swaps only the Page Up and Page Down keys and the
    // wheel.
    static constexpr CStringCommand<Slider> kCommands[] = {
        {"Enable", [](Slider& s, const CCommand&) { s.Enable(); }},
        {"Disable", [](Slider& s, const CCommand&) { s.Disable(); }},
        {"Dec", [](Slider& s, const CCommand&) { s.LineDec(); }},
        {"Inc", [](Slider& s, const CCommand&) { s.LineInc(); }},
        {"PageUp", [](Slider& s, const CCommand&) { s.PageDec(); }},
        {"PageDec", [](Slider& s, const CCommand&) { s.PageDec(); }},
        {"PageDown", [](Slider& s, const CCommand&) { s.PageInc(); }},
        {"PageInc", [](Slider& s, const CCommand&) { s.PageInc(); }},
        {"SetHead",
         [](Slider& s, const CCommand& c) {
             // A missing or non-integer value counts as 0. SetValue is called directly, so this
             // command raises no change event.
             const CCommandParam* value = c.FindParam("value");
             s.SetValue(value && value->GetValue()->IsInt() ? value->GetValue()->GetInt() : 0);
         }},
    };
    if (!RunStringCommand(*this, command, kCommands)) CFocusableControl::Command(command);
}

void CDecorSlider::OnUnlock() {
    CFocusableControl::OnUnlock();
    // HoverTest does nothing while locked, so the highlights may be out of date by now.
    m_refreshNeeded = true;
}

// ---- Focus and groups ---------------------------------------------------

bool CDecorSlider::CanTakeFocus() const { return CFocusableControl::CanTakeFocus() && m_enabled; }

void CDecorSlider::GiveFocus() {
    if (m_headHighlighted) return;
    // Set before the event, so a nested call returns at the test above and the event is not
    // repeated.
    m_headHighlighted = true;
    RaiseNamed("OnSlider_HeadFocus");
}

void CDecorSlider::TakeFocus() {
    if (!m_headHighlighted || m_clearingHolder) return;
    m_headHighlighted = false;
    RaiseNamed("OnSlider_HeadUnFocus");
}

bool CDecorSlider::OnKeyDown(CFocusManager& manager, int32_t key) {
    // The base class sees arrow keys first, and only those it leaves go on to change the value.
    if (HandleArrowKey(manager, key)) return true;
    if (!CanTakeFocus()) return false;
    // Shift with an arrow key is left unhandled, so it never steps the value.
    if (IsArrowKey(key) && IsKeyDownAtMessageWhileActive(kKeyShift)) return false;
    if (key == kKeyPrior) {
        m_reverse ? PageInc() : PageDec();
        return true;
    }
    if (key == kKeyNext) {
        m_reverse ? PageDec() : PageInc();
        return true;
    }
    // Only the arrows along the track step the value; the other two fall through to the end.
    const int32_t lineDec = m_vertical ? kKeyUp : kKeyLeft;
    const int32_t lineInc = m_vertical ? kKeyDown : kKeyRight;
    if (key == lineDec) {
        LineDec();
        return true;
    }
    if (key == lineInc) {
        LineInc();
        return true;
    }
    CScriptHost* host = GetHost();
    // The host's extra keys are reported as handled, though they change nothing here.
    return host && host->IsExtraKey(key);
}

bool CDecorSlider::OnKeyUp(CFocusManager& manager, int32_t key) {
    (void)manager, (void)key;
    return false;
}

void CDecorSlider::SuspendByGroup() {
    CFocusableControl::SuspendByGroup();
    // The suspended slider would ignore further moves, so a held press is dropped without its up
    // event.
    DropPress();
}

void CDecorSlider::ResumeByGroup() {
    m_refreshNeeded = true;
    CFocusableControl::ResumeByGroup();
}

// ---- Decor operations ---------------------------------------------------

void CDecorSlider::Activate() {
    // State is reset before the base activation, which can run script code, so that code finds an
    // enabled slider at its initial value with no press left over.
    m_headDragging = m_barPressed = m_headHighlighted = m_barHighlighted = false;
    m_refreshNeeded = m_hoverGuard = false;
    m_enabled = true;
    m_value = m_range.init;
    CFocusableControl::Activate();
    // Forced, because m_value already holds init and an equal value would otherwise return before
    // rounding and placing the Head.
    SetValue(m_value, true);
    RaiseNamed("OnSlider_Create");
}

void CDecorSlider::Destroy() {
    // The capture goes back before the base class tears the control down.
    DropPress();
    CFocusableControl::Destroy();
}

void CDecorSlider::Release() {
    if (!IsActive()) return;
    DropPress();
    CFocusableControl::Release();
}

void CDecorSlider::BeginFrame() {
    // While a part is highlighted the hover is tested again each frame, since decors can move or
    // disappear under a resting cursor without any mouse message.
    if (m_headHighlighted || m_barHighlighted) m_refreshNeeded = true;
    CFocusableControl::BeginFrame();
}

void CDecorSlider::StepActions(uint32_t milliseconds) {
    // The script makes the Head after the slider, so activation could not
    // place it: it goes to the value as soon as it exists.
    if (!m_headPlaced && FindChild("Head")) SetValue(m_value, true);
    if (m_refreshNeeded) {
        // A frame can be stepped from inside a hover event; the nested test is then skipped.
        if (!m_hoverGuard) HoverTest(true);
        m_refreshNeeded = false;
    }
    CFocusableControl::StepActions(milliseconds);
}

void CDecorSlider::Pause() {
    DropPress();
    CFocusableControl::Pause();
}

void CDecorSlider::Resume() {
    // No hover was followed during the pause, so the first step afterwards tests it again.
    m_refreshNeeded = true;
    CFocusableControl::Resume();
}
