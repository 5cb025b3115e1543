#include "core/CMouseHook.h"

#include "core/CKeyTranslator.h"
#include "core/CSystemConfig.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "core/Saturate.h"
#include "core/WindowMessages.h"

#include <climits>

bool CMouseHook::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    using namespace WindowMessage;
    switch (message) {
    case kMouseMove:
    case kMouseWheel:
    case kNcMouseMove:
    case kNcActivate:
        ShowAndReset();
        break;
    case kLButtonDown:
    case kNcLButtonDown:
    case kLButtonUp:
    case kLButtonDblClk:
    case kNcLButtonUp:
    case kNcLButtonDblClk:
        m_leftDown = message == kLButtonDown || message == kNcLButtonDown;
        ShowAndReset();
        break;
    case kRButtonDown:
    case kNcRButtonDown:
    case kRButtonUp:
    case kRButtonDblClk:
    case kNcRButtonUp:
    case kNcRButtonDblClk:
        m_rightDown = message == kRButtonDown || message == kNcRButtonDown;
        ShowAndReset();
        break;
    case kMButtonDown:
    case kNcMButtonDown:
    case kMButtonUp:
    case kMButtonDblClk:
    case kNcMButtonUp:
    case kNcMButtonDblClk:
        m_middleDown = message == kMButtonDown || message == kNcMButtonDown;
        ShowAndReset();
        break;
    case kExitMenuLoop:
        // The menu ate the button releases.
        m_leftDown = m_middleDown = m_rightDown = false;
        break;
    case kActivate:
    case kActivateApp:
        if (IsDeactivation(message, wParam)) {
            if (CMainWindowLink* window = GetMainWindowLink())
                window->SetCursorVisible(true);
            m_leftDown = m_middleDown = m_rightDown = false;
        }
        ShowAndReset();
        break;
    default:
        break;
    }
    return false;
}

void CMouseHook::ShowAndReset() {
    if (m_cursorHidden) {
        if (CMainWindowLink* window = GetMainWindowLink())
            window->SetCursorVisible(true);
        m_cursorHidden = false;
    }
    m_idleTime = 0;
}

void CMouseHook::Reset() {
    m_idleTime = 0;
    m_cursorHidden = m_leftDown = m_middleDown = m_rightDown = false;
}

void CMouseHook::UpdateIdle(uint32_t elapsed) {
    if (!GetSystemConfig().settings.IsHideCursor || m_cursorHidden) {
        m_idleTime = 0;
        return;
    }
    CMainWindowLink* window = GetMainWindowLink();
    if (!window)
        return;
    const CIntPoint cursor = window->GetCursorPos();
    const CIntRect frame = window->GetWindowRect();
    if (cursor.x < frame.left || cursor.x >= frame.right || cursor.y < frame.top || cursor.y >= frame.bottom)
        return;
    // Saturating: a long rest must not wrap the count negative.
    const int64_t idle = static_cast<int64_t>(m_idleTime) + elapsed;
    m_idleTime = idle > INT32_MAX ? INT32_MAX : static_cast<int32_t>(idle);
    if (m_idleTime >= kHideAfterMs) {
        window->SetCursorVisible(false);
        m_cursorHidden = true;
    }
}

CIntPoint ScreenToWindowPoint(CIntPoint screen) {
    const CMainWindowLink* window = GetMainWindowLink();
    if (!window)
        return screen;
    const CIntPoint client = window->ScreenToClient(screen);
    double scaleX, scaleY, offsetX, offsetY;
    window->GetMouseScale(scaleX, scaleY, offsetX, offsetY);
    if (scaleX == 0 || scaleY == 0)
        return {0, 0};
    return {SaturateToInt32((client.x - offsetX) / scaleX), SaturateToInt32((client.y - offsetY) / scaleY)};
}

CIntPoint WindowToScreenPoint(CIntPoint offScreen) {
    const CMainWindowLink* window = GetMainWindowLink();
    if (!window)
        return offScreen;
    double scaleX, scaleY, offsetX, offsetY;
    window->GetMouseScale(scaleX, scaleY, offsetX, offsetY);
    CIntPoint client{0, 0};
    if (scaleX != 0 && scaleY != 0)
        client = {SaturateToInt32(SaturateToInt32(scaleX * offScreen.x) + offsetX),
                  SaturateToInt32(SaturateToInt32(scaleY * offScreen.y) + offsetY)};
    return window->ClientToScreen(client);
}

CIntPoint GetCursorPosInWindow() {
    const CMainWindowLink* window = GetMainWindowLink();
    return ScreenToWindowPoint(window ? window->GetCursorPos() : CIntPoint{});
}
