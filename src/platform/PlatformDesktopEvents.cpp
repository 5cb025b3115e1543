// The desktop's events made by hand, for tests on SDL's dummy driver.
#include "platform/PlatformKeys.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

// Gives 0, SDL's value for no window, when the window has no SDL window behind it.
Uint32 WindowId(const CPlatformWindow& window) {
    return window.GetSdlWindow() ? SDL_GetWindowID(window.GetSdlWindow()) : 0;
}

// SDL returns 0 when an event filter drops the event and a negative value on error; both count as
// failure here.
bool Push(SDL_Event& event) { return SDL_PushEvent(&event) == 1; }

} // namespace

// Looks the virtual key up in the scancode table and uses the first match; a key missing from the
// table pushes nothing and returns false. The modifiers are only flags on this event, set as the
// left-hand keys, and no separate modifier key events are sent.
bool PushDesktopKey(const CPlatformWindow& window, int32_t virtualKey, bool down, bool alt, bool shift, bool ctrl) {
    for (const CScancodeMapping& mapping : GetScancodeTable()) {
        if (mapping.virtualKey != virtualKey) continue;
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = WindowId(window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(mapping.scancode);
        event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        event.key.keysym.mod =
            static_cast<Uint16>((alt ? KMOD_LALT : 0) | (shift ? KMOD_LSHIFT : 0) | (ctrl ? KMOD_LCTRL : 0));
        return Push(event);
    }
    return false;
}

bool PushDesktopText(const CPlatformWindow& window, const std::string& utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId(window);
    // SDL's event holds a short text; longer ones come in several events.
    if (utf8.size() >= sizeof(event.text.text)) return false;
    // The event starts zeroed and the size check keeps one byte free, so the text stays
    // zero-terminated without copying a terminator.
    std::memcpy(event.text.text, utf8.data(), utf8.size());
    return Push(event);
}

// Only the absolute position is filled in; the relative motion stays 0. The event goes straight
// into the queue and does not change what SDL_GetMouseState reports.
bool PushDesktopMouseMove(const CPlatformWindow& window, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(window);
    event.motion.x = x;
    event.motion.y = y;
    return Push(event);
}

bool PushDesktopMouseButton(const CPlatformWindow& window, int32_t x, int32_t y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press counts as a single click, however quickly two of them follow each other.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return Push(event);
}

bool PushDesktopWheel(const CPlatformWindow& window, int32_t notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId(window);
    // Positive notches scroll away from the user, as in SDL's normal direction; larger requests
    // are cut to 100 either way.
    event.wheel.y = std::clamp(notches, -100, 100);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(event);
}

bool PushDesktopFocus(const CPlatformWindow& window, bool gained) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(window);
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return Push(event);
}

bool PushDesktopClose(const CPlatformWindow& window) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(window);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return Push(event);
}
