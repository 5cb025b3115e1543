#pragma once
#include "platform/WindowMessages.h"

#include <memory>
#include <string>

// Top-level windows and the program's message queue. A window hands every
// message to its window procedure; messages are either sent (the procedure
// runs at once and its answer comes back) or posted (queued and delivered by
// the message pump). Desktop events become messages in the pump.
//
// Two backends: SDL windows on a display, and a headless stand-in used when
// no display may be opened. The headless window keeps its state in memory
// and reports what happens to it on standard error ("[window] ...").

class CPlatformWindow;
struct SDL_Window;

using WindowProcedure = LRESULT (*)(CPlatformWindow* window, UINT message, WPARAM wParam,
                                    LPARAM lParam);

struct CPlatformWindowDesc {
    std::string className;    // CP932
    std::string title;        // CP932
    uint32_t style = 0;       // WS_* bits; WS_VISIBLE shows it at once
    uint32_t classStyle = 0;  // CS_* bits
    int x = 0, y = 0;         // outer position on the screen
    int width = 0, height = 0;// client size
    bool arrowCursor = true;  // false: no cursor over the window
};

// What the desktop did to a window. The pump turns the desktop's own
// events into these; without a display, tests stand in for the desktop
// with them.
enum class DesktopWindowEvent {
    kFocusGained, // byClick: a mouse button was held as the focus came
    kFocusLost,   // focusStaysInProgram: another window of this program takes it
    kMinimized,
    kMaximized,
    kRestored,
    kResized,     // x, y: the new client size
    kMoved,       // x, y: the new outer top-left corner
};

struct CDesktopWindowEvent {
    DesktopWindowEvent type = DesktopWindowEvent::kRestored;
    int x = 0, y = 0;
    bool byClick = false;
    bool focusStaysInProgram = false;
    bool byUser = true; // kResized: the user dragged a border (WM_SIZING first)
};

struct CPlatformMessage {
    CPlatformWindow* window = nullptr; // null for messages to the program (WM_QUIT)
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // A key message from the desktop: the Shift (1), Ctrl (2) and Alt (4)
    // held when the key was typed; -1 for every other message.
    int32_t keyModifiers = -1;
};

class CPlatformWindow {
public:
    // Creates a window (hidden unless WS_VISIBLE); null when the display
    // refused it. Messages reach `procedure` from creation on.
    static std::unique_ptr<CPlatformWindow> Create(const CPlatformWindowDesc& desc,
                                                   WindowProcedure procedure);
    ~CPlatformWindow();
    CPlatformWindow(const CPlatformWindow&) = delete;
    CPlatformWindow& operator=(const CPlatformWindow&) = delete;

    // Sends WM_DESTROY, closes the window and drops its queued messages.
    // Later calls do nothing.
    void Destroy();
    bool IsDestroyed() const { return m_destroyed; }

    const std::string& GetClassName() const { return m_className; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title);

    // The window's own slot for the object that owns it.
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    void Show(bool show);
    bool IsVisible() const { return m_visible; }
    bool IsMinimized() const;
    bool IsMaximized() const;
    // Whether anything of the window can be seen: shown, not minimised, and
    // not unmapped by the desktop.
    bool IsOnScreen() const;
    // Restores a minimized or maximized window and shows it in its normal place.
    void ShowNormal();
    // Raises the window above others and gives it the keyboard focus.
    void BringToFront();
    // Keeps the window above every other window (full screen) and raises it.
    void RaiseAboveOthers();
    void SetFocus();

    // Places the window: outer top-left corner and client size. The
    // listeners hear WM_WINDOWPOSCHANGING first (and may change the
    // placement) and WM_WINDOWPOSCHANGED after.
    void SetBounds(int x, int y, int width, int height, bool topMost);
    void GetPosition(int& x, int& y) const;
    // How far the window's client lies from its place (the frame's corner):
    // the frame's left and top sides once SDL knows the desktop's frame;
    // before, or on a desktop that never says, what the desktop's first
    // answer to a placement showed (a desktop that places the frame's corner
    // where it is told moves the client by the frame's left and top sides).
    void GetPlaceOffset(int& x, int& y) const;
    // Moves the window without telling its listeners (the place it had
    // before the desktop rebuilt it, say).
    void MoveRaw(int x, int y);
    void GetClientSize(int& width, int& height) const;
    bool IsTopMost() const { return m_topMost; }

