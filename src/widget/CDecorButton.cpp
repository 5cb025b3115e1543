#include "widget/CDecorButton.h"
#include "widget/CDecorButtonEx.h"

#include "core/Timing.h"
#include "platform/WindowMessages.h"
#include "script/value/CCommand.h"
#include "decor/StageQueries.h"
#include "decor/focus/CFocusManager.h"
#include "widget/ButtonInput.h"
#include "widget/StringCommands.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

CDecorButton::CDecorButton(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, bool tabStop,
                           int32_t tabOrder, int32_t pressBegin, int32_t pressCycle)
    : CFocusableControl(0, 0, depth, scriptPath, classCommand, tabStop, tabOrder),
      m_pressBegin(pressBegin),
      m_pressCycle(pressCycle) {}

CDecorButton::CDecorButton(const CDecorButton& other)
    : CFocusableControl(other), m_pressBegin(other.m_pressBegin), m_pressCycle(other.m_pressCycle) {}

namespace {
// The lit buttons of every stage: a lit button rests like any other, and
// its stage has the resting ones test their hover at each frame.
std::vector<CDecorButton*>& LitButtons() {
    // Never destroyed: a button freed at exit still leaves it.
    static auto* lit = new std::vector<CDecorButton*>;
    return *lit;
}
} // namespace

CDecorButton::~CDecorButton() { SetHighlighted(false); }

void CDecorButton::SetHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    std::vector<CDecorButton*>& lit = LitButtons();
    if (highlighted) lit.push_back(this);
    else lit.erase(std::find(lit.begin(), lit.end(), this));
}

const std::vector<CDecorButton*>& GetLitButtons() { return LitButtons(); }

void RetestRestingLitButtons(const CStage& stage) {
    const std::vector<CDecorButton*>& lit = LitButtons();
    if (lit.empty()) return;
    // A test may run scripts that light, darken or delete buttons (or run a
    // dialog's frames inside): each one taken from a copy of its own is
    // tested only while it is still lit.
    const std::vector<CDecorButton*> taken = lit;
    for (CDecorButton* button : taken) {
        if (std::find(lit.begin(), lit.end(), button) == lit.end()) continue;
        // An awake button tests itself in the frame's update, as it always
        // did; a resting one would not be stepped at all.
        if (button->GetStage() != &stage || !button->IsRestingTree()) continue;
        button->HoverTest(true);
    }
}

int32_t CDecorButton::DuePressCount(int64_t heldMs, int32_t begin, int32_t cycle, int32_t raised) {
    if (begin <= 0) return raised;
    if (cycle > 0) {
        // Truncating towards zero, so a hold shorter than `begin` gives 0.
        const int64_t n = (heldMs - begin) / cycle;
        return n > raised ? static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)) : raised;
    }
    return heldMs > begin && raised == 0 ? 1 : raised;
}

// ---- Events -------------------------------------------------------------

bool CDecorButton::RaiseNamed(const char* name) { return RaiseEvent(CCommand(name)); }

void CDecorButton::RaiseCreate() { RaiseNamed("OnButton_Create"); }
void CDecorButton::RaiseDestroy() { RaiseNamed("OnButton_Destroy"); }
void CDecorButton::RaiseEnable() { RaiseNamed("OnButton_Enable"); }
void CDecorButton::RaiseFocus() { RaiseNamed("OnButton_Focus"); }
void CDecorButton::RaiseUnFocus() { RaiseNamed("OnButton_UnFocus"); }
void CDecorButton::RaiseDown() { RaiseNamed("OnButton_Down"); }
void CDecorButton::RaiseUp() { RaiseNamed("OnButton_Up"); }
void CDecorButton::RaisePress() { RaiseNamed("OnButton_Press"); }
void CDecorButton::RaisePressLock() { RaiseNamed("OnButton_PressLock"); }
void CDecorButton::RaisePressRelease() { RaiseNamed("OnButton_PressRelease"); }
bool CDecorButton::RaiseWheelUp() { return RaiseNamed("OnButton_WheelUp"); }
bool CDecorButton::RaiseWheelDown() { return RaiseNamed("OnButton_WheelDown"); }

