/*
 * Answers questions about the desktop's monitors by asking the platform layer for the current list
 * on each call, so nothing is cached here. The lookups return 0 on success and -2 when no monitor
 * fits, and then leave the caller's outputs untouched.
 */
#include "app/Monitors.h"

#include "platform/PlatformDisplay.h"
#include "platform/PlatformWindow.h"

#include <algorithm>

int32_t ListMonitorNames(std::vector<std::string>& names) {
    names.clear();
    for (const CPlatformMonitor& monitor : PlatformListMonitors()) names.push_back(monitor.name);
    return 0;
}

int32_t FindMonitorRectByName(const std::string& name, CWindowRect& rect) {
    int32_t result = -2;
    for (const CPlatformMonitor& monitor : PlatformListMonitors()) {
        if (monitor.name == name) {
            rect = {monitor.x, monitor.y, monitor.width, monitor.height};
            // The loop goes on after a match, so a later monitor of the same name replaces an
            // earlier one.
            result = 0;
        }
    }
    return result;
}

int32_t FindMonitorForRect(const CWindowRect& rect, std::string& name) {
    CWindowRect ignored;
    return FindMonitorForRect(rect, name, ignored);
}

int32_t FindMonitorForRect(const CWindowRect& rect, std::string& name, CWindowRect& monitorRect) {
    int64_t best = 0;
    int32_t result = -2;
    for (const CPlatformMonitor& monitor : PlatformListMonitors()) {
        // 64 bits: rectangles far off the desktop must not overflow.
        const int64_t left = std::max<int64_t>(rect.x, monitor.x);
        const int64_t right = std::min<int64_t>(int64_t(rect.x) + rect.width, int64_t(monitor.x) + monitor.width);
        const int64_t top = std::max<int64_t>(rect.y, monitor.y);
        const int64_t bottom = std::min<int64_t>(int64_t(rect.y) + rect.height, int64_t(monitor.y) + monitor.height);
        // Rectangles that merely touch share no area. For x 1800 and width 200 across monitors
        // meeting at 1920, the shared widths are 120 and 80, so with equal heights the left
        // monitor wins.
        if (right <= left || bottom <= top) continue;
        const int64_t area = (right - left) * (bottom - top);
        if (area > best) {
            best = area;
            name = monitor.name;
            monitorRect = {monitor.x, monitor.y, monitor.width, monitor.height};
            result = 0;
        }
    }
    return result;
}

void GetScreenSize(int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    GetPrimaryScreenSize(w, h);
    width = w;
    height = h;
}
