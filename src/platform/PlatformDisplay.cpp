/*
 * Answers questions about monitors, the cursor, window frames and the largest usable client area.
 * Monitor and cursor queries go to SDL when its video is running and otherwise to values held in
 * this file's globals, which the headless setters replace. Frame and placement queries choose by
 * whether the given window has an SDL window instead. The globals have no lock, so setters and
 * queries must not run at the same time.
 */
#include "platform/PlatformDisplay.h"

#include "platform/PlatformMessageBox.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace {

std::vector<CPlatformMonitor> g_headlessMonitors = {{"Headless 1", 0, 0, 1920, 1080}};
int g_headlessCursorX = 0, g_headlessCursorY = 0;
bool g_headlessMouseFocus = true;

// Also false before SDL's video subsystem is initialised, so early callers get the headless values
// rather than an SDL error.
bool SdlVideo() { return !IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0; }

} // namespace

void PlatformSetHeadlessMonitors(const std::vector<CPlatformMonitor>& monitors) { g_headlessMonitors = monitors; }

void PlatformSetHeadlessCursor(int x, int y) {
    g_headlessCursorX = x;
    g_headlessCursorY = y;
}

std::vector<CPlatformMonitor> PlatformListMonitors() {
    if (!SdlVideo()) return g_headlessMonitors;
    std::vector<CPlatformMonitor> list;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        const char* name = SDL_GetDisplayName(i);
        // The fallback name uses SDL's index, so a display skipped above leaves a gap in the
        // numbering.
        list.push_back({name ? name : "Display " + std::to_string(i + 1), bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return list;
}

bool PlatformGetCursorPosition(int& x, int& y) {
    if (!SdlVideo()) {
        x = g_headlessCursorX;
        y = g_headlessCursorY;
        return true;
    }
    // Over one of our windows the position its own motion events left is
    // used: some X servers never refresh the global state for pointer moves
    // that do not come from a device, and the two agree everywhere else.
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        int localX = 0, localY = 0, windowX = 0, windowY = 0;
        SDL_GetMouseState(&localX, &localY);
        SDL_GetWindowPosition(focus, &windowX, &windowY);
        // The mouse state is relative to the window: a window at 300 with the pointer at 20 inside
        // it gives 320 on the desktop.
        x = windowX + localX;
        y = windowY + localY;
        return true;
    }
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool PlatformHasMouseFocus(const CPlatformWindow* window) {
    if (!SdlVideo()) return g_headlessMouseFocus;
    return window && window->GetSdlWindow() && SDL_GetMouseFocus() == window->GetSdlWindow();
}

// On false, x and y are left untouched. Without SDL video the answer is false even when the
// headless mouse focus is set.
bool PlatformGetCursorInWindow(const CPlatformWindow* window, int& x, int& y) {
    if (!SdlVideo() || !window || !window->GetSdlWindow() || SDL_GetMouseFocus() != window->GetSdlWindow()) return false;
    SDL_GetMouseState(&x, &y);
    return true;
}

bool PlatformWarpCursorInWindow(CPlatformWindow* window, int x, int y) {
    if (!SdlVideo() || !window || !window->GetSdlWindow()) return false;
    // Wayland lets no client move the pointer; SDL would pretend it had.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "wayland") return false;
    SDL_WarpMouseInWindow(window->GetSdlWindow(), x, y);
    return true;
}

void PlatformSetHeadlessMouseFocus(bool overWindow) { g_headlessMouseFocus = overWindow; }

void PlatformGetLargestClientSize(const CPlatformWindow* window, int& width, int& height) {
    // The renderer's pictures are limited to this on every backend we meet;
    // a backend that says less is believed.
    int limit = 16384;
    width = height = 0;
    if (!SdlVideo()) {
        // Width and height are maximised separately, so monitors of 1920x1080 and 1080x1920 give
        // 1920x1920, a size neither of them has.
        for (const CPlatformMonitor& m : g_headlessMonitors) {
            width = std::max(width, m.width);
            height = std::max(height, m.height);
        }
    } else {
        const int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect usable{};
            if (SDL_GetDisplayUsableBounds(i, &usable) != 0) continue;
            width = std::max(width, usable.w);
            height = std::max(height, usable.h);
        }
        // The smallest texture limit among all the render drivers SDL lists applies, whichever one
        // is in use. A reported 0 means the driver states no limit and is passed over.
        for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
            SDL_RendererInfo info{};
            if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
            if (info.max_texture_width > 0) limit = std::min(limit, info.max_texture_width);
            if (info.max_texture_height > 0) limit = std::min(limit, info.max_texture_height);
        }
        int top = 0, left = 0, bottom = 0, right = 0;
        if (window && window->GetSdlWindow() &&
            SDL_GetWindowBordersSize(window->GetSdlWindow(), &top, &left, &bottom, &right) == 0) {
            // The usable bounds must hold the whole window, so its borders come off to leave the
            // client area.
            width -= left + right;
            height -= top + bottom;
        }
    }
    if (width <= 0 || height <= 0) {
        // No monitor answered: the primary screen's size stands in.
        GetPrimaryScreenSize(width, height);
    }
    // Clamping comes last so that the fallback size obeys the limit too, and neither side can end
    // below 1.
    width = std::clamp(width, 1, limit);
    height = std::clamp(height, 1, limit);
}

namespace {
// Kept in the order left, top, right, bottom.
int g_headlessFrame[4] = {0, 0, 0, 0};
int g_headlessPlaceOffset[2] = {0, 0};
} // namespace

void PlatformSetHeadlessPlaceOffset(int x, int y) {
    g_headlessPlaceOffset[0] = x;
    g_headlessPlaceOffset[1] = y;
}

// The headless offset applies only to a window without an SDL window; a null window gives 0, 0.
void PlatformGetPlaceOffset(const CPlatformWindow* window, int& x, int& y) {
    x = y = 0;
    if (window && window->GetSdlWindow()) {
        window->GetPlaceOffset(x, y);
    } else if (window) {
        x = g_headlessPlaceOffset[0];
        y = g_headlessPlaceOffset[1];
    }
}

void PlatformSetHeadlessWindowFrame(int left, int top, int right, int bottom) {
    g_headlessFrame[0] = left;
    g_headlessFrame[1] = top;
    g_headlessFrame[2] = right;
    g_headlessFrame[3] = bottom;
}

// Unlike the placement offset, a null window also gets the headless values here, and they are
// returned without the clamp below.
void PlatformGetWindowFrame(const CPlatformWindow* window, int& left, int& top, int& right, int& bottom) {
    left = top = right = bottom = 0;
    if (!window || !window->GetSdlWindow()) {
        left = g_headlessFrame[0];
        top = g_headlessFrame[1];
        right = g_headlessFrame[2];
        bottom = g_headlessFrame[3];
        return;
    }
    // SDL takes the sides as top, left, bottom, right, which differs from this function's own
    // order.
    if (SDL_GetWindowBordersSize(window->GetSdlWindow(), &top, &left, &bottom, &right) != 0) {
        left = top = right = bottom = 0;
    }
    // A frame thicker than any desktop draws is not believed.
    for (int* side : {&left, &top, &right, &bottom}) *side = std::clamp(*side, 0, 256);
}

// Does nothing for a null window or one without an SDL window.
void PlatformSetWindowResizable(CPlatformWindow* window, bool resizable) {
    if (window && window->GetSdlWindow()) {
        SDL_SetWindowResizable(window->GetSdlWindow(), resizable ? SDL_TRUE : SDL_FALSE);
    }
}
