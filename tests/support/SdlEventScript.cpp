#include "support/SdlEventScript.h"

#include "core/Timing.h"
#include "platform/PlatformKeys.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

CSdlEventScript* g_running = nullptr;
uint32_t g_now = 1000;
// Frames a finished script waits for the program before it presses Escape.
constexpr int32_t kPatience = 600;

int32_t ScancodeOf(int32_t virtualKey) {
    for (const CScancodeMapping& m : GetScancodeTable()) {
        if (m.virtualKey == virtualKey) return m.scancode;
    }
    ADD_FAILURE() << "no scancode gives the virtual key " << virtualKey;
    return SDL_SCANCODE_UNKNOWN;
}

Uint32 WindowId(CPlatformWindow& window) { return SDL_GetWindowID(window.GetSdlWindow()); }

void Push(SDL_Event& event) { EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

void PushKey(CPlatformWindow& window, int32_t scancode, bool down, Uint16 mod) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = mod;
    Push(event);
}

void PushMotion(CPlatformWindow& window, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(window);
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void PushButton(CPlatformWindow& window, int32_t x, int32_t y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

} // namespace

CSdlEventScript::CSdlEventScript(CPlatformWindow& window) : m_window(window) {
    EXPECT_NE(window.GetSdlWindow(), nullptr) << "the window is no SDL window";
    EXPECT_EQ(g_running, nullptr) << "one script at a time";
    g_running = this;
    GetClockHooks(m_previousNow, m_previousSleep);
    SetClockHooks(&CSdlEventScript::Now, &CSdlEventScript::Sleep);
}

CSdlEventScript::~CSdlEventScript() {
    SetClockHooks(m_previousNow, m_previousSleep);
    g_running = nullptr;
}

uint32_t CSdlEventScript::Now() { return g_now; }

void CSdlEventScript::Sleep(uint32_t ms) {
    g_now += ms == 0 ? 1 : ms;
    if (g_running) g_running->NextFrame();
}

void CSdlEventScript::NextFrame() {
    ++m_frames;
    if (!m_steps.empty()) {
        const std::function<void()> step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
        return;
    }
    if (++m_idle < kPatience) return;
    m_overrun = true;
    PushKey(m_window, SDL_SCANCODE_ESCAPE, true, KMOD_NONE);
    PushKey(m_window, SDL_SCANCODE_ESCAPE, false, KMOD_NONE);
}

CSdlEventScript& CSdlEventScript::Key(int32_t virtualKey, bool shift, bool ctrl, bool alt) {
    const int32_t scancode = ScancodeOf(virtualKey);
    const Uint16 mod = static_cast<Uint16>((shift ? KMOD_LSHIFT : 0) | (ctrl ? KMOD_LCTRL : 0) | (alt ? KMOD_LALT : 0));
    m_steps.push_back([this, scancode, mod] {
        m_idle = 0;
        PushKey(m_window, scancode, true, mod);
        PushKey(m_window, scancode, false, mod);
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Text(std::u8string_view text) {
    const std::string utf8(text.begin(), text.end());
    m_steps.push_back([this, utf8] {
        m_idle = 0;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = WindowId(m_window);
        SDL_strlcpy(event.text.text, utf8.c_str(), sizeof(event.text.text));
        Push(event);
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Click(int32_t x, int32_t y) {
    m_steps.push_back([this, x, y] {
        m_idle = 0;
        PushMotion(m_window, x, y);
        PushButton(m_window, x, y, true);
        PushButton(m_window, x, y, false);
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Move(int32_t x, int32_t y) {
    m_steps.push_back([this, x, y] {
        m_idle = 0;
        PushMotion(m_window, x, y);
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Wheel(int32_t notches) {
    m_steps.push_back([this, notches] {
        m_idle = 0;
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = WindowId(m_window);
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Push(event);
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Wait(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) m_steps.push_back([this] { m_idle = 0; });
    return *this;
}

CSdlEventScript& CSdlEventScript::Focus(bool gained) {
    m_steps.push_back([this, gained] {
        m_idle = 0;
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = WindowId(m_window);
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        Push(event);
    });
    return *this;
}

CSdlEventScript& CSdlEventScript::Call(std::function<void()> step) {
    m_steps.push_back([this, step = std::move(step)] {
        m_idle = 0;
        step();
    });
    return *this;
}
