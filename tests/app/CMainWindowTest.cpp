/*
 * Sends platform messages to a window and checks what comes through to a listener. The fixture
 * creates the window, attaches its own handling and only then adds a recorder, which stores the
 * message and position of each call that reaches it. A test therefore compares two sides: what the
 * recorder saw, and what the window reports through its return value and getters. A message the
 * window drops or consumes shows up as a missing entry.
 */
#include "app/CApplication.h"
#include "app/CMainWindow.h"
#include "core/ErrorBox.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CSeen {
    UINT message;
    int x, y;
};

class CRecorder : public CWindowListener {
public:
    // Unpacks lParam as a point whatever the message is, so x and y mean something only for mouse
    // messages.
    int32_t OnMessage(CPlatformWindow*, UINT message, WPARAM, LPARAM lParam) override {
        seen.push_back({message, PointX(lParam), PointY(lParam)});
        return 0;
    }
    std::vector<CSeen> seen;
};

// A 640 x 480 client showing a 1280 x 720 frame, with a recorder behind the
// window's own listener.
class CMainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CWindowParams params;
        params.title = "Test";
        params.className = "TestWindow";
        params.clientWidth = 640;
        params.clientHeight = 480;
        params.offscreenWidth = 1280;
        params.offscreenHeight = 720;
        params.style = 0;
        window.Create(params);
        window.Attach();
        window.GetDispatcher().AddListener(&recorder, 0);
    }
    LRESULT Send(UINT message, WPARAM wParam, int x, int y) {
        return SendPlatformMessage(window.GetHandle(), message, wParam, MakePointLParam(x, y));
    }

    CMainWindow window;
    CRecorder recorder;
};

} // namespace

TEST_F(CMainWindowFixture, MousePositionsReachListenersInOffscreenPixels) {
    struct Case { UINT message; int x, y; int wantX, wantY; };
    const Case cases[] = {
        {WM_LBUTTONDOWN, 639, 479, 1278, 718}, // 639 / 0.5 and 479 / (480 / 720), truncated
        {WM_RBUTTONUP, 0, 0, 0, 0},
        {WM_MBUTTONDOWN, -3, 1, -6, 1},        // outside the client: truncated toward zero
        {WM_LBUTTONDBLCLK, 639, 479, 639, 479},// double clicks keep window coordinates
        {WM_MOUSEWHEEL, 100, 200, 100, 200},   // so does the wheel
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one below also proves that a message is not
        // delivered twice.
        recorder.seen.clear();
        Send(c.message, 0, c.x, c.y);
        ASSERT_EQ(recorder.seen.size(), 1u) << c.message;
        EXPECT_EQ(recorder.seen[0].x, c.wantX) << c.message;
        EXPECT_EQ(recorder.seen[0].y, c.wantY) << c.message;
    }
}

TEST_F(CMainWindowFixture, RepeatedMoveAndActivatingClickStayInTheWindow) {
    Send(WM_MOUSEMOVE, 0, 10, 10);
    Send(WM_MOUSEMOVE, 0, 10, 10); // same place: dropped
    Send(WM_MOUSEMOVE, 0, 11, 10);
    ASSERT_EQ(recorder.seen.size(), 2u);

    recorder.seen.clear();
    // Activation reaches the recorder too, which is why it is the first of the two entries checked
    // below; the second is the later click at the same point.
    SendPlatformMessage(window.GetHandle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_TRUE(window.IsActive());
    EXPECT_EQ(Send(WM_LBUTTONDOWN, 0, 5, 5), 1); // the activating click is consumed
    Send(WM_LBUTTONDOWN, 0, 5, 5);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].message, UINT(WM_ACTIVATE));
    EXPECT_EQ(recorder.seen[1].message, UINT(WM_LBUTTONDOWN));

    // The low word of wParam holds the activation state and a nonzero high word means minimized,
    // so this one message sets both.
    SendPlatformMessage(window.GetHandle(), WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0);
    EXPECT_FALSE(window.IsActive());
    EXPECT_TRUE(window.IsMinimized());
}

TEST_F(CMainWindowFixture, KeyboardInputFlagFollowsTheLatestInput) {
    Send(WM_KEYDOWN, 0x41, 0, 0);
    EXPECT_TRUE(window.IsKeyboardInput());
    Send(WM_MOUSEMOVE, 0, 50, 50);
    EXPECT_FALSE(window.IsKeyboardInput());
    // A key release counts as keyboard input just as a press does.
    Send(WM_KEYUP, 0x41, 0, 0);
    Send(WM_MOUSEMOVE, 0, 50, 50); // no movement: still the keyboard
    EXPECT_TRUE(window.IsKeyboardInput());
}

TEST_F(CMainWindowFixture, CaptureIsTakenOnceAndGivenBackOnce) {
    window.BeginCapture();
    window.BeginCapture();
    // The count goes 1, 2, then 1, 0 and stays at 0.
    EXPECT_EQ(window.GetCaptureCount(), 2);
    window.EndCapture();
    window.EndCapture();
    window.EndCapture(); // one too many does not go negative
    EXPECT_EQ(window.GetCaptureCount(), 0);
}
