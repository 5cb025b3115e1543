// Whether a window manager runs on the window's X display: full screen on
// X is the window manager's work (SDL asks it through _NET_WM_STATE), and
// on a bare X server nothing answers that request. Kept in its own file so
// that Xlib's macros stay out of the rest of the platform layer.
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
bool g_badWindow = false;

int NoteBadWindow(Display*, XErrorEvent*) {
    g_badWindow = true;
    return 0;
}

// The window the property names, or 0 when the property is missing.
::Window SupportingWindow(Display* display, ::Window window, Atom check) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window found = 0;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        found = *reinterpret_cast<::Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return found;
}
} // namespace
#endif

bool PlatformWindowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    const ::Window wm = SupportingWindow(display, DefaultRootWindow(display), check);
    if (wm == 0) return false;
    // A window manager that ended leaves its property behind: the window
    // it names must still exist and name itself.
    XSync(display, False);
    g_badWindow = false;
    auto* previous = XSetErrorHandler(NoteBadWindow);
    const ::Window self = SupportingWindow(display, wm, check);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !g_badWindow && self == wm;
#else
    // Other desktops (Wayland, ...) keep full screen themselves.
    return true;
#endif
}
