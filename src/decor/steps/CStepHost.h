#pragma once
#include <cstdint>
#include <string>

class CDecor;
class CScriptHost;

// The host operations that waits and steps use beyond the script host's
// own (listeners, key-wait and select notices and their tests, system
// orders, focus and control groups are asked of the script host): the main
// window's input state and the decors under the mouse. A host that needs
// other answers (a stage, a story layer) derives from this interface besides
// CScriptHost; every other host gets the defaults, which look at the main
// window and hit-test the host's root decor.
class CStepHost {
public:
    virtual ~CStepHost() = default;

    // The main window's state as input handling sees it.
    virtual bool IsMainWindowActive();
    // The last input came from the keyboard (the mouse has not moved or
    // clicked since a key).
    virtual bool IsKeyboardInput();
    // Some window holds the mouse capture.
    virtual bool IsMouseCaptured();
    virtual bool IsAutoPause();
    virtual bool IsShiftDown();
    // Hovering is blocked for a while (a stage change under way).
    virtual bool IsHoverBlocked() { return false; }
    // The full name of the topmost decor under the mouse; with the window
    // check the empty string while the cursor is outside the window.
    virtual std::string GetDecorNameAtMouse(CScriptHost& host, bool windowCheck);
    // The full name of the topmost decor at a point of the off-screen
    // picture.
    virtual std::string GetDecorNameAt(CScriptHost& host, int32_t x, int32_t y);
};

// The step host of a script host: the host itself when it derives from
// CStepHost, else that of the hosts its decors belong to, upwards, else the
// defaults.
CStepHost& GetStepHost(CScriptHost& host);