    // Turns what the desktop did to the window into the messages it stands
    // for: activation (WM_ACTIVATEAPP when the whole program gains or loses
    // the focus), WM_GETMINMAXINFO and WM_WINDOWPOSCHANGED on maximizing,
    // WM_WINDOWPOSCHANGING on resizing, WM_MOVING on moving. What a listener
    // changes in those is applied to the window. Without a display the
    // stand-in also takes the new state, as a desktop window would have.
    void ApplyDesktopEvent(const CDesktopWindowEvent& event);
    // Whether a desktop size change to this client size can only have come
    // from the user dragging a border: the window is resizable, neither
    // maximized nor full screen, and the program did not ask for that size.
    bool IsUserSize(int width, int height) const;
    // Asks for WM_PAINT of the whole client area once the queue is empty.
    void Invalidate() { m_needsPaint = true; }
    bool NeedsPaint() const { return m_needsPaint; }
    void ValidatePaint() { m_needsPaint = false; }

    void SetMouseCapture(bool capture);
    // Shows or hides the mouse cursor over every window.
    static void ShowCursor(bool show);

    uint32_t GetClassStyle() const { return m_classStyle; }
    WindowProcedure GetProcedure() const { return m_procedure; }
    SDL_Window* GetSdlWindow() const { return m_sdl; }

private:
    CPlatformWindow() = default;
    // Resizes the window without telling its listeners.
    void ResizeRaw(int width, int height);
    // The stand-in without a display back from minimized or maximized to
    // its normal placement; false when there was nothing to restore.
    bool RestoreStandIn();
    // Where the desktop puts a maximized window.
    void GetMaximizedPlacement(CMinMaxInfo& info) const;
    // Keeps the desktop window's placement while it is an ordinary window
    // (neither maximized, minimized nor full screen).
    void NoteNormalPlacement();
    // After a maximize the window took for something else: back to the
    // placement it had before, and again when the desktop's later answers
    // still show it maximized or elsewhere (they may cross the restore).
    void PutBackNormalPlacement();
    void KeepPutBack();
    bool IsPutBack() const;

    std::string m_className;
    std::string m_title;
    uint32_t m_classStyle = 0;
    WindowProcedure m_procedure = nullptr;
    void* m_userData = nullptr;
    SDL_Window* m_sdl = nullptr; // null for the headless stand-in
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0; // headless state
    bool m_visible = false;
    bool m_minimized = false;
    bool m_maximized = false;
    CWindowPos m_normal; // headless: the placement a maximized window returns to
    CWindowPos m_refusedSize; // the last desktop size put back (width, height)
    int m_requestedWidth = 0, m_requestedHeight = 0; // the last size the program asked for
    // Where the desktop reports a window the program placed, against where
    // it was placed (window managers differ on frames): taken off every
    // reported position, so a saved place puts the window back there.
    int m_placeOffsetX = 0, m_placeOffsetY = 0;
    int m_placedX = 0, m_placedY = 0; // the place last given
    uint32_t m_placedAt = 0;          // when (SDL ticks); the desktop answers soon after
    // Takes the desktop's report of the window at (x, y) as its answer to
    // the last placement when it comes soon after it and is frame-like.
    void LearnPlaceOffset(int x, int y);
    // The frame's left and top sides as SDL knows them; false while it knows
    // none (before the desktop has framed the window, or never).
    bool GetKnownFrame(int& left, int& top) const;
    int m_lastWidth = 0, m_lastHeight = 0;           // the size before the latest change
    // The desktop window's last ordinary placement (the place as the
    // desktop reports it, the client size). While the maximize command is
    // being asked the window answers with it: the desktop has maximized it
    // already, but the command comes before maximizing.
    CWindowPos m_desktopNormal;
    bool m_askingMaximize = false;
    uint32_t m_putBackUntil = 0; // SDL ticks; 0: nothing being put back
    int m_putBackTries = 0;
    CWindowPos m_putBack; // in the program's terms
    bool m_movedWhileAsked = false, m_sizedWhileAsked = false;
    bool m_topMost = false;
    bool m_needsPaint = false;
    bool m_destroyed = false;
};

