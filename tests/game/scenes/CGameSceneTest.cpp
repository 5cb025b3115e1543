#include "SceneFixture.h"

#include "core/CException.h"
#include "core/EngineMessages.h"
#include "core/TempFolder.h"
#include "decor/CDecorNode.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"
#include "engine/CStageManager.h"
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "game/api/GameDataStore.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/api/GameModule.h"
#include "game/battle/scene/BattleModule.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/CMovieScene.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/MapSceneEntry.h"
#include "core/KeyState.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "platform/WindowMessages.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/value/CFunctionRef.h"
#include "script/value/ScriptContainers.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"
#include "stage/CTitleStage.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A game scene of another kind, optionally with a module of its own in
// front of the game module.
class CKindScene : public CGameScene {
public:
    CKindScene(const CPath& path, int32_t kind, const CModuleMap* own = nullptr)
        : CGameScene(path, CCommand("Main")), m_kind(kind), m_own(own) {}
    int32_t GetSceneKind() const override { return m_kind; }

protected:
    const CModuleMap* GetSceneModule() const override { return m_own; }

private:
    int32_t m_kind;
    const CModuleMap* m_own;
};

const char* const kKindScript = "method Main() {\n"
                                "  Trace(text = String(IsStageMap()) + \" \" + String(IsStageBattle()) + \" \" +"
                                " String(GetSelectStage()));\n"
                                "}\n";

// Scripts of a game scene compile against the game module, and the scene
// kind is the scene's own.
TEST_F(GameSceneTest, BuiltinsSeeTheSceneKind) {
    const CPath path = Script("Kind.txt", kKindScript);
    auto* plain = new CGameScene(path, CCommand("Main"));
    EXPECT_EQ(plain->GetStageKind(), 23);
    EXPECT_EQ(plain->GetSceneKind(), 0);
    EXPECT_TRUE(plain->GetSystemResult().IsEmpty());
    manager.StartFirstStage(plain);
    manager.PushStage(new CKindScene(path, 1));
    manager.PushStage(new CKindScene(path, 2));
    EXPECT_EQ(sink.lines, (Lines{"false false 0", "true false 0", "false true 0"}));
}

// A scene's own module is searched first, in that scene only.
TEST_F(GameSceneTest, ASceneModuleWinsInItsSceneOnly) {
    CModuleMap own(&GetGameBuiltins());
    own.Register("GetSelectStage",
                 std::make_unique<CTableFunction>(CheckCodes<kTypeInt>,
                                                  [](CVariant& result, CScriptHost&, CDecor*,
                                                     const std::vector<CVariant>&) { result.SetInt(7); },
                                                  false));
    const CPath path = Script("Kind.txt", kKindScript);
    manager.StartFirstStage(new CKindScene(path, 1, &own));
    manager.PushStage(new CGameScene(path, CCommand("Main")));
    EXPECT_EQ(sink.lines, (Lines{"true false 7", "false false 0"}));
}

