#pragma once
#include <string>
#include <vector>

class CPlatformWindow;

// Monitors, their display modes and the full-screen states of a window.
// Without a display (headless) a fixed desktop stands in: the monitors set
// by PlatformSetHeadlessMonitors, by default one 1920 x 1080 monitor at
// 32 bits and 60 Hz that offers 1920 x 1080, 1280 x 720 and 800 x 600.

struct CPlatformMonitor {
    std::string name; // UTF-8
    int x = 0, y = 0, width = 0, height = 0;
};

struct CPlatformDisplayMode {
    int width = 0, height = 0;
    int bits = 0;    // bytes per pixel times 8: 32 for the usual 8-bit-per-channel modes
    int refresh = 0; // Hz; 0 when unknown
};

std::vector<CPlatformMonitor> PlatformListMonitors();
std::vector<CPlatformDisplayMode> PlatformListDisplayModes(int monitorIndex);
bool PlatformGetCurrentDisplayMode(int monitorIndex, CPlatformDisplayMode& mode);
// The monitor that holds most of the window, -1 when unknown.
int PlatformGetWindowMonitor(const CPlatformWindow* window);
// The cursor in desktop pixels; false when unknown.
bool PlatformGetCursorPosition(int& x, int& y);

enum class PlatformFullScreen { kOff, kDesktop, kExclusive };
// Switches the window: back to a window, full screen over its monitor at
// the desktop's mode, or exclusive full screen with `mode` (required for
// kExclusive). False when the system refused.
bool PlatformSetFullScreen(CPlatformWindow* window, PlatformFullScreen state, const CPlatformDisplayMode* mode);
PlatformFullScreen PlatformGetFullScreen(const CPlatformWindow* window);
// Whether the user may drag the window's border.
void PlatformSetWindowResizable(CPlatformWindow* window, bool resizable);

// The headless desktop (tests).
void PlatformSetHeadlessMonitors(const std::vector<CPlatformMonitor>& monitors,
                                 const std::vector<CPlatformDisplayMode>& modes);
void PlatformSetHeadlessCursor(int x, int y);
