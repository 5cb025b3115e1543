/*
 * Checks keyboard, mouse and coordinate code against a fake main window. SetMainWindowLink
 * registers CFakeWindow, so the core's calls reach it: messages are recorded in order, and its
 * public fields supply the focus, cursor, scale and offsets the core reads. Input goes in through
 * HandleMessage, SetAsyncKeyDown or the pointer functions, and the tests then compare the recorded
 * messages and fields. Key states, the logical pointer and the system config live outside the
 * fixture, so a value left there can reach a later test.
 */
#include "core/CException.h"
#include "core/CKeyTranslator.h"
#include "core/CMouseHook.h"
#include "core/CSystemConfig.h"
#include "core/KeyNames.h"
#include "core/KeyState.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "core/EngineMessages.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A main window that records what the core sends it.
class CFakeWindow : public CMainWindowLink {
public:
    // Equality covers every member, so comparing the whole vector also pins the order and number
    // of messages, and posted tells a PostMessage from a SendMessage.
    struct Message {
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
        bool posted;
        friend bool operator==(const Message&, const Message&) = default;
    };

    bool IsActive() const override { return active; }
    // Hands back answer, so a test can play a receiver that handled the message (1) or ignored it
    // (0).
    intptr_t SendMessage(uint32_t id, uintptr_t w, intptr_t l) override {
        messages.push_back({id, w, l, false});
        return answer;
    }
    void PostMessage(uint32_t id, uintptr_t w, intptr_t l) override { messages.push_back({id, w, l, true}); }
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override {
        sx = scaleX;
        sy = scaleY;
        ox = offsetX;
        oy = offsetY;
    }
    // A plain shift by the client origin; scale and letterbox are left to the code under test.
    CIntPoint ScreenToClient(CIntPoint p) const override { return {p.x - clientX, p.y - clientY}; }
    CIntPoint ClientToScreen(CIntPoint p) const override { return {p.x + clientX, p.y + clientY}; }
    CIntPoint GetCursorPos() const override { return cursor; }
    CIntRect GetWindowRect() const override { return frame; }
    // The target is recorded even when warps is false, which stands for a desktop that refuses to
    // move its pointer.
    bool WarpCursor(CIntPoint client) override {
        warped = client;
        return warps;
    }

    bool active = true;
    bool warps = true;
    CIntPoint warped{-1, -1};
    intptr_t answer = 0;
    bool cursorVisible = true;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    int32_t clientX = 100, clientY = 50;
    CIntPoint cursor{200, 200};
    CIntRect frame{90, 20, 1000, 800};
    std::vector<Message> messages;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { SetMainWindowLink(&window); }
    // The link must be dropped because window is destroyed with the fixture. Held keys and the
    // logical pointer are cleared so that the next test starts without them.
    void TearDown() override {
        SetMainWindowLink(nullptr);
        ClearAsyncKeys();
        ClearLogicalPointer();
    }
    CFakeWindow window;
};

using Msg = CFakeWindow::Message;
} // namespace

TEST(KeyNames, NamesAndCodes) {
    struct Case { const char* name; int32_t code; };
    const Case cases[] = {{"NumPad5", 101}, {"Enter", 13}, {"A", 65}, {"0", 48}, {"9", 57},
                          {"F1", 112}, {"F12", 123}, {"LButton", 1}, {"NumPadDivide", 111},
                          {"Kanji", 25}, {"Application", 93}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeyNameToCode(c.name), c.code) << c.name;
        EXPECT_EQ(KeyCodeToName(c.code), c.name) << c.code;
    }
    EXPECT_EQ(KeyCodeToName(16), "Shift");
    EXPECT_EQ(KeyCodeToName(124), "");
    CMessageBoxScript boxes;
    // Names are matched with their case, so "enter" is unknown although "Enter" is 13. The failure
    // shows one message box and throws.
    EXPECT_THROW(KeyNameToCode("enter"), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("20639-169"), std::string::npos);
}

