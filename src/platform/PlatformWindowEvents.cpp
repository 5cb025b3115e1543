// Desktop events (SDL) turned into window messages.
#include "platform/PlatformTextInputInternal.h"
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

// Alt went down and nothing else was pressed since: its release opens the
// menu, as F10 does.
bool g_altAlone = false;

// Keys that went down with Alt held. The desktop may hand over Alt's
// release before the release of a key pressed with it when both come
// within one frame (a quick Alt+Enter): such a key is still released as a
// system key, whenever its release arrives.
bool g_downWithAlt[256] = {};

// Whether the desktop's screen saver and monitor power-off are held back.
bool g_screenSaverHeld = false;

// The focused program is asked, as the desktop would before starting the
// screen saver or turning the monitor off, whether it allows that; an
// inactive program never holds them back.
void UpdateScreenSaver(CPlatformWindow* window, bool programActive) {
    bool hold = false;
    if (programActive) {
        hold = SendPlatformMessage(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0) != 0;
        // lParam 2: the monitor is about to be switched off.
        hold = SendPlatformMessage(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2) != 0 || hold;
    }
    g_screenSaverHeld = hold;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    hold ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

void TranslateWindowEvent(CPlatformWindow* window, const SDL_WindowEvent& e) {
    CDesktopWindowEvent event;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // The title bar's close button is the system menu's close command;
        // the default procedure turns it into WM_CLOSE when nobody objects.
        // Between Alt's press and release it is the desktop's own Alt+F4,
        // whose F4 the window never hears: Alt was not alone.
        g_altAlone = false;
        Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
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
        event.byUser = window->IsUserSize(e.data1, e.data2);
        break;
    case SDL_WINDOWEVENT_MOVED:
        event = {DesktopWindowEvent::kMoved, e.data1, e.data2};
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        window->Invalidate();
        return;
    case SDL_WINDOWEVENT_LEAVE:
        Post(window, WM_MOUSELEAVE, 0, 0);
        return;
    default:
        return;
    }
    window->ApplyDesktopEvent(event);
}

