// Desktop events (SDL) turned into window messages.
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>

namespace {

WPARAM MouseKeyFlags(uint32_t buttons) {
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mod & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

void Post(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    EnqueuePlatformMessage({window, message, wParam, lParam});
}

void TranslateWindowEvent(CPlatformWindow* window, const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        // Focus arriving while a button is held came from a click.
        const bool click = SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
        Post(window, WM_ACTIVATEAPP, 1, 0);
        Post(window, WM_ACTIVATE, click ? WA_CLICKACTIVE : WA_ACTIVE, 0);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Post(window, WM_ACTIVATE, WA_INACTIVE, 0);
        Post(window, WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // A minimized window is inactive; the high word tells it is minimized.
        Post(window, WM_ACTIVATE, WPARAM(WA_INACTIVE) | (WPARAM(1) << 16), 0);
        Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int w = 0, h = 0;
        window->GetClientSize(w, h);
        const WPARAM kind = e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Post(window, WM_SIZE, kind, MakePointLParam(w, h));
        window->Invalidate();
        break;
    }
    case SDL_WINDOWEVENT_MOVED:
        Post(window, WM_MOVE, 0, MakePointLParam(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        window->Invalidate();
        break;
    default:
        break;
    }
}

void TranslateButton(CPlatformWindow* window, const SDL_MouseButtonEvent& e) {
    UINT down = 0, up = 0, doubleClick = 0;
    switch (e.button) {
    case SDL_BUTTON_LEFT: down = WM_LBUTTONDOWN; up = WM_LBUTTONUP; doubleClick = WM_LBUTTONDBLCLK; break;
    case SDL_BUTTON_RIGHT: down = WM_RBUTTONDOWN; up = WM_RBUTTONUP; doubleClick = WM_RBUTTONDBLCLK; break;
    case SDL_BUTTON_MIDDLE: down = WM_MBUTTONDOWN; up = WM_MBUTTONUP; doubleClick = WM_MBUTTONDBLCLK; break;
    default: return;
    }
    UINT message = up;
    if (e.state == SDL_PRESSED) {
        // Double clicks are reported only to windows whose class asks for them.
        const bool isDouble = e.clicks >= 2 && (window->GetClassStyle() & CS_DBLCLKS);
        message = isDouble ? doubleClick : down;
    }
    Post(window, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
         MakePointLParam(e.x, e.y));
}

void TranslateKey(CPlatformWindow* window, const SDL_KeyboardEvent& e) {
    const uint32_t vk = VirtualKeyFromScancode(e.keysym.scancode);
    if (vk == 0) return;
    const bool down = e.state == SDL_PRESSED;
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0 || vk == static_cast<uint32_t>(VK_MENU);
    // Keys pressed with Alt, Alt itself and F10 are system keys.
    const bool system = alt || vk == static_cast<uint32_t>(VK_F10);
    // Repeat count 1; bit 29 Alt held; bit 30 the key was down before;
    // bit 31 the key is being released.
    uint32_t bits = 1;
    if (alt) bits |= 1u << 29;
    if (!down || e.repeat) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Post(window, message, vk, static_cast<LPARAM>(bits));
}

} // namespace

void TranslateSdlEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (CPlatformWindow* w = FindPlatformWindowBySdlId(event.window.windowID)) {
            TranslateWindowEvent(w, event.window);
        }
        break;
    case SDL_MOUSEMOTION:
        if (CPlatformWindow* w = FindPlatformWindowBySdlId(event.motion.windowID)) {
            Post(w, WM_MOUSEMOVE, MouseKeyFlags(event.motion.state),
                 MakePointLParam(event.motion.x, event.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID) break;
        if (CPlatformWindow* w = FindPlatformWindowBySdlId(event.button.windowID)) {
            TranslateButton(w, event.button);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (CPlatformWindow* w = FindPlatformWindowBySdlId(event.wheel.windowID)) {
            // One notch is 120; the position is in screen coordinates.
            int y = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            const uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(y * 120));
            int sx = 0, sy = 0;
            SDL_GetGlobalMouseState(&sx, &sy);
            Post(w, WM_MOUSEWHEEL,
                 (WPARAM(delta) << 16) | MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
                 MakePointLParam(sx, sy));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (CPlatformWindow* w = FindPlatformWindowBySdlId(event.key.windowID)) {
            TranslateKey(w, event.key);
        }
        break;
    default:
        break;
    }
}