// A wrong argument count or type of a game built-in is the compiler's box.
TEST_F(GameSceneTest, AWrongCallIsRefusedWhenCompiled) {
    const char* const calls[] = {"IsStageMap(1)", "Battle_GetFieldPieceX()", "Battle_IsPiecePlayer(2)"};
    for (int i = 0; i < 3; ++i) {
        Write("Wrong" + std::to_string(i) + ".txt",
              std::string("method Main() {\n  Trace(text = String(") + calls[i] + "));\n}\n");
    }
    Pack();
    CMessageBoxScript boxes;
    for (int i = 0; i < 3; ++i) {
        auto* scene = new CGameScene(CPath("Scene\\Wrong" + std::to_string(i) + ".txt"), CCommand("Main"));
        bool refused = false;
        try {
            manager.StartFirstStage(scene);
        } catch (const CException_Abort&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << calls[i];
        ASSERT_FALSE(boxes.Shown().empty());
        const std::string text = boxes.Shown().front().text;
        EXPECT_NE(text.find("Wrong" + std::to_string(i) + ".txt (2)"), std::string::npos) << text;
        EXPECT_EQ(boxes.TakeCodes().substr(0, 9), "20569-389") << calls[i];
        manager.Stop();
    }
    EXPECT_TRUE(sink.lines.empty());
}

// The four name sets: filled by the requests, kept as decors are renamed
// and destroyed (the first set holding a name is the one that changes).
TEST_F(GameSceneTest, NameSetsFollowTheirDecors) {
    auto* scene = new CGameScene(Script("Names.txt", "method Main() { }\n"), CCommand("Main"));
    manager.StartFirstStage(scene);
    for (const char* name : {"a", "b", "c"}) scene->AttachToRoot(name, new CDecorNode());
    const auto add = [&](const char* request, const char* name) {
        CCommand order(request);
        order.AddStringParam("name", name);
        scene->ExecuteSystemOrder(order);
    };
    add("AddBack", "a");
    add("AddSprite", "a");
    add("AddFace", "b");
    add("AddChar", "c");
    scene->ExecuteSystemOrder(CCommand("Unknown"));
    using Set = std::set<std::string>;
    using E = CGameScene::ENameSet;
    EXPECT_EQ(scene->GetNames(E::kBack), (Set{"a"}));
    EXPECT_EQ(scene->GetNames(E::kSprite), (Set{"a"}));

    scene->GetRoot().RenameByPath("b", "b2");
    EXPECT_EQ(scene->GetNames(E::kFace), (Set{"b2"}));
    scene->GetRoot().DestroyChild(scene->GetRoot().FindByPath("a"));
    EXPECT_EQ(scene->GetNames(E::kBack), Set{});
    EXPECT_EQ(scene->GetNames(E::kSprite), (Set{"a"}));
    scene->GetRoot().DestroyChild(scene->GetRoot().FindByPath("c"));
    EXPECT_EQ(scene->GetNames(E::kChar), Set{});
    EXPECT_EQ(scene->GetNames(E::kFace), (Set{"b2"}));
}

// EnumBack lists the scene's backgrounds as seen from the calling decor:
// below it, beside it, above it and itself.
TEST_F(GameSceneTest, EnumBackIsRelativeToTheCaller) {
    auto* scene = new CGameScene(Script("Enum.txt", "method Main() { }\n"), CCommand("Main"));
    manager.StartFirstStage(scene);
    scene->AttachToRoot("a", new CDecorNode());
    scene->GetRoot().AddChild("a/b", new CDecorNode());
    scene->GetRoot().AddChild("a/b/c", new CDecorNode());
    scene->GetRoot().AddChild("a/d", new CDecorNode());
    for (const char* name : {"a/b/c", "a/d", "a", "a/b"}) {
        CCommand order("AddBack");
        order.AddStringParam("name", name);
        scene->ExecuteSystemOrder(order);
    }
    CFunctionRef call;
    call.name = "EnumBack";
    CVariant result;
    GetGameBuiltins().Call(result, *scene, scene->GetRoot().FindByPath("a/b"), call);
    ASSERT_EQ(result.GetCode(), kTypeVector);
    std::vector<std::string> names;
    for (int32_t i = 0; i < result.GetVector()->GetCount(); ++i) names.push_back(result.GetVector()->GetAt(i)->GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"../../a", "../b", "c", "../d"}));
    GetGameBuiltins().Call(result, *scene, nullptr, call);
    EXPECT_EQ(result.GetVector()->GetAt(0)->GetString(), "a");
}