// ---- State operations ---------------------------------------------------

void CDecorButton::Enable() {
    WakeTree();
    if (IsLocked() || m_enabled) return;
    m_enabled = true;
    m_refreshNeeded = true;
    RaiseEnable();
    if (HasFocus()) Focus();
}

void CDecorButton::Disable() {
    WakeTree();
    if (IsLocked() || !m_enabled) return;
    SetHighlighted(false);
    if (m_pressed) {
        m_pressed = false;
        ReleaseControlCapture();
        if (!m_pressLocked) m_refreshNeeded = true;
    }
    m_enabled = false;
    const CCommand event("OnButton_Disable");
    if (HasEvent(event.GetName())) RunScriptFunction(event);
    NotifyDisable();
}

void CDecorButton::PressDown() {
    WakeTree();
    if (!IsUsable() || m_pressed) return;
    Focus();
    m_pressed = true;
    m_pressTime = GetTimeMs();
    m_repeatCount = 0;
    AcquireControlCapture();
    RaiseDown();
}

void CDecorButton::PressUp() {
    WakeTree();
    if (!m_pressed) return;
    m_pressed = false;
    ReleaseControlCapture();
    if (!IsUsable()) return;
    m_refreshNeeded = true;
    RaiseUp();
}

void CDecorButton::Focus() {
    if (!IsUsable() || m_highlighted) return;
    WakeTree();
    if (CFocusManager* focus = GetFocusManager()) focus->SetFocusedControl(this);
    SetHighlighted(true);
    RaiseFocus();
}

void CDecorButton::UnFocus() {
    if (!IsUsable() || !m_highlighted) return;
    WakeTree();
    ClearFocusHolder(GetFocusManager(), this, m_clearingHolder);
    SetHighlighted(false);
    RaiseUnFocus();
}

void CDecorButton::PressLock() {
    WakeTree();
    if (!m_enabled || IsLocked() || m_pressLocked) return;
    m_pressLocked = true;
    SetHighlighted(false);
    if (m_pressed) {
        m_pressed = false;
        ReleaseControlCapture();
    }
    RaisePressLock();
}

void CDecorButton::PressRelease() {
    WakeTree();
    if (!m_enabled || IsLocked() || !m_pressLocked) return;
    m_pressLocked = false;
    m_refreshNeeded = true;
    RaisePressRelease();
    if (HasFocus()) Focus();
}

void CDecorButton::DropPress() {
    if (!m_pressed) return;
    m_pressed = false;
    ReleaseControlCapture();
}

// A hover that changes nothing leaves a resting button at rest: Focus and
// UnFocus wake it when the light comes on or goes off.
void CDecorButton::HoverTest(bool overWindowOnly) {
    if (m_hoverGuard) return;
    if (m_pressLocked || IsSuspendedByGroup() || !IsVisibleOnScreen() || !m_enabled || IsLocked()) return;
    if (!MayTestHover(*this)) return;
    m_hoverGuard = true;
    const std::string name = StageDecorNameAtMouse(*GetStage(), overWindowOnly);
    if (IsNameAtOrBelow(name, *this)) {
        Focus();
    } else {
        UnFocus();
    }
    m_hoverGuard = false;
}

bool CDecorButton::MouseDown(UINT message, int32_t x, int32_t y) {
    CScriptHost* host = GetHost();
    if (!host || !host->IsExtraClick(message)) return false;
    if (IsSuspendedByGroup() || m_pressed || !m_enabled || IsLocked() || m_pressLocked) return false;
    if (!IsVisibleOnScreen()) return false;
    CStage* stage = GetStage();
    std::string name;
    if (!stage || !StageHitTestAt(*stage, 0, name, x, y) || !IsNameAtOrBelow(name, *this)) return false;
    if (MayTakeClick(message)) PressDown();
    return true;
}

