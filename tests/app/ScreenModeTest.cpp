#include "support/AppTestSupport.h"
#include "app/CMainWindow.h"
#include "app/CWindowDisplay.h"
#include "app/Monitors.h"
#include "core/CException.h"
#include "platform/PlatformDisplay.h"
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct CMouseSeen : CWindowListener {
    int x = -1, y = -1;
    int32_t OnMessage(CPlatformWindow*, UINT message, WPARAM, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN) {
            x = PointX(lParam);
            y = PointY(lParam);
        }
        return 0;
    }
};

} // namespace

TEST(FitDestination, TableOfAreasFramesAndModes) {
    struct Case {
        CWindowRect area;
        int32_t offW, offH, mode;
        CWindowRect want;
    };
    const CWindowRect user{10, 20, 300, 200};
    const Case cases[] = {
        // A 16:10 monitor under a 16:9 frame.
        {{0, 0, 1920, 1200}, 1280, 720, 1, {0, 60, 1920, 1080}},
        {{0, 0, 1920, 1200}, 1280, 720, 2, {-106, 0, 2133, 1200}},
        {{0, 0, 1920, 1200}, 1280, 720, 3, {0, 0, 1920, 1200}},
        {{0, 0, 1920, 1200}, 1280, 720, 4, {320, 240, 1280, 720}},
        {{0, 0, 1920, 1200}, 1280, 720, 5, user},
        // A 4:3 monitor under a 16:9 frame, and a wide one under 4:3.
        {{0, 0, 1024, 768}, 1280, 720, 1, {0, 96, 1024, 576}},
        {{0, 0, 2560, 1080}, 800, 600, 1, {560, 0, 1440, 1080}},
        {{0, 0, 2560, 1080}, 800, 600, 2, {0, -420, 2560, 1920}},
        // Equal aspects fill the area either way.
        {{0, 0, 1920, 1080}, 1280, 720, 1, {0, 0, 1920, 1080}},
        {{0, 0, 1920, 1080}, 1280, 720, 2, {0, 0, 1920, 1080}},
        // A frame larger than the area, unscaled: negative origin.
        {{0, 0, 800, 600}, 1280, 720, 4, {-240, -60, 1280, 720}},
        // Sizes whose cross products overflow 32 bits stay exact.
        {{0, 0, 65535, 60000}, 65535, 40000, 1, {0, 10000, 65535, 40000}},
    };
    for (const Case& c : cases) {
        CWindowRect got;
        ASSERT_TRUE(ComputeFitDestination(c.area, c.mode, c.offW, c.offH, user, got));
        EXPECT_EQ(got.x, c.want.x) << c.area.width << "x" << c.area.height << " mode " << c.mode;
        EXPECT_EQ(got.y, c.want.y) << c.area.width << "x" << c.area.height << " mode " << c.mode;
        EXPECT_EQ(got.width, c.want.width) << c.area.width << "x" << c.area.height << " mode " << c.mode;
        EXPECT_EQ(got.height, c.want.height) << c.area.width << "x" << c.area.height << " mode " << c.mode;
    }
    CWindowRect unchanged{1, 2, 3, 4};
    EXPECT_FALSE(ComputeFitDestination({0, 0, 10, 10}, 6, 4, 3, user, unchanged));
    EXPECT_EQ(unchanged.width, 3);
    // A frame without size does not divide by zero.
    CWindowRect empty;
    EXPECT_TRUE(ComputeFitDestination({0, 0, 10, 10}, 1, 0, 0, user, empty));
}