// The decor-activity queries ask from the calling decor (here the scene's
// root) whether a decor on the path or one below it acts on channel 1; a
// silent decor counts, and none acts once the action is over.
TEST_F(GameSceneTest, DecorActivityAsksFromTheCallerSilentDecorsIncluded) {
    const char* const script =
        "method Ask(string $when) {\n"
        "  Trace(text = $when + \" \" + String(IsActiveDecorIgnoreSilent(\"a\")) + \" \" +"
        " String(IsActiveDecorIgnoreSilent(\"a/b\")) + \" \" + String(IsActiveDecorIgnoreSilent(\"c\")) + \" \" +"
        " String(IsDoingDecorIgnoreSilent(\"a\")) + \" \" + String(IsActiveDecorIgnoreSilent(\"none\")));\n"
        "}\n"
        "method Main() {\n"
        "  CreateNode(name = \"a\");\n"
        "  CreateColor(name = \"a/b\", w = 4, h = 4, color = #ffffffff, silent = true);\n"
        "  CreateColor(name = \"c\", w = 4, h = 4, color = #ffffffff);\n"
        "  call @Ask(when = \"still\");\n"
        "  Move(to = \"a/b\", x = 40, time = 500);\n"
        "  wait 100;\n"
        "  call @Ask(when = \"moving\");\n"
        "  wait 600;\n"
        "  call @Ask(when = \"done\");\n"
        "}\n";
    auto* scene = new CGameScene(Script("Activity.txt", script), CCommand("Main"));
    manager.StartFirstStage(scene);
    for (int i = 0; i < 50; ++i) scene->UpdateFrame(20);
    EXPECT_EQ(sink.lines, (Lines{"still false false false false false", "moving true true false true false",
                                 "done false false false false false"}));
}

// Money past a million runs the scene's "game_get_trophy" with its id,
// after every MoneyAdd; MoneySet does not.
TEST_F(GameSceneTest, AMillionReachesTheScenesTrophyFunction) {
    const char* const script = "method game_get_trophy(string $id) { Trace(text = \"trophy \" + $id); }\n"
                               "method Main() {\n"
                               "  operate MoneySet(999999);\n"
                               "  operate MoneyAdd(1);\n"
                               "  operate MoneySet(5000000);\n"
                               "  operate MoneyAdd(-1);\n"
                               "  Trace(text = String(GetMoney()));\n"
                               "}\n";
    manager.StartFirstStage(new CGameScene(Script("Trophy.txt", script), CCommand("Main")));
    EXPECT_EQ(sink.lines, (Lines{"trophy 百万長者", "trophy 百万長者", "4999999"}));
}

// Conditions of the definitions see the scene's built-ins.
TEST_F(GameSceneTest, ConditionsEvaluateInTheScene) {
    auto* scene = new CKindScene(Script("Cond.txt", "method Main() { }\n"), 1);
    manager.StartFirstStage(scene);
    CScriptEnvironment environment(scene, scene);
    const CExpression yes = CompileExpressionText(environment, "IsStageMap() && GetSelectStage() == 0", false);
    ASSERT_FALSE(yes.IsEmpty()) << environment.GetErrorText();
    const CVariant value = scene->EvaluateInScene(yes);
    ASSERT_EQ(value.GetCode(), kTypeBool);
    EXPECT_TRUE(value.GetBool());
    const CExpression no = CompileExpressionText(environment, "IsStageBattle()", false);
    EXPECT_FALSE(scene->EvaluateInScene(no).GetBool());
}

int g_loads = 0;
int g_saves = 0;

// The first scene of a run loads the game data once; the last one to go
// saves each time the count drops to zero.
TEST_F(GameSceneTest, DataLoadOnceAndSaveWhenTheLastSceneGoes) {
    // Earlier tests of this program may have loaded already: the hook runs
    // only when nothing was loaded, so count the saves, which always run.
    CGameScene::SetDataHooks([](CScriptHost&) { ++g_loads; }, [] { ++g_saves; });
    const int32_t before = CGameScene::GetLiveCount();
    ASSERT_EQ(before, 0);
    g_saves = 0;
    int loadsAfterFirst = 0;
    {
        CGameScene first(CPath(), CCommand("Main"));
        loadsAfterFirst = g_loads;
        EXPECT_LE(loadsAfterFirst, 1);
        CGameScene second(CPath(), CCommand("Main"));
        EXPECT_EQ(CGameScene::GetLiveCount(), 2);
        EXPECT_EQ(g_loads, loadsAfterFirst);
    }
    EXPECT_EQ(g_saves, 1);
    { CGameScene again(CPath(), CCommand("Main")); }
    EXPECT_EQ(g_saves, 2);
    EXPECT_EQ(g_loads, loadsAfterFirst); // never loaded a second time
    CGameScene::SetDataHooks(nullptr, nullptr);
}

