// SDL key events, auto-repeat included, through the window layer and the
// key translator: the first key down is WM_APP+10, every later key-down
// while a key is held (the held key's auto-repeat or another key) is
// WM_APP+11, the release WM_APP+12.
#include "core/CKeyTranslator.h"
#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
using Sent = std::pair<uint32_t, uintptr_t>;

// The main window the translator sends its messages to.
class CSentLog : public CMainWindowLink {
public:
    bool IsActive() const override { return true; }
    intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
        sent.emplace_back(message, wParam);
        return 0;
    }
    void PostMessage(uint32_t, uintptr_t, intptr_t) override {}
    void SetCursorVisible(bool) override {}
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override {
        sx = sy = 1;
        ox = oy = 0;
    }
    CIntPoint ScreenToClient(CIntPoint p) const override { return p; }
    CIntPoint ClientToScreen(CIntPoint p) const override { return p; }
    CIntPoint GetCursorPos() const override { return {}; }
    CIntRect GetWindowRect() const override { return {}; }
    std::vector<Sent> sent;
};

CKeyTranslator* g_keys = nullptr;
std::vector<LPARAM> g_keyDownBits;

LRESULT Procedure(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) g_keyDownBits.push_back(lParam);
    if (g_keys && g_keys->HandleMessage(message, wParam, lParam)) return 0;
    return DefaultWindowProcedure(window, message, wParam, lParam);
}
} // namespace

TEST(PlatformKeyRepeat, HeldKeysAndAutoRepeatBecomeRepeatedKeyMessages) {
    ASSERT_TRUE(SetSdlDummyDesktop(true)) << SDL_GetError();
    CPlatformWindowDesc desc;
    desc.className = "KeyRepeatTest";
    desc.title = "Keys";
    desc.width = 320;
    desc.height = 240;
    std::unique_ptr<CPlatformWindow> window = CPlatformWindow::Create(desc, &Procedure);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetSdlWindow(), nullptr);
    CSentLog log;
    SetMainWindowLink(&log);
    CKeyTranslator keys;
    g_keys = &keys;
    CPlatformMessage message;
    while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
    log.sent.clear();

    auto push = [&](SDL_Scancode code, bool down, bool repeat) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(window->GetSdlWindow());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    push(SDL_SCANCODE_A, true, false);
    push(SDL_SCANCODE_A, true, true); // the desktop's auto-repeat
    push(SDL_SCANCODE_A, true, true);
    push(SDL_SCANCODE_B, true, false); // a second key while A is held
    push(SDL_SCANCODE_B, false, false);
    push(SDL_SCANCODE_A, false, false);
    while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);

    EXPECT_EQ(log.sent, (std::vector<Sent>{{WM_KEY_PRESSED, 'A'},
                                           {WM_KEY_REPEATED, 'A'},
                                           {WM_KEY_REPEATED, 'A'},
                                           {WM_KEY_REPEATED, 'B'},
                                           {WM_KEY_RELEASED, 'B'}}));
    // The repeats carry "was down before" (bit 30), as the window layer says.
    ASSERT_EQ(g_keyDownBits.size(), 4u);
    EXPECT_EQ(g_keyDownBits[0] & (1 << 30), 0);
    EXPECT_NE(g_keyDownBits[1] & (1 << 30), 0);
    EXPECT_NE(g_keyDownBits[2] & (1 << 30), 0);

    g_keys = nullptr;
    g_keyDownBits.clear();
    SetMainWindowLink(nullptr);
    window.reset();
    SetSdlDummyDesktop(false);
}
