#include "SceneFixture.h"

#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "game/campaign/UserData.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/CSelectBonusScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "platform/WindowMessages.h"

namespace {

Lines g_trace;
void Record(const std::string& line) { g_trace.push_back(line); }

const char* const kTitle =
    "method Main() { }\n"
    "method Logo() { Trace(text = \"logo\"); wait 1000; }\n"
    "method Demo() { Trace(text = \"demo\"); wait 1000; }\n"
    "method TitleLong() { Trace(text = \"long\"); wait 1000; }\n"
    "method TitleShort() { Trace(text = \"short\"); wait 1000; }\n"
    "method TitleMain() { Trace(text = \"menu\"); wait 3200; Trace(text = \"menu waited\"); wait 100000; }\n"
    "method SkipLogo() { Trace(text = \"skip logo\"); }\n"
    "method SkipDemo() { Trace(text = \"skip demo\"); }\n"
    "method SkipReady() { Trace(text = \"skip ready\"); }\n"
    "method ReturnLoad() { Trace(text = \"return load\"); }\n"
    "method ReturnConfig() { Trace(text = \"return config\"); }\n"
    "method ExitAsk() { Trace(text = \"ask\"); }\n"
    "method ExitCancel() { Trace(text = \"not ending\"); }\n"
    "method Exit() { Trace(text = \"exit\"); }\n";

const char* const kBonus =
    "method Main() { Trace(text = \"main\"); }\n"
    "method Begin() { Trace(text = \"begin\"); wait 1000; }\n"
    "method Demo(int $page, int $total) { Trace(text = \"demo \" + String($page) + \"/\" + String($total));"
    " wait 1000; }\n"
    "method Caution() { Trace(text = \"caution\"); }\n"
    "method Exit() { Trace(text = \"exit\"); }\n";

// Records the map scenes asked for; builds none.
class CRecordingMapFactory : public CMapSceneFactory {
public:
    CStage* CreateMapScene(CStage&) override {
        ++asked;
        turn = GetGameData().GetPlay().turn;
        return nullptr;
    }
    int asked = 0;
    int32_t turn = -1;
};

class TitleBonusTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        WriteNative("ZELSysMain\\Script\\Title.txt", WithCrLf(kTitle));
        WriteNative("ZELSysMain\\Script\\SelectBonus.txt", WithCrLf(kBonus));
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELSysMain/Script").string(), error)) << error;
        SetMainWindowLink(&window);
        SetSceneTraceSink(Record);
        g_trace.clear();
        SetMapSceneFactory(&maps);
    }
    void TearDown() override {
        manager.Stop();
        SetMapSceneFactory(nullptr);
        SetSceneTraceSink(nullptr);
        SetAsyncKeyDown(17, false);
        SetMainWindowLink(nullptr);
        for (int kind = 0; kind < 3; ++kind) SetCalledSceneFactory(static_cast<ECalledScene>(kind), nullptr);
        GameSceneTest::TearDown();
    }
    CTitleScene* Title(bool opening, bool reached) {
        data.user.share.titleSeen = reached;
        auto* title = new CTitleScene(opening);
        manager.StartFirstStage(title);
        return title;
    }
    // Frames of `ms` on whatever stage is current.
    void Frames(int count, uint32_t ms = 100) {
        for (int i = 0; i < count; ++i) {
            manager.DestroyPending();
            if (CStageBase* stage = manager.GetCurrentStage()) stage->UpdateFrame(ms);
        }
    }
    int32_t Mode() { return dynamic_cast<CModeStage&>(*manager.GetCurrentStage()).GetCurrentMode(); }
    void Post(UINT message, WPARAM wParam = 0) { manager.GetCurrentStage()->OnMessage(nullptr, message, wParam, 0); }
    static WPARAM Wheel(int delta) { return static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16; }

    CActiveWindow window;
    CRecordingMapFactory maps;
};