// The exit status of this test program run again with the current test
// alone: a test of what happens once per run gets a run of its own when an
// earlier test of this program already did it.
int RunCurrentTestAlone() {
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execl("/proc/self/exe", "test", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Without data installed, the first scene of a run loads the definitions of
// the data folder and starts a new play, which its script then reads.
TEST_F(GameSceneTest, TheFirstSceneLoadsTheDefinitionsAndStartsAPlay) {
    if (CGameScene::IsDataLoaded()) {
        // Whatever ran before in this program, the first scene is checked.
        ASSERT_EQ(RunCurrentTestAlone(), 0) << "the first scene's load in a run of its own failed";
        return;
    }
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    SetBaseFolder(NativeTextToEngine(std::string(source) + "/data") + "\\");
    SetGameDataContext(nullptr);
    // The battle conditions of the definitions call the battle built-ins.
    InstallBattleFunctionSource();
    CMessageBoxScript boxes;
    CPlayData* play = nullptr;
    {
        CGameScene scene(CPath(), CCommand("Main"));
        ASSERT_EQ(boxes.TakeCodes(), "ok");
        ASSERT_TRUE(HasGameData());
        CGameDataContext& loaded = GetGameData();
        play = &loaded.GetPlay();
        // The unaffiliated country comes first, the player's after it.
        EXPECT_EQ(loaded.GetDefinitions().countryOrder.front(), "無所属");
        EXPECT_EQ(loaded.GetPlay().player.country, "ジパング_奥州");
        // The store owns the per-user records and the story data. The story
        // is read as the program reads it, so the sample's voice sets are
        // checked against its voice units.
        ASSERT_NE(loaded.FindUserData(), nullptr);
        ASSERT_NE(loaded.FindStory(), nullptr);
        EXPECT_EQ(GetVoiceUnitTable(), &loaded.FindStory()->voices);
        EXPECT_FALSE(loaded.GetDefinitions().voiceSets.empty());
        EXPECT_EQ(&loaded.GetPlay(), &loaded.FindUserData()->current.play);
        CScriptEnvironment environment(&scene.GetFunctionProvider(), &scene.GetVariableProvider());
        const CExpression count = CompileExpressionText(environment, "GetPlayerUnitNum()", false);
        EXPECT_EQ(scene.EvaluateInScene(count).GetInt(), 2);
    }
    // A later first scene finds the data loaded: the play goes on.
    CGameScene again(CPath(), CCommand("Main"));
    EXPECT_EQ(&GetGameData().GetPlay(), play);
}

// ---- The movie scene ------------------------------------------------------

const char* const kSequence = "method Main() { Trace(text = \"play\"); wait 10000; Trace(text = \"end\"); }\n"
                              "method Skip() { Trace(text = \"skip\"); }\n";

class MovieSceneTest : public GameSceneTest {
protected:
    CMovieScene* Play(bool skip, bool speedUp) {
        Write("Base.txt", "method Main() { }\n");
        Write("Movie.txt", kSequence);
        Pack();
        base = new CGameScene(CPath("Scene\\Base.txt"), CCommand("Main"));
        manager.StartFirstStage(base);
        auto* movie = new CMovieScene(CCommand("Main"), CPath("Scene\\Movie.txt"));
        movie->skipAllowed = skip;
        movie->speedUpAllowed = speedUp;
        manager.PushStage(movie);
        return movie;
    }
    bool Ended() { return manager.GetCurrentStage() == base; }
    void Frames(CMovieScene* movie, int count, uint32_t ms = 100) {
        for (int i = 0; i < count && !Ended(); ++i) movie->UpdateFrame(ms);
    }

    CGameScene* base = nullptr;
};

TEST_F(MovieSceneTest, AClickSkipsOnlyAfterThreeSeconds) {
    CMovieScene* movie = Play(true, false);
    EXPECT_EQ(movie->GetCurrentMode(), CMovieScene::kPlaying);
    Frames(movie, 29);
    movie->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    EXPECT_FALSE(Ended());
    Frames(movie, 1);
    movie->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(sink.lines, (Lines{"play", "skip"}));
}

TEST_F(MovieSceneTest, WithoutSkippingOnlyTheEndOfTheScriptEndsIt) {
    CMovieScene* movie = Play(false, false);
    Frames(movie, 40);
    for (UINT message : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) movie->OnMessage(nullptr, message, 0, 0);
    movie->OnMessage(nullptr, WM_KEY_PRESSED, 27, 0);
    EXPECT_FALSE(Ended());
    Frames(movie, 60);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(sink.lines, (Lines{"play", "end"}));
}

TEST_F(MovieSceneTest, TheWheelSkipsFromAWholeNotch) {
    CMovieScene* movie = Play(true, false);
    Frames(movie, 35);
    movie->OnMessage(nullptr, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-119)) << 16, 0);
    EXPECT_FALSE(Ended());
    movie->OnMessage(nullptr, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
    EXPECT_TRUE(Ended());
}

// Ctrl skips like any key unless speeding up is allowed; then it does not.
TEST_F(MovieSceneTest, CtrlSkipsUnlessItSpeedsUp) {
    CMovieScene* movie = Play(true, true);
    Frames(movie, 35);
    movie->OnMessage(nullptr, WM_KEY_PRESSED, 17, 0);
    EXPECT_FALSE(Ended());
    movie->OnMessage(nullptr, WM_KEY_PRESSED, 32, 0);
    EXPECT_TRUE(Ended());
    manager.Stop();
    sink.lines.clear();
    movie = Play(true, false);
    Frames(movie, 35);
    movie->OnMessage(nullptr, WM_KEY_PRESSED, 17, 0);
    EXPECT_TRUE(Ended());
}

// Holding Ctrl in the active window runs the sequence 32 times as fast, when
// speeding up is allowed: the 10 s wait then ends within four 100 ms frames.
// Rows: speed-up allowed, window active, Ctrl held, frames until the end.
TEST_F(MovieSceneTest, CtrlRunsTheSequence32TimesAsFast) {
    struct Case {
        bool speedUp, active, ctrl;
        int frames;
    };
    const Case cases[] = {{true, true, true, 4}, {true, true, false, 100}, {false, true, true, 100},
                          {true, false, true, 100}};
    CActiveWindow window;
    SetMainWindowLink(&window);
    for (const Case& c : cases) {
        window.active = c.active;
        SetAsyncKeyDown(17, c.ctrl);
        CMovieScene* movie = Play(false, c.speedUp);
        int frames = 0;
        while (!Ended() && frames < 200) {
            movie->UpdateFrame(100);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.speedUp << c.active << c.ctrl;
        manager.Stop();
    }
    SetAsyncKeyDown(17, false);
    SetMainWindowLink(nullptr);
}

// The title's "ExecuteScript" plays the script as a movie scene once the
// game's scenes are installed: skipping as the order says (not at all
// without "skip"), Ctrl speeding it up; its end returns to the title.
TEST_F(MovieSceneTest, TheTitlesExecuteScriptPlaysAMovieScene) {
    Write("Title.txt", "method Main() { wait 100000; }\n");
    Write("Movie.txt", kSequence);
    Pack();
    InstallGameScenes();
    for (int skip : {-1, 0, 1}) {
        auto* title = new CTitleStage(CPath("Scene\\Title.txt"));
        manager.StartFirstStage(title);
        CCommand order("ExecuteScript");
        order.AddStringParam("script", "Scene\\Movie.txt");
        if (skip >= 0) order.AddBoolParam("skip", skip == 1);
        title->ExecuteSystemOrder(order);
        auto* movie = dynamic_cast<CMovieScene*>(manager.GetCurrentStage());
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->skipAllowed, skip == 1);
        EXPECT_TRUE(movie->speedUpAllowed);
        EXPECT_EQ(movie->GetCurrentMode(), CMovieScene::kPlaying);
        for (int i = 0; i < 35; ++i) movie->UpdateFrame(100);
        movie->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
        if (skip != 1) {
            EXPECT_EQ(manager.GetCurrentStage(), movie);
            for (int i = 0; i < 70 && manager.GetCurrentStage() == movie; ++i) movie->UpdateFrame(100);
        }
        EXPECT_EQ(manager.GetCurrentStage(), title);
        EXPECT_EQ(sink.lines, (Lines{"play", skip == 1 ? "skip" : "end"}));
        sink.lines.clear();
        manager.Stop();
    }
    SetScriptSceneFactory(nullptr);
}

// A scene left by the ways back (Esc, the right button) tells its caller
// "Cancel", every other way of leaving it "": the title's script reads the
// word once it runs again, and a later call replaces it. Rows: the message
// and its parameter that skip (none: the sequence runs to its end), the
// word, and the caller's trace.
TEST_F(MovieSceneTest, TheCallerHearsWhetherTheSceneWasLeftByTheWayBack) {
    struct Case {
        UINT message;
        WPARAM wParam;
        const char* result;
        const char* line;
    };
    const Case cases[] = {
        {WM_KEY_PRESSED, 27, "Cancel", "skip"},
        {WM_RBUTTONDOWN, 0, "Cancel", "skip"},
        {WM_LBUTTONDOWN, 0, "", "skip"},
        {WM_MBUTTONDOWN, 0, "", "skip"},
        {WM_KEY_PRESSED, 32, "", "skip"},
        {WM_KEY_PRESSED, 13, "", "skip"},
        {WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, "", "skip"},
        {0, 0, "", "end"},
    };
    Write("Title.txt", "method Main() {\n"
                       "  Trace(text = \"before [\" + GetSceneResult() + \"]\");\n"
                       "  System(order = @ExecuteScript(script = \"Scene\\\\Movie.txt\", skip = true));\n"
                       "  wait 10;\n"
                       "  Trace(text = \"first [\" + GetSceneResult() + \"]\");\n"
                       "  System(order = @ExecuteScript(script = \"Scene\\\\Movie.txt\", skip = true));\n"
                       "  wait 10;\n"
                       "  Trace(text = \"second [\" + GetSceneResult() + \"]\");\n"
                       "}\n");
    Write("Movie.txt", kSequence);
    Pack();
    InstallGameScenes();
    // The first call is left as the row says, the second runs to its end:
    // the word the caller reads is always the last scene's.
    for (const Case& c : cases) {
        auto* title = new CTitleStage(CPath("Scene\\Title.txt"));
        manager.StartFirstStage(title);
        for (int call = 0; call < 2; ++call) {
            auto* movie = dynamic_cast<CMovieScene*>(manager.GetCurrentStage());
            ASSERT_NE(movie, nullptr) << c.message << " " << c.wParam;
            for (int i = 0; i < 35; ++i) movie->UpdateFrame(100);
            if (call == 0 && c.message != 0) movie->OnMessage(nullptr, c.message, c.wParam, 0);
            for (int i = 0; i < 70 && manager.GetCurrentStage() == movie; ++i) movie->UpdateFrame(100);
            ASSERT_EQ(manager.GetCurrentStage(), title);
            title->UpdateFrame(20);
        }
        const Lines expected{"before []", "play", c.line, std::string("first [") + c.result + "]", "play", "end",
                             "second []"};
        EXPECT_EQ(sink.lines, expected) << c.message << " " << c.wParam;
        sink.lines.clear();
        manager.Stop();
    }
    SetScriptSceneFactory(nullptr);
}

// ---- The keys' reach

// A scene with an open mode (10) and a panel mode (11) whose keys stay on
// "Panel": T opens the panel through a transition that waits for a key,
// M opens it at once and passes the key on to the controls.
class CPanelKeysScene : public CGameScene {
public:
    explicit CPanelKeysScene(const CPath& path) : CGameScene(path, CCommand("Main")) {}
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
        if (message != WM_KEY_PRESSED) return 0;
        if (wParam == 'T') {
            ChangeModeByName(11, "Slow");
            return 1;
        }
        if (wParam == 'M') ChangeModeNow(11);
        return 0;
    }

protected:
    void GetModeKeyScope(int32_t mode, std::string& scope, std::string&) const override {
        if (mode == 11) scope = "Panel";
    }
};

