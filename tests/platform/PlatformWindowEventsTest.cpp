#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct CWindowHeard {
    CPlatformWindow* window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the windows' procedure heard (sent at once or dispatched from the
// queue), and the answers it gives to the placement questions.
std::vector<CWindowHeard> g_windowHeard;
std::optional<CMinMaxInfo> g_minMaxAnswer;
std::optional<CWindowPos> g_sizeAnswer; // only width and height are used
std::optional<std::pair<int, int>> g_moveAnswer;

LRESULT WindowEventsProcedure(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_windowHeard.push_back({window, message, wParam, lParam});
    if (message == WM_GETMINMAXINFO && g_minMaxAnswer) *reinterpret_cast<CMinMaxInfo*>(lParam) = *g_minMaxAnswer;
    if (message == WM_WINDOWPOSCHANGING && g_sizeAnswer) {
        auto* pos = reinterpret_cast<CWindowPos*>(lParam);
        pos->width = g_sizeAnswer->width;
        pos->height = g_sizeAnswer->height;
    }
    if (message == WM_MOVING && g_moveAnswer) {
        auto* rect = reinterpret_cast<CWindowEdges*>(lParam);
        const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
        *rect = {g_moveAnswer->first, g_moveAnswer->second, g_moveAnswer->first + width,
                 g_moveAnswer->second + height};
    }
    return 0;
}

class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        CPlatformWindowDesc desc;
        desc.className = "EventsTest";
        desc.title = "Events";
        desc.x = 100;
        desc.y = 50;
        desc.width = 640;
        desc.height = 480;
        window = CPlatformWindow::Create(desc, &WindowEventsProcedure);
        ASSERT_NE(window, nullptr);
        // The program starts without the focus, whatever ran before.
        window->ApplyDesktopEvent({DesktopWindowEvent::kFocusLost});
        Drain();
    }
    void TearDown() override {
        window.reset();
        Drain();
        g_minMaxAnswer.reset();
        g_sizeAnswer.reset();
        g_moveAnswer.reset();
    }
    // Delivers the queue and forgets everything heard so far.
    std::vector<CWindowHeard> Drain() {
        CPlatformMessage message;
        while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
        std::vector<CWindowHeard> heard;
        heard.swap(g_windowHeard);
        return heard;
    }
    static std::vector<UINT> Ids(const std::vector<CWindowHeard>& heard) {
        std::vector<UINT> ids;
        for (const CWindowHeard& h : heard) {
            if (h.message != WM_PAINT) ids.push_back(h.message);
        }
        return ids;
    }
    void ExpectPlacement(int x, int y, int width, int height) {
        int px = 0, py = 0, w = 0, h = 0;
        window->GetPosition(px, py);
        window->GetClientSize(w, h);
        EXPECT_EQ(px, x);
        EXPECT_EQ(py, y);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }

    std::unique_ptr<CPlatformWindow> window;
};

} // namespace

TEST_F(WindowEvents, ProgramActivationReachesEveryWindowOnlyWhenItChanges) {
    CPlatformWindowDesc desc;
    desc.className = "EventsTestOther";
    auto other = CPlatformWindow::Create(desc, &WindowEventsProcedure);
    Drain();

    window->ApplyDesktopEvent({DesktopWindowEvent::kFocusGained, 0, 0, true});
    std::vector<CWindowHeard> heard = Drain();
    // The newly active program is asked about the screen saver and the
    // monitor's power-off at once (sent), then hears the activation.
    ASSERT_EQ(Ids(heard),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_SYSCOMMAND, WM_ACTIVATEAPP, WM_ACTIVATEAPP, WM_ACTIVATE}));
    EXPECT_EQ(heard[0].wParam, WPARAM(SC_SCREENSAVE));
    EXPECT_EQ(heard[1].wParam, WPARAM(SC_MONITORPOWER));
    heard.erase(heard.begin(), heard.begin() + 2);
    EXPECT_EQ(heard[0].wParam, 1u);
    EXPECT_EQ(heard[2].wParam, WPARAM(WA_CLICKACTIVE));

    // The focus passes to the program's other window: no program change.
    window->ApplyDesktopEvent({DesktopWindowEvent::kFocusLost, 0, 0, false, true});
    other->ApplyDesktopEvent({DesktopWindowEvent::kFocusGained});
    heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATE}));
    EXPECT_EQ(heard[0].wParam, WPARAM(WA_INACTIVE));
    EXPECT_EQ(heard[1].wParam, WPARAM(WA_ACTIVE));

    // Another program takes it: every window hears the program lose it.
    other->ApplyDesktopEvent({DesktopWindowEvent::kFocusLost});
    heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_ACTIVATEAPP}));
    EXPECT_EQ(heard[1].wParam, 0u);
    EXPECT_EQ(heard[1].window, window.get());
    EXPECT_EQ(heard[2].window, other.get());
}

