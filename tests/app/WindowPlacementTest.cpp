/*
 * Drives a main window through desktop events and window messages and checks where it ends up. An
 * event goes to the platform window, whose handlers may correct the placement at once or through
 * queued messages, which take effect when the test pumps the queue. The size lock lives in the
 * global system configuration, so the fixture saves it and puts it back.
 */
#include "app/CMainWindow.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "graphics/image/CDisplay.h"
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns 0 for each message and only records. A lastMove of -1 means that no move has arrived
// yet.
class CMessageLog : public CWindowListener {
public:
    int32_t OnMessage(CPlatformWindow*, UINT message, WPARAM, LPARAM lParam) override {
        if (message == WM_BACK_TO_WINDOW) ++backToWindow;
        if (message == WM_MOVE) lastMove = lParam;
        return 0;
    }
    int backToWindow = 0;
    LPARAM lastMove = -1;
};

// A 640 x 480 window over a 1280 x 720 frame, the window's own listener
// first and a log behind it; full screen goes over a 1600 x 900 monitor.
class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        savedLock = GetSystemConfig().settings.IsLockWindowSize;
        CWindowParams params;
        params.title = "Placement";
        params.className = "PlacementTest";
        params.clientWidth = 640;
        params.clientHeight = 480;
        params.offscreenWidth = 1280;
        params.offscreenHeight = 720;
        window.Create(params);
        window.Attach();
        window.GetDispatcher().AddListener(&log, 0);
        handle = window.GetHandle();
        // Gives the window a known corner, which the tests compare against; the size equals the
        // created one, so the lock setting makes no difference here.
        handle->SetBounds(100, 50, 640, 480, false);
        Pump();
    }
    void TearDown() override {
        GetSystemConfig().settings.IsLockWindowSize = savedLock;
        // The log is declared after the window and so destroyed before it; left registered, the
        // dispatcher would hold a pointer to a dead listener.
        window.GetDispatcher().RemoveListener(&log);
    }
    // Runs until the queue is empty, so messages posted by a handler on the way are dispatched
    // too.
    static void Pump() {
        CPlatformMessage message;
        while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
    }
    void EnterFullScreen() {
        window.SetMonitorRect({0, 0, 1600, 900});
        window.SetFullScreen(WindowScreenMode::kVirtual, 0, 0);
        Pump();
    }
    CWindowRect Placement() const {
        CWindowRect rect;
        handle->GetPosition(rect.x, rect.y);
        handle->GetClientSize(rect.width, rect.height);
        return rect;
    }
    static bool Same(const CWindowRect& a, const CWindowRect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }

    CMainWindow window;
    CMessageLog log;
    CPlatformWindow* handle = nullptr;
    bool savedLock = true;
};

} // namespace

TEST_F(WindowPlacement, LockedSizeHoldsAgainstEveryResize) {
    GetSystemConfig().settings.IsLockWindowSize = true;
    handle->SetBounds(10, 20, 800, 600, false);
    // The lock refuses the size but lets the new corner through: 10, 20 is taken while 800 x 600
    // is not.
    EXPECT_TRUE(Same(Placement(), {10, 20, 640, 480}));
    handle->ApplyDesktopEvent({DesktopWindowEvent::kResized, 900, 500});
    EXPECT_TRUE(Same(Placement(), {10, 20, 640, 480}));

    // Unlocked, the window takes the size it is given.
    GetSystemConfig().settings.IsLockWindowSize = false;
    // The same event as before, so the lock flag is the one difference between the two results.
    handle->ApplyDesktopEvent({DesktopWindowEvent::kResized, 900, 500});
    EXPECT_TRUE(Same(Placement(), {10, 20, 900, 500}));
    Pump();

    // Full screen is never forced back to the window's size.
    GetSystemConfig().settings.IsLockWindowSize = true;
    EnterFullScreen();
    EXPECT_TRUE(Same(Placement(), {0, 0, 1600, 900}));
}

