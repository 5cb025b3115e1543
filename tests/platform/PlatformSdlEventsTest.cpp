// The desktop's own events, pushed into SDL's queue on its dummy driver,
// and the messages the window layer makes of them.
#include "platform/PlatformKeys.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct CSdlHeard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    CWindowEdges edges; // WM_SIZING: the rectangle proposed
};

std::vector<CSdlHeard> g_sdlHeard;
// Answers of the procedure to WM_SYSCOMMAND, by command.
std::map<WPARAM, LRESULT> g_commandAnswers;
// WM_SIZING: keep a 4 : 3 client area by the width (as the engine keeps its
// frame's aspect).
bool g_keepAspect = false;
// What the window said of itself while the maximize command was asked.
CWindowPos g_placeWhenAsked;
bool g_maximizedWhenAsked = false;
// Whether Shift read as held while each Tab press was handled.
std::vector<bool> g_shiftAtTab;

LRESULT SdlEventsProcedure(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    CSdlHeard heard{message, wParam, lParam, {}};
    if (message == WM_SIZING) {
        auto* edges = reinterpret_cast<CWindowEdges*>(lParam);
        heard.edges = *edges;
        if (g_keepAspect) edges->bottom = edges->top + (edges->right - edges->left) * 3 / 4;
    }
    if (message != WM_PAINT) g_sdlHeard.push_back(heard);
    if (message == WM_KEYDOWN && wParam == 9) g_shiftAtTab.push_back(PlatformIsVirtualKeyDownAtMessage(16));
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MAXIMIZE) {
        window->GetPosition(g_placeWhenAsked.x, g_placeWhenAsked.y);
        window->GetClientSize(g_placeWhenAsked.width, g_placeWhenAsked.height);
        g_maximizedWhenAsked = window->IsMaximized();
    }
    if (message == WM_SYSCOMMAND) {
        const auto answer = g_commandAnswers.find(wParam & 0xFFF0);
        if (answer != g_commandAnswers.end()) return answer->second;
    }
    // WM_CLOSE is only heard: the window stays for the next case.
    if (message == WM_CLOSE) return 0;
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SetSdlDummyDesktop(true)) << SDL_GetError();
        CPlatformWindowDesc desc;
        desc.className = "SdlEventsTest";
        desc.title = "Events";
        desc.style = WS_THICKFRAME;
        desc.x = 100;
        desc.y = 50;
        desc.width = 640;
        desc.height = 480;
        window = CPlatformWindow::Create(desc, &SdlEventsProcedure);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->GetSdlWindow(), nullptr);
        Drain();
    }
    void TearDown() override {
        window.reset();
        g_sdlHeard.clear();
        g_commandAnswers.clear();
        g_shiftAtTab.clear();
        g_keepAspect = false;
        SetSdlDummyDesktop(false);
    }

    // Delivers SDL's queue and ours; returns what was heard since the last call.
    std::vector<CSdlHeard> Drain() {
        CPlatformMessage message;
        while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
        std::vector<CSdlHeard> heard;
        heard.swap(g_sdlHeard);
        return heard;
    }
    static std::vector<UINT> Ids(const std::vector<CSdlHeard>& heard) {
        std::vector<UINT> ids;
        for (const CSdlHeard& h : heard) ids.push_back(h.message);
        return ids;
    }
    // The system commands heard, in order.
    static std::vector<WPARAM> Commands(const std::vector<CSdlHeard>& heard) {
        std::vector<WPARAM> commands;
        for (const CSdlHeard& h : heard) {
            if (h.message == WM_SYSCOMMAND) commands.push_back(h.wParam & 0xFFF0);
        }
        return commands;
    }

    void PushWindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window->GetSdlWindow());
        event.window.event = static_cast<Uint8>(id);
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushKey(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(window->GetSdlWindow());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushClick(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = SDL_GetWindowID(window->GetSdlWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushMotion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(window->GetSdlWindow());
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void ExpectClientSize(int width, int height) {
        int w = 0, h = 0;
        window->GetClientSize(w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }

    std::unique_ptr<CPlatformWindow> window;
};

} // namespace

TEST_F(SdlEvents, CloseButtonIsTheCloseCommandWhichClosesUnlessRefused) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    std::vector<CSdlHeard> heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_EQ(heard[0].wParam, WPARAM(SC_CLOSE));
    EXPECT_EQ(heard[1].wParam, 0u); // an ordinary close, which may ask

    // The window answers the command itself (the user said "No"): no close.
    g_commandAnswers[SC_CLOSE] = 1;
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(Ids(Drain()), (std::vector<UINT>{WM_SYSCOMMAND}));
}

TEST_F(SdlEvents, MaximizeIsTheMaximizeCommandFirst) {
    // Taken for something else: the window is not maximized after all.
    g_commandAnswers[SC_MAXIMIZE] = 1;
    PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    std::vector<CSdlHeard> heard = Drain();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(Commands(heard), std::vector<WPARAM>{SC_MAXIMIZE});
    for (const CSdlHeard& h : heard) EXPECT_NE(h.message, WM_GETMINMAXINFO);

    // Left alone: the desktop's maximize goes on as before.
    g_commandAnswers.clear();
    PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    heard = Drain();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(heard[1].message, WM_GETMINMAXINFO);
}

TEST_F(SdlEvents, MaximizeTakenForSomethingElsePutsTheWindowBack) {
    // The desktop has maximized the window before it says so.
    SDL_Window* sdl = window->GetSdlWindow();
    SDL_SetWindowPosition(sdl, 0, 0);
    SDL_SetWindowSize(sdl, 1912, 1006);
    // Its reports of that come after it says it is maximized.
    SDL_FlushEvent(SDL_WINDOWEVENT);
    g_commandAnswers[SC_MAXIMIZE] = 1;
    PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 0, 0);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1912, 1006);
    const std::vector<CSdlHeard> heard = Drain();
    EXPECT_EQ(Commands(heard), std::vector<WPARAM>{SC_MAXIMIZE});

    // Asked, the window still tells its ordinary placement, as a window
    // that is asked before it is maximized would.
    EXPECT_EQ(g_placeWhenAsked.x, 100);
    EXPECT_EQ(g_placeWhenAsked.y, 50);
    EXPECT_EQ(g_placeWhenAsked.width, 640);
    EXPECT_EQ(g_placeWhenAsked.height, 480);
    EXPECT_FALSE(g_maximizedWhenAsked);

    // Refused, it is back there, and the desktop's late reports of the
    // maximized placement do not take it away again.
    int x = -1, y = -1;
    window->GetPosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    ExpectClientSize(640, 480);
    EXPECT_FALSE(window->IsMaximized());
}

