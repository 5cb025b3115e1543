#pragma once
#include <cstdint>
#include <string>

class CDecor;
class CScriptHost;

// What the focus steps ask of a host's keyboard-focus dispatcher.
class CFocusDispatcher {
public:
    virtual ~CFocusDispatcher() = default;
    // A comma-separated list of focus targets; the empty string takes the
    // focus away.
    virtual void MoveFocusByTarget(const std::string& targets) = 0;
    // A decor that may take the focus, or null: the focused control loses
    // the focus.
    virtual void FocusDecor(CDecor* decor) = 0;
};

// What the control-group steps ask of a host's focus manager.
class CControlGroupManager {
public:
    virtual ~CControlGroupManager() = default;
    // Makes the comma-separated groups the active set; the former set is
    // dropped (push: kept on the stack).
    virtual void SetGroups(const std::string& groups) = 0;
    virtual void PushGroups(const std::string& groups) = 0;
    // Back to the set saved last; nothing when none is saved.
    virtual void PopGroups() = 0;
};

// The host operations that waits and steps use beyond the script host's
// own (listeners, key-wait and select notices and their tests and system
// orders are asked of the script host): focus and control groups, the main
// window's input state and the decors under the mouse. A host that needs
// other answers (a stage, a story layer, a control) derives from this
// interface besides CScriptHost; every other host gets the defaults, which
// look at the main window and hit-test the host's root decor.
class CStepHost {
public:
    virtual ~CStepHost() = default;

    virtual CFocusDispatcher* GetFocusDispatcher() { return nullptr; }
    virtual CControlGroupManager* GetControlGroupManager() { return nullptr; }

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
// CStepHost, else that of the host its decors belong to, else the defaults.
CStepHost& GetStepHost(CScriptHost& host);
