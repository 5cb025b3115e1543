/*
 * Plays a queue of input steps into a window by taking over the clock hooks. The builder methods
 * only queue closures; nothing is pushed until the program sleeps. Each sleep then moves the false
 * clock and runs one step through NextFrame, and once the queue is empty the idle count leads to
 * Escape and at last to a close message. The hooks are plain functions, so they find the script
 * through g_running, which allows one script at a time.
 */
#include "support/SdlEventScript.h"

#include "core/Timing.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

namespace {

CSdlEventScript* g_running = nullptr;
// Not reset between scripts, so the time a later script sees carries on from the earlier one.
uint32_t g_now = 1000;
// Frames a finished script waits for the program before it presses Escape.
constexpr int32_t kPatience = 600;

constexpr int32_t kVkEscape = 0x1B;

} // namespace

CSdlEventScript::CSdlEventScript(CPlatformWindow& window) : m_window(window) {
    EXPECT_NE(window.GetSdlWindow(), nullptr) << "the window is no SDL window";
    EXPECT_EQ(g_running, nullptr) << "one script at a time";
    g_running = this;
    // The old hooks must be read before they are replaced, or the destructor would have nothing to
    // restore.
    GetClockHooks(m_previousNow, m_previousSleep);
    SetClockHooks(&CSdlEventScript::Now, &CSdlEventScript::Sleep);
}

CSdlEventScript::~CSdlEventScript() {
    SetClockHooks(m_previousNow, m_previousSleep);
    g_running = nullptr;
}

uint32_t CSdlEventScript::Now() { return g_now; }

void CSdlEventScript::Sleep(uint32_t ms) {
    // A sleep of 0 still moves the clock by 1 ms, so a loop that waits for time to pass gets on.
    g_now += ms == 0 ? 1 : ms;
    if (g_running) g_running->NextFrame();
}

void CSdlEventScript::NextFrame() {
    ++m_frames;
    if (!m_steps.empty()) {
        // The step leaves the queue before it runs, so it may queue further steps, and IsDone is
        // already true inside the last one.
        const std::function<void()> step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
        return;
    }
    // Idle frames 1 to 599 do nothing, 600 to 1199 press Escape, and each from 1200 on posts the
    // close.
    if (++m_idle < kPatience) return;
    m_overrun = true;
    if (m_idle < 2 * kPatience) {
        EXPECT_TRUE(PushDesktopKey(m_window, kVkEscape, true));
        EXPECT_TRUE(PushDesktopKey(m_window, kVkEscape, false));
        return;
    }
    // Some dialogs take Escape for something else: the run is ended as the
    // system ends it.
    PostPlatformMessage(&m_window, WM_CLOSE, kCloseWithoutAsking, 0);
}

CSdlEventScript& CSdlEventScript::Key(int32_t virtualKey, bool shift, bool ctrl, bool alt) {
    m_steps.push_back([this, virtualKey, shift, ctrl, alt] {
        // Each step clears the idle count, so steps added after the queue ran dry get the full
        // patience again.
        m_idle = 0;
        EXPECT_TRUE(PushDesktopKey(m_window, virtualKey, true, alt, shift, ctrl)) << "virtual key " << virtualKey;
        EXPECT_TRUE(PushDesktopKey(m_window, virtualKey, false, alt, shift, ctrl)) << "virtual key " << virtualKey;
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Text(std::u8string_view text) {
    // Copied now, because the viewed text may be gone by the time the step runs.
    const std::string utf8(text.begin(), text.end());
    m_steps.push_back([this, utf8] {
        m_idle = 0;
        EXPECT_TRUE(PushDesktopText(m_window, utf8));
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Click(int32_t x, int32_t y) {
    m_steps.push_back([this, x, y] {
        m_idle = 0;
        EXPECT_TRUE(PushDesktopMouseMove(m_window, x, y));
        EXPECT_TRUE(PushDesktopMouseButton(m_window, x, y, true));
        EXPECT_TRUE(PushDesktopMouseButton(m_window, x, y, false));
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Move(int32_t x, int32_t y) {
    m_steps.push_back([this, x, y] {
        m_idle = 0;
        EXPECT_TRUE(PushDesktopMouseMove(m_window, x, y));
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Wheel(int32_t notches) {
    m_steps.push_back([this, notches] {
        m_idle = 0;
        EXPECT_TRUE(PushDesktopWheel(m_window, notches));
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Wait(int32_t frames) {
    // One empty step a frame: Wait(3) holds back the next input for three frames, and 0 or less
    // adds nothing.
    for (int32_t i = 0; i < frames; ++i) m_steps.push_back([this] { m_idle = 0; });
    return *this;
}

CSdlEventScript& CSdlEventScript::Focus(bool gained) {
    m_steps.push_back([this, gained] {
        m_idle = 0;
        EXPECT_TRUE(PushDesktopFocus(m_window, gained));
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Close() {
    m_steps.push_back([this] {
        m_idle = 0;
        EXPECT_TRUE(PushDesktopClose(m_window));
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Call(std::function<void()> step) {
    m_steps.push_back([this, step = std::move(step)] {
        m_idle = 0;
        // Runs inside the program's own sleep call, between two of its frames.
        step();
    });
    return *this;
}