TEST_F(SdlEvents, DraggedBorderIsCorrectedThroughSizing) {
    int x = 0, y = 0;
    window->GetPosition(x, y);
    struct Case {
        int width, height;
        WPARAM edge;
        bool keepAspect;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        // Both sides changed: the corner; the listener keeps 4 : 3.
        {1000, 700, WMSZ_BOTTOMRIGHT, true, 1000, 750},
        // Only the width: the right border.
        {800, 750, WMSZ_RIGHT, true, 800, 600},
        // Only the height; the listener leaves it (Shift held in the engine).
        {800, 900, WMSZ_BOTTOM, false, 800, 900},
    };
    for (const Case& c : cases) {
        g_keepAspect = c.keepAspect;
        PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, c.width, c.height);
        const std::vector<CSdlHeard> heard = Drain();
        ASSERT_FALSE(heard.empty()) << c.width;
        EXPECT_EQ(heard[0].message, WM_SIZING) << c.width;
        EXPECT_EQ(heard[0].wParam, c.edge) << c.width;
        EXPECT_EQ(heard[0].edges.left, x);
        EXPECT_EQ(heard[0].edges.top, y);
        EXPECT_EQ(heard[0].edges.right, x + c.width);
        EXPECT_EQ(heard[0].edges.bottom, y + c.height);
        // A corrected size is given to the window (a pushed event does not
        // resize it, so only corrections can be seen there).
        if (c.keepAspect) ExpectClientSize(c.wantWidth, c.wantHeight);
        // WM_SIZE tells the size the window keeps.
        LPARAM lastSize = 0;
        for (const CSdlHeard& h : heard) {
            if (h.message == WM_SIZE) lastSize = h.lParam;
        }
        EXPECT_EQ(lastSize, MakePointLParam(c.wantWidth, c.wantHeight)) << c.width;
    }

    // The program's own sizes are not drags.
    window->SetBounds(x, y, 500, 400, false);
    for (const CSdlHeard& h : Drain()) EXPECT_NE(h.message, WM_SIZING);
    ExpectClientSize(500, 400);
}

