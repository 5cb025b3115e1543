#include "FlowTestSupport.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "engine/CStageManager.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/flow/CEpisodePlayScene.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/CBackLog.h"
#include "game/scenes/EpisodeReplayEntry.h"
#include "game/scenes/SceneTrace.h"
#include "script/runtime/CScriptThread.h"
#include "stage/StageSubsystem.h"

#include <cstring>
#include <deque>

namespace {

std::vector<std::string> g_sceneLog;
void KeepTraceLine(const std::string& line) { g_sceneLog.push_back(line); }

// What the recorded episodes say, and the results they close with in turn.
struct CEpisodeScript {
    std::vector<std::string> log;
    std::deque<std::string> results;
    std::string Next() {
        if (results.empty()) return "AdvEnd";
        std::string result = results.front();
        results.pop_front();
        return result;
    }
};
CEpisodeScript g_episodes;

std::string Relative(const CPath& path) { return path.IsEmpty() ? std::string("-") : path.GetKeyString(); }

// An episode that closes itself in its first frame with the next result;
// the adventure kind (3) may be kept by the flow and restarted.
class CRecordedScene final : public CGameScene {
public:
    CRecordedScene(std::string name, int32_t kind) : CGameScene(CPath(), CCommand("Main")), m_name(std::move(name)), m_kind(kind) {}
    int32_t GetSceneKind() const override { return m_kind; }
    void UpdateFrame(uint32_t) override {
        const std::string result = g_episodes.Next();
        g_episodes.log.push_back("close " + m_name + " \"" + result + "\"");
        if (GetManager()->PopStage(result) == 2) g_episodes.log.push_back("kept " + m_name);
    }
    void Rename(std::string name) { m_name = std::move(name); }

private:
    std::string m_name;
    int32_t m_kind;
};

class CRecordedMovie final : public CStageBase {
public:
    CStageBase* Clone() const override { return nullptr; }
    void UpdateFrame(uint32_t) override {
        g_episodes.log.push_back("close movie");
        (void)GetManager()->PopStage("");
    }
};

class CRecordingStages final : public CFlowEpisodeStages {
public:
    CStage* CreateAdvScene(const CPath& script, int32_t playerKind, const CCommand& entry,
                           const CFlowAdvFlags& flags) override {
        g_episodes.log.push_back("adv " + Relative(script) + " kind " + std::to_string(playerKind) + " " +
                                 entry.GetName() + (flags.isMemory ? " memory" : "") +
                                 (flags.exitThroughScript ? " fade" : ""));
        return new CRecordedScene(Relative(script), 3);
    }
    void RestartAdvScene(CStageBase& scene, int32_t playerKind, const CPath& script, const CCommand& entry,
                         bool exitThroughScript) override {
        g_episodes.log.push_back("restart " + Relative(script) + " kind " + std::to_string(playerKind) + " " +
                                 entry.GetName() + (exitThroughScript ? " fade" : ""));
        static_cast<CRecordedScene&>(scene).Rename(Relative(script));
    }
    CStage* CreateScriptedScene(const CPath& script, const CCommand& call, bool skip, bool accel) override {
        g_episodes.log.push_back("qzr " + Relative(script) + " " + call.GetName() + (skip ? " skip" : "") +
                                 (accel ? " accel" : ""));
        return new CRecordedScene(Relative(script), 0);
    }
    CStageBase* CreateMovieStage(const CFlowMovieSettings& settings) override {
        g_episodes.log.push_back("movie " + Relative(settings.movie) + (settings.autoScale ? " scaled" : ""));
        return new CRecordedMovie;
    }
};

// Every episode has a log logo, so its title goes into the backlog.
class CTitledMeasure final : public CBackLogMeasure {
public:
    int32_t MeasureMessage(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
                           const std::string&, bool, CBackLogLayout&, CBackLogLayout&) override {
        return 1;
    }
    int32_t MeasureTitle(const std::string&, CBackLogLayout&) override { return 1; }
    int32_t MeasureText(const std::string&, bool, CBackLogLayout&) override { return 1; }
    int32_t MeasureBorder(CBackLogLayout&) override { return 1; }
    std::string FindEpisodeLogLogo(const std::string& episode) override { return episode; }
};

// The scene below the play scene: it hears the play scene's result.
class CCallerStage final : public CStageBase {
public:
    CStageBase* Clone() const override { return nullptr; }
    void OnCalleeReturned(CStageBase*, const std::string& result) override {
        g_episodes.log.push_back("caller hears \"" + result + "\"");
    }
};

class EpisodePlayScene : public CFlowTest {
protected:
    void SetUp() override {
        CFlowTest::SetUp();
        InstallStageSubsystem();
        SetGameDataContext(&m_data);
        SetFlowEpisodeStages(&m_stages);
        SetSceneTraceSink(&KeepTraceLine);
        ClearFlowScriptCache();
        g_sceneLog.clear();
        g_episodes = CEpisodeScript();
        GetFilePathRegistry().adventure.episodes["Ruins"] = std::make_unique<CAdvEpisodeDefinition>();
        m_manager.StartFirstStage(new CCallerStage);
    }
    void TearDown() override {
        m_manager.Stop();
        GetFilePathRegistry().adventure.episodes.erase("Ruins");
        ClearFlowScriptCache();
        SetSceneTraceSink(nullptr);
        SetFlowEpisodeStages(nullptr);
        SetGameDataContext(nullptr);
        SetInfiniteLoopStepLimit(0);
        IsInfiniteLoopErrorQuiet = false;
        CFlowTest::TearDown();
    }
    // Plays "Flow\Main.txt" holding `text` over the caller, as the gallery's
    // replay does, for `frames` frames.
    void Play(const std::string& text, int frames = 12) {
        Write("Flow\\Main.txt", text);
        auto* scene = new CEpisodePlayScene;
        scene->replay = true;
        scene->flowPath = CPath("Flow\\Main.txt");
        (void)m_manager.PushStage(scene);
        Step(frames);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            m_manager.DestroyPending();
            if (CStageBase* stage = m_manager.GetCurrentStage()) stage->UpdateFrame(16);
        }
        m_manager.DestroyPending();
    }
    std::vector<std::string> Traced(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : g_sceneLog) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    CGameDataStore m_data;
    CRecordingStages m_stages;
    CStageManager m_manager;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(EpisodePlayScene, EpisodeChains) {
    struct Case {
        const char* flow;
        std::deque<std::string> results;
        Lines want;
    };
    const Case cases[] = {
        // Adventure episodes with a mark between play in one scene.
        {"method Main() { AdvQZR(script=\"a.txt\", call=@Page()); episode \"Ruins\"; AdvMsg(script=\"b.txt\", fade=true); }",
         {"AdvEnd", "AdvEnd"},
         {"adv flow\\a.txt kind 1 Page memory", "close flow\\a.txt \"AdvEnd\"", "restart flow\\b.txt kind 2 Main fade",
          "kept flow\\b.txt", "close flow\\b.txt \"AdvEnd\"", "caller hears \"\""}},
        // A movie after an adventure: the adventure scene closes first.
        {"method Main() { AdvQZR(script=\"a.txt\"); Movie(movie=\"m.ogv\", auto_scale=true); }",
         {"AdvEnd"},
         {"adv flow\\a.txt kind 1 Main memory", "close flow\\a.txt \"AdvEnd\"", "movie flow\\m.ogv scaled", "close movie",
          "caller hears \"\""}},
        // "GoTitle" never goes on inside the adventure scene.
        {"method Main() { AdvMsg(script=\"a.txt\"); AdvMsg(script=\"b.txt\"); }",
         {"GoTitle"},
         {"adv flow\\a.txt kind 2 Main memory", "close flow\\a.txt \"GoTitle\"", "caller hears \"GoTitle\""}},
        // A scripted scene, then the end of the game for the caller.
        {"method Main() { QZR(script=\"q.txt\", skip=true, accel=true); game_end; Trace(text=\"never\"); }",
         {""},
         {"qzr flow\\q.txt Main skip accel", "close flow\\q.txt \"\"", "caller hears \"GameEnd\""}},
        // finish lets the adventure scene close, then ends the flow.
        {"method Main() { AdvQZR(script=\"a.txt\"); finish; AdvQZR(script=\"b.txt\"); }",
         {"AdvEnd"},
         {"adv flow\\a.txt kind 1 Main memory", "close flow\\a.txt \"AdvEnd\"", "caller hears \"\""}},
        // A replayed flow starts again on "Load"; its globals keep their values.
        {"int $count = 0;\nmethod Main() { operate $count = $count + 1; if ($count < 3) AdvQZR(script=\"a.txt\"); }",
         {"Load", "Load"},
         {"adv flow\\a.txt kind 1 Main memory", "close flow\\a.txt \"Load\"", "adv flow\\a.txt kind 1 Main memory",
          "close flow\\a.txt \"Load\"", "caller hears \"\""}},
        // A deferred call is built with the value of the moment.
        {"string $f = \"a.txt\";\nmethod Main() { operate $f = \"b.txt\"; AdvMsg(script=$f); }",
         {"AdvEnd"},
         {"adv flow\\b.txt kind 2 Main memory", "close flow\\b.txt \"AdvEnd\"", "caller hears \"\""}},
        // An empty Main returns at once.
        {"method Main() {}", {}, {"caller hears \"\""}},
    };
    for (const Case& c : cases) {
        g_episodes = CEpisodeScript();
        g_episodes.results = c.results;
        m_data.user.current.backlog.entries.clear();
        ClearFlowScriptCache();
        EXPECT_EQ(Codes([&] { Play(c.flow); }), "ok") << c.flow << "\n" << FirstBoxText();
        EXPECT_EQ(g_episodes.log, c.want) << c.flow;
        EXPECT_EQ(m_manager.GetSuspendedCount(), 0u) << c.flow;
        (void)m_manager.StopAll();
        m_manager.DestroyPending();
        m_manager.StartFirstStage(new CCallerStage);
    }
    // The mark went into the backlog on the way (first case, run again).
    CTitledMeasure measure;
    SetAdvBackLogMeasure(&measure);
    g_episodes = CEpisodeScript();
    m_data.user.current.backlog.entries.clear();
    ClearFlowScriptCache();
    Play(cases[0].flow);
    ASSERT_EQ(m_data.user.current.backlog.entries.size(), 1u);
    EXPECT_EQ(m_data.user.current.backlog.entries[0].text, "Ruins");
    SetAdvBackLogMeasure(nullptr);
}

TEST_F(EpisodePlayScene, CacheCompilesEachFileOnce) {
    Play("method Main() { Trace(text=\"one\"); }");
    EXPECT_EQ(GetFlowScriptCacheSize(), 1);
    // The file changed, but the cache keeps what it compiled.
    Play("method Main() { Trace(text=\"two\"); }");
    EXPECT_EQ(Traced("flow trace "), (Lines{"flow trace one", "flow trace one"}));
    // After the game data is loaded anew the file is compiled again.
    ClearFlowScriptCache();
    Play("method Main() { Trace(text=\"two\"); }");
    EXPECT_EQ(Traced("flow trace ").back(), "flow trace two");
    // A flow without Main stops when the scene is entered.
    ClearFlowScriptCache();
    EXPECT_EQ(Codes([&] { Play("method Other() {}"); }), "40228-474");
}

TEST_F(EpisodePlayScene, GalleryReplaysBuildTheirOwnFlow) {
    InstallEpisodeFlows();
    CEpisodeReplayFactory* factory = GetEpisodeReplayFactory();
    ASSERT_NE(factory, nullptr);
    (void)m_manager.PushStage(factory->CreateSceneReplay(CPath("Story\\Interlude.txt")).release());
    Step(4);
    (void)m_manager.PushStage(factory->CreateMovieReplay(CPath("Sound\\Title.ogv")).release());
    Step(4);
    EXPECT_EQ(g_episodes.log, (Lines{"qzr story\\interlude.txt Main skip accel", "close story\\interlude.txt \"AdvEnd\"",
                                     "caller hears \"\"", "movie sound\\title.ogv scaled", "close movie",
                                     "caller hears \"\""}));
    SetEpisodeReplayFactory(nullptr);
}

TEST_F(EpisodePlayScene, EndlessFlowsReachTheLoopQuestion) {
    SetInfiniteLoopStepLimit(500);
    // Stepped inside Enter: "No" ends the run.
    EXPECT_EQ(Codes([&] { Play("method Main() { while (true) {} }"); }).substr(0, 9), "40228-310");
    m_manager.StopAll();
    m_manager.DestroyPending();
    // "Yes" goes on: the flow yields to the frame loop and steps on in the
    // next frame, and the question comes back when it is asked again.
    {
        CMessageBoxScript boxes({kAnswerYes});
        Play("method Main() { while (true) {} }", 3);
        EXPECT_EQ(boxes.TakeCodes(), "40228-310");
    }
    IsInfiniteLoopErrorQuiet = false;
    EXPECT_EQ(Codes([&] { Step(1); }).substr(0, 9), "40228-310");
    m_manager.StopAll();
    m_manager.DestroyPending();
    IsInfiniteLoopErrorQuiet = false;
    // Stepped while an adventure scene asks to close.
    ClearFlowScriptCache();
    {
        CMessageBoxScript boxes({kAnswerYes});
        Play("method Main() { AdvQZR(script=\"a.txt\"); while (true) {} }", 3);
        EXPECT_EQ(boxes.TakeCodes(), "40228-340");
    }
    EXPECT_EQ(g_episodes.log.back(), "close flow\\a.txt \"AdvEnd\"");
    IsInfiniteLoopErrorQuiet = false;
    EXPECT_EQ(Codes([&] { Step(1); }).substr(0, 9), "40228-310");
}

// The loop question names where the flow loops: the file, an included one
// too, and the line of the statement it stood at, when stepped on entry and
// while an adventure scene closes.
TEST_F(EpisodePlayScene, EndlessFlowsNameTheirFileAndLine) {
    InstallErrorCauseReporting();
    SetInfiniteLoopStepLimit(500);
    Write("Flow\\Spin.txt", "// spins\nmethod Main() {\n    int $n = 0;\n\n    while (true) { operate $n = $n + 1; }\n}\n");
    const struct {
        const char* flow;
        const char* code;
        const char* where;
    } cases[] = {
        {"method Main() {\n    Trace(text=\"a\");\n    for (int $i = 0; ; $i++) { }\n}\n", "40228-310",
         "Flow/Main.txt line 3:"},
        {"// first\n#include \"Spin.txt\"\n", "40228-310", "Flow/Spin.txt line 5:"},
        {"method Main() {\n    AdvQZR(script=\"a.txt\");\n    do {\n    } while (true)\n}\n", "40228-340",
         "Flow/Main.txt line 3:"},
    };
    for (const auto& c : cases) {
        ClearFlowScriptCache();
        g_episodes = CEpisodeScript();
        IsInfiniteLoopErrorQuiet = false;
        testing::internal::CaptureStderr();
        const std::string codes = Codes([&] { Play(c.flow, 3); });
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(codes.substr(0, 9), c.code) << c.flow;
        const size_t cause = errors.find("[cause] ");
        ASSERT_NE(cause, std::string::npos) << errors;
        EXPECT_EQ(errors.compare(cause + 8, std::strlen(c.where), c.where), 0) << errors;
        (void)m_manager.StopAll();
        m_manager.DestroyPending();
        m_manager.StartFirstStage(new CCallerStage);
    }
}

TEST_F(EpisodePlayScene, CopiesShareTheOwnFlowAndCopyTheState) {
    auto scene = std::make_unique<CEpisodePlayScene>();
    EXPECT_EQ(Codes([&] { AddGalleryMovieNode(*scene, CPath("m.ogv")); }), "40228-550");
    CreateOwnFlowScript(*scene);
    AddGalleryQZRNode(*scene, "Scene01", CPath("a.txt"), true, true);
    scene->replay = true;
    CScriptStruct globals;
    globals.SetMemberInt("n", 1);
    scene->GetState().store.Insert(CPath(), globals);
    std::unique_ptr<CStageBase> copy(scene->Clone());
    auto& other = dynamic_cast<CEpisodePlayScene&>(*copy);
    EXPECT_EQ(other.GetOwnScript(), scene->GetOwnScript());
    EXPECT_TRUE(other.replay);
    EXPECT_EQ(DumpFlowMethod(*other.GetOwnScript()->FindMethod("Main")), "QScene01");
    other.GetState().store.Find(CPath())->SetMemberInt("n", 5);
    EXPECT_EQ(scene->GetState().store.Find(CPath())->Find("n")->GetValue().GetInt(), 1);
    // The script outlives the first scene and goes with the last.
    scene.reset();
    EXPECT_EQ(other.GetOwnScript()->methods.size(), 1u);
}
