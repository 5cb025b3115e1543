#pragma once
#include "core/Rect.h"

#include <cstdint>

// Keeps the mouse-button state from window messages and hides a cursor that
// rests inside the window (when the configuration asks for it). Never
// consumes a message.
class CMouseHook {
public:
    static constexpr int32_t kHideAfterMs = 3000;

    virtual ~CMouseHook() = default;
    virtual bool HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Called once per frame with the frame's elapsed milliseconds.
    void UpdateIdle(uint32_t elapsed);
    // Shows the cursor again if this hook hid it and restarts the idle count.
    void ShowAndReset();
    // Back to the start state: idle 0, every flag clear.
    void Reset();

    bool IsLeftDown() const { return m_leftDown; }
    bool IsMiddleDown() const { return m_middleDown; }
    bool IsRightDown() const { return m_rightDown; }
    bool IsCursorHidden() const { return m_cursorHidden; }
    int32_t GetIdleTime() const { return m_idleTime; }

private:
    int32_t m_idleTime = 0;
    bool m_cursorHidden = false;
    bool m_leftDown = false;
    bool m_middleDown = false;
    bool m_rightDown = false;
};

// Conversions between screen pixels and off-screen picture pixels through
// the main window's client area and its current scale and offset.
CIntPoint ScreenToWindowPoint(CIntPoint screen);
CIntPoint WindowToScreenPoint(CIntPoint offScreen);
// The cursor in off-screen pixels: the logical pointer while one is set,
// else the desktop's cursor.
CIntPoint GetCursorPosInWindow();
// Moves the cursor to an off-screen point through the window's scale and
// letterbox. Where the desktop refuses, the point becomes the logical
// pointer, which the next real mouse move clears; true when the desktop's
// cursor moved.
bool SetCursorPosInWindow(CIntPoint offScreen);
// The logical pointer, when one is set.
bool GetLogicalPointer(CIntPoint& offScreen);
void ClearLogicalPointer();