TEST_F(InputTest, KeyTranslatorTracksOneKey) {
    CKeyTranslator keys;
    EXPECT_TRUE(keys.HandleMessage(WM_KEYDOWN, 'A', 0));
    EXPECT_TRUE(keys.HandleMessage(WM_KEYDOWN, 'A', 0)); // auto-repeat
    // B goes down while A is held and is reported as a repeat, not a press. Its release ends the
    // hold, which leaves A's own release with nothing to announce.
    EXPECT_TRUE(keys.HandleMessage(WM_KEYDOWN, 'B', 0));
    EXPECT_TRUE(keys.HandleMessage(WM_KEYUP, 'B', 0));
    EXPECT_TRUE(keys.HandleMessage(WM_KEYUP, 'A', 0)); // consumed, nothing sent
    EXPECT_EQ(window.messages, (std::vector<Msg>{{WM_KEY_PRESSED, 'A', 0, false},
                                                 {WM_KEY_REPEATED, 'A', 0, false},
                                                 {WM_KEY_REPEATED, 'B', 0, false},
                                                 {WM_KEY_RELEASED, 'B', 0, false}}));
    window.messages.clear();

    // Alt+Tab away while a key is held releases it.
    keys.HandleMessage(WM_KEYDOWN, 'C', 0);
    EXPECT_FALSE(keys.HandleMessage(WM_ACTIVATE, 1, 0)); // activation: nothing
    EXPECT_FALSE(keys.HandleMessage(WM_ACTIVATE, 0, 0));
    EXPECT_FALSE(keys.IsHeld());
    keys.HandleMessage(WM_KEYDOWN, 'D', 0);
    // The low word 1 says active, but the non-zero high word marks the window as minimised, so the
    // held key is released as for wParam 0.
    EXPECT_FALSE(keys.HandleMessage(WM_ACTIVATE, 0x10001, 0)); // minimised
    keys.HandleMessage(WM_KEYDOWN, 'E', 0);
    EXPECT_FALSE(keys.HandleMessage(WM_ACTIVATEAPP, 0, 0));
    EXPECT_EQ(window.messages, (std::vector<Msg>{{WM_KEY_PRESSED, 'C', 0, false}, {WM_KEY_RELEASED, 'C', 0, false},
                                                 {WM_KEY_PRESSED, 'D', 0, false}, {WM_KEY_RELEASED, 'D', 0, false},
                                                 {WM_KEY_PRESSED, 'E', 0, false}, {WM_KEY_RELEASED, 'E', 0, false}}));
    window.messages.clear();

    // F10 arrives as a system key; consumed only when the receiver answers.
    EXPECT_FALSE(keys.HandleMessage(WM_SYSKEYDOWN, 121, 0));
    // Both F10 messages reach the window although its answer is 0; the answer decides the return
    // value, not whether the message is sent.
    EXPECT_FALSE(keys.HandleMessage(WM_SYSKEYUP, 121, 0));
    window.answer = 1;
    EXPECT_TRUE(keys.HandleMessage(WM_SYSKEYDOWN, 121, 0));
    EXPECT_FALSE(keys.HandleMessage(WM_SYSKEYDOWN, 18, 0)); // other system keys pass
    EXPECT_EQ(window.messages, (std::vector<Msg>{{WM_KEY_PRESSED, 121, 0, false}, {WM_KEY_RELEASED, 121, 0, false},
                                                 {WM_KEY_PRESSED, 121, 0, false}}));
}

TEST_F(InputTest, KeyStateNeedsAnActiveWindow) {
    SetAsyncKeyDown(13, true);
    EXPECT_TRUE(IsKeyDownWhileActive(13));
    EXPECT_FALSE(IsKeyDownWhileActive(14));
    window.active = false;
    EXPECT_FALSE(IsKeyDownWhileActive(13));
    window.active = true;
    SetAsyncKeyDown(13, false);
    EXPECT_FALSE(IsKeyDownWhileActive(13));
    SetAsyncKeyDown(-1, true); // out of range: ignored
    SetAsyncKeyDown(256, true);
    EXPECT_FALSE(IsKeyDownWhileActive(256));
    // With no window linked there is nothing to be active, so a key set as down still reads as up.
    SetMainWindowLink(nullptr);
    SetAsyncKeyDown(13, true);
    EXPECT_FALSE(IsKeyDownWhileActive(13));
}

