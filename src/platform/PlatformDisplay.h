#pragma once
#include <string>
#include <vector>

class CPlatformWindow;

// The desktop's monitors and the mouse cursor, for placing the main window
// and its menu bar (display modes and full screen belong to the video
// layer). Without a display (headless) a fixed desktop stands in: the
// monitors set by PlatformSetHeadlessMonitors, by default one of
// 1920 x 1080, and the cursor set by PlatformSetHeadlessCursor.

struct CPlatformMonitor {
    std::string name; // UTF-8
    int x = 0, y = 0, width = 0, height = 0;
};

std::vector<CPlatformMonitor> PlatformListMonitors();
// The cursor in desktop pixels; false when unknown.
bool PlatformGetCursorPosition(int& x, int& y);
// Whether the cursor is over `window` and no other window (the desktop's
// mouse focus); headless: what PlatformSetHeadlessMouseFocus set (true).
bool PlatformHasMouseFocus(const CPlatformWindow* window);
// The cursor's position in the window's client area, as the window's own
// mouse events give it; false when the cursor is not over the window (or
// there is no desktop). Screen positions built from the desktop's idea of
// where the window lies can be off by its frame.
bool PlatformGetCursorInWindow(const CPlatformWindow* window, int& x, int& y);
// Moves the cursor to a point of `window`'s client area; false when the
// desktop refuses (some never let a program move the pointer) or there is
// no desktop.
bool PlatformWarpCursorInWindow(CPlatformWindow* window, int x, int y);
// The largest client size `window` can usefully take: no more than the
// usable area (without the desktop's panels and the window's frame) of the
// largest monitor, nor than the renderer's largest picture.
void PlatformGetLargestClientSize(const CPlatformWindow* window, int& width, int& height);
// The desktop's frame around `window`'s client area (its title bar in
// `top`); zeros while the desktop has not said (before the window is shown,
// or without a window manager).
void PlatformGetWindowFrame(const CPlatformWindow* window, int& left, int& top, int& right, int& bottom);
// How much of the frame's left and top sides the desktop counts inside the
// place it is given (the frame's corner goes where the window is told).
void PlatformGetPlaceOffset(const CPlatformWindow* window, int& x, int& y);
// Whether the user may drag the window's border.
void PlatformSetWindowResizable(CPlatformWindow* window, bool resizable);

// The headless desktop (tests).
void PlatformSetHeadlessMonitors(const std::vector<CPlatformMonitor>& monitors);
void PlatformSetHeadlessCursor(int x, int y);
void PlatformSetHeadlessMouseFocus(bool overWindow);
void PlatformSetHeadlessWindowFrame(int left, int top, int right, int bottom);
// The stand-in desktop's answer to a placement (see PlatformGetPlaceOffset).
void PlatformSetHeadlessPlaceOffset(int x, int y);
