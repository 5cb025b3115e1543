#include "platform/PlatformDisplay.h"

#include "platform/PlatformMessageBox.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>

#include <map>

namespace {

std::vector<CPlatformMonitor> g_headlessMonitors = {{"Headless 1", 0, 0, 1920, 1080}};
std::vector<CPlatformDisplayMode> g_headlessModes = {
    {1920, 1080, 32, 60}, {1280, 720, 32, 60}, {800, 600, 32, 60}};
int g_headlessCursorX = 0, g_headlessCursorY = 0;
std::map<const CPlatformWindow*, PlatformFullScreen> g_headlessFullScreen;

bool SdlVideo() { return !IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0; }

CPlatformDisplayMode FromSdl(const SDL_DisplayMode& mode) {
    return {mode.w, mode.h, static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8, mode.refresh_rate};
}

} // namespace

void PlatformSetHeadlessMonitors(const std::vector<CPlatformMonitor>& monitors,
                                 const std::vector<CPlatformDisplayMode>& modes) {
    g_headlessMonitors = monitors;
    g_headlessModes = modes;
}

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
        list.push_back({name ? name : "Display " + std::to_string(i + 1), bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return list;
}

std::vector<CPlatformDisplayMode> PlatformListDisplayModes(int monitorIndex) {
    if (!SdlVideo()) {
        if (monitorIndex < 0 || monitorIndex >= static_cast<int>(g_headlessMonitors.size())) return {};
        return g_headlessModes;
    }
    std::vector<CPlatformDisplayMode> list;
    const int count = SDL_GetNumDisplayModes(monitorIndex);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(monitorIndex, i, &mode) == 0) list.push_back(FromSdl(mode));
    }
    return list;
}

bool PlatformGetCurrentDisplayMode(int monitorIndex, CPlatformDisplayMode& mode) {
    if (!SdlVideo()) {
        if (monitorIndex < 0 || monitorIndex >= static_cast<int>(g_headlessMonitors.size())) return false;
        const CPlatformMonitor& m = g_headlessMonitors[static_cast<size_t>(monitorIndex)];
        mode = {m.width, m.height, 32, 60};
        return true;
    }
    SDL_DisplayMode current{};
    if (SDL_GetCurrentDisplayMode(monitorIndex, &current) != 0) return false;
    mode = FromSdl(current);
    return true;
}

int PlatformGetWindowMonitor(const CPlatformWindow* window) {
    if (!window) return -1;
    if (!window->GetSdlWindow()) return g_headlessMonitors.empty() ? -1 : 0;
    return SDL_GetWindowDisplayIndex(window->GetSdlWindow());
}

bool PlatformGetCursorPosition(int& x, int& y) {
    if (!SdlVideo()) {
        x = g_headlessCursorX;
        y = g_headlessCursorY;
        return true;
    }
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool PlatformSetFullScreen(CPlatformWindow* window, PlatformFullScreen state, const CPlatformDisplayMode* mode) {
    if (!window) return false;
    if (state == PlatformFullScreen::kExclusive && !mode) return false;
    SDL_Window* sdl = window->GetSdlWindow();
    if (!sdl) {
        g_headlessFullScreen[window] = state;
        return true;
    }
    switch (state) {
    case PlatformFullScreen::kOff:
        return SDL_SetWindowFullscreen(sdl, 0) == 0;
    case PlatformFullScreen::kDesktop:
        return SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    case PlatformFullScreen::kExclusive: {
        SDL_DisplayMode wanted{};
        wanted.w = mode->width;
        wanted.h = mode->height;
        wanted.refresh_rate = mode->refresh;
        SDL_DisplayMode closest{};
        const int display = SDL_GetWindowDisplayIndex(sdl);
        if (display < 0 || !SDL_GetClosestDisplayMode(display, &wanted, &closest)) return false;
        if (closest.w != mode->width || closest.h != mode->height) return false;
        if (SDL_SetWindowDisplayMode(sdl, &closest) != 0) return false;
        return SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) == 0;
    }
    }
    return false;
}

PlatformFullScreen PlatformGetFullScreen(const CPlatformWindow* window) {
    if (!window) return PlatformFullScreen::kOff;
    SDL_Window* sdl = window->GetSdlWindow();
    if (!sdl) {
        const auto it = g_headlessFullScreen.find(window);
        return it == g_headlessFullScreen.end() ? PlatformFullScreen::kOff : it->second;
    }
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) return PlatformFullScreen::kDesktop;
    if (flags & SDL_WINDOW_FULLSCREEN) return PlatformFullScreen::kExclusive;
    return PlatformFullScreen::kOff;
}

void PlatformSetWindowResizable(CPlatformWindow* window, bool resizable) {
    if (window && window->GetSdlWindow()) SDL_SetWindowResizable(window->GetSdlWindow(), resizable ? SDL_TRUE : SDL_FALSE);
}