TEST_F(WindowPlacement, MaximizingAWindowLeavesItWhereItIs) {
    // The desktop's proposal for a maximized window; the handler overwrites it with the present
    // corner and size.
    CMinMaxInfo info{0, 0, 1920, 1080};
    SendPlatformMessage(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.maxX, 100);
    EXPECT_EQ(info.maxY, 50);
    EXPECT_EQ(info.maxWidth, 640);
    EXPECT_EQ(info.maxHeight, 480);

    handle->ApplyDesktopEvent({DesktopWindowEvent::kMaximized});
    Pump();
    EXPECT_FALSE(handle->IsMaximized());
    EXPECT_TRUE(Same(Placement(), {100, 50, 640, 480}));
    // The stored client width must not pick up the maximized size either.
    EXPECT_EQ(window.GetParams().clientWidth, 640);
}

TEST_F(WindowPlacement, MaximizedFullScreenWindowIsRestored) {
    EnterFullScreen();
    CMinMaxInfo info{0, 0, 1920, 1080};
    SendPlatformMessage(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.maxWidth, 1920); // full screen leaves the desktop's choice

    handle->ApplyDesktopEvent({DesktopWindowEvent::kMaximized});
    EXPECT_TRUE(handle->IsMaximized()); // until WM_WINDOWPOSCHANGED is handled
    Pump();
    EXPECT_FALSE(handle->IsMaximized());
    EXPECT_TRUE(Same(Placement(), {0, 0, 1600, 900}));
}

TEST_F(WindowPlacement, FullScreenCannotBeDraggedAndComesBackOnTopWhenTheProgramIsActivated) {
    // In a window, a move is taken.
    handle->ApplyDesktopEvent({DesktopWindowEvent::kMoved, 300, 200});
    Pump();
    EXPECT_EQ(log.lastMove, MakePointLParam(300, 200));

    EnterFullScreen();
    EXPECT_TRUE(handle->IsTopMost());
    handle->ApplyDesktopEvent({DesktopWindowEvent::kMoved, 300, 200});
    Pump();
    EXPECT_TRUE(Same(Placement(), {0, 0, 1600, 900}));
    // The last move the listeners hear of is the one back to the monitor's corner, not the
    // attempted 300, 200.
    EXPECT_EQ(log.lastMove, MakePointLParam(0, 0));

    // Another program moved it and put itself on top; the program's
    // activation puts the window back over the monitor, above all others.
    handle->SetBounds(40, 30, 800, 600, false);
    // A wParam of 0 says the program lost activation, which must leave the window where it was
    // put; 1 says it became active.
    SendPlatformMessage(handle, WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(Same(Placement(), {40, 30, 800, 600}));
    SendPlatformMessage(handle, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(Same(Placement(), {0, 0, 1600, 900}));
    EXPECT_TRUE(handle->IsTopMost());

    // In a window, activation leaves the placement alone.
    window.SetFullScreen(WindowScreenMode::kWindow, 0, 0);
    // Taken after leaving full screen, so this checks that activation changes nothing, not where
    // the window landed.
    const CWindowRect before = Placement();
    SendPlatformMessage(handle, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(Same(Placement(), before));
    EXPECT_FALSE(handle->IsTopMost());
}

TEST_F(WindowPlacement, DisplayChangeEndsFullScreenAndRecordsTheNewDepth) {
    CHeadlessVideo video;
    // The third number of a mode is the colour depth, which the display object is expected to
    // record.
    video.SetDisplays({{"One", {0, 0, 1600, 900}, {1600, 900, 32, 60}, {{1600, 900, 32, 60}}}});
    CDisplay display(&video);
    display.UpdateDesktopColorDepth();
    ASSERT_EQ(display.GetDesktopColorDepth(), 32);

    video.SetDisplays({{"One", {0, 0, 1600, 900}, {1600, 900, 16, 60}, {{1600, 900, 16, 60}}}});
    PostDisplayChange();
    Pump();
    EXPECT_EQ(log.backToWindow, 0); // a window stays a window
    EXPECT_EQ(display.GetDesktopColorDepth(), 16);

    EnterFullScreen();
    video.SetDisplays({{"One", {0, 0, 1600, 900}, {1600, 900, 24, 60}, {{1600, 900, 24, 60}}}});
    PostDisplayChange();
    Pump();
    EXPECT_EQ(log.backToWindow, 1);
    EXPECT_EQ(display.GetDesktopColorDepth(), 24);

    // Not while the display itself is switching.
    window.SetSwitching(true);
    // Sent, not posted, so the handler runs while the switching flag is still set.
    SendPlatformMessage(handle, WM_DISPLAYCHANGE, 32, 0);
    window.SetSwitching(false);
    EXPECT_EQ(log.backToWindow, 1);
}