TEST(ScreenModes, MousePositionsReachTheStageInFramePixelsInEveryMode) {
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CMainWindow& window = self.GetMainWindow();
        CPlatformWindow* handle = window.GetHandle();
        CMouseSeen seen;
        window.GetDispatcher().AddListener(&seen, -1);
        const int32_t bar = window.GetMenuBarHeight();
        ASSERT_GT(bar, 0);
        auto click = [&](int x, int y) {
            seen.x = seen.y = -1;
            SendPlatformMessage(handle, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(x, y));
            return std::make_pair(seen.x, seen.y);
        };

        // Window mode at half size: the frame lies below the menu bar.
        ASSERT_EQ(window.SetClientSize(640, 360), 0);
        EXPECT_EQ(click(320, bar + 180), std::make_pair(640, 360));
        EXPECT_EQ(window.GetDestination().y, bar);
        EXPECT_TRUE(window.IsScaled());

        // Virtual full screen on a 16:10 monitor, fit inside: bars above and below.
        CWindowDisplay display(&window, 1280, 720);
        auto& video = dynamic_cast<CHeadlessVideo&>(display.GetVideo());
        video.SetDisplays({{"One", {0, 0, 1920, 1200}, {1920, 1200, 32, 60}, {{1920, 1200, 32, 60}, {1280, 720, 32, 60}}}});
        display.SetCooperativeNormal();
        display.SetScreenMode(3, 0, 0, 0);
        ASSERT_EQ(window.GetScreenMode(), WindowScreenMode::kVirtual);
        EXPECT_EQ(click(960, 600), std::make_pair(640, 360));
        EXPECT_EQ(click(0, 60), std::make_pair(0, 0));
        ASSERT_NE(window.GetScaleBuffer(), nullptr);
        EXPECT_EQ(window.GetScaleBuffer()->GetWidth(), 1920);
        // Fit mode 4 (no scaling) is applied at once.
        window.SetFitMode(4);
        EXPECT_EQ(click(320 + 10, 240 + 20), std::make_pair(10, 20));

        // Exclusive full screen at the frame's size: 1 : 1, no scale buffer.
        display.SetScreenMode(2, 1280, 720, 32);
        ASSERT_EQ(window.GetScreenMode(), WindowScreenMode::kExclusive);
        EXPECT_EQ(click(100, 200), std::make_pair(100, 200));
        EXPECT_EQ(window.GetScaleBuffer(), nullptr);

        // Back to a window at its old size and place.
        display.SetScreenMode(1, 0, 0, 0);
        EXPECT_EQ(window.GetScreenMode(), WindowScreenMode::kWindow);
        EXPECT_FALSE(video.IsFullScreen());
        EXPECT_EQ(click(320, bar + 180), std::make_pair(640, 360));

        // An unknown fit mode is a fatal error.
        CMessageBoxScript boxes;
        EXPECT_THROW(window.FitDestination({0, 0, 10, 10}, 9), CException_Abort);
        window.GetDispatcher().RemoveListener(&seen);
    };
    EXPECT_EQ(app.Run(), 0);
}

TEST(ScreenModes, MenuBarInFullScreenOnlyWhileTheCursorIsInTheTopBand) {
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CMainWindow& window = self.GetMainWindow();
        CWindowDisplay display(&window, 1280, 720);
        EXPECT_TRUE(window.IsMenuBarShown()); // always in window mode
        display.SetScreenMode(3, 0, 0, 0);
        EXPECT_FALSE(window.IsMenuBarShown());
        PlatformSetHeadlessCursor(500, 2);
        window.AutoShowMenuBar();
        EXPECT_TRUE(window.IsMenuBarShown());
        PlatformSetHeadlessCursor(500, 400);
        window.AutoShowMenuBar();
        EXPECT_FALSE(window.IsMenuBarShown());
        // Not while the mouse is captured.
        PlatformSetHeadlessCursor(500, 2);
        window.BeginCapture();
        window.AutoShowMenuBar();
        EXPECT_FALSE(window.IsMenuBarShown());
        window.EndCapture();
        PlatformSetHeadlessCursor(0, 0);

        // Once the mouse has moved over the window, its messages tell where
        // the cursor is, whatever the desktop's global position says.
        CPlatformWindow* handle = window.GetHandle();
        struct Step {
            UINT message;
            int x, y;
            bool shown;
        };
        const Step steps[] = {
            {WM_MOUSEMOVE, 700, 3, true},    // into the band
            {WM_MOUSEMOVE, 700, 300, false}, // out below it
            {WM_MOUSEMOVE, 10, 0, true},
            {WM_MOUSELEAVE, 0, 0, false},    // off the window (another monitor)
        };
        PlatformSetHeadlessCursor(500, 400);
        for (const Step& step : steps) {
            SendPlatformMessage(handle, step.message, 0, MakePointLParam(step.x, step.y));
            window.AutoShowMenuBar();
            EXPECT_EQ(window.IsMenuBarShown(), step.shown) << step.x << "," << step.y;
        }
    };
    EXPECT_EQ(app.Run(), 0);
}