// On a first run nothing skips the opening; it runs through to the menu,
// which marks the title reached.
TEST_F(TitleBonusTest, AFirstRunCannotSkip) {
    Title(true, false);
    EXPECT_EQ(Mode(), CTitleScene::kLogo);
    for (UINT message : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) Post(message);
    Post(WM_MOUSEWHEEL, Wheel(-240));
    Post(WM_KEY_PRESSED, 32);
    Frames(9);
    EXPECT_EQ(Mode(), CTitleScene::kLogo);
    Frames(1);
    EXPECT_EQ(Mode(), CTitleScene::kDemo);
    Frames(20);
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
    EXPECT_TRUE(data.user.share.titleSeen);
    EXPECT_EQ(sink.lines, (Lines{"logo", "demo", "long", "menu"}));
}

// Once reached: a click, a whole wheel notch and a key other than Ctrl
// each skip one step, through the script's skip functions.
TEST_F(TitleBonusTest, OnceReachedInputSkips) {
    Title(true, true);
    Post(WM_LBUTTONDOWN);
    EXPECT_EQ(Mode(), CTitleScene::kDemo);
    Post(WM_MOUSEWHEEL, Wheel(-119));
    EXPECT_EQ(Mode(), CTitleScene::kDemo);
    Post(WM_MOUSEWHEEL, Wheel(120));
    EXPECT_EQ(Mode(), CTitleScene::kTitleLong);
    Post(WM_KEY_PRESSED, 17);
    EXPECT_EQ(Mode(), CTitleScene::kTitleLong);
    Post(WM_KEY_PRESSED, 13);
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
    EXPECT_EQ(sink.lines, (Lines{"logo", "skip logo", "demo", "skip demo", "long", "skip ready", "menu"}));
    // The menu takes no skip.
    Post(WM_LBUTTONDOWN);
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
}

// "NoSkip" holds for the rest of the scene; the short title never skips.
TEST_F(TitleBonusTest, NoSkipAndTheShortTitle) {
    CTitleScene* title = Title(true, true);
    title->ExecuteSystemOrder(CCommand("NoSkip"));
    EXPECT_FALSE(title->IsSkipAllowed());
    Post(WM_LBUTTONDOWN);
    EXPECT_EQ(Mode(), CTitleScene::kLogo);
    Frames(10);
    Post(WM_LBUTTONDOWN);
    EXPECT_EQ(Mode(), CTitleScene::kDemo);
    manager.Stop();
    sink.lines.clear();
    Title(false, true);
    EXPECT_EQ(Mode(), CTitleScene::kTitleLong);
    Post(WM_LBUTTONDOWN);
    EXPECT_EQ(Mode(), CTitleScene::kTitleLong);
    Frames(10);
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
    EXPECT_EQ(sink.lines, (Lines{"short", "menu"}));
}

// Ctrl in the active window runs the opening 32 times as fast, not the
// menu: three seconds of opening pass in one 100 ms frame, the menu's
// 3,200 ms take 32 frames.
TEST_F(TitleBonusTest, CtrlSpeedsTheOpeningOnly) {
    SetAsyncKeyDown(17, true);
    Title(true, false);
    Frames(3);
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
    Frames(31);
    EXPECT_EQ(sink.lines.back(), "menu");
    Frames(1);
    EXPECT_EQ(sink.lines.back(), "menu waited");
    manager.Stop();
    window.active = false;
    Title(true, false);
    Frames(1);
    EXPECT_EQ(Mode(), CTitleScene::kLogo);
}

CStage* CalledLoad(CGameScene&, std::unique_ptr<CImage> capture) {
    EXPECT_NE(capture, nullptr);
    return new CGameScene(CPath(), CCommand("Main"));
}

// The menu's orders: a called screen returns to the menu through its
// return function, a load result goes to the map, a missing screen comes
// back at once, "Start" leaves for the bonus selection and "Exit" posts
// the close (the settings asking nothing before ending).
TEST_F(TitleBonusTest, TheMenuOrders) {
    CTitleScene* title = Title(false, true);
    Frames(10);
    ASSERT_EQ(Mode(), CTitleScene::kMenu);
    title->ExecuteSystemOrder(CCommand("Config"));
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
    SetCalledSceneFactory(ECalledScene::kLoad, CalledLoad);
    title->ExecuteSystemOrder(CCommand("Load"));
    ASSERT_NE(manager.GetCurrentStage(), title);
    manager.PopStage("");
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
    title->ExecuteSystemOrder(CCommand("Load"));
    manager.PopStage("Load");
    EXPECT_EQ(maps.asked, 1);
    Frames(1);
    EXPECT_EQ(sink.lines,
              (Lines{"short", "menu", "return config", "menu", "return load", "menu", "return load", "menu"}));
    data.user.config.IsCautionEndGame = false;
    title->ExecuteSystemOrder(CCommand("Exit"));
    Frames(1);
    EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "Title posts the close"), g_trace.end());
    manager.Stop();
    sink.lines.clear();
    data.GetPlay().turn = 9;
    title = Title(false, true);
    Frames(10);
    title->ExecuteSystemOrder(CCommand("Start"));
    Frames(1);
    ASSERT_NE(dynamic_cast<CSelectBonusScene*>(manager.GetCurrentStage()), nullptr);
    EXPECT_EQ(data.GetPlay().turn, 1); // a new play
}

