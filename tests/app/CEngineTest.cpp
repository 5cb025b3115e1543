#include "support/AppTestSupport.h"
#include "app/CEngine.h"
#include "app/CMenuBar.h"
#include "app/CWindowDisplay.h"
#include "app/MenuCommands.h"
#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "core/KeyState.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// Resets the configuration between tests: defaults for a 1280 x 720 frame.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const CScreenSize size{1280, 720};
        CSystemConfig::SetDefaults(GetSystemConfig().settings, &size);
        ClearStageSwitched();
        IsMovieClock = IsSoundClock = false;
        IsAborting = false; // an earlier fatal box in this process stops presenting
    }
    void TearDown() override {
        SetSoundClockReader(nullptr);
        IsMovieClock = IsSoundClock = false;
        ClearStageSwitched();
    }
    CSystemSettings& Settings() { return GetSystemConfig().settings; }
};

uint32_t g_soundPosition = 0;
bool g_soundPlaying = false;
bool ReadSoundClock(const std::string&, uint32_t& position) {
    position = g_soundPosition;
    return g_soundPlaying;
}

void Pump() {
    CPlatformMessage message;
    while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
}

} // namespace

TEST_F(EngineTest, ElapsedTimeRules) {
    CManualClock clock(1000, 0);
    CEngine engine;
    (void)engine.GetElapsedTime(); // takes the clock's reading
    struct Step {
        uint32_t advance;
        bool switched;
        uint32_t want;
    };
    const Step steps[] = {
        {16, false, 16},    {5000, false, 17}, {5000, false, 5000}, {5000, false, 17}, {16, false, 16},
        {12000, false, 17}, {12000, false, 17}, {40, true, 17},     {0, false, 0},
    };
    for (const Step& s : steps) {
        CManualClock::now += s.advance;
        if (s.switched) SetStageSwitched();
        EXPECT_EQ(engine.GetElapsedTime(), s.want) << s.advance;
    }
    // A clock that goes backwards counts 0, never a negative step.
    CManualClock::now -= 50;
    EXPECT_EQ(engine.GetElapsedTime(), 0u);

    // A playing movie counts long gaps in full, huge ones still as 17.
    IsMovieClock = true;
    CManualClock::now += 5000;
    EXPECT_EQ(engine.GetElapsedTime(), 5000u);
    CManualClock::now += 12000;
    EXPECT_EQ(engine.GetElapsedTime(), 17u);
}

TEST_F(EngineTest, SoundClockFollowsThePlayPosition) {
    CManualClock clock(0, 0);
    CEngine engine;
    (void)engine.GetElapsedTime();
    SetSoundClockReader(&ReadSoundClock);
    SetSoundClockName("BGM");
    IsSoundClock = true;
    g_soundPlaying = true;
    g_soundPosition = 120;
    CManualClock::now += 5000;
    SetStageSwitched(); // the sound clock wins even over a stage switch
    EXPECT_EQ(engine.GetElapsedTime(), 120u);
    g_soundPosition = 20; // restarted from the beginning
    EXPECT_EQ(engine.GetElapsedTime(), 0u);
    g_soundPlaying = false; // stopped: back to the clock
    CManualClock::now += 30;
    EXPECT_EQ(engine.GetElapsedTime(), 17u); // the pending switch now counts
    EXPECT_FALSE(IsSoundClock);
}

