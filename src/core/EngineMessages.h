#pragma once
#include "platform/WindowMessages.h"

// The engine's own messages to the main window, numbered after WM_APP.
constexpr UINT WM_CONFIG_CHANGED = WM_APP + 1;     // wParam setting number, lParam value
constexpr UINT WM_BEFORE_SCREEN_MODE = WM_APP + 2; // lParam the configured mode
constexpr UINT WM_AFTER_SCREEN_MODE = WM_APP + 3;
constexpr UINT WM_BACK_TO_WINDOW = WM_APP + 4; // wParam kScreenModeFailed when the mode could not be had
constexpr WPARAM kScreenModeFailed = 1;
constexpr UINT WM_MONITOR_CHANGED = WM_APP + 5;
constexpr UINT WM_KEY_PRESSED = WM_APP + 10; // wParam virtual-key code
constexpr UINT WM_KEY_REPEATED = WM_APP + 11;
constexpr UINT WM_KEY_RELEASED = WM_APP + 12;