// Shift+Tab typed quickly: Shift's press and release and Tab's come within
// one frame, so Shift is up again by the time the Tab is handled. The Tab
// still reads the Shift typed with it, and a Tab alone reads none.
TEST_F(SdlEvents, KeysReadTheModifiersTypedWithThem) {
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(PushDesktopKey(*window, 16, true, false, true));
        ASSERT_TRUE(PushDesktopKey(*window, 9, true, false, true));
        ASSERT_TRUE(PushDesktopKey(*window, 9, false, false, true));
        ASSERT_TRUE(PushDesktopKey(*window, 16, false));
        ASSERT_TRUE(PushDesktopKey(*window, 9, true));
        ASSERT_TRUE(PushDesktopKey(*window, 9, false));
    }
    Drain();
    std::vector<bool> expected;
    for (int round = 0; round < 10; ++round) expected.insert(expected.end(), {true, false});
    EXPECT_EQ(g_shiftAtTab, expected);
    EXPECT_FALSE(PlatformIsVirtualKeyDownAtMessage(16));
}

TEST_F(SdlEvents, F10AndALoneAltCallUpTheMenu) {
    struct Case {
        const char* what;
        std::vector<std::pair<SDL_Scancode, bool>> keys;
        bool click = false; // a click while Alt is held
        bool menu;
        bool close = false; // the desktop's close request while Alt is held (its Alt+F4)
        bool closeHeard = false; // Alt+F4 reaching the window: no desktop took it
    };
    const Case cases[] = {
        {"F10", {{SDL_SCANCODE_F10, true}, {SDL_SCANCODE_F10, false}}, false, true},
        {"Alt", {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_LALT, false}}, false, true},
        {"Alt+Enter",
         {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_RETURN, true}, {SDL_SCANCODE_RETURN, false}, {SDL_SCANCODE_LALT, false}},
         false,
         false},
        {"Alt+click", {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_LALT, false}}, true, false},
        {"Return", {{SDL_SCANCODE_RETURN, true}, {SDL_SCANCODE_RETURN, false}}, false, false},
        {"Alt+F4 of the desktop", {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_LALT, false}}, false, false, true},
        // Without a window manager nobody else takes Alt+F4: the window asks to close itself.
        {"Alt+F4 heard by the window",
         {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_F4, true}, {SDL_SCANCODE_F4, false}, {SDL_SCANCODE_LALT, false}},
         false,
         false,
         false,
         true},
        {"F4", {{SDL_SCANCODE_F4, true}, {SDL_SCANCODE_F4, false}}, false, false},
    };
    for (const Case& c : cases) {
        bool altHeld = false;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const auto [code, down] = c.keys[i];
            if (code == SDL_SCANCODE_LALT) altHeld = down;
            if (!down && c.click && code == SDL_SCANCODE_LALT) PushClick(5, 5);
            if (!down && c.close && code == SDL_SCANCODE_LALT) PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
            PushKey(code, down, altHeld || (code == SDL_SCANCODE_LALT && !down) ? KMOD_LALT : KMOD_NONE);
        }
        const std::vector<CSdlHeard> heard = Drain();
        const std::vector<WPARAM> want = c.menu    ? std::vector<WPARAM>{SC_KEYMENU}
                                         : c.close || c.closeHeard ? std::vector<WPARAM>{SC_CLOSE}
                                                   : std::vector<WPARAM>{};
        EXPECT_EQ(Commands(heard), want) << c.what;
        if (c.menu) EXPECT_EQ(heard.back().message, WM_SYSCOMMAND) << c.what; // after the key's release
    }
}

// A quick Alt+Enter: the desktop hands over Alt's release before Enter's,
// and Enter's release must still be the system key the screen mode
// switch answers; an Enter pressed without Alt stays a plain key.
TEST_F(SdlEvents, QuickAltEnterReleasesEnterAsASystemKey) {
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false, KMOD_NONE);
    PushKey(SDL_SCANCODE_RETURN, false, KMOD_NONE);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_NONE);
    PushKey(SDL_SCANCODE_RETURN, false, KMOD_NONE);
    std::vector<UINT> returns;
    for (const CSdlHeard& h : Drain()) {
        if (h.wParam == VK_RETURN) returns.push_back(h.message);
    }
    EXPECT_EQ(returns, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(SdlEvents, MouseMovesAndLeavingReachTheWindow) {
    PushMotion(300, 4);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    const std::vector<CSdlHeard> heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE}));
    EXPECT_EQ(heard[0].lParam, MakePointLParam(300, 4));
}

