#pragma once
#include "core/Rect.h"

#include <cstdint>

class CMessageDispatcher;
struct CIntRect;

// What the runtime core needs of the main window, which the application
// layer builds on top of it. The application sets the link once its window
// exists; until then (and in tests without one) there is no link: engine
// messages are dropped, the window counts as inactive, and coordinates pass
// through unchanged.
class CMainWindowLink {
public:
    virtual ~CMainWindowLink() = default;

    virtual bool IsActive() const = 0;
    // Delivers a window message now and returns the handler's answer.
    virtual intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Queues a window message to be handled after the current one.
    virtual void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // Mapping of client pixels to off-screen pixels: off = (client - offset) / scale.
    virtual void GetMouseScale(double& scaleX, double& scaleY, double& offsetX, double& offsetY) const = 0;
    virtual CIntPoint ScreenToClient(CIntPoint screen) const = 0;
    virtual CIntPoint ClientToScreen(CIntPoint client) const = 0;
    // The mouse cursor in screen pixels, and the window's rectangle (frame
    // included) in screen pixels.
    virtual CIntPoint GetCursorPos() const = 0;
    virtual CIntRect GetWindowRect() const = 0;
    // Whether the window under the cursor is the main window.
    virtual bool IsUnderCursor() const { return true; }
    // Whether the latest input was a key (a click, the wheel or a moving
    // pointer makes it the mouse again): panels open lit for a key player.
    virtual bool IsKeyboardInput() const { return false; }
    // Moves the desktop's cursor to a point in client pixels; false when the
    // desktop refuses (some never let a program move the cursor).
    virtual bool WarpCursor(CIntPoint client) {
        (void)client;
        return false;
    }
};

// Null clears the link. The link is not owned.
void SetMainWindowLink(CMainWindowLink* link);
CMainWindowLink* GetMainWindowLink();

// Where a window message says the player's latest input came from: a key
// going down or up (system keys too, and a key held down repeats its
// press) makes it the keyboard; a button going down, the wheel, the pointer
// over the window's frame and a pointer that moved away from `last` (its
// latest position) make it the mouse; every other message leaves it. The
// program's window and the headless runner both follow this one rule.
enum class EInputSource { kUnchanged, kKeyboard, kMouse };
EInputSource InputSourceOfMessage(uint32_t message, intptr_t lParam, CIntPoint last);
// A mouse button going down, in the client area or on the frame.
bool IsButtonDownMessage(uint32_t message);

// What the sound manager, the step host and the controls use of the main
// window object itself: its listener list and its nested mouse capture. The
// main window implements it and publishes itself while the application runs
// it; without one (tools, tests) there is none, and callers keep their own
// state.
class CMainWindowInput {
public:
    virtual ~CMainWindowInput() = default;

    virtual CMessageDispatcher& GetDispatcher() = 0;
    // Captures the mouse on the first of nested captures, releases it on the last.
    virtual void BeginCapture() = 0;
    virtual void EndCapture() = 0;
    virtual int32_t GetCaptureCount() const = 0;
    virtual bool IsActive() const = 0;
};

// Null clears it. Not owned.
void SetMainWindowInput(CMainWindowInput* window);
CMainWindowInput* GetMainWindowInput();