// With 終了確認 on (the default), 終了 asks first: the menu goes on under
// the question (TitleMain is not started again) and its other orders wait
// for the answer; いいえ, Esc and the right button come back to it, はい
// posts the close.
TEST_F(TitleBonusTest, ExitAsksWhenTheSettingsSay) {
    ASSERT_TRUE(data.user.config.IsCautionEndGame);
    CTitleScene* title = Title(false, true);
    Frames(10);
    ASSERT_EQ(Mode(), CTitleScene::kMenu);
    const auto closes = [] { return std::count(g_trace.begin(), g_trace.end(), "Title posts the close"); };
    struct Answer {
        const char* what;
        UINT message;
        WPARAM key;
    } const answers[] = {{"No", 0, 0}, {"Esc", WM_KEY_PRESSED, 27}, {"right button", WM_RBUTTONDOWN, 0}};
    for (const Answer& answer : answers) {
        sink.lines.clear();
        title->ExecuteSystemOrder(CCommand("Exit"));
        Frames(1);
        EXPECT_EQ(Mode(), CTitleScene::kExitAsk) << answer.what;
        title->ExecuteSystemOrder(CCommand("Start"));
        title->ExecuteSystemOrder(CCommand("Exit"));
        Post(WM_LBUTTONDOWN); // a click beside the question answers nothing
        Frames(1);
        EXPECT_EQ(Mode(), CTitleScene::kExitAsk) << answer.what;
        if (answer.message == 0) title->ExecuteSystemOrder(CCommand("No"));
        else Post(answer.message, answer.key);
        Frames(1);
        EXPECT_EQ(Mode(), CTitleScene::kMenu) << answer.what;
        EXPECT_EQ(sink.lines, (Lines{"ask", "not ending"})) << answer.what;
        EXPECT_EQ(closes(), 0) << answer.what;
    }
    // The menu's script ran on under the questions: its wait ends on time.
    sink.lines.clear();
    Frames(26);
    EXPECT_EQ(sink.lines, (Lines{"menu waited"}));
    title->ExecuteSystemOrder(CCommand("Yes")); // no question stands
    Frames(1);
    EXPECT_EQ(Mode(), CTitleScene::kMenu);
    title->ExecuteSystemOrder(CCommand("Exit"));
    Frames(1);
    title->ExecuteSystemOrder(CCommand("Yes"));
    Frames(1);
    EXPECT_EQ(Mode(), CTitleScene::kExit);
    EXPECT_EQ(closes(), 1);
    EXPECT_EQ(sink.lines, (Lines{"menu waited", "ask", "exit"}));
}

TEST(SelectBonusPages, CountTable) {
    const std::pair<int64_t, int32_t> rows[] = {{0, 0}, {1, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}};
    for (const auto& [count, pages] : rows) EXPECT_EQ(CountBonusPages(count), pages) << count;
}