// A control outside the panel that records the keys it is handed.
class CKeyLog : public CFocusTarget {
public:
    void SetTabStop(bool, int32_t) override {}
    void SetKeyTargets(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    int32_t GetTabOrder() const override { return 0; }
    std::string GetFullName() const override { return "Field/Cell"; }
    bool CanTakeFocus() const override { return true; }
    CRealPoint GetFocusPoint() const override { return {}; }
    CRealRect GetFocusRect() const override { return {0, 0, 20, 10}; }
    void GiveFocus() override {}
    void TakeFocus() override {}
    bool OnKeyDown(CFocusManager&, int32_t key) override {
        keys.push_back(key);
        return true;
    }
    bool OnKeyUp(CFocusManager&, int32_t) override { return true; }
    std::vector<int32_t> keys;
};

// Once a key has opened the panel, the next key the controls see is within
// the panel's reach: while the change to it still runs its transition (the
// reach of the mode being entered) and when the scene's own handling opened
// it and passed the same key on. The cell the keys had lit gets nothing.
TEST_F(GameSceneTest, AKeyReachesTheControlsWithinTheModeItOpened) {
    struct Case {
        WPARAM open, next; // the key that opens the panel, the key after it
        int32_t mode;      // the scene's mode as the next key arrives
    } const cases[] = {{'T', 'A', CGameScene::kChanging}, {'M', 0, 11}};
    const CPath path = Script("Panel.txt", "method Main() { }\nmethod Slow() { WaitKey(); }\n");
    CActiveWindow window;
    SetMainWindowLink(&window);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.open));
        auto* scene = new CPanelKeysScene(path);
        manager.StartFirstStage(scene);
        scene->SetStartMode(10);
        CFocusManager& focus = *scene->GetFocusKeyDispatcher();
        CKeyLog cell;
        focus.InsertByTabOrder(&cell);
        ASSERT_TRUE(focus.FocusControl(&cell));
        scene->OnMessage(nullptr, WM_KEY_PRESSED, c.open, 0);
        if (c.next) scene->OnMessage(nullptr, WM_KEY_PRESSED, c.next, 0);
        EXPECT_EQ(scene->GetCurrentMode(), c.mode);
        EXPECT_EQ(focus.GetKeyScope(), "Panel");
        EXPECT_EQ(focus.GetFocused(), nullptr);
        EXPECT_TRUE(cell.keys.empty()) << cell.keys.front();
        focus.RemoveTarget(&cell);
        manager.Stop();
    }
    SetMainWindowLink(nullptr);
}