// Calls the window's procedure now and returns its answer (0 for a
// destroyed or null window).
LRESULT SendPlatformMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message; it reaches the procedure when the pump delivers it.
void PostPlatformMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues WM_QUIT for the program.
void PostPlatformQuitMessage(int exitCode);

// Takes the next message without waiting: first desktop events and
// requests from other copies are turned into messages, then queued
// messages come in order, then WM_PAINT for windows that need painting.
bool PeekPlatformMessage(CPlatformMessage& message);

// Hands a message to its window's procedure.
LRESULT DispatchPlatformMessage(const CPlatformMessage& message);

// Waits until a message may be available (an event, a posted message, a
// request from another copy or a termination signal). Never burns the
// processor while waiting.
void WaitPlatformMessage();

// What a procedure answers for messages it leaves alone: WM_CLOSE destroys
// the window, WM_PAINT clears it to black, everything else answers 0.
LRESULT DefaultWindowProcedure(CPlatformWindow* window, UINT message, WPARAM wParam,
                               LPARAM lParam);

// The desktop's displays changed (a monitor came or went, a mode changed):
// every window hears WM_DISPLAYCHANGE with the primary display's colour
// depth in wParam and its size in lParam. The pump calls it for the
// desktop's display events.
void PostDisplayChange();

// The first live top-level window of that class, or null.
CPlatformWindow* FindPlatformWindow(const std::string& className);

// Size of the primary screen in pixels (a fixed 1920 x 1080 when headless).
void GetPrimaryScreenSize(int& width, int& height);

// Tests: SDL's dummy video driver stands in for the desktop. Windows made
// after this are SDL windows on it, and events pushed into SDL's queue go
// through the pump's translation like a desktop's; message boxes stay
// headless, and frames go to the headless video (kept for inspection). Off
// closes it again once its windows are gone. False when SDL refused, or a
// real desktop is already open.
bool SetSdlDummyDesktop(bool on);
bool IsSdlDummyDesktop();
// Tests on the dummy desktop: the desktop's events for `window`, pushed into
// SDL's queue so that the pump translates them as it does a user's. Mouse
// positions are client pixels; text is UTF-8. False when SDL refused.
// The modifiers are those the event says are held.
bool PushDesktopKey(const CPlatformWindow& window, int32_t virtualKey, bool down, bool alt = false, bool shift = false,
                    bool ctrl = false);
bool PushDesktopText(const CPlatformWindow& window, const std::string& utf8);
bool PushDesktopMouseMove(const CPlatformWindow& window, int32_t x, int32_t y);
bool PushDesktopMouseButton(const CPlatformWindow& window, int32_t x, int32_t y, bool down);
// Notches away from the user are positive.
bool PushDesktopWheel(const CPlatformWindow& window, int32_t notches);
// The window gains or loses the keyboard focus.
bool PushDesktopFocus(const CPlatformWindow& window, bool gained);
// The close button of the window's title bar is pressed.
bool PushDesktopClose(const CPlatformWindow& window);

// Whether the screen saver and monitor power-off are held back: the
// focused program answered SC_SCREENSAVE or SC_MONITORPOWER nonzero.
bool IsScreenSaverHeldOff();

// From now on SIGTERM and SIGINT post WM_CLOSE with kCloseWithoutAsking to
// every window (or to the first window created later), so the program ends
// through its ordinary close path without asking.
void InstallTerminationSignalHandlers();

// The SDL library's version ("2.26.5") and its video driver ("x11",
// "dummy"); the driver is empty while no video is open.
std::string PlatformGetSdlVersion();
std::string PlatformGetVideoDriver();