// The bonus pages: the opening and the introduction run to the selection;
// the wheel turns pages only there, wrapping both ways, and presses the new
// page's button; a "Page" report moves the scene's page too.
TEST_F(TitleBonusTest, BonusPagesByWheelAndReport) {
    for (int i = 0; i < 11; ++i) data.definitions.successions["S" + std::to_string(i)];
    auto* bonus = new CSelectBonusScene();
    manager.StartFirstStage(bonus);
    EXPECT_EQ(bonus->GetPageCount(), 2);
    EXPECT_EQ(bonus->HandleInput(WM_MOUSEWHEEL, Wheel(-120), 0), 0);
    Frames(20);
    EXPECT_EQ(Mode(), CSelectBonusScene::kSelection);
    EXPECT_EQ(sink.lines, (Lines{"main", "begin", "demo 0/2", "main"}));
    g_trace.clear();
    Post(WM_MOUSEWHEEL, Wheel(-60)); // less than a notch: taken, nothing
    Post(WM_MOUSEWHEEL, Wheel(-120));
    EXPECT_EQ(bonus->GetPage(), 1);
    Post(WM_MOUSEWHEEL, Wheel(-120));
    EXPECT_EQ(bonus->GetPage(), 0);
    Post(WM_MOUSEWHEEL, Wheel(120));
    EXPECT_EQ(bonus->GetPage(), 1);
    EXPECT_EQ(g_trace, (Lines{"SelectBonus send Page/1 @ButtonPush()", "SelectBonus send Page/0 @ButtonPush()",
                              "SelectBonus send Page/1 @ButtonPush()"}));
    CCommand report("Page");
    report.AddIntParam("page", 0);
    bonus->ExecuteSystemOrder(report);
    EXPECT_EQ(bonus->GetPage(), 0);
    report = CCommand("Page");
    report.AddIntParam("page", 5);
    bonus->ExecuteSystemOrder(report);
    EXPECT_EQ(bonus->GetPage(), 0);
}

// Caution and back, then the start: the play is reset and the map asked
// for; "exit" leads to the short title instead.
TEST_F(TitleBonusTest, BonusCautionStartAndExit) {
    auto* bonus = new CSelectBonusScene();
    manager.StartFirstStage(bonus);
    Frames(20);
    bonus->ExecuteSystemOrder(CCommand("caution"));
    EXPECT_EQ(Mode(), CSelectBonusScene::kCaution);
    bonus->ExecuteSystemOrder(CCommand("exit")); // not from the caution page
    EXPECT_EQ(Mode(), CSelectBonusScene::kCaution);
    bonus->ExecuteSystemOrder(CCommand("main"));
    EXPECT_EQ(Mode(), CSelectBonusScene::kSelection);
    data.GetPlay().turn = 7;
    bonus->ExecuteSystemOrder(CCommand("start"));
    EXPECT_EQ(maps.asked, 1);
    EXPECT_EQ(maps.turn, 1);
    manager.Stop();
    sink.lines.clear();
    bonus = new CSelectBonusScene();
    manager.StartFirstStage(bonus);
    Frames(20);
    bonus->ExecuteSystemOrder(CCommand("exit"));
    Frames(1);
    auto* title = dynamic_cast<CTitleScene*>(manager.GetCurrentStage());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Mode(), CTitleScene::kTitleLong);
    EXPECT_EQ(sink.lines.back(), "short");
}

// Ctrl speeds the opening and the introduction, not the selection.
TEST_F(TitleBonusTest, BonusCtrlSpeedsTheIntroductionOnly) {
    SetAsyncKeyDown(17, true);
    manager.StartFirstStage(new CSelectBonusScene());
    Frames(1);
    EXPECT_EQ(Mode(), CSelectBonusScene::kIntroduction);
    Frames(1);
    EXPECT_EQ(Mode(), CSelectBonusScene::kSelection);
}

// A scene that keeps the results of the scenes it called.
class CResultScene : public CGameScene {
public:
    using CGameScene::CGameScene;
    void OnChildResult(const std::string& result) override { results.push_back(result); }
    Lines results;
};

// GoTitle: a called scene returns "GoTitle" to its caller; the only scene
// is replaced by the title with its opening.
TEST_F(TitleBonusTest, GoTitleReturnsOrReplaces) {
    const CPath path("ZELSysMain\\Script\\SelectBonus.txt");
    auto* below = new CResultScene(path, CCommand("Main"));
    manager.StartFirstStage(below);
    auto* above = new CGameScene(path, CCommand("Main"));
    manager.PushStage(above);
    GoTitle(*above);
    EXPECT_EQ(manager.GetCurrentStage(), below);
    EXPECT_EQ(below->results, (Lines{"GoTitle"}));
    GoTitle(*below);
    Frames(1);
    ASSERT_NE(dynamic_cast<CTitleScene*>(manager.GetCurrentStage()), nullptr);
    EXPECT_EQ(Mode(), CTitleScene::kLogo);
}

} // namespace
