#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class CPlatformWindow;

// The desktop's input for a window on SDL's dummy driver, pushed into SDL's
// queue one step a frame, so that the program's own translation of the
// events is what the test drives. While the script runs it owns the clock:
// the frame loop's sleep moves it and pushes the next step, so each step is
// read after what the steps before it changed (a field that took the focus
// is editing before the text for it arrives); the clock in place before
// comes back when it ends. A script that ran out while the program still
// waits presses Escape every frame and says so; when that does not end the
// wait either, the window is closed as the system closes it.
class CSdlEventScript {
public:
    explicit CSdlEventScript(CPlatformWindow& window);
    ~CSdlEventScript();
    CSdlEventScript(const CSdlEventScript&) = delete;
    CSdlEventScript& operator=(const CSdlEventScript&) = delete;

    // Steps, in order; each is pushed in a frame of its own.
    // A key by its virtual key code, pressed and released (with Shift, Ctrl
    // or Alt held when asked).
    CSdlEventScript& Key(int32_t virtualKey, bool shift = false, bool ctrl = false, bool alt = false);
    // Text typed into the field that edits (the desktop sends UTF-8).
    CSdlEventScript& Text(std::u8string_view utf8);
    // The cursor moved to (x, y) of the window, then the left button pressed
    // and released there.
    CSdlEventScript& Click(int32_t x, int32_t y);
    CSdlEventScript& Move(int32_t x, int32_t y);
    // Notches away from the user are positive.
    CSdlEventScript& Wheel(int32_t notches);
    CSdlEventScript& Wait(int32_t frames);
    // The desktop takes the keyboard focus from the window, or gives it back.
    CSdlEventScript& Focus(bool gained);
    // The close button of the window's title bar.
    CSdlEventScript& Close();
    // The test's own step (for what it looks at mid-way).
    CSdlEventScript& Call(std::function<void()> step);

    // Whether every step went out, and whether the program waited on past
    // them (then Escape was pressed for it).
    bool IsDone() const { return m_steps.empty(); }
    bool HasOverrun() const { return m_overrun; }
    // Frames the program waited since the script began.
    int32_t GetFrames() const { return m_frames; }

private:
    static uint32_t Now();
    static void Sleep(uint32_t ms);
    void NextFrame();

    CPlatformWindow& m_window;
    uint32_t (*m_previousNow)() = nullptr;
    void (*m_previousSleep)(uint32_t) = nullptr;
    std::deque<std::function<void()>> m_steps;
    int32_t m_frames = 0, m_idle = 0;
    bool m_overrun = false;
};