TEST(Monitors, NamesRectanglesAndTheMonitorOfARectangle) {
    PlatformSetHeadlessMonitors({{"Left", 0, 0, 1920, 1080}, {"Right", 1920, 0, 1280, 1024}, {"Left", -800, 0, 800, 600}});
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(ListMonitorNames(names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Left", "Right", "Left"}));
    CWindowRect rect;
    EXPECT_EQ(FindMonitorRectByName("Left", rect), 0);
    EXPECT_EQ(rect.x, -800); // the last of that name
    EXPECT_EQ(FindMonitorRectByName("Nowhere", rect), -2);

    std::string name;
    // Straddling two monitors: the larger overlap wins.
    EXPECT_EQ(FindMonitorForRect({1700, 100, 400, 300}, name), 0);
    EXPECT_EQ(name, "Left");
    EXPECT_EQ(FindMonitorForRect({1800, 100, 400, 300}, name), 0);
    EXPECT_EQ(name, "Right");
    // Touching is not overlapping; far away, no overflow.
    EXPECT_EQ(FindMonitorForRect({3200, 0, 100, 100}, name), -2);
    EXPECT_EQ(FindMonitorForRect({INT32_MAX - 10, INT32_MAX - 10, 100000, 100000}, name), -2);
    PlatformSetHeadlessMonitors({{"Headless 1", 0, 0, 1920, 1080}});
}

// The desktop's frame is part of what must lie on the monitor: a window
// asked for near the bottom-right corner of a 1600 x 900 screen keeps its
// borders and title bar on it, and a centred one centres its frame.
TEST(ScreenModes, TheWholeFrameLiesOnTheMonitor) {
    PlatformSetHeadlessMonitors({{"Small", 0, 0, 1600, 900}});
    PlatformSetHeadlessWindowFrame(4, 24, 4, 4);
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CMainWindow& window = self.GetMainWindow();
        const int height = 720 + window.GetMenuBarHeight();
        int screenWidth = 0, screenHeight = 0;
        GetPrimaryScreenSize(screenWidth, screenHeight);
        struct Case {
            int askX, askY, wantX, wantY;
        };
        const Case cases[] = {
            {322, 202, 1600 - 4 - 1280, 900 - 4 - height},
            {0, 0, 4, 24},
            {100, 50, 100, 50},
            {5000, 3000, (screenWidth - 1288) / 2 + 4, (screenHeight - height - 28) / 2 + 24},
        };
        for (const Case& c : cases) {
            window.MoveToVisible(c.askX, c.askY);
            int x = 0, y = 0;
            window.GetHandle()->GetPosition(x, y);
            EXPECT_EQ(x, c.wantX) << c.askX << "," << c.askY;
            EXPECT_EQ(y, c.wantY) << c.askX << "," << c.askY;
        }
    };
    EXPECT_EQ(app.Run(), 0);
    PlatformSetHeadlessWindowFrame(0, 0, 0, 0);
    PlatformSetHeadlessMonitors({{"Headless 1", 0, 0, 1920, 1080}});
}

// A desktop frames a window only once it is shown, and says so by moving it:
// the place given before, when the frame read as none, is given again with
// the frame, so the title bar does not push the bottom off the screen.
TEST(ScreenModes, TheFrameKnownAfterShowingIsPlacedAgain) {
    PlatformSetHeadlessMonitors({{"Small", 0, 0, 1600, 900}});
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CMainWindow& window = self.GetMainWindow();
        const int height = 720 + window.GetMenuBarHeight();
        window.MoveToVisible(322, 202);
        int x = 0, y = 0;
        window.GetHandle()->GetPosition(x, y);
        EXPECT_EQ(y, 900 - height);
        PlatformSetHeadlessWindowFrame(4, 24, 4, 4);
        SendPlatformMessage(window.GetHandle(), WM_MOVE, 0, MakePointLParam(x + 4, y + 24));
        window.GetHandle()->GetPosition(x, y);
        EXPECT_EQ(x, 1600 - 4 - 1280);
        EXPECT_EQ(y, 900 - 4 - height);
        // Once known, a move is the player's and is kept.
        SendPlatformMessage(window.GetHandle(), WM_MOVE, 0, MakePointLParam(x, y));
        window.GetHandle()->SetBounds(100, 50, 1280, height, false);
        SendPlatformMessage(window.GetHandle(), WM_MOVE, 0, MakePointLParam(100, 50));
        int savedX = 0, savedY = 0;
        window.GetSavedWindowPosition(savedX, savedY);
        EXPECT_EQ(savedX, 100);
        EXPECT_EQ(savedY, 50);
    };
    EXPECT_EQ(app.Run(), 0);
    PlatformSetHeadlessWindowFrame(0, 0, 0, 0);
    PlatformSetHeadlessMonitors({{"Headless 1", 0, 0, 1920, 1080}});
}

