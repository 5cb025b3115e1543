/*
 * Tracks mouse buttons and cursor rest from window messages, and converts points between the
 * screen and the off-screen picture. HandleMessage restarts the idle count on mouse and activation
 * messages, while UpdateIdle adds frame time to it and hides the cursor once the limit is reached.
 * The free functions share a logical pointer that SetCursorPosInWindow stores when the cursor
 * cannot be warped and that GetCursorPosInWindow prefers until a mouse move clears it.
 */
#include "core/CMouseHook.h"

#include "core/CKeyTranslator.h"
#include "core/CSystemConfig.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "core/Saturate.h"
#include "core/EngineMessages.h"

#include <climits>

namespace {
// Where the cursor stands for the program when the desktop would not move it.
bool g_logicalSet = false;
// Read only while g_logicalSet is true; clearing the flag leaves the old value here.
CIntPoint g_logical;
} // namespace

bool CMouseHook::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
        ClearLogicalPointer();
        ShowAndReset();
        break;
    case WM_MOUSEWHEEL:
    case WM_NCMOUSEMOVE:
    case WM_NCACTIVATE:
        ShowAndReset();
        break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
        // Client and non-client messages share one flag, so a button pressed in the client area
        // and released over the title bar still ends as up.
        m_leftDown = message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN;
        ShowAndReset();
        break;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
        m_rightDown = message == WM_RBUTTONDOWN || message == WM_NCRBUTTONDOWN;
        ShowAndReset();
        break;
    case WM_MBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK:
        m_middleDown = message == WM_MBUTTONDOWN || message == WM_NCMBUTTONDOWN;
        ShowAndReset();
        break;
    case WM_CONFIG_CHANGED:
        // Hiding switched off: a cursor hidden by the rest comes back at once.
        if (static_cast<int32_t>(wParam) == SettingNumber::kIsHideCursor && lParam == 0) ShowAndReset();
        break;
    case WM_EXITMENULOOP:
        // The menu ate the button releases.
        m_leftDown = m_middleDown = m_rightDown = false;
        break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        // The releases may go to another window once this one is inactive, so the flags are
        // dropped here rather than left stuck down.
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

// The window is called only if this hook hid the cursor, but the idle count restarts either way.
void CMouseHook::ShowAndReset() {
    if (m_cursorHidden) {
        if (CMainWindowLink* window = GetMainWindowLink())
            window->SetCursorVisible(true);
        m_cursorHidden = false;
    }
    m_idleTime = 0;
}

// Changes only the fields and does not ask the window to show anything. ShowAndReset acts only
// while m_cursorHidden is set, so a caller that wants a hidden cursor back calls it before this.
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
    // Outside the frame the count pauses and keeps its value. The right and bottom edges count as
    // outside.
    if (cursor.x < frame.left || cursor.x >= frame.right || cursor.y < frame.top || cursor.y >= frame.bottom)
        return;
    // Saturating: a long rest must not wrap the count negative.
    const int64_t idle = static_cast<int64_t>(m_idleTime) + elapsed;
    m_idleTime = idle > INT32_MAX ? INT32_MAX : static_cast<int32_t>(idle);
    // With 16 ms frames the count is 2992 after 187 frames and 3008 after 188, so the cursor goes
    // on the 188th.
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
    // A zero scale would divide by zero below. With scale 2 and offset 10, client x 110 gives (110
    // - 10) / 2 = 50.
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
    // Stays at the client area's origin when a scale is zero. Otherwise the scaled value becomes
    // an integer before the offset is added, whereas SetCursorPosInWindow converts only the sum,
    // so fractional scales can give a different pixel.
    CIntPoint client{0, 0};
    if (scaleX != 0 && scaleY != 0)
        client = {SaturateToInt32(SaturateToInt32(scaleX * offScreen.x) + offsetX),
                  SaturateToInt32(SaturateToInt32(scaleY * offScreen.y) + offsetY)};
    return window->ClientToScreen(client);
}

CIntPoint GetCursorPosInWindow() {
    if (g_logicalSet) return g_logical;
    const CMainWindowLink* window = GetMainWindowLink();
    return ScreenToWindowPoint(window ? window->GetCursorPos() : CIntPoint{});
}

bool SetCursorPosInWindow(CIntPoint offScreen) {
    CMainWindowLink* window = GetMainWindowLink();
    if (window) {
        double scaleX, scaleY, offsetX, offsetY;
        window->GetMouseScale(scaleX, scaleY, offsetX, offsetY);
        const CIntPoint client{SaturateToInt32(scaleX * offScreen.x + offsetX),
                               SaturateToInt32(scaleY * offScreen.y + offsetY)};
        if (window->WarpCursor(client)) {
            // The desktop's cursor now stands at the point, so an older logical pointer must not
            // mask it.
            g_logicalSet = false;
            return true;
        }
    }
    // Reached without a window as well as after a refused warp.
    g_logical = offScreen;
    g_logicalSet = true;
    return false;
}

bool GetLogicalPointer(CIntPoint& offScreen) {
    // offScreen keeps the caller's value when no logical pointer is set.
    if (g_logicalSet) offScreen = g_logical;
    return g_logicalSet;
}

void ClearLogicalPointer() { g_logicalSet = false; }
