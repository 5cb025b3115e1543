// Desktop events (SDL) turned into window messages.
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>

#include <algorithm>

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

// Whether the program holds the focus through one of its windows; the
// windows hear WM_ACTIVATEAPP only when this changes.
bool g_programActive = false;

void TranslateWindowEvent(CPlatformWindow* window, const SDL_WindowEvent& e) {
    CDesktopWindowEvent event;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        event.type = DesktopWindowEvent::kFocusGained;
        // Focus arriving while a button is held came from a click.
        event.byClick = SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        event.type = DesktopWindowEvent::kFocusLost;
        SDL_Window* focus = SDL_GetKeyboardFocus();
        const CPlatformWindow* next = focus ? FindPlatformWindowBySdlId(SDL_GetWindowID(focus)) : nullptr;
        event.focusStaysInProgram = next != nullptr && next != window;
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        event.type = DesktopWindowEvent::kMinimized;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        event.type = DesktopWindowEvent::kMaximized;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        event.type = DesktopWindowEvent::kRestored;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        event = {DesktopWindowEvent::kResized, e.data1, e.data2};
        break;
    case SDL_WINDOWEVENT_MOVED:
        event = {DesktopWindowEvent::kMoved, e.data1, e.data2};
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        window->Invalidate();
        return;
    default:
        return;
    }
    window->ApplyDesktopEvent(event);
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
    case SDL_DISPLAYEVENT:
        PostDisplayChange();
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

void CPlatformWindow::ApplyDesktopEvent(const CDesktopWindowEvent& event) {
    if (m_destroyed) return;
    switch (event.type) {
    case DesktopWindowEvent::kFocusGained:
        if (!g_programActive) {
            g_programActive = true;
            PostToEveryWindow(WM_ACTIVATEAPP, 1, 0);
        }
        Post(this, WM_ACTIVATE, event.byClick ? WA_CLICKACTIVE : WA_ACTIVE, 0);
        break;
    case DesktopWindowEvent::kFocusLost:
        Post(this, WM_ACTIVATE, WA_INACTIVE, 0);
        if (!event.focusStaysInProgram && g_programActive) {
            g_programActive = false;
            PostToEveryWindow(WM_ACTIVATEAPP, 0, 0);
        }
        break;
    case DesktopWindowEvent::kMinimized:
        if (!m_sdl) m_minimized = true;
        // A minimized window is inactive; the high word tells it is minimized.
        Post(this, WM_ACTIVATE, WPARAM(WA_INACTIVE) | (WPARAM(1) << 16), 0);
        Post(this, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case DesktopWindowEvent::kMaximized: {
        // The desktop's choice, which the listeners may replace.
        CMinMaxInfo desktop;
        GetMaximizedPlacement(desktop);
        CMinMaxInfo info = desktop;
        SendPlatformMessage(this, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if (m_destroyed) return;
        const bool ownPlacement = info.maxX != desktop.maxX || info.maxY != desktop.maxY ||
                                  info.maxWidth != desktop.maxWidth || info.maxHeight != desktop.maxHeight;
        if (ownPlacement) {
            // The window goes where the listeners said, as a normal window.
            if (m_sdl) SDL_RestoreWindow(m_sdl);
            m_maximized = false;
            MoveRaw(info.maxX, info.maxY);
            ResizeRaw(info.maxWidth, info.maxHeight);
        } else if (!m_sdl && !m_maximized) {
            m_normal = {m_x, m_y, m_width, m_height};
            m_maximized = true;
            m_minimized = false;
            MoveRaw(desktop.maxX, desktop.maxY);
            ResizeRaw(desktop.maxWidth, desktop.maxHeight);
        }
        Post(this, WM_WINDOWPOSCHANGED, 0, 0);
        int width = 0, height = 0;
        GetClientSize(width, height);
        Post(this, WM_SIZE, IsMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, MakePointLParam(width, height));
        Invalidate();
        break;
    }
    case DesktopWindowEvent::kRestored: {
        (void)RestoreStandIn();
        int width = 0, height = 0;
        GetClientSize(width, height);
        Post(this, WM_SIZE, SIZE_RESTORED, MakePointLParam(width, height));
        Invalidate();
        break;
    }
    case DesktopWindowEvent::kResized: {
        if (!m_sdl) ResizeRaw(event.x, event.y);
        CWindowPos pos;
        GetPosition(pos.x, pos.y);
        pos.width = event.x;
        pos.height = event.y;
        SendPlatformMessage(this, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (m_destroyed) return;
        // A size the listeners refuse is put back, once: a desktop that
        // answers with the same size again keeps it rather than being
        // fought every frame.
        if (pos.width == event.x && pos.height == event.y) {
            m_refusedSize = {};
        } else if (m_sdl && m_refusedSize.width == event.x && m_refusedSize.height == event.y) {
            pos.width = event.x;
            pos.height = event.y;
            m_refusedSize = {};
        } else {
            m_refusedSize = {0, 0, event.x, event.y};
            ResizeRaw(pos.width, pos.height);
        }
        Post(this, WM_SIZE, IsMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MakePointLParam(std::max(pos.width, 0), std::max(pos.height, 0)));
        Invalidate();
        break;
    }
    case DesktopWindowEvent::kMoved: {
        if (!m_sdl) MoveRaw(event.x, event.y);
        int width = 0, height = 0;
        GetClientSize(width, height);
        int32_t rect[4] = {event.x, event.y, event.x + width, event.y + height};
        SendPlatformMessage(this, WM_MOVING, 0, reinterpret_cast<LPARAM>(rect));
        if (m_destroyed) return;
        // A place the listeners refuse (full screen cannot be dragged) is put back.
        if (rect[0] != event.x || rect[1] != event.y) MoveRaw(rect[0], rect[1]);
        Post(this, WM_MOVE, 0, MakePointLParam(rect[0], rect[1]));
        break;
    }
    }
}