// ---- Where a loaded play goes

// A scene below that records the results handed back to it, or refuses them.
class CReturnScene : public CGameScene {
public:
    CReturnScene(const CPath& path, bool accept) : CGameScene(path, CCommand("Main")), m_accept(accept) {}
    bool AcceptReturn(CStageBase*, const std::string&) override { return m_accept; }
    void OnCalleeReturned(CStageBase* returned, const std::string& result) override {
        CGameScene::OnCalleeReturned(returned, result);
        results.push_back(result);
    }
    Lines results;

private:
    bool m_accept;
};

// Builds a game scene on the map script, or nothing, and records each ask.
class CTestMapFactory : public CMapSceneFactory {
public:
    CStage* CreateMapScene(CStage& from) override {
        asked.push_back(&from);
        if (!build) return nullptr;
        built.push_back(new CGameScene(path, CCommand("Main")));
        return built.back();
    }
    CPath path;
    bool build = true;
    std::vector<CStage*> asked, built;
};

class MapEntryTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Write("Map.txt", "method Main() {\n  Trace(text = \"map\");\n}\n");
        Write("Screen.txt", "method Main() { }\n");
        Pack();
        factory.path = CPath("Scene\\Map.txt");
        SetMapSceneFactory(&factory);
    }
    void TearDown() override {
        SetMapSceneFactory(nullptr);
        GameSceneTest::TearDown();
    }
    CGameScene* Screen() { return new CGameScene(CPath("Scene\\Screen.txt"), CCommand("Main")); }
    CTestMapFactory factory;
};