// A desktop that puts the frame's corner where it is told (and answers by
// moving the client by the frame's top and left) counts those sides inside
// the place: a window with no stored place stands centred, frame and all,
// and a stored place near the bottom is pulled up until the frame's bottom
// is on the screen; a monitor too small for the window shrinks it, keeping
// the game's proportions.
TEST(ScreenModes, ADesktopPlacingTheFrameCornerKeepsTheWholeFrameOnTheMonitor) {
    struct Case {
        const char* what;
        int monitorWidth, monitorHeight;
        bool stored;
        int askX, askY;
        int wantX, wantY, wantWidth, wantHeight;
    };
    // The frame: 1 on the sides and 5 below, 20 for the title bar.
    const Case cases[] = {
        {"centred", 1600, 900, false, 0, 0, (1600 - 1282) / 2, -1, 1280, 720},
        {"stored low", 1600, 900, true, 320, 180, 1600 - 1282, -2, 1280, 720},
        {"stored inside", 1600, 900, true, 100, 50, 100, 50, 1280, 720},
        {"too small", 1024, 600, false, 0, 0, -3, -3, -3, -3},
    };
    for (const Case& c : cases) {
        PlatformSetHeadlessMonitors({{"Small", 0, 0, c.monitorWidth, c.monitorHeight}});
        CTestApplication app;
        app.loop = [&](CTestApplication& self) {
            CMainWindow& window = self.GetMainWindow();
            const int bar = window.GetMenuBarHeight();
            // Shown before the desktop framed it; then framed.
            if (c.stored) window.MoveToVisible(c.askX, c.askY);
            PlatformSetHeadlessWindowFrame(1, 20, 1, 5);
            PlatformSetHeadlessPlaceOffset(1, 20);
            int x = 0, y = 0;
            window.GetHandle()->GetPosition(x, y);
            SendPlatformMessage(window.GetHandle(), WM_MOVE, 0, MakePointLParam(x + 1, y + 20));
            window.GetHandle()->GetPosition(x, y);
            int width = 0, height = 0;
            window.GetHandle()->GetClientSize(width, height);
            const int clientHeight = height - bar;
            // The frame's corner is the place: all of it on the monitor.
            EXPECT_GE(x, 0) << c.what;
            EXPECT_GE(y, 0) << c.what;
            EXPECT_LE(x + width + 2, c.monitorWidth) << c.what;
            EXPECT_LE(y + height + 25, c.monitorHeight) << c.what;
            if (c.wantX >= 0) EXPECT_EQ(x, c.wantX) << c.what;
            if (c.wantY == -1) EXPECT_EQ(y, (c.monitorHeight - height - 25) / 2) << c.what;
            if (c.wantY == -2) EXPECT_EQ(y + height + 25, c.monitorHeight) << c.what;
            if (c.wantY >= 0) EXPECT_EQ(y, c.wantY) << c.what;
            if (c.wantWidth > 0) {
                EXPECT_EQ(width, c.wantWidth) << c.what;
                EXPECT_EQ(clientHeight, c.wantHeight) << c.what;
            } else {
                // Shrunk to the height left, in the game's proportions.
                EXPECT_EQ(clientHeight, c.monitorHeight - 25 - bar) << c.what;
                EXPECT_NEAR(width * 720.0, clientHeight * 1280.0, 1280.0) << c.what;
                EXPECT_EQ(x, (c.monitorWidth - width - 2) / 2) << c.what;
            }
        };
        EXPECT_EQ(app.Run(), 0) << c.what;
        PlatformSetHeadlessPlaceOffset(0, 0);
        PlatformSetHeadlessWindowFrame(0, 0, 0, 0);
    }
    PlatformSetHeadlessMonitors({{"Headless 1", 0, 0, 1920, 1080}});
}

TEST(ScreenModes, WindowOnARemovedMonitorIsCentred) {
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CMainWindow& window = self.GetMainWindow();
        window.MoveToVisible(5000, 3000);
        int x = 0, y = 0;
        window.GetHandle()->GetPosition(x, y);
        EXPECT_EQ(x, (1920 - 1280) / 2);
        EXPECT_EQ(y, (1080 - 720 - window.GetMenuBarHeight()) / 2);
        window.MoveToVisible(100, 50);
        window.GetHandle()->GetPosition(x, y);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, 50);
    };
    EXPECT_EQ(app.Run(), 0);
}
