/*
 * Holds the process-wide pointers through which core code reaches the main window, and sorts
 * window messages by input device. The pointers are plain variables without lock or ownership, so
 * they must be cleared before the object behind them is destroyed.
 */
#include "core/MainWindowLink.h"

#include "platform/WindowMessages.h"

namespace {
CMainWindowLink* s_link = nullptr;
CMainWindowInput* s_input = nullptr;
} // namespace

void SetMainWindowLink(CMainWindowLink* link) { s_link = link; }

CMainWindowLink* GetMainWindowLink() { return s_link; }

void SetMainWindowInput(CMainWindowInput* window) { s_input = window; }

CMainWindowInput* GetMainWindowInput() { return s_input; }

bool IsButtonDownMessage(uint32_t message) {
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

EInputSource InputSourceOfMessage(uint32_t message, intptr_t lParam, CIntPoint last) {
    if (IsButtonDownMessage(message) || message == WM_NCMOUSEMOVE || message == WM_MOUSEWHEEL) {
        return EInputSource::kMouse;
    }
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) {
        return EInputSource::kKeyboard;
    }
    // A move message alone is no proof of movement: with the last position at (10, 20), another
    // move to (10, 20) leaves the source unchanged.
    if (message == WM_MOUSEMOVE && (PointX(lParam) != last.x || PointY(lParam) != last.y)) {
        return EInputSource::kMouse;
    }
    return EInputSource::kUnchanged;
}
