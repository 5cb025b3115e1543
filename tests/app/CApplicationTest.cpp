/*
 * Runs the application from window setup to exit with a scripted main loop, and checks what ends
 * it and with which code. Each script posts window messages and pumps them itself, so a close
 * request takes effect inside PumpMessages, whose false result means the run is over.
 */
#include "app/CApplication.h"
#include "core/ErrorBox.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// An application whose main loop is the test's script.
class CScriptedApplication : public CApplication {
public:
    std::function<void(CScriptedApplication&)> loop;
    int paramsResult = 0;
    int initResult = 0;
    int refusals = 0; // close requests of the user to refuse
    int closeQueries = 0;
    int exits = 0;

    void MainLoop() override { loop(*this); }
    int GetWindowParams(CWindowParams& params) override {
        CApplication::GetWindowParams(params);
        return paramsResult;
    }
    int OnInit() override { return initResult; }
    int OnCloseQuery() override {
        ++closeQueries;
        // The count drops after the comparison: with refusals at 1, the first query returns 1 and
        // keeps the window, the second returns 0 and lets it close.
        return refusals-- > 0 ? 1 : 0;
    }
    int OnExit() override {
        ++exits;
        return 0;
    }
};

} // namespace

TEST(CApplication, CloseRequestsEndTheRunUnlessRefused) {
    CScriptedApplication app;
    app.refusals = 1;
    bool quitPosted = false;
    app.loop = [&](CScriptedApplication& self) {
        EXPECT_EQ(GetApplication(), &self);
        CPlatformWindow* window = GetMainWindowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsVisible());

        PostPlatformMessage(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(self.PumpMessages()); // refused: still running, window open
        EXPECT_FALSE(window->IsDestroyed());

        PostPlatformMessage(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(self.PumpMessages());
        EXPECT_EQ(self.closeQueries, 2);
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(GetApplication(), nullptr);
    EXPECT_EQ(GetMainWindow(), &app.GetMainWindow()); // until the window object goes

    // The main loop ended without taking WM_QUIT, so it is still queued after Run and has to be
    // looked for here.
    CPlatformMessage message;
    while (PeekPlatformMessage(message)) quitPosted = quitPosted || message.message == WM_QUIT;
    EXPECT_TRUE(quitPosted); // WM_DESTROY reached the application
}

TEST(CApplication, SystemCloseDoesNotAsk) {
    CScriptedApplication app;
    // Five refusals are ready, so the close can succeed at once only if OnCloseQuery is skipped.
    app.refusals = 5;
    app.loop = [](CScriptedApplication& self) {
        PostPlatformMessage(GetMainWindowHandle(), WM_CLOSE, kCloseWithoutAsking, 0);
        EXPECT_FALSE(self.PumpMessages());
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.closeQueries, 0);
}

TEST(CApplication, FailedStepsEndTheRunWithTheirCode) {
    CScriptedApplication noParams;
    noParams.paramsResult = 1;
    noParams.loop = [](CScriptedApplication&) { ADD_FAILURE() << "main loop ran"; };
    EXPECT_EQ(noParams.Run(), 1);

    CScriptedApplication noInit;
    noInit.initResult = 1;
    // The same failing script is reused, since a failed OnInit must not reach the main loop
    // either.
    noInit.loop = noParams.loop;
    EXPECT_EQ(noInit.Run(), 3);
    // OnExit is not called when OnInit fails.
    EXPECT_EQ(noInit.exits, 0);
}

TEST(CApplication, FatalRepaintRequestInvalidatesTheMainWindow) {
    CScriptedApplication app;
    app.loop = [](CScriptedApplication& self) {
        CPlatformWindow* window = GetMainWindowHandle();
        // Without this pump the window could still be waiting for its first paint, and the
        // NeedsPaint check after InvalidateMainWindow would prove nothing.
        self.PumpMessages(); // the first paint after showing
        EXPECT_FALSE(window->NeedsPaint());
        InvalidateMainWindow();
        EXPECT_TRUE(IsAborting);
        EXPECT_TRUE(window->NeedsPaint());
        self.SetRunning(false);
    };
    EXPECT_EQ(app.Run(), 0);
}