TEST_F(WindowEvents, MaximizingAsksWhereTheMaximizedWindowGoes) {
    // Nobody answers: the desktop's choice, the whole primary screen.
    window->ApplyDesktopEvent({DesktopWindowEvent::kMaximized});
    std::vector<CWindowHeard> heard = Drain();
    // The maximize command comes first; left alone, the desktop maximizes.
    EXPECT_EQ(Ids(heard), (std::vector<UINT>{WM_SYSCOMMAND, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGED, WM_SIZE}));
    EXPECT_EQ(heard[0].wParam, WPARAM(SC_MAXIMIZE));
    EXPECT_EQ(heard[3].wParam, WPARAM(SIZE_MAXIMIZED));
    EXPECT_TRUE(window->IsMaximized());
    ExpectPlacement(0, 0, 1920, 1080);
    // Restoring returns to the old place and size.
    window->ApplyDesktopEvent({DesktopWindowEvent::kRestored});
    EXPECT_FALSE(window->IsMaximized());
    ExpectPlacement(100, 50, 640, 480);
    Drain();

    // An answer of its own: the window goes there as a normal window.
    g_minMaxAnswer = CMinMaxInfo{100, 50, 640, 480};
    window->ApplyDesktopEvent({DesktopWindowEvent::kMaximized});
    heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_SYSCOMMAND, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGED, WM_SIZE}));
    EXPECT_EQ(heard[3].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_FALSE(window->IsMaximized());
    ExpectPlacement(100, 50, 640, 480);
}

TEST_F(WindowEvents, ResizingAndMovingTakeWhatTheListenersLeave) {
    window->ApplyDesktopEvent({DesktopWindowEvent::kResized, 800, 600});
    std::vector<CWindowHeard> heard = Drain();
    // A drag: WM_SIZING first, for the corner since both sides changed.
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_SIZING, WM_WINDOWPOSCHANGING, WM_SIZE}));
    EXPECT_EQ(heard[0].wParam, WPARAM(WMSZ_BOTTOMRIGHT));
    EXPECT_EQ(heard[2].lParam, MakePointLParam(800, 600));
    ExpectPlacement(100, 50, 800, 600);

    // A refused size is put back, and WM_SIZE tells the size kept.
    g_sizeAnswer = CWindowPos{0, 0, 640, 480};
    window->ApplyDesktopEvent({DesktopWindowEvent::kResized, 1000, 700});
    heard = Drain();
    EXPECT_EQ(heard.back().lParam, MakePointLParam(640, 480));
    ExpectPlacement(100, 50, 640, 480);

    window->ApplyDesktopEvent({DesktopWindowEvent::kMoved, 300, 200});
    heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_MOVING, WM_MOVE}));
    EXPECT_EQ(heard[1].lParam, MakePointLParam(300, 200));
    g_moveAnswer = std::make_pair(7, 9);
    window->ApplyDesktopEvent({DesktopWindowEvent::kMoved, 500, 400});
    heard = Drain();
    EXPECT_EQ(heard.back().lParam, MakePointLParam(7, 9));
    ExpectPlacement(7, 9, 640, 480);

    // The program's own placement is asked about and told about as well
    // (the size is still refused).
    window->SetBounds(20, 30, 1024, 768, true);
    heard = Drain();
    EXPECT_EQ(Ids(heard), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_MOVE, WM_WINDOWPOSCHANGED}));
    ExpectPlacement(20, 30, 640, 480);
    EXPECT_TRUE(window->IsTopMost());
}

TEST_F(WindowEvents, DisplayChangeReachesEveryWindowWithDepthAndSize) {
    PostDisplayChange();
    const std::vector<CWindowHeard> heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_DISPLAYCHANGE}));
    EXPECT_EQ(heard[0].wParam, 32u);
    EXPECT_EQ(heard[0].lParam, MakePointLParam(1920, 1080));
}