TEST_F(SdlEvents, ScreenSaverFollowsTheFocusedWindowsAnswer) {
    struct Case {
        LRESULT screenSave, monitorPower;
        bool held;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}}) {
        g_commandAnswers[SC_SCREENSAVE] = c.screenSave;
        g_commandAnswers[SC_MONITORPOWER] = c.monitorPower;
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        const std::vector<CSdlHeard> heard = Drain();
        EXPECT_EQ(Commands(heard), (std::vector<WPARAM>{SC_SCREENSAVE, SC_MONITORPOWER}));
        EXPECT_EQ(IsScreenSaverHeldOff(), c.held);
        EXPECT_EQ(SDL_IsScreenSaverEnabled() == SDL_FALSE, c.held);
        // Another program takes the focus: the desktop may start it again.
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        Drain();
        EXPECT_FALSE(IsScreenSaverHeldOff());
        EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
    }
}

TEST_F(SdlEvents, InputMadeWhileABoxIsOpenIsNotReplayed) {
    PushClick(10, 10);
    PushKey(SDL_SCANCODE_RETURN, true);
    ShowPlatformMessageBox("Box", "text", MessageBoxStyle::kOkInfo);
    for (const CSdlHeard& h : Drain()) {
        EXPECT_NE(h.message, WM_LBUTTONDOWN);
        EXPECT_NE(h.message, WM_KEYDOWN);
    }
    // Input after the box is delivered as usual.
    PushClick(10, 10);
    EXPECT_EQ(Ids(Drain()), (std::vector<UINT>{WM_LBUTTONDOWN}));
}

TEST_F(SdlEvents, DesktopFrameOffsetIsTakenOffReportedPlaces) {
    // The desktop answers a placement at (300, 200) with the window at
    // (304, 227) (its frame counted in): the program still sees (300, 200),
    // so a saved place puts the window back where it was.
    window->SetBounds(300, 200, 640, 480, false);
    Drain();
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 304, 227);
    std::vector<CSdlHeard> heard = Drain();
    ASSERT_EQ(Ids(heard), (std::vector<UINT>{WM_MOVING, WM_MOVE}));
    EXPECT_EQ(heard[1].lParam, MakePointLParam(300, 200));
    // A far-off answer is the desktop's own choice of place, not a frame.
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 900, 700);
    heard = Drain();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().lParam, MakePointLParam(900 - 4, 700 - 27));
}

// Once the desktop's frame is known, SDL places the client's corner (as the
// window system with a frame does), so asking again for the place the window
// has would move it by the frame: the place, its size re-applied three times
// as the settings dialog's 適用 does, stays where it was.
TEST_F(SdlEvents, ReapplyingThePlaceTheWindowHasLeavesItThere) {
    window->SetBounds(300, 200, 640, 480, false);
    Drain();
    // The desktop put the frame's corner there: the client lies 1 right and 20 down.
    SDL_SetWindowPosition(window->GetSdlWindow(), 301, 220);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 301, 220);
    (void)Drain();
    int x = 0, y = 0;
    window->GetPosition(x, y);
    ASSERT_EQ(std::make_pair(x, y), std::make_pair(300, 200));
    for (int i = 0; i < 3; ++i) {
        window->GetPosition(x, y);
        window->SetBounds(x, y, 640 + i, 480, false);
        (void)Drain();
    }
    int sdlX = 0, sdlY = 0;
    SDL_GetWindowPosition(window->GetSdlWindow(), &sdlX, &sdlY);
    EXPECT_EQ(std::make_pair(sdlX, sdlY), std::make_pair(301, 220));
    window->GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(300, 200));
    ExpectClientSize(642, 480);
    // Another place is still asked for.
    window->SetBounds(500, 400, 642, 480, false);
    SDL_GetWindowPosition(window->GetSdlWindow(), &sdlX, &sdlY);
    EXPECT_EQ(std::make_pair(sdlX, sdlY), std::make_pair(500, 400));
}
