#include "platform/PlatformWindow.h"

#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "platform/PlatformTextInputInternal.h"
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

std::deque<CPlatformMessage> g_queue;
std::vector<CPlatformWindow*> g_windows; // live windows in order of creation

struct CPumpSource {
    int fd;
    PumpHandler handler;
    void* context;
};
std::vector<CPumpSource> g_sources;

// Termination signals: the handler only sets the flag and wakes the pump
// through the pipe; the pump turns it into WM_CLOSE.
volatile std::sig_atomic_t g_terminationSignalled = 0;
volatile std::sig_atomic_t g_terminationRequested = 0; // stays set
int g_signalPipe[2] = {-1, -1};

enum class SdlState { kUnknown, kReady, kUnavailable };
SdlState g_sdlState = SdlState::kUnknown;
// SDL's dummy driver stands in for the desktop (tests).
bool g_dummyDesktop = false;

// Opens SDL's video once. A display that cannot be opened switches the
// whole program to headless mode.
bool EnsureSdlVideo() {
    if (g_sdlState == SdlState::kUnknown) {
        if (IsHeadless()) {
            g_sdlState = SdlState::kUnavailable;
        } else {
            // Termination signals are ours to handle; the last window closing
            // is not a reason to quit by itself.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
            const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (opened) UseNativeWindowSurfaces();
            // SDL falls back to drivers that show nothing when no display
            // answers; the headless stand-in serves that case better.
            const char* driver = opened ? SDL_GetCurrentVideoDriver() : nullptr;
            const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 ||
                                              std::strcmp(driver, "dummy") == 0);
            if (opened && !invisible) {
                g_sdlState = SdlState::kReady;
            } else {
                std::fprintf(stderr, "[window] no display (%s); running headless\n",
                             opened ? driver : SDL_GetError());
                if (opened) SDL_QuitSubSystem(SDL_INIT_VIDEO);
                SetHeadless(true);
                g_sdlState = SdlState::kUnavailable;
            }
        }
    }
    return g_sdlState == SdlState::kReady && (!IsHeadless() || g_dummyDesktop);
}

bool SdlActive() { return g_sdlState == SdlState::kReady && (!IsHeadless() || g_dummyDesktop); }

void ReportHeadless(const CPlatformWindow& window, const char* what) {
    std::fprintf(stderr, "[window] %s %s\n", Cp932ToUtf8(window.GetTitle()).c_str(), what);
    std::fflush(stderr);
}

void HandleSignalPipe(int fd, void*) {
    char buffer[64];
    while (read(fd, buffer, sizeof(buffer)) > 0) {
    }
}

// Turns a pending termination signal into close requests once a window
// exists to receive them.
void DeliverTermination() {
    if (!g_terminationSignalled || g_windows.empty()) return;
    g_terminationSignalled = 0;
    for (CPlatformWindow* window : g_windows) {
        PostPlatformMessage(window, WM_CLOSE, kCloseWithoutAsking, 0);
    }
}

// Runs the handlers of the readable pump sources; waits up to `timeoutMs`
// (-1: without limit) for one to become readable. True when one was.
bool ServicePumpSources(int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(g_sources.size());
    for (const CPumpSource& source : g_sources) fds.push_back({source.fd, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready <= 0) return false;
    // A handler may remove sources; look each one up again by descriptor.
    for (const pollfd& p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        auto it = std::find_if(g_sources.begin(), g_sources.end(),
                               [&](const CPumpSource& s) { return s.fd == p.fd; });
        if (it != g_sources.end()) it->handler(it->fd, it->context);
    }
    return true;
}

void PumpDesktopEvents() {
    ServicePumpSources(0);
    if (SdlActive()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) TranslateSdlEvent(event);
    }
    DeliverTermination();
}

bool HasPendingWork() {
    if (!g_queue.empty()) return true;
    if (g_terminationSignalled && !g_windows.empty()) return true;
    return std::any_of(g_windows.begin(), g_windows.end(),
                       [](const CPlatformWindow* w) { return w->NeedsPaint() && w->IsVisible(); });
}