TEST_F(InputTest, MouseButtonsAndIdleCursor) {
    CMouseHook mouse;
    EXPECT_FALSE(mouse.HandleMessage(WM_LBUTTONDOWN, 0, 0));
    mouse.HandleMessage(WM_NCRBUTTONDOWN, 0, 0);
    mouse.HandleMessage(WM_MBUTTONDOWN, 0, 0);
    EXPECT_TRUE(mouse.IsLeftDown() && mouse.IsRightDown() && mouse.IsMiddleDown());
    mouse.HandleMessage(WM_LBUTTONDBLCLK, 0, 0); // a double click counts as a release
    mouse.HandleMessage(WM_NCRBUTTONUP, 0, 0);
    EXPECT_FALSE(mouse.IsLeftDown() || mouse.IsRightDown());
    // The middle button has had no release message of its own; leaving a menu loop clears it.
    mouse.HandleMessage(WM_EXITMENULOOP, 0, 0);
    EXPECT_FALSE(mouse.IsMiddleDown());

    GetSystemConfig().settings.IsHideCursor = true;
    // 2000 + 999 = 2999 ms is one short of the limit, so the cursor stays. The 5000 ms spent
    // outside the frame are not added, and the final 1 ms makes 3000 and hides it.
    mouse.UpdateIdle(2000);
    mouse.UpdateIdle(999);
    EXPECT_TRUE(window.cursorVisible);
    window.cursor = {5, 5}; // outside: neither hides nor resets
    mouse.UpdateIdle(5000);
    EXPECT_EQ(mouse.GetIdleTime(), 2999);
    window.cursor = {200, 200};
    mouse.UpdateIdle(1);
    EXPECT_FALSE(window.cursorVisible);
    EXPECT_TRUE(mouse.IsCursorHidden());
    mouse.HandleMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(window.cursorVisible);
    EXPECT_EQ(mouse.GetIdleTime(), 0);

    mouse.HandleMessage(WM_LBUTTONDOWN, 0, 0);
    // Changed without the hook's knowledge, so the true checked below has to come from the hook
    // calling SetCursorVisible on deactivation.
    window.cursorVisible = false;
    mouse.HandleMessage(WM_ACTIVATE, 0, 0); // deactivated: shown, buttons up
    EXPECT_TRUE(window.cursorVisible);
    EXPECT_FALSE(mouse.IsLeftDown());

    GetSystemConfig().settings.IsHideCursor = false;
    mouse.UpdateIdle(5000);
    EXPECT_EQ(mouse.GetIdleTime(), 0);
    EXPECT_TRUE(window.cursorVisible);
}

TEST_F(InputTest, CoordinateMaps) {
    window.scaleX = window.scaleY = 2;
    // Client (101, 51) is screen (201, 101).
    const CIntPoint half = ScreenToWindowPoint({201, 101});
    EXPECT_EQ(half.x, 50);
    EXPECT_EQ(half.y, 25);
    window.offsetX = 10;
    window.offsetY = 20;
    const CIntPoint off = ScreenToWindowPoint({100 + 9, 50 + 21}); // client (9, 21): (-0.5, 0.5) truncated
    // Truncation goes towards zero, so x is 0 where rounding down would give -1.
    EXPECT_EQ(off.x, 0);
    EXPECT_EQ(off.y, 0);
    const CIntPoint screen = WindowToScreenPoint({50, 25});
    // The way back multiplies first and then adds: 50 * 2 + 10 + 100 = 210 and 25 * 2 + 20 + 50 =
    // 120.
    EXPECT_EQ(screen.x, 100 + 100 + 10);
    EXPECT_EQ(screen.y, 50 + 50 + 20);
    window.cursor = {100 + 10 + 64, 50 + 20 + 32};
    EXPECT_EQ(GetCursorPosInWindow().x, 32);
    EXPECT_EQ(GetCursorPosInWindow().y, 16);
    // A zero scale must not lead to a division by zero. Inward the point becomes 0; outward it
    // becomes the bare client origin, without the offset of 10.
    window.scaleX = 0;
    EXPECT_EQ(ScreenToWindowPoint({500, 500}).x, 0);
    EXPECT_EQ(WindowToScreenPoint({7, 7}).x, 100);
    SetMainWindowLink(nullptr);
    EXPECT_EQ(ScreenToWindowPoint({7, 9}).y, 9);
}

