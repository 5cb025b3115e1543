/*
 * Code that reaches the main window through the link gets this object instead: the constructor
 * registers it and the destructor puts null back, so such code has to run within its lifetime.
 */
#pragma once
#include "core/MainWindowLink.h"
#include "core/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

// Stands in for the main window: its active flag and cursor are the test's,
// and it records the messages sent or posted to it.
class CFakeMainWindow : public CMainWindowLink {
public:
    struct Message {
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
        friend bool operator==(const Message&, const Message&) = default;
    };

    CFakeMainWindow();
    ~CFakeMainWindow() override;
    // A copy would reset the link to null in its destructor while the first object is still
    // registered.
    CFakeMainWindow(const CFakeMainWindow&) = delete;
    CFakeMainWindow& operator=(const CFakeMainWindow&) = delete;

    bool IsActive() const override { return active; }
    intptr_t SendMessage(uint32_t id, uintptr_t w, intptr_t l) override;
    void PostMessage(uint32_t id, uintptr_t w, intptr_t l) override;
    void SetCursorVisible(bool) override {}
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override;
    CIntPoint ScreenToClient(CIntPoint p) const override { return {p.x - 100, p.y - 50}; }
    CIntPoint ClientToScreen(CIntPoint p) const override { return {p.x + 100, p.y + 50}; }
    CIntPoint GetCursorPos() const override { return cursor; }
    // The corner matches the (100, 50) offset of the two conversions, and 2560 x 1440 is the 1280
    // x 720 frame at the mouse scale of 2.
    CIntRect GetWindowRect() const override { return {100, 50, 100 + 2560, 50 + 1440}; }
    bool IsUnderCursor() const override { return underCursor; }

    bool active = true;
    bool underCursor = true;
    CIntPoint cursor;
    std::vector<Message> messages;
};