TEST_F(EngineTest, PassesUpdateDrawWaitAndPresentInOrder) {
    CManualClock clock(0, 1);
    Log log;
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        engine.Initialize();
        auto* video = dynamic_cast<CHeadlessVideo*>(&dynamic_cast<CWindowDisplay&>(engine.GetDisplay()).GetVideo());
        ASSERT_NE(video, nullptr);
        const int32_t bar = self.GetMainWindow().GetMenuBarHeight();
        (void)engine.GetElapsedTime();
        // The stage switch makes the first pass count 17 ms.
        engine.GetStageManager().StartFirstStage(new CLogStage("A", log));
        log.clear();
        video->ClearCopies();
        const int shown = video->GetShownFrames();
        engine.RunPass();
        EXPECT_EQ(log, (Log{"A:PreUpdate", "A:UpdateFrame 17", "A:PrepareDraw", "A:Draw", "A:EndFrame"}));
        // The dirty rectangle lands below the menu bar, the bar above it.
        EXPECT_EQ(video->GetShownFrames(), shown + 1);
        EXPECT_EQ(video->GetWindowPixel(0, bar), 0xFF336699u);
        EXPECT_EQ(video->GetWindowPixel(7, bar + 7), 0xFF336699u);
        // Outside the dirty part nothing was copied: the cleared drawing area shows.
        EXPECT_EQ(video->GetWindowPixel(8, bar), 0xFF000000u);
        EXPECT_EQ(video->GetWindowPixel(0, 0), 0xFFF0F0F0u); // the bar

        // Inactive with auto-pause: nothing is updated or drawn.
        Settings().IsAutoPause = true;
        SendPlatformMessage(GetMainWindowHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
        log.clear();
        engine.RunPass();
        EXPECT_EQ(log, (Log{"A:PreUpdate"}));
        // ... unless a movie keeps the clock running: updated, not drawn.
        IsMovieClock = true;
        log.clear();
        engine.RunPass();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].rfind("A:UpdateFrame", 0), 0u);
        IsMovieClock = false;

        // Minimised (without auto-pause): the scene goes on, but nothing is
        // drawn or presented until the window is seen again.
        Settings().IsAutoPause = false;
        CDesktopWindowEvent minimise;
        minimise.type = DesktopWindowEvent::kMinimized;
        GetMainWindowHandle()->ApplyDesktopEvent(minimise);
        const int hidden = video->GetShownFrames();
        log.clear();
        engine.RunPass();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].rfind("A:UpdateFrame", 0), 0u);
        EXPECT_EQ(video->GetShownFrames(), hidden);
        CDesktopWindowEvent restore;
        restore.type = DesktopWindowEvent::kRestored;
        GetMainWindowHandle()->ApplyDesktopEvent(restore);
        log.clear();
        engine.RunPass();
        ASSERT_EQ(log.size(), 5u);
        EXPECT_EQ(log[3], "A:Draw");
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(EngineTest, ScreenModesFollowAltEnterMenuAndMaximize) {
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        engine.Initialize();
        CMainWindow& window = self.GetMainWindow();
        CPlatformWindow* handle = window.GetHandle();
        CMessageBoxScript boxes;
        // Switches apply only inside the frame loop: each case runs the loop
        // for one pump, ended by a queued close.
        engine.GetStageManager().StartFirstStage(new CEmptyStage());
        PostPlatformMessage(handle, WM_CLOSE, kCloseWithoutAsking, 0);
        // Alt+Enter from window mode with no full mode yet: exclusive.
        SendPlatformMessage(handle, WM_SYSKEYUP, VK_RETURN, 0);
        EXPECT_EQ(Settings().ScreenMode, 6);
        engine.MainLoop(); // applies the posted change, then the close ends it
        EXPECT_EQ(window.GetScreenMode(), WindowScreenMode::kExclusive);
        EXPECT_TRUE(dynamic_cast<CWindowDisplay&>(engine.GetDisplay()).GetVideo().IsFullScreen());

        self.SetRunning(true);
        PostPlatformMessage(handle, WM_CLOSE, kCloseWithoutAsking, 0);
        SendPlatformMessage(handle, WM_SYSKEYUP, VK_RETURN, 0);
        engine.MainLoop();
        EXPECT_EQ(Settings().ScreenMode, 1);
        EXPECT_EQ(window.GetScreenMode(), WindowScreenMode::kWindow);

        // Virtual full screen from the menu; the same command again does nothing.
        self.SetRunning(true);
        PostPlatformMessage(handle, WM_CLOSE, kCloseWithoutAsking, 0);
        SendPlatformMessage(handle, WM_COMMAND, 40907, 0);
        engine.MainLoop();
        EXPECT_EQ(window.GetScreenMode(), WindowScreenMode::kVirtual);
        EXPECT_EQ(Settings().FullMode, 5);
        EXPECT_EQ(engine.OnCommand(handle, 40907), 0);

        // 24 bits is not offered here: the box, then back to window mode.
        const int32_t workedDepth = Settings().FullBpp;
        self.SetRunning(true);
        PostPlatformMessage(handle, WM_CLOSE, kCloseWithoutAsking, 0);
        SendPlatformMessage(handle, WM_COMMAND, 40048, 0);
        engine.MainLoop();
        Pump();
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_NE(boxes.Shown().back().text.find("1280×720 (24 bpp)"), std::string::npos);
        EXPECT_EQ(Settings().ScreenMode, 1);
        // The mode that failed is not kept to come back to (nor saved): the
        // virtual full screen that worked before is, and so is the depth.
        EXPECT_EQ(Settings().FullMode, 5);
        EXPECT_EQ(Settings().FullBpp, workedDepth);

        // Maximizing asks for full screen instead.
        EXPECT_EQ(SendPlatformMessage(handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1);
        EXPECT_EQ(Settings().ScreenMode, Settings().FullMode);
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(EngineTest, ClosingAsksOnlyWhenConfigured) {
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        CPlatformWindow* handle = self.GetMainWindow().GetHandle();
        {
            CMessageBoxScript boxes({kAnswerNo});
            Settings().IsValidExitDialog = true;
            EXPECT_EQ(SendPlatformMessage(handle, WM_SYSCOMMAND, SC_CLOSE, 0), 1);
            EXPECT_TRUE(self.IsRunning());
            ASSERT_EQ(boxes.Shown().size(), 1u);
            // Return means "No" here, and the buttons speak the interface's language.
            const CMessageBoxRequest& box = boxes.Shown()[0];
            EXPECT_EQ(box.caption, "終了確認");
            EXPECT_EQ(box.defaultButton, MessageBoxDefault::kSecond);
            const std::vector<CMessageBoxButton> buttons = GetMessageBoxButtons(box);
            ASSERT_EQ(buttons.size(), 2u);
            EXPECT_EQ(buttons[0].label, "はい");
            EXPECT_EQ(buttons[1].label, "いいえ");
            EXPECT_FALSE(buttons[0].returnKey);
            EXPECT_TRUE(buttons[1].returnKey);
            EXPECT_TRUE(buttons[1].escapeKey);
            // A refused log-off tells the system not to end the session.
            EXPECT_EQ(SendPlatformMessage(handle, WM_QUERYENDSESSION, 0, 0), 0);
        }
        {
            // The close button's command, confirmed: the window's close follows
            // and the run ends.
            CMessageBoxScript boxes({kAnswerYes});
            PostPlatformMessage(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            Pump();
            EXPECT_FALSE(self.IsRunning());
            EXPECT_EQ(boxes.Shown().size(), 1u);
            self.SetRunning(true);
        }
        CMessageBoxScript boxes;
        Settings().IsValidExitDialog = false;
        EXPECT_EQ(SendPlatformMessage(handle, WM_COMMAND, 40491, 0), 1);
        EXPECT_FALSE(self.IsRunning());
        EXPECT_TRUE(boxes.Shown().empty());
    };
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(EngineTest, MenuStateAndCommandsThroughTheBar) {
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        engine.Initialize();
        CMainWindow& window = self.GetMainWindow();
        CMenuBar* bar = window.GetMenuBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_GT(bar->GetHeight(), 0);
        CPlatformWindow* handle = window.GetHandle();

        // Opening "表示" sets the items' state first.
        const int32_t viewX = [&] {
            for (int32_t x = 0; x < 400; ++x) {
                if (bar->HitTestBar(x) == 1) return x;
            }
            return -1;
        }();
        ASSERT_GE(viewX, 0);
        SendPlatformMessage(handle, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(viewX, 2));
        ASSERT_EQ(bar->GetOpenMenu(), 1);
        EXPECT_TRUE(bar->FindItem(40906)->checked); // window mode
        EXPECT_TRUE(bar->FindItem(40904)->enabled); // 1280 x 720 at 32 bits is offered
        EXPECT_FALSE(bar->FindItem(40439)->enabled); // the window has the frame's size

        // Choosing "フルスクリーン( 仮想 )" posts its command.
        int32_t px, py, pw, ph;
        bar->GetPanelRect(px, py, pw, ph);
        int32_t itemY = -1;
        for (int32_t y = py; y < py + ph; ++y) {
            if (bar->HitTestItem(px + 5, y) == 2) {
                itemY = y;
                break;
            }
        }
        ASSERT_GE(itemY, 0);
        SendPlatformMessage(handle, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(px + 5, itemY));
        EXPECT_FALSE(bar->IsOpen());
        Pump();
        EXPECT_EQ(Settings().ScreenMode, 5);

        // The bar draws into a picture without error; labels leave ink.
        CImage band;
        ASSERT_EQ(band.Create(400, bar->GetHeight()), 0);
        bar->Draw(band);
        bool ink = false;
        for (int x = 0; x < 400 && !ink; ++x) {
            for (int y = 0; y < bar->GetHeight(); ++y) ink = ink || band.GetRow(y)[x] != 0xFFF0F0F0u;
        }
        EXPECT_TRUE(ink);

        // From the keyboard: Right goes to "表示", Down highlights its first
        // item, Return chooses it ("ウィンドウ": back to the window), and
        // Escape puts a menu away; Left from the first menu wraps to the last.
        SendPlatformMessage(handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        ASSERT_EQ(bar->GetOpenMenu(), 0);
        SendPlatformMessage(handle, WM_KEYDOWN, 0x27, 0);
        EXPECT_EQ(bar->GetOpenMenu(), 1);
        SendPlatformMessage(handle, WM_KEYDOWN, 0x28, 0);
        EXPECT_EQ(bar->GetHighlightedItem(), 0);
        SendPlatformMessage(handle, WM_KEYDOWN, 0x0D, 0);
        EXPECT_FALSE(bar->IsOpen());
        Pump();
        EXPECT_EQ(Settings().ScreenMode, 1);
        SendPlatformMessage(handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        SendPlatformMessage(handle, WM_KEYDOWN, 0x25, 0);
        EXPECT_EQ(bar->GetOpenMenu(), static_cast<int32_t>(bar->GetMenus().size()) - 1);
        SendPlatformMessage(handle, WM_KEYDOWN, 0x1B, 0);
        EXPECT_FALSE(bar->IsOpen());

        // A close request (the desktop's Alt+F4 after Alt's release opened
        // the menu) puts the menu away before the exit question.
        SendPlatformMessage(handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        ASSERT_TRUE(bar->IsOpen());
        CMessageBoxScript boxes; // a question is answered "No": the program goes on
        SendPlatformMessage(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_FALSE(bar->IsOpen());
    };
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(EngineTest, DraggedBorderKeepsTheFrameAspectUnlessShiftIsHeld) {
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        CPlatformWindow* handle = self.GetMainWindow().GetHandle();
        const int32_t bar = self.GetMainWindow().GetMenuBarHeight();
        Settings().IsLockWindowSize = false;
        struct Case {
            WPARAM edge;
            CWindowEdges proposed;
            CWindowEdges want;
        };
        const Case cases[] = {
            // Bottom-right corner: the height follows the width (1000 × 9/16 = 562).
            {WMSZ_BOTTOMRIGHT, {100, 50, 1100, 900}, {100, 50, 1100, 50 + 562 + bar}},
            // Bottom edge: the width follows the height.
            {WMSZ_BOTTOM, {100, 50, 1100, 50 + 360 + bar}, {100, 50, 100 + 640, 50 + 360 + bar}},
            // Top-left corner: the top moves.
            {WMSZ_TOPLEFT, {100, 0, 740, 900}, {100, 900 - 360 - bar, 740, 900}},
        };
        for (const Case& c : cases) {
            CWindowEdges rect = c.proposed;
            SendPlatformMessage(handle, WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect));
            EXPECT_EQ(rect.left, c.want.left) << c.edge;
            EXPECT_EQ(rect.top, c.want.top) << c.edge;
            EXPECT_EQ(rect.right, c.want.right) << c.edge;
            EXPECT_EQ(rect.bottom, c.want.bottom) << c.edge;
        }
        // With Shift held the proposed rectangle stands.
        SetAsyncKeyDown(0x10, true);
        CWindowEdges free{100, 50, 1100, 900};
        SendPlatformMessage(handle, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&free));
        EXPECT_EQ(free.bottom, 900);
        SetAsyncKeyDown(0x10, false);
        // A locked size forces the standard outer size.
        Settings().IsLockWindowSize = true;
        CWindowEdges rect{10, 20, 500, 500};
        SendPlatformMessage(handle, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&rect));
        EXPECT_EQ(rect.right, 10 + 1280);
        EXPECT_EQ(rect.bottom, 20 + 720 + bar);
        Settings().IsLockWindowSize = false;
        // The desktop's border drag reaches the same rule through the window layer.
        CDesktopWindowEvent drag{DesktopWindowEvent::kResized, 1000, 900};
        handle->ApplyDesktopEvent(drag);
        Pump();
        int width = 0, height = 0;
        handle->GetClientSize(width, height);
        EXPECT_EQ(width, 1000);
        EXPECT_EQ(height, 562 + bar);
        EXPECT_EQ(self.GetMainWindow().GetParams().clientHeight, 562);
        SetAsyncKeyDown(0x10, true);
        drag.y = 700;
        handle->ApplyDesktopEvent(drag);
        Pump();
        handle->GetClientSize(width, height);
        EXPECT_EQ(height, 700);
        SetAsyncKeyDown(0x10, false);
    };
    EXPECT_EQ(app.Run(), 0);
}

// An open menu holds the scene still, as the desktop's modal menu loop
// does: no update, no drawing over the menu's panel, and the time it was
// open is not caught up when it closes.
TEST_F(EngineTest, AnOpenMenuHoldsTheSceneStill) {
    CManualClock clock(0, 0);
    Log log;
    CTestApplication app;
    app.loop = [&](CTestApplication& self) {
        CEngine engine;
        engine.Initialize();
        auto* video = dynamic_cast<CHeadlessVideo*>(&dynamic_cast<CWindowDisplay&>(engine.GetDisplay()).GetVideo());
        ASSERT_NE(video, nullptr);
        CMainWindow& window = self.GetMainWindow();
        CMenuBar* bar = window.GetMenuBar();
        ASSERT_NE(bar, nullptr);
        engine.GetStageManager().StartFirstStage(new CLogStage("A", log));
        (void)engine.GetElapsedTime();
        engine.RunPass();
        Pump();

        // The menu opened from the keyboard; two seconds pass.
        SendPlatformMessage(window.GetHandle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
        ASSERT_TRUE(bar->IsOpen());
        Pump();
        int32_t px, py, pw, ph;
        bar->GetPanelRect(px, py, pw, ph);
        ASSERT_GT(pw, 0);
        const uint32_t panelPixel = video->GetWindowPixel(px + pw / 2, py + ph - 3);
        log.clear();
        for (int i = 0; i < 120; ++i) {
            CManualClock::now += 16;
            engine.RunPass();
        }
        EXPECT_TRUE(log.empty()) << log.front();
        // The panel is still what the window shows.
        EXPECT_EQ(video->GetWindowPixel(px + pw / 2, py + ph - 3), panelPixel);

        // Closed: the scene goes on by one frame's step.
        SendPlatformMessage(window.GetHandle(), WM_KEYDOWN, 0x1B, 0);
        ASSERT_FALSE(bar->IsOpen());
        CManualClock::now += 16;
        log.clear();
        engine.RunPass();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[1], "A:UpdateFrame 16");
        engine.Shutdown();
    };
    EXPECT_EQ(app.Run(), 0);
}