// The hiding switch set from a script: announced only when it changes, and
// switching it off brings back a cursor the rest had hidden.
TEST_F(InputTest, HideCursorSwitchAnnouncesChangesAndShowsTheCursorWhenOff) {
    CSystemConfig& config = GetSystemConfig();
    // Written straight to the field to set a known start without a message, so the first
    // SetHideCursor(true) is a real change and the second is not.
    config.settings.IsHideCursor = false;
    config.SetHideCursor(true);
    config.SetHideCursor(true);
    EXPECT_EQ(window.messages, (std::vector<Msg>{{WM_CONFIG_CHANGED, 1014, 1, false}}));

    CMouseHook mouse;
    mouse.UpdateIdle(CMouseHook::kHideAfterMs);
    ASSERT_TRUE(mouse.IsCursorHidden());
    mouse.HandleMessage(WM_CONFIG_CHANGED, SettingNumber::kIsHideCursor, 1); // on again: stays hidden
    mouse.HandleMessage(WM_CONFIG_CHANGED, SettingNumber::kMasterVolume, 0); // another setting
    EXPECT_TRUE(mouse.IsCursorHidden());
    EXPECT_FALSE(window.cursorVisible);
    config.SetHideCursor(false);
    // The fake window records messages but does not pass them on, so the test delivers the last
    // one to the hook by hand.
    mouse.HandleMessage(WM_CONFIG_CHANGED, window.messages.back().wParam, window.messages.back().lParam);
    EXPECT_FALSE(mouse.IsCursorHidden());
    EXPECT_TRUE(window.cursorVisible);
    EXPECT_EQ(window.messages.size(), 2u);
}

namespace {
// The wheel's cursor: an off-screen point goes through the window's scale
// and letterbox to the desktop; where the desktop refuses to move its
// pointer, the point stands as the logical pointer until a real mouse move.
TEST_F(InputTest, CursorWarpsOrStandsAsTheLogicalPointer) {
    window.scaleX = window.scaleY = 1.5;
    window.offsetX = 40;
    window.offsetY = 0;
    EXPECT_TRUE(SetCursorPosInWindow({100, 200}));
    // 100 * 1.5 + 40 = 190 and 200 * 1.5 + 0 = 300, in client coordinates.
    EXPECT_EQ(window.warped.x, 190);
    EXPECT_EQ(window.warped.y, 300);
    CIntPoint logical;
    EXPECT_FALSE(GetLogicalPointer(logical));

    window.warps = false;
    EXPECT_FALSE(SetCursorPosInWindow({640, 360}));
    ASSERT_TRUE(GetLogicalPointer(logical));
    // Read back unscaled: the logical pointer is in window coordinates and takes precedence over
    // the fake's cursor at (200, 200).
    EXPECT_EQ(GetCursorPosInWindow().x, 640);
    EXPECT_EQ(GetCursorPosInWindow().y, 360);
    CMouseHook mouse;
    (void)mouse.HandleMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_FALSE(GetLogicalPointer(logical));
    // The fake's cursor counts again: (200 - 100 - 40) / 1.5 = 40.
    EXPECT_NE(GetCursorPosInWindow().x, 640);

    // Without a window the point is the logical pointer too.
    SetMainWindowLink(nullptr);
    EXPECT_FALSE(SetCursorPosInWindow({5, 6}));
    EXPECT_EQ(GetCursorPosInWindow().y, 6);
}
} // namespace