void CDecorButton::StepAutomaticPress() {
    if (!m_pressed || m_pressBegin <= 0) return;
    const int64_t held = static_cast<uint32_t>(GetTimeMs() - m_pressTime);
    const int32_t due = DuePressCount(held, m_pressBegin, m_pressCycle, m_repeatCount);
    // Each press may run script that releases or destroys the button.
    while (m_repeatCount < due && m_pressed) {
        ++m_repeatCount;
        RaisePress();
    }
}

// ---- String commands ----------------------------------------------------

void CDecorButton::Command(const CCommand& command) {
    WakeTree();
    using Button = CDecorButton;
    static constexpr CStringCommand<Button> kCommands[] = {
        {"Enable", [](Button& b, const CCommand&) { b.Enable(); }},
        {"Disable", [](Button& b, const CCommand&) { b.Disable(); }},
        {"ButtonPush",
         [](Button& b, const CCommand&) {
             b.PressDown();
             b.PressUp();
         }},
        {"ButtonDown", [](Button& b, const CCommand&) { b.PressDown(); }},
        {"ButtonUp", [](Button& b, const CCommand&) { b.PressUp(); }},
        {"ButtonFocus", [](Button& b, const CCommand&) { b.Focus(); }},
        {"ButtonUnFocus", [](Button& b, const CCommand&) { b.UnFocus(); }},
        {"ButtonPressLock", [](Button& b, const CCommand&) { b.PressLock(); }},
        {"ButtonPressRelease", [](Button& b, const CCommand&) { b.PressRelease(); }},
        {"HoverTest", [](Button& b, const CCommand&) { b.HoverTest(true); }},
    };
    if (!RunStringCommand(*this, command, kCommands)) CFocusableControl::Command(command);
}

void CDecorButton::OnUnlock() {
    WakeTree();
    CFocusableControl::OnUnlock();
    m_refreshNeeded = true;
}

// ---- Focus and groups ---------------------------------------------------

bool CDecorButton::CanTakeFocus() const {
    return CFocusableControl::CanTakeFocus() && m_enabled && !m_pressLocked;
}

void CDecorButton::GiveFocus() {
    WakeTree();
    if (m_highlighted) return;
    SetHighlighted(true);
    RaiseFocus();
}

void CDecorButton::TakeFocus() {
    WakeTree();
    // A press the focus leaves could never see its key coming up: it ends
    // silently and lets the capture go.
    if (!m_clearingHolder) DropPress();
    if (!m_highlighted || m_clearingHolder) return;
    SetHighlighted(false);
    RaiseUnFocus();
}

bool CDecorButton::OnKeyDown(CFocusManager& manager, int32_t key) {
    WakeTree();
    CScriptHost* host = GetHost();
    // A press starts with the key going down on the button: a key held
    // since before the button had the light (one that skipped the title's
    // opening, say) repeats without pressing it, or its release would.
    if (CanTakeFocus() && !m_pressed && !manager.IsKeyRepeat() && host && host->IsExtraKey(key)) {
        PressDown();
        return true;
    }
    return HandleArrowKey(manager, key);
}

bool CDecorButton::OnKeyUp(CFocusManager& manager, int32_t key) {
    WakeTree();
    (void)manager;
    CScriptHost* host = GetHost();
    if (m_pressed && host && host->IsExtraKey(key)) PressUp();
    return false;
}

void CDecorButton::SuspendByGroup() {
    WakeTree();
    CFocusableControl::SuspendByGroup();
    if (!m_pressed) return;
    DropPress();
    if (IsUsable()) m_refreshNeeded = true;
}

void CDecorButton::ResumeByGroup() {
    WakeTree();
    m_refreshNeeded = true;
    CFocusableControl::ResumeByGroup();
}

// ---- Window messages ----------------------------------------------------

