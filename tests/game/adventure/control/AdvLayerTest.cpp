#include "AdvControlFixture.h"

#include "game/adventure/control/AdvModes.h"
#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "game/scenes/EventLayer.h"

#include <memory>

namespace {

constexpr const char* kShortStory = "method Main() { Trace(text = \"story\"); wait 100; }\n";
constexpr const char* kLongStory = "method Main() { Trace(text = \"story\"); wait 100000; }\n";

int32_t LayerMode(EAdvMode mode) { return kLayerModeBase + static_cast<int32_t>(mode); }

// A story layer enters Reading through Action_Enter; an event layer (no exit
// through the script) sends "AdvEnd" once, however many frames follow; it
// never reaches Ended.
TEST_F(AdvControlTest, EventLayerSendsAdvEndOnce) {
    StartScene({{"Short.txt", kShortStory}});
    CAdvLayer& adv = StartLayer("Short.txt", true);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kReading));
    EXPECT_EQ(trace.Take(), (AdvLines{"story", "@EnterInstant "}));
    Frames(40);
    EXPECT_EQ(scene->requests, (AdvLines{"AdvEnd"}));
    Frames(40);
    EXPECT_EQ(scene->requests, (AdvLines{"AdvEnd"}));
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kReading));
}

// A test event (finishAtOnce) goes to Ended at once and says "AdvEnd" on
// entering it.
TEST_F(AdvControlTest, TestEventEndsAtOnce) {
    StartScene({{"Short.txt", kShortStory}});
    CAdvLayer& adv = StartLayer("Short.txt", false, true);
    Frames(20);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kEnded));
    EXPECT_EQ(scene->requests, (AdvLines{"AdvEnd"}));
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@EnterInstant "}));
}

// A layer that exits through its script runs Action_Exit when the story
// has run out and reaches Ended, saying "AdvEnd", when that returns.
TEST_F(AdvControlTest, EndedThroughTheExitTransition) {
    StartScene({{"Short.txt", kShortStory}});
    CAdvLayer& adv = StartLayer("Short.txt", false);
    int frames = 0;
    while (adv.GetModeNumber() == LayerMode(EAdvMode::kReading) && frames++ < 50) Frames(1);
    EXPECT_EQ(adv.GetModeNumber(), CModeMachine::kChanging);
    EXPECT_TRUE(scene->requests.empty());
    Frames(5);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kEnded));
    EXPECT_EQ(scene->requests, (AdvLines{"AdvEnd"}));
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@Enter ", "@Exit "}));
}

// "Auto" walks 1 … 32 and stays; "RAuto" walks back and ends auto with
// reverse true; the Game stage's time follows in Reading.
TEST_F(AdvControlTest, AutoSpeedsUpAndDown) {
    StartScene({{"Long.txt", kLongStory}});
    CAdvLayer& adv = StartLayer("Long.txt", true);
    trace.Take();
    for (int i = 0; i < 7; ++i) Request("Auto");
    EXPECT_TRUE(adv.IsAuto());
    EXPECT_EQ(adv.GetAutoSpeed(), 32.0);
    EXPECT_EQ(adv.GetGameTimeScale(), 32.0);
    for (int i = 0; i < 6; ++i) Request("RAuto");
    EXPECT_FALSE(adv.IsAuto());
    Frames(1);
    EXPECT_EQ(trace.Take(),
              (AdvLines{"@ToAuto 1.0", "@ToAuto 2.0", "@ToAuto 4.0", "@ToAuto 8.0",
                        "@ToAuto 16.0", "@ToAuto 32.0", "@ReverseAuto 16.0",
                        "@ReverseAuto 8.0", "@ReverseAuto 4.0", "@ReverseAuto 2.0",
                        "@ReverseAuto 1.0", "@EndAuto true"}));
}

