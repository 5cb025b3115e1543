#include "platform/PlatformDisplay.h"

#include "platform/PlatformMessageBox.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>

namespace {

std::vector<CPlatformMonitor> g_headlessMonitors = {{"Headless 1", 0, 0, 1920, 1080}};
int g_headlessCursorX = 0, g_headlessCursorY = 0;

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
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

void PlatformSetWindowResizable(CPlatformWindow* window, bool resizable) {
    if (window && window->GetSdlWindow()) {
        SDL_SetWindowResizable(window->GetSdlWindow(), resizable ? SDL_TRUE : SDL_FALSE);
    }
}