void TranslateButton(CPlatformWindow* window, const SDL_MouseButtonEvent& e) {
    g_altAlone = false;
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
    const bool pressedWithAlt = !down && vk < 256 && g_downWithAlt[vk];
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0 || vk == static_cast<uint32_t>(VK_MENU) || pressedWithAlt;
    if (vk < 256) g_downWithAlt[vk] = down && alt;
    // Keys pressed with Alt, Alt itself and F10 are system keys.
    const bool system = alt || vk == static_cast<uint32_t>(VK_F10);
    // Repeat count 1; bit 29 Alt held; bit 30 the key was down before;
    // bit 31 the key is being released.
    uint32_t bits = 1;
    if (alt) bits |= 1u << 29;
    if (!down || e.repeat) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    CPlatformMessage key{window, message, vk, static_cast<LPARAM>(bits)};
    key.keyModifiers = ((e.keysym.mod & KMOD_SHIFT) ? 1 : 0) | ((e.keysym.mod & KMOD_CTRL) ? 2 : 0) |
                       ((e.keysym.mod & KMOD_ALT) ? 4 : 0);
    EnqueuePlatformMessage(key);
    // F10, or Alt pressed and released alone, calls up the window's menu.
    const bool isAlt = vk == static_cast<uint32_t>(VK_MENU);
    bool keyMenu = false;
    if (down) {
        if (!e.repeat) g_altAlone = isAlt;
    } else {
        keyMenu = vk == static_cast<uint32_t>(VK_F10) || (isAlt && g_altAlone);
        g_altAlone = false;
    }
    if (keyMenu) Post(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    // A desktop with a window manager takes Alt+F4 itself and sends a close
    // request; without one the key reaches us and is the same request.
    if (down && !e.repeat && alt && vk == static_cast<uint32_t>(VK_F4)) Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

} // namespace

bool IsScreenSaverHeldOff() { return g_screenSaverHeld; }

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
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        if (CPlatformWindow* w = FindPlatformWindowBySdlId(event.text.windowID)) TranslateTextInputEvent(w, event);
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
            UpdateScreenSaver(this, true);
        }
        Post(this, WM_ACTIVATE, event.byClick ? WA_CLICKACTIVE : WA_ACTIVE, 0);
        break;
    case DesktopWindowEvent::kFocusLost:
        Post(this, WM_ACTIVATE, WA_INACTIVE, 0);
        if (!event.focusStaysInProgram && g_programActive) {
            g_programActive = false;
            PostToEveryWindow(WM_ACTIVATEAPP, 0, 0);
            UpdateScreenSaver(this, false);
        }
        break;
    case DesktopWindowEvent::kMinimized:
        if (!m_sdl) m_minimized = true;
        // A minimized window is inactive; the high word tells it is minimized.
        Post(this, WM_ACTIVATE, WPARAM(WA_INACTIVE) | (WPARAM(1) << 16), 0);
        Post(this, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case DesktopWindowEvent::kMaximized: {
        // The desktop maximized the window (a title double-click, the
        // maximize button): that is the maximize command, which the window
        // may take for something else and answer nonzero. The window then
        // goes back to how it was.
        // A maximize crossing the window's own put-back is the desktop's
        // late answer, not a new command.
        if (m_sdl && m_putBackUntil != 0 && !IsPutBack()) {
            KeepPutBack();
            break;
        }
        m_putBackUntil = 0;
        m_askingMaximize = m_sdl != nullptr;
        m_movedWhileAsked = m_sizedWhileAsked = false;
        const LRESULT taken = SendPlatformMessage(this, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        m_askingMaximize = false;
        if (taken != 0) {
            if (m_destroyed) return;
            PutBackNormalPlacement();
            break;
        }
        if (m_destroyed) return;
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
        KeepPutBack();
        NoteNormalPlacement();
        const int oldWidth = m_lastWidth, oldHeight = m_lastHeight;
        if (!m_sdl) ResizeRaw(event.x, event.y);
        CWindowPos pos;
        GetPosition(pos.x, pos.y);
        pos.width = event.x;
        pos.height = event.y;
        if (event.byUser) {
            // A border drag: the listeners may correct the rectangle as it
            // is dragged. The desktop does not tell which border moved; the
            // side whose length changed stands for it.
            const bool wider = event.x != oldWidth, taller = event.y != oldHeight;
            const WPARAM edge = wider && taller ? WMSZ_BOTTOMRIGHT : wider ? WMSZ_RIGHT : WMSZ_BOTTOM;
            CWindowEdges edges{pos.x, pos.y, pos.x + event.x, pos.y + event.y};
            SendPlatformMessage(this, WM_SIZING, edge, reinterpret_cast<LPARAM>(&edges));
            if (m_destroyed) return;
            pos.width = edges.right - edges.left;
            pos.height = edges.bottom - edges.top;
        }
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
        m_lastWidth = event.x;
        m_lastHeight = event.y;
        Post(this, WM_SIZE, IsMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MakePointLParam(std::max(pos.width, 0), std::max(pos.height, 0)));
        Invalidate();
        break;
    }
    case DesktopWindowEvent::kMoved: {
        KeepPutBack();
        NoteNormalPlacement();
        if (!m_sdl) MoveRaw(event.x, event.y);
        LearnPlaceOffset(event.x, event.y);
        // In the program's terms: the place it would give to put it there.
        int offsetX = 0, offsetY = 0;
        GetPlaceOffset(offsetX, offsetY);
        const int x = event.x - offsetX, y = event.y - offsetY;
        int width = 0, height = 0;
        GetClientSize(width, height);
        CWindowEdges rect{x, y, x + width, y + height};
        SendPlatformMessage(this, WM_MOVING, 0, reinterpret_cast<LPARAM>(&rect));
        if (m_destroyed) return;
        // A place the listeners refuse (full screen cannot be dragged) is put back.
        if (rect.left != x || rect.top != y) MoveRaw(rect.left, rect.top);
        Post(this, WM_MOVE, 0, MakePointLParam(rect.left, rect.top));
        break;
    }
    }
}