// A second event restarts the layer and runs Action_Restart; a layer in
// Ended re-enters its saved mode through Action_Enter instead.
TEST_F(AdvControlTest, RestartRunningAndAfterEnded) {
    StartScene({{"Short.txt", kShortStory}, {"Long.txt", kLongStory}});
    CAdvLayer& adv = StartLayer("Long.txt", true);
    trace.Take();
    adv.Restart(1, CPath("ZELSysMain\\Script\\Short.txt"), CCommand("Main"));
    Frames(2);
    EXPECT_EQ(trace.Take(), (AdvLines{"story", "@Restart "}));
    Frames(30);
    EXPECT_EQ(scene->requests, (AdvLines{"AdvEnd"}));
    // The same layer, ended through its script, comes back on Restart.
    adv.exitThroughScript = true;
    adv.Restart(1, CPath("ZELSysMain\\Script\\Short.txt"), CCommand("Main"));
    Frames(30);
    ASSERT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kEnded));
    trace.Take();
    adv.Restart(1, CPath("ZELSysMain\\Script\\Long.txt"), CCommand("Main"));
    Frames(1);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kReading));
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@Enter "}));
}

// The layers of the scenes' event starts: an event layer does not exit
// through its script and takes the save lock asked for; a test event ends
// at once, save-locked, in the map's memory mode; a gallery's replay of a
// memory plays in memory mode; a resumed event takes the play's story record. Installing puts the factory behind the event start.
TEST_F(AdvControlTest, EventStartsMakeStoryLayers) {
    StartScene({{"Long.txt", kLongStory}});
    data.user.current.adv.name = "Saved";
    data.user.current.adv.position = 4;
    data.user.current.adv.scriptVersion = 3;
    struct Case {
        bool resume, saveLock, test, memory;
        bool exit, atOnce, locked, isMemory;
        int32_t loadedPosition;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, false, false, -1},
        {false, true, false, false, false, false, true, false, -1},
        {true, false, false, false, false, false, false, false, 4},
        {false, false, true, true, true, true, true, true, 4},
        // The gallery's replay of a memory: save-locked, in memory mode,
        // from the entry's story record; it does not end at once.
        {true, true, false, true, false, false, true, true, 4},
        {false, true, false, true, false, false, true, true, -1},
    };
    for (const Case& c : cases) {
        CEventStart start;
        start.script = CPath("ZELSysMain\\Script\\Long.txt");
        start.resume = c.resume;
        start.saveLock = c.saveLock;
        start.test = c.test;
        start.memory = c.memory;
        std::unique_ptr<CEventLayer> made(GetAdvLayerFactory().CreateEventLayer(*scene, start));
        auto* adv = dynamic_cast<CAdvLayer*>(made.get());
        ASSERT_NE(adv, nullptr);
        EXPECT_EQ(adv->exitThroughScript, c.exit);
        EXPECT_EQ(adv->finishAtOnce, c.atOnce);
        EXPECT_EQ(adv->isSaveLock, c.locked);
        EXPECT_EQ(adv->isMemory, c.isMemory);
        EXPECT_EQ(adv->GetLoadedRecord().position, c.loadedPosition);
        EXPECT_EQ(adv->GetPlayerKind(), 2);
        EXPECT_EQ(adv->GetOwnerStage(), scene);
    }
}

} // namespace

namespace {

// A main window that hands what is sent to it straight to the scene, as the
// program's does.
class CSceneWindow final : public CMainWindowLink {
public:
    explicit CSceneWindow(CStage*& scene) : m_scene(scene) {}
    bool IsActive() const override { return true; }
    intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == WM_CONFIG_CHANGED) ++configChanges;
        return m_scene ? m_scene->OnMessage(nullptr, message, wParam, lParam) : 0;
    }
    void PostMessage(uint32_t, uintptr_t, intptr_t) override {}
    void SetCursorVisible(bool) override {}
    void GetMouseScale(double& scaleX, double& scaleY, double& offsetX, double& offsetY) const override {
        scaleX = scaleY = 1.0;
        offsetX = offsetY = 0.0;
    }
    CIntPoint ScreenToClient(CIntPoint screen) const override { return screen; }
    CIntPoint ClientToScreen(CIntPoint client) const override { return client; }
    CIntPoint GetCursorPos() const override { return {}; }
    CIntRect GetWindowRect() const override { return {0, 0, 1280, 720}; }
    int configChanges = 0;