int32_t CDecorButton::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every control hears every mouse move; only the hover test's answer
    // may wake it, or one move would wake every button on the screen.
    if (message != WM_MOUSEMOVE) WakeTree();
    switch (message) {
    case WM_MOUSEMOVE:
        HoverTest(false);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return MouseDown(message, PointX(lParam), PointY(lParam)) ? 1 : 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        HoverTest(false);
        if (m_pressed) PressUp();
        break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        if (LowWord(wParam) == 0 && m_pressed) PressUp();
        m_refreshNeeded = true;
        break;
    case WM_MOUSEWHEEL: {
        if (!IsVisibleOnScreen() || !m_enabled || IsLocked() || IsSuspendedByGroup() || !m_highlighted) break;
        const int32_t notches = static_cast<int16_t>(HighWord(wParam)) / 120;
        if (notches > 0 && RaiseWheelUp()) return 1;
        if (notches < 0 && RaiseWheelDown()) return 1;
        break;
    }
    default:
        break;
    }
    return CFocusableControl::OnMessage(window, message, wParam, lParam);
}

// ---- Decor operations ---------------------------------------------------

void CDecorButton::Activate() {
    m_enabled = true;
    m_pressed = m_pressLocked = m_refreshNeeded = m_hoverGuard = false;
    SetHighlighted(false);
    CFocusableControl::Activate();
    // The light lost with the button this one replaces: step at least
    // once so it can be taken back (a new button may rest at once).
    if (CFocusManager* focus = GetFocusManager(); focus && !focus->GetLostFocus().empty()) m_refreshNeeded = true;
    RaiseCreate();
}

void CDecorButton::Destroy() {
    RaiseDestroy();
    DropPress();
    CFocusableControl::Destroy();
}

void CDecorButton::Release() {
    if (!IsActive()) return;
    NotifyRelease();
    DropPress();
    CFocusableControl::Release();
}

void CDecorButton::BeginFrame() {
    // A resting lit button is tested by its stage at the frame's start
    // (RetestRestingLitButtons) instead.
    if (m_highlighted && !IsRestingTree()) m_refreshNeeded = true;
    CFocusableControl::BeginFrame();
}

void CDecorButton::PrepareDraw(const CDrawState& state) {
    // Nothing in a resting subtree is dirty.
    if (IsRestingTree()) return;
    CFocusableControl::PrepareDraw(state);
    if (HasDirtyTree()) m_refreshNeeded = true;
}

void CDecorButton::StepActions(uint32_t milliseconds) {
    // A button built anew in the place of the one the keys had lit takes
    // the light back, so a rebuilt list or panel keeps the player's place.
    if (CFocusManager* focus = GetFocusManager(); focus && !focus->GetLostFocus().empty() && !m_highlighted) {
        (void)focus->OfferLostFocus(this);
    }
    if (m_refreshNeeded) {
        if (!m_hoverGuard) HoverTest(true);
        m_refreshNeeded = false;
    }
    StepOwnActions(milliseconds);
    StepAutomaticPress();
}

bool CDecorButton::GetSelfHitBox(const CDrawState& state, CIntRect& box) const {
    (void)state;
    box = CIntRect();
    const std::type_info& type = typeid(*this);
    return type == typeid(CDecorButton) || type == typeid(CDecorButtonEx);
}

bool CDecorButton::IsFramePassIdleWhileResting() const {
    const std::type_info& type = typeid(*this);
    return type == typeid(CDecorButton) || type == typeid(CDecorButtonEx);
}

bool CDecorButton::IsAtRest() const {
    const std::type_info& type = typeid(*this);
    return (type == typeid(CDecorButton) || type == typeid(CDecorButtonEx)) && !m_pressed &&
           !m_refreshNeeded && !m_hoverGuard && IsControlAtRest();
}

void CDecorButton::Pause() {
    DropPress();
    CFocusableControl::Pause();
}

void CDecorButton::Resume() {
    m_refreshNeeded = true;
    CFocusableControl::Resume();
}