// From the only stage (the title): a new map scene replaces it, and takes
// the decors the title carries along, under their new names.
TEST_F(MapEntryTest, TheOnlySceneIsReplacedByANewMapWithItsCarriedDecors) {
    CGameScene* title = Screen();
    manager.StartFirstStage(title);
    title->AttachToRoot("Band", new CDecorNode());
    title->AttachToRoot("Stay", new CDecorNode());
    title->AddCarriedDecor("Band", "Carried", false);
    CDecor* band = title->GetRoot().FindByPath("Band");
    EXPECT_EQ(EnterMapScene(*title), EMapEntry::kNewMap);
    ASSERT_EQ(factory.built.size(), 1u);
    EXPECT_EQ(factory.asked, std::vector<CStage*>{title});
    CStage* map = factory.built[0];
    EXPECT_EQ(manager.GetCurrentStage(), map);
    EXPECT_EQ(manager.GetSuspendedCount(), 0u);
    EXPECT_EQ(manager.GetPendingCount(), 1u); // the title, deleted at the next pass
    EXPECT_EQ(map->GetRoot().FindByPath("Carried"), band);
    EXPECT_EQ(map->GetRoot().FindByPath("Stay"), nullptr);
    EXPECT_EQ(title->GetRoot().FindByPath("Band"), nullptr);
    EXPECT_EQ(sink.lines, Lines{"map"});
}