private:
    CStage*& m_scene;
};

// A game without a play: nothing holds a configuration.
class CStoreWithoutPlay final : public CGameDataStore {
public:
    CUserData* FindUserData() override { return nullptr; }
};

} // namespace

// Without a play's configuration the control makes its defaults, which tell
// the main window that the configuration changed; the window's handler runs
// the control again before the defaults are made. The story still starts
// (the program froze here at its first event).
TEST_F(AdvControlTest, DefaultsMadeUnderAMainWindowDoNotWaitOnThemselves) {
    CStage* target = nullptr;
    CSceneWindow window(target);
    SetMainWindowLink(&window);
    CStoreWithoutPlay bare;
    SetGameDataContext(&bare);
    StartScene({{"Short.txt", kShortStory}});
    target = scene;
    CAdvLayer& adv = StartLayer("Short.txt", true);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kReading));
    EXPECT_GE(window.configChanges, 1);
    Frames(40);
    EXPECT_EQ(scene->requests, (AdvLines{"AdvEnd"}));
    SetMainWindowLink(nullptr);
}


namespace {

// The menu's screens are pushed over the hosting scene; the layer stays in
// their mode until the screen returns, then leaves it through its End
// action. Without a screen to push the mode closes at once.
TEST_F(AdvControlTest, SystemScreensArePushedAndComeBack) {
    StartScene({{"Long.txt", kLongStory}});
    CAdvLayer& adv = StartLayer("Long.txt", true);
    trace.Take();
    makeSystemScenes = true;
    const std::pair<const char*, EAdvMode> screens[] = {{"Save", EAdvMode::kSaveScene},
                                                         {"Load", EAdvMode::kLoadScene},
                                                         {"Config", EAdvMode::kConfigScene},
                                                         {"BackLog", EAdvMode::kBackLogScene}};
    for (const auto& [request, mode] : screens) {
        Request(request);
        Frames(2);
        EXPECT_EQ(adv.GetModeNumber(), LayerMode(mode)) << request;
        EXPECT_NE(manager.GetCurrentStage(), scene) << request;
        EXPECT_EQ(manager.PopStage(""), 0) << request;
        Frames(2);
        EXPECT_EQ(manager.GetCurrentStage(), scene) << request;
        EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kReading)) << request;
    }
    EXPECT_EQ(systemScenes, (AdvLines{"15", "16", "18", "17"}));
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@SaveBegin ", "@SaveEnd ", "@LoadBegin ", "@LoadEnd ", "@ConfigBegin ",
                                             "@ConfigEnd ", "@BackLogBegin ", "@BackLogEnd "}));
    makeSystemScenes = false;
    Request("Config");
    EXPECT_EQ(manager.GetCurrentStage(), scene);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kReading));
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@ConfigBegin ", "@ConfigEnd "}));
}

} // namespace

namespace {

// The system menu pauses the story: its Game stage stands still frame after
// frame (nothing inside sets its time back), and runs again once the menu
// closes.
TEST_F(AdvControlTest, APausedStoryStaysPausedAcrossFrames) {
    StartScene({{"Long.txt", kLongStory}});
    CAdvLayer& adv = StartLayer("Long.txt", true);
    Frames(2);
    ASSERT_NE(adv.GetGameStage(), nullptr);
    EXPECT_GT(adv.GetGameStage()->GetTempoRate(), 0.0);
    Request("System");
    Frames(5);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kSystemMenu));
    EXPECT_EQ(adv.GetGameStage()->GetTempoRate(), 0.0);
    Request("EndMenu");
    Frames(5);
    EXPECT_EQ(adv.GetModeNumber(), LayerMode(EAdvMode::kReading));
    EXPECT_GT(adv.GetGameStage()->GetTempoRate(), 0.0);
}

} // namespace