void TerminationSignalHandler(int) {
    g_terminationSignalled = 1;
    g_terminationRequested = 1;
    const int saved = errno;
    if (g_signalPipe[1] >= 0) {
        const char byte = 1;
        (void)!write(g_signalPipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

void EnqueuePlatformMessage(const CPlatformMessage& message) { g_queue.push_back(message); }

bool WasTerminationRequested() { return g_terminationRequested != 0; }

int GetTerminationWakeFd() { return g_signalPipe[0]; }

void DropDesktopInput() {
    if (!SdlActive()) return;
    SDL_PumpEvents();
    // Keys, text and every mouse event: the range between the first key and
    // the last mouse event.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
}

CPlatformWindow* FindPlatformWindowBySdlId(uint32_t id) {
    for (CPlatformWindow* window : g_windows) {
        if (window->GetSdlWindow() && SDL_GetWindowID(window->GetSdlWindow()) == id) return window;
    }
    return nullptr;
}

void AddPumpSource(int fd, PumpHandler handler, void* context) {
    RemovePumpSource(fd);
    g_sources.push_back({fd, handler, context});
}

void RemovePumpSource(int fd) {
    std::erase_if(g_sources, [fd](const CPumpSource& s) { return s.fd == fd; });
}

std::unique_ptr<CPlatformWindow> CPlatformWindow::Create(const CPlatformWindowDesc& desc,
                                                         WindowProcedure procedure) {
    std::unique_ptr<CPlatformWindow> window(new CPlatformWindow());
    window->m_className = desc.className;
    window->m_title = desc.title;
    window->m_classStyle = desc.classStyle;
    window->m_procedure = procedure;
    window->m_x = desc.x;
    window->m_y = desc.y;
    window->m_width = std::max(desc.width, 0);
    window->m_height = std::max(desc.height, 0);
    window->m_requestedWidth = window->m_lastWidth = std::max(desc.width, 1);
    window->m_requestedHeight = window->m_lastHeight = std::max(desc.height, 1);
    const bool visible = (desc.style & WS_VISIBLE) != 0;
    if (EnsureSdlVideo()) {
        Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (desc.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        window->m_sdl = SDL_CreateWindow(Cp932ToUtf8(desc.title).c_str(), desc.x, desc.y,
                                         std::max(desc.width, 1), std::max(desc.height, 1), flags);
        if (!window->m_sdl) return nullptr;
        window->NoteNormalPlacement();
        ApplyTextInputToDesktop();
    } else {
        ReportHeadless(*window, "created");
    }
    g_windows.push_back(window.get());
    SendPlatformMessage(window.get(), WM_CREATE, 0, 0);
    if (visible) window->Show(true);
    return window;
}

CPlatformWindow::~CPlatformWindow() { Destroy(); }

void CPlatformWindow::Destroy() {
    if (m_destroyed) return;
    SendPlatformMessage(this, WM_DESTROY, 0, 0);
    m_destroyed = true;
    m_visible = false;
    std::erase(g_windows, this);
    std::erase_if(g_queue, [this](const CPlatformMessage& m) { return m.window == this; });
    if (m_sdl) {
        SDL_DestroyWindow(m_sdl);
        m_sdl = nullptr;
    } else {
        ReportHeadless(*this, "destroyed");
    }
}

void CPlatformWindow::SetTitle(const std::string& title) {
    m_title = title;
    if (m_sdl) SDL_SetWindowTitle(m_sdl, Cp932ToUtf8(title).c_str());
}

void CPlatformWindow::Show(bool show) {
    if (m_destroyed || show == m_visible) return;
    m_visible = show;
    if (m_sdl) {
        show ? SDL_ShowWindow(m_sdl) : SDL_HideWindow(m_sdl);
    } else {
        ReportHeadless(*this, show ? "shown" : "hidden");
    }
    SendPlatformMessage(this, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (show) Invalidate();
}

bool CPlatformWindow::IsMinimized() const {
    if (m_sdl) return (SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_MINIMIZED) != 0;
    return m_minimized;
}

bool CPlatformWindow::IsOnScreen() const {
    if (!m_visible) return false;
    if (m_sdl) return (SDL_GetWindowFlags(m_sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
    return !m_minimized;
}

bool CPlatformWindow::IsMaximized() const {
    if (m_sdl) return !m_askingMaximize && (SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_MAXIMIZED) != 0;
    return m_maximized;
}

void CPlatformWindow::ShowNormal() {
    if (m_destroyed) return;
    if (m_sdl) {
        SDL_RestoreWindow(m_sdl);
        SDL_ShowWindow(m_sdl);
    } else if (RestoreStandIn()) {
        PostPlatformMessage(this, WM_SIZE, SIZE_RESTORED, MakePointLParam(m_width, m_height));
    }
    m_visible = true;
}

bool CPlatformWindow::RestoreStandIn() {
    if (m_sdl || (!m_minimized && !m_maximized)) return false;
    if (m_maximized) {
        MoveRaw(m_normal.x, m_normal.y);
        ResizeRaw(m_normal.width, m_normal.height);
    }
    m_minimized = false;
    m_maximized = false;
    return true;
}

void CPlatformWindow::BringToFront() {
    if (m_destroyed) return;
    if (m_sdl) {
        SDL_RaiseWindow(m_sdl);
    } else {
        // The stand-in has no other windows to pass; it takes the focus as a
        // raised desktop window would (the program becomes active with it).
        ReportHeadless(*this, "raised");
        ApplyDesktopEvent({DesktopWindowEvent::kFocusGained});
    }
}

void CPlatformWindow::RaiseAboveOthers() {
    if (m_destroyed) return;
    m_topMost = true;
    if (m_sdl) {
        SDL_SetWindowAlwaysOnTop(m_sdl, SDL_TRUE);
        SDL_RaiseWindow(m_sdl);
    } else {
        ReportHeadless(*this, "above all others");
    }
}

void CPlatformWindow::SetFocus() {
    if (m_sdl && m_visible) SDL_SetWindowInputFocus(m_sdl);
}

void CPlatformWindow::SetBounds(int x, int y, int width, int height, bool topMost) {
    if (m_destroyed) return;
    CWindowPos pos{x, y, width, height};
    SendPlatformMessage(this, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (m_destroyed) return;
    m_topMost = topMost;
    if (m_sdl) {
        // The place the window has is not asked for again: once the desktop's
        // frame is known, SDL places the client's corner where the first
        // placement put the frame's, so a round trip moved the window by its
        // frame (up-left by the title bar at every re-sizing).
        int x = 0, y = 0;
        GetPosition(x, y);
        if (pos.x != x || pos.y != y) MoveRaw(pos.x, pos.y);
        ResizeRaw(pos.width, pos.height);
        SDL_SetWindowAlwaysOnTop(m_sdl, topMost ? SDL_TRUE : SDL_FALSE);
    } else {
        const bool moved = pos.x != m_x || pos.y != m_y;
        const bool sized = std::max(pos.width, 0) != m_width || std::max(pos.height, 0) != m_height;
        MoveRaw(pos.x, pos.y);
        ResizeRaw(pos.width, pos.height);
        if (moved) SendPlatformMessage(this, WM_MOVE, 0, MakePointLParam(m_x, m_y));
        if (sized) SendPlatformMessage(this, WM_SIZE, SIZE_RESTORED, MakePointLParam(m_width, m_height));
    }
    SendPlatformMessage(this, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void CPlatformWindow::MoveRaw(int x, int y) {
    if (m_sdl) {
        m_movedWhileAsked = m_movedWhileAsked || m_askingMaximize;
        m_placedX = x;
        m_placedY = y;
        m_placedAt = SDL_GetTicks();
        // With the frame known SDL places the client's corner: the frame's
        // sides are added so that the frame's corner goes to the place.
        int left = 0, top = 0;
        if (GetKnownFrame(left, top)) SDL_SetWindowPosition(m_sdl, x + left, y + top);
        else SDL_SetWindowPosition(m_sdl, x, y);
        int gotX = 0, gotY = 0;
        SDL_GetWindowPosition(m_sdl, &gotX, &gotY);
        LearnPlaceOffset(gotX, gotY);
        NoteNormalPlacement();
    } else {
        m_x = x;
        m_y = y;
    }
}

bool CPlatformWindow::IsUserSize(int width, int height) const {
    if (!m_sdl) return true;
    const Uint32 flags = SDL_GetWindowFlags(m_sdl);
    if (!(flags & SDL_WINDOW_RESIZABLE) || (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN))) return false;
    return width != m_requestedWidth || height != m_requestedHeight;
}

void CPlatformWindow::ResizeRaw(int width, int height) {
    m_requestedWidth = std::max(width, 1);
    m_requestedHeight = std::max(height, 1);
    m_sizedWhileAsked = m_sizedWhileAsked || m_askingMaximize;
    m_lastWidth = m_requestedWidth;
    m_lastHeight = m_requestedHeight;
    if (m_sdl) {
        SDL_SetWindowSize(m_sdl, std::max(width, 1), std::max(height, 1));
        NoteNormalPlacement();
    } else {
        m_width = std::max(width, 0);
        m_height = std::max(height, 0);
    }
}

void CPlatformWindow::GetMaximizedPlacement(CMinMaxInfo& info) const {
    SDL_Rect usable{};
    if (m_sdl && SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(m_sdl), 0), &usable) == 0) {
        info = {usable.x, usable.y, usable.w, usable.h};
        return;
    }
    int width = 0, height = 0;
    GetPrimaryScreenSize(width, height);
    info = {0, 0, width, height};
}

void CPlatformWindow::NoteNormalPlacement() {
    if (!m_sdl || m_askingMaximize || m_putBackUntil != 0) return;
    const Uint32 unusual = SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_GetWindowFlags(m_sdl) & unusual) return;
    SDL_GetWindowPosition(m_sdl, &m_desktopNormal.x, &m_desktopNormal.y);
    SDL_GetWindowSize(m_sdl, &m_desktopNormal.width, &m_desktopNormal.height);
}

void CPlatformWindow::PutBackNormalPlacement() {
    if (!m_sdl) return;
    SDL_RestoreWindow(m_sdl);
    // A window the program made full screen meanwhile stays so.
    if (SDL_GetWindowFlags(m_sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
    // Where the program put the window while it was asked, else where it
    // was before (in the program's terms, while the desktop's frame is known).
    m_putBack = m_desktopNormal;
    int offsetX = 0, offsetY = 0;
    GetPlaceOffset(offsetX, offsetY);
    m_putBack.x -= offsetX;
    m_putBack.y -= offsetY;
    if (m_movedWhileAsked) {
        m_putBack.x = m_placedX;
        m_putBack.y = m_placedY;
    }
    if (m_sizedWhileAsked) {
        m_putBack.width = m_requestedWidth;
        m_putBack.height = m_requestedHeight;
    }
    if (m_putBack.width <= 0 || m_putBack.height <= 0) return;
    // A second covers the desktop's answers to its own maximize.
    m_putBackUntil = std::max<uint32_t>(SDL_GetTicks() + 1000, 1);
    m_putBackTries = 0;
    ResizeRaw(m_putBack.width, m_putBack.height);
    MoveRaw(m_putBack.x, m_putBack.y);
}

bool CPlatformWindow::IsPutBack() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(m_sdl, &width, &height);
    return !(SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_MAXIMIZED) && width == m_putBack.width && height == m_putBack.height;
}

void CPlatformWindow::KeepPutBack() {
    if (m_putBackUntil == 0) return;
    if (SDL_GetTicks() > m_putBackUntil) {
        m_putBackUntil = 0;
        return;
    }
    // Only a window still maximized or at another size is put back again:
    // SDL's reports of a place pass through echoes of the requests.
    if (IsPutBack() || m_putBackTries >= 3) return;
    ++m_putBackTries;
    if (SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(m_sdl);
    ResizeRaw(m_putBack.width, m_putBack.height);
    MoveRaw(m_putBack.x, m_putBack.y);
}

void CPlatformWindow::LearnPlaceOffset(int x, int y) {
    // A second is long for a desktop to answer and short for a user to grab
    // the title bar; an answer far off is the desktop's own choice of place.
    // Reports crossing a put-back may be of the maximized place.
    if (!m_sdl || SDL_GetTicks() - m_placedAt > 1000 || m_putBackUntil != 0) return;
    if (std::abs(x - m_placedX) > 256 || std::abs(y - m_placedY) > 256) return;
    // SDL reports the place it was given before the desktop's answer: once
    // the desktop's frame is known, that echo teaches nothing.
    if (x == m_placedX && y == m_placedY && (m_placeOffsetX != 0 || m_placeOffsetY != 0)) return;
    m_placeOffsetX = x - m_placedX;
    m_placeOffsetY = y - m_placedY;
}

bool CPlatformWindow::GetKnownFrame(int& left, int& top) const {
    left = top = 0;
    int t = 0, l = 0, b = 0, r = 0;
    if (!m_sdl || SDL_GetWindowBordersSize(m_sdl, &t, &l, &b, &r) != 0) return false;
    // A frame thicker than any desktop draws is not believed.
    left = std::clamp(l, 0, 256);
    top = std::clamp(t, 0, 256);
    return left != 0 || top != 0;
}

void CPlatformWindow::GetPlaceOffset(int& x, int& y) const {
    // The known frame first: the offset learnt from the desktop's first
    // answer depends on how soon that answer came (a late one teaches
    // nothing), and SDL places the client's corner once the frame is known
    // but the frame's corner before, so a start whose answer came late
    // opened a title bar higher than one whose answer came in time.
    if (GetKnownFrame(x, y)) return;
    x = m_placeOffsetX;
    y = m_placeOffsetY;
}

void CPlatformWindow::GetPosition(int& x, int& y) const {
    int offsetX = 0, offsetY = 0;
    GetPlaceOffset(offsetX, offsetY);
    if (m_sdl && m_askingMaximize) {
        x = m_desktopNormal.x - offsetX;
        y = m_desktopNormal.y - offsetY;
    } else if (m_sdl) {
        SDL_GetWindowPosition(m_sdl, &x, &y);
        x -= offsetX;
        y -= offsetY;
    } else {
        x = m_x;
        y = m_y;
    }
}

void CPlatformWindow::GetClientSize(int& width, int& height) const {
    if (m_sdl && m_askingMaximize) {
        width = m_desktopNormal.width;
        height = m_desktopNormal.height;
    } else if (m_sdl) {
        SDL_GetWindowSize(m_sdl, &width, &height);
    } else {
        width = m_width;
        height = m_height;
    }
}

void CPlatformWindow::SetMouseCapture(bool capture) {
    if (m_sdl) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void CPlatformWindow::ShowCursor(bool show) {
    if (SdlActive()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

LRESULT SendPlatformMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window || window->IsDestroyed() || !window->GetProcedure()) return 0;
    return window->GetProcedure()(window, message, wParam, lParam);
}

void PostPlatformMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_queue.push_back({window, message, wParam, lParam});
}

void PostPlatformQuitMessage(int exitCode) {
    g_queue.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

bool PeekPlatformMessage(CPlatformMessage& message) {
    PumpDesktopEvents();
    if (!g_queue.empty()) {
        message = g_queue.front();
        g_queue.pop_front();
        NotePlatformMessageTaken(message);
        return true;
    }
    for (CPlatformWindow* window : g_windows) {
        if (window->NeedsPaint() && window->IsVisible()) {
            window->ValidatePaint();
            message = {window, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

LRESULT DispatchPlatformMessage(const CPlatformMessage& message) {
    return SendPlatformMessage(message.window, message.message, message.wParam, message.lParam);
}

void WaitPlatformMessage() {
    for (;;) {
        if (HasPendingWork()) return;
        if (!SdlActive()) {
            // Only the pump sources (other copies, signals) can bring work.
            if (ServicePumpSources(-1)) return;
            if (g_terminationSignalled) return;
            continue;
        }
        // SDL cannot wait on our descriptors; look at them between short
        // waits for desktop events.
        if (ServicePumpSources(0)) return;
        if (SDL_WaitEventTimeout(nullptr, 20) == 1) return;
        if (g_terminationSignalled) return;
    }
}

LRESULT DefaultWindowProcedure(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        window->Destroy();
        return 0;
    case WM_SYSCOMMAND:
        // The close command nobody objected to asks the window to close.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendPlatformMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_PAINT:
        window->ValidatePaint();
        if (SDL_Window* sdl = window->GetSdlWindow()) {
            // The window's background is black until something draws on it.
            if (SDL_Surface* surface = SDL_GetWindowSurface(sdl)) {
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
                SDL_UpdateWindowSurface(sdl);
            }
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

void PostToEveryWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    for (CPlatformWindow* window : g_windows) PostPlatformMessage(window, message, wParam, lParam);
}

void PostDisplayChange() {
    int width = 0, height = 0;
    GetPrimaryScreenSize(width, height);
    int depth = 32;
    SDL_DisplayMode mode;
    if (SdlActive() && SDL_GetDesktopDisplayMode(0, &mode) == 0) depth = SDL_BITSPERPIXEL(mode.format);
    PostToEveryWindow(WM_DISPLAYCHANGE, static_cast<WPARAM>(depth), MakePointLParam(width, height));
}

CPlatformWindow* FindPlatformWindow(const std::string& className) {
    for (CPlatformWindow* window : g_windows) {
        if (window->GetClassName() == className) return window;
    }
    return nullptr;
}

void GetPrimaryScreenSize(int& width, int& height) {
    SDL_DisplayMode mode;
    if (EnsureSdlVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
        return;
    }
    width = 1920;
    height = 1080;
}

bool IsSdlDummyDesktop() { return g_dummyDesktop; }

bool SetSdlDummyDesktop(bool on) {
    if (on == g_dummyDesktop) return true;
    if (on) {
        if (g_sdlState == SdlState::kReady) return false; // a real desktop is open
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        g_sdlState = SdlState::kReady;
        g_dummyDesktop = true;
        return true;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_sdlState = SdlState::kUnknown;
    g_dummyDesktop = false;
    return true;
}

void InstallTerminationSignalHandlers() {
    if (g_signalPipe[0] < 0) {
        if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_signalPipe[0] = g_signalPipe[1] = -1;
        } else {
            AddPumpSource(g_signalPipe[0], HandleSignalPipe, nullptr);
        }
    }
    struct sigaction action {};
    action.sa_handler = TerminationSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::string PlatformGetSdlVersion() {
    SDL_version version;
    SDL_GetVersion(&version);
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

std::string PlatformGetVideoDriver() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver ? driver : "";
}