// From a screen above the map: the map below gets "Load" (it reloads
// itself); no map is built. A scene below that refuses keeps the screen.
TEST_F(MapEntryTest, AScreenAboveTheMapReturnsLoadToIt) {
    for (bool accept : {true, false}) {
        auto* below = new CReturnScene(factory.path, accept);
        manager.StartFirstStage(below);
        CGameScene* screen = Screen();
        manager.PushStage(screen);
        EXPECT_EQ(EnterMapScene(*screen), accept ? EMapEntry::kReturned : EMapEntry::kRefused);
        EXPECT_TRUE(factory.asked.empty());
        EXPECT_EQ(manager.GetCurrentStage(), accept ? static_cast<CStageBase*>(below) : screen);
        EXPECT_EQ(below->results, accept ? Lines{"Load"} : Lines{});
        manager.Stop();
    }
}

// Without a factory, or when it builds nothing, the scene stays with its
// decors.
TEST_F(MapEntryTest, WithoutAMapSceneNothingChanges) {
    for (bool installed : {false, true}) {
        SetMapSceneFactory(installed ? &factory : nullptr);
        factory.build = false;
        CGameScene* title = Screen();
        manager.StartFirstStage(title);
        title->AttachToRoot("Band", new CDecorNode());
        title->AddCarriedDecor("Band", "Band", false);
        EXPECT_EQ(EnterMapScene(*title), EMapEntry::kNoMap);
        EXPECT_EQ(factory.asked.size(), installed ? 1u : 0u);
        EXPECT_EQ(manager.GetCurrentStage(), title);
        EXPECT_NE(title->GetRoot().FindByPath("Band"), nullptr);
        manager.Stop();
    }
}

} // namespace
