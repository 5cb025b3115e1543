/*
 * Runs real scripts on stages and checks when they advance, which messages wake them, how a scene
 * changes its mode and how a called script returns. A script is written to a temporary folder and
 * packed before its stage is made, because the stage reads it from the archive. Tests then move
 * time by hand with UpdateFrame, or with RunFrame on a recording display, and read the script's
 * Trace lines from the sink. The sink, the loop limit and the clock flags are shared by the whole
 * process, so TearDown resets them.
 */
#include "ArchivePacker.h"
#include "StageFrameSupport.h"
#include "StageTestSupport.h"

#include "engine/EngineServices.h"
#include "engine/CStageManager.h"
#include "core/CException.h"
#include "core/EngineMessages.h"
#include "core/TempFolder.h"
#include "decor/DecorTestSupport.h"
#include "script/compiler/ScriptCompiler.h"
#include "decor/CDecorNode.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CScriptThread.h"
#include "stage/CModeStage.h"
#include "stage/CTitleStage.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

// Keeps traces and failed assertions in one list in the order they occur, so an unexpected
// assertion also breaks a comparison of traces.
class CTraceSink : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { lines.push_back(text); }
    void AssertFailed(const std::string& message, int32_t) override { lines.push_back("assert:" + message); }
    void MessageBox(const std::string&, const std::string&) override {}
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

// A scene whose mode changes are logged as "leave N" and "enter N (previous P)".
class CLogModeStage : public CModeStage {
public:
    // The log is held by reference and shared with clones, so it has to outlive any mode change.
    CLogModeStage(const CPath& path, Lines& log) : CModeStage(path, CCommand("Main")), m_log(log) {}
    CStageBase* Clone() const override { return new CLogModeStage(GetPath(), m_log); }

protected:
    void EnterMode(int32_t mode) override {
        // The expected lines show 1 as the previous mode even where mode 5 or 7 has just been
        // left, so this is not the number from the "leave" line before it.
        m_log.push_back("enter " + std::to_string(mode) + " (previous " + std::to_string(GetPreviousMode()) + ")");
    }
    void LeaveMode(int32_t mode) override { m_log.push_back("leave " + std::to_string(mode)); }

private:
    Lines& m_log;
};

class StageTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallStageSubsystem();
        SetDiagnosticSink(&sink);
    }
    void TearDown() override {
        // The stages stop while the sink is still installed.
        manager.Stop();
        SetDiagnosticSink(nullptr);
        SetInfiniteLoopStepLimit(0);
        ClearStageSwitched();
        IsMovieClock = false;
        CTempFolderTest::TearDown();
    }
    // Has to run before the stage is constructed, as it both writes the text and packs the folder.
    void Script(const std::string& text) {
        WriteNative("Scene\\Main.txt", WithCrLf(text));
        Pack("Scene");
    }
    // Scripts are read from their folder's archive, as the game ships them.
    void Pack(const std::string& folder) {
        std::string error;
        // A fatal check needs a void function and leaves only Pack itself, not the test that
        // called it.
        ASSERT_TRUE(PackFolder(Native(folder).string(), error)) << error;
    }
    CStage* Start(const std::string& text) {
        Script(text);
        auto* stage = new CStage(CPath("Scene\\Main.txt"), CCommand("Main"));
        // Main runs up to its first wait inside this call, so its first traces are there when
        // Start returns, and an abort in the script is thrown from here.
        manager.StartFirstStage(stage);
        return stage;
    }

    // Declared before the manager and therefore destroyed after it.
    CTraceSink sink;
    CStageManager manager;
};

TEST_F(StageTest, StartRunsMainToItsFirstWaitInZeroTime) {
    CStage* stage = Start("method Main() { Trace(text = \"a\"); wait 100; Trace(text = \"b\"); }");
    EXPECT_EQ(sink.lines, (Lines{"a"}));
    EXPECT_EQ(stage->GetStageClock(), 0u);
    EXPECT_TRUE(stage->IsFirstRunning());
    stage->UpdateFrame(0); // a zero update moves nothing
    // 60 ms are short of the wait of 100.
    stage->UpdateFrame(60);
    EXPECT_EQ(sink.lines, (Lines{"a"}));
    // 120 ms pass the wait, so the rest of Main runs within this same update and the script ends.
    stage->UpdateFrame(60);
    EXPECT_EQ(sink.lines, (Lines{"a", "b"}));
    EXPECT_EQ(stage->GetStageClock(), 120u); // the whole time reaches the clock
    EXPECT_TRUE(stage->IsStopped());
    EXPECT_EQ(stage->GetStageKind(), 1);
    EXPECT_TRUE(stage->IsStage());
}

TEST_F(StageTest, AStageWithoutScriptAndOneNeverStarted) {
    auto* empty = new CStage(CPath(), CCommand("Main"));
    manager.StartFirstStage(empty);
    // With no path there is no script to run, yet the stage's clock still counts.
    EXPECT_FALSE(empty->IsActive());
    empty->UpdateFrame(16);
    EXPECT_EQ(empty->GetStageClock(), 16u);
    CStage loose(CPath(), CCommand("Main"));
    // A stage that no manager has started has no caller, and the answer is -1.
    EXPECT_EQ(loose.ReturnToCaller(""), -1);
}

TEST_F(StageTest, YieldingDropsTheRestOfTheFrameUnlessAClockDrivesTime) {
    CStage* stage = Start("method Main() { wait 10; Trace(text = \"x\"); }");
    // Starting a stage may leave the flag set, so it is cleared for the check below to see only
    // what follows.
    ClearStageSwitched();
    stage->UpdateFrame(5);
    stage->YieldFrame();
    EXPECT_TRUE(IsStageSwitched()); // the next frame counts 17 ms
    // While a movie keeps time, a yield leaves the flag alone.
    IsMovieClock = true;
    ClearStageSwitched();
    stage->YieldFrame();
    EXPECT_FALSE(IsStageSwitched());
}

// A WaitKey and a select on a real stage listen through the stage: the
// stage's messages reach them, the select's click is hit-tested by the
// stage, and both are gone from the stage's listeners once they end.
TEST_F(StageTest, WaitKeyAndSelectHearTheStagesMessages) {
    CRecordingDisplay display(320, 240); // the stage takes its size
    CStage* stage = Start(R"(method Main() {
    WaitKey();
    Trace(text = "key");
    select {
    case "menu/a": Trace(text = "first");
    case "menu/b": Trace(text = "second");
    }
    Trace(text = "after");
})");
    // The tree can be built after Start because Main is still held by WaitKey. The node names form
    // the paths "menu/a" and "menu/b" that the select uses.
    CDecorNode* menu = AddNode(stage->GetRoot(), "menu");
    AddShown(*menu, "a", new CTestPicture(0, 0, 0, 20, 20, 0xFF00FF00u))->SetHitMode(kHitRect);
    // This picture starts at x 100 and is 20 wide, which leaves a gap after the first one that
    // ends at x 20.
    AddShown(*menu, "b", new CTestPicture(100, 0, 0, 20, 20, 0xFF0000FFu))->SetHitMode(kHitRect);
    display.RunFrame(*stage, 16);
    EXPECT_EQ(stage->OnMessage(nullptr, WM_KEY_PRESSED, 65, 0), 0); // not a key-wait key
    display.RunFrame(*stage, 16);
    EXPECT_TRUE(sink.lines.empty());
    // Nonzero means that a listener took the message; the 65 above got 0 and left the script
    // waiting.
    EXPECT_NE(stage->OnMessage(nullptr, WM_KEY_PRESSED, 13, 0), 0);
    display.RunFrame(*stage, 16);
    display.RunFrame(*stage, 16);
    EXPECT_EQ(sink.lines, (Lines{"key"}));
    // A click beside the choices decides nothing; one on "menu/b" decides it.
    EXPECT_EQ(stage->OnMessage(nullptr, 513, 0, static_cast<LPARAM>((10 << 16) | 60)), 0);
    // The position has y in the high word and x in the low one: x 105, y 10 lies inside "b", while
    // x 60 in the click above hits neither picture.
    EXPECT_NE(stage->OnMessage(nullptr, 513, 0, static_cast<LPARAM>((10 << 16) | 105)), 0);
    display.RunFrame(*stage, 16);
    display.RunFrame(*stage, 16);
    EXPECT_EQ(sink.lines, (Lines{"key", "second", "after"}));
    // Only the focus manager still listens: a click reaches no wait.
    EXPECT_EQ(stage->OnMessage(nullptr, 513, 0, static_cast<LPARAM>((10 << 16) | 105)), 0);
    // The display is local to this test, so the stage is stopped while it still exists; TearDown
    // would come too late.
    manager.Stop();
}

TEST_F(StageTest, ARunawayLoopIsReported) {
    SetInfiniteLoopStepLimit(5000);
    CMessageBoxScript boxes; // the question is answered "No": the run stops
    // The loop has no wait, so it never gives control back and the limit of 5000 steps is hit
    // during Start itself.
    EXPECT_THROW(Start("method Main() { int $i = 0; while (true) { operate $i++; } }"), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20594-2040 ?"); // the report, then the forced-exit statement
}

TEST_F(StageTest, ModeChangesAtOnceAndThroughTransitionFunctions) {
    Script(R"(
method Main() { wait 10000; }
method Slide() { Trace(text = "slide"); wait 100; Trace(text = "slid"); }
method Quick() { Trace(text = "quick"); }
function int Count(int $base, int $step) { return $base + $step; }
function string Name() { return "n"; }
)");
    // Start is not used here because it makes a plain CStage, and these checks need the logging
    // one.
    Lines log;
    auto* stage = new CLogModeStage(CPath("Scene\\Main.txt"), log);
    manager.StartFirstStage(stage);
    EXPECT_EQ(stage->GetStageKind(), 3);

    stage->ChangeModeNow(5);
    // The first line is "leave 0", so starting the stage has entered no mode through the log.
    EXPECT_EQ(log, (Lines{"leave 0", "enter 5 (previous 1)"}));
    log.clear();
    stage->ChangeModeNow(5); // the current mode: nothing
    EXPECT_TRUE(log.empty());
    stage->ForceChangeModeNow(5);
    // Forcing leaves and enters the mode even though it is already the current one.
    EXPECT_EQ(log, (Lines{"leave 5", "enter 5 (previous 1)"}));
    log.clear();
    stage->ChangeModeByName(6, "Missing"); // no such function: at once
    EXPECT_EQ(log, (Lines{"leave 5", "enter 6 (previous 1)"}));
    log.clear();
    stage->ChangeModeByName(7, "Quick"); // returns without waiting
    // Quick ends within the call, so the log looks like that of an immediate change; its trace is
    // checked further down.
    EXPECT_EQ(log, (Lines{"leave 6", "enter 7 (previous 1)"}));
    log.clear();

    stage->ChangeModeByName(8, "Slide");
    // The old mode is left at once, but 8 is entered only when Slide has finished.
    EXPECT_EQ(log, (Lines{"leave 7"}));
    EXPECT_EQ(stage->GetCurrentMode(), CModeStage::kChanging);
    EXPECT_TRUE(stage->IsPending());
    stage->ChangeModeNow(9); // pending: ignored
    stage->UpdateFrame(50);
    EXPECT_TRUE(stage->IsPending());
    // 50 + 50 ms complete the wait of 100, and the mode is entered in the same update.
    stage->UpdateFrame(50);
    EXPECT_FALSE(stage->IsPending());
    // No line for 9 appears, so the request made during the transition was dropped and not queued.
    EXPECT_EQ(log, (Lines{"leave 7", "enter 8 (previous 1)"}));
    EXPECT_EQ(sink.lines, (Lines{"quick", "slide", "slid"}));
    // Main, waiting below the transition, goes on.
    EXPECT_FALSE(stage->IsStopped());

    log.clear();
    // The push remembers mode 8, and the pop goes back to it, leaving and entering as usual.
    stage->PushModeNow(9);
    stage->PopModeNow();
    EXPECT_EQ(stage->GetCurrentMode(), 8);
    // With nothing left to pop the result is 0 and the log gains no line.
    EXPECT_EQ(stage->PopModeNow(), 0); // empty stack
    EXPECT_EQ(log, (Lines{"leave 8", "enter 9 (previous 1)", "leave 9", "enter 8 (previous 1)"}));

    CCommand count("Count");
    count.AddIntParam("step", 2); // named, in another order than declared
    count.AddIntParam("base", 40);
    int32_t number = 0;
    EXPECT_TRUE(stage->CallSceneFunctionForInt(count, number));
    EXPECT_EQ(number, 42);
    // A missing function is answered with false alone, while one that returns a string where an
    // int is wanted shows a box and aborts.
    EXPECT_FALSE(stage->CallSceneFunctionForInt(CCommand("Nothing"), number));
    CMessageBoxScript boxes;
    EXPECT_THROW(stage->CallSceneFunctionForInt(CCommand("Name"), number), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20609-364");
}

TEST_F(StageTest, TitleStageRunsAScriptThatReturnsWhenItEnds) {
    WriteNative("ZELSysMain\\Script\\Title.txt", "method Main() { wait 1000; }\r\n");
    // The title script lives in another folder than the scene and needs an archive of its own.
    Pack("ZELSysMain\\Script");
    Script("method Sub() { Trace(text = \"sub\"); wait 30; Trace(text = \"done\"); }");
    auto* title = static_cast<CTitleStage*>(CreateTitleStage());
    manager.StartFirstStage(title);
    EXPECT_EQ(title->GetStageKind(), 3);
    EXPECT_FALSE(title->GetPath().IsEmpty());
    CCommand order("ExecuteScript");
    order.AddStringParam("script", "Scene\\Main.txt");
    order.AddStringParam("call", "Sub");
    // The order starts Sub on a stage above the title and runs it to its wait before returning, so
    // "sub" is already traced below.
    title->ExecuteSystemOrder(order);
    CStageBase* called = manager.GetCurrentStage();
    ASSERT_NE(called, title);
    EXPECT_EQ(sink.lines, (Lines{"sub"}));
    called->UpdateFrame(16);
    // 16 ms are short of the wait of 30; the next frame makes 32, Sub ends, and the title is
    // current again in that same update.
    EXPECT_EQ(manager.GetCurrentStage(), called);
    called->UpdateFrame(16);
    EXPECT_EQ(manager.GetCurrentStage(), title);
    EXPECT_EQ(sink.lines, (Lines{"sub", "done"}));
}

// A control decor runs its own threads: IsExistThread asks its host.
TEST_F(StageTest, ThreadsAreLookedUpInTheInnermostHost) {
    CStage* stage = Start("method Main() { wait 1000; }\nmethod Loop() { wait 1000; }");
    // The thread goes into the stage's own list, the one a lookup from the root has to find.
    stage->GetThreadList().AddThread("t", std::make_unique<CScriptThread>(stage, nullptr, stage->GetPath(),
                                                                         CCommand("Loop")));
    struct CControlHost : CScriptHostBase {};
    // Calls itself a control and offers a host of its own, whose thread list stays empty. The host
    // is a member, so it lives exactly as long as the decor.
    struct CControlDecor : CDecorNode {
        bool IsControl() const override { return true; }
        CScriptHost* GetChildHost() override { return &host; }
        CControlHost host;
    };
    auto* control = new CControlDecor();
    stage->AttachToRoot("control", control);
    const CModuleFunction* exists = RegisterEngineBuiltins().Find("IsExistThread");
    ASSERT_NE(exists, nullptr);
    // Calls the built-in directly with the stage as host; only the context decor changes between
    // the questions.
    const auto ask = [&](CDecor* context, const char* name) {
        CVariant result;
        exists->Call(result, *stage, context, {MakeStringVariant(name)});
        return result.GetBool();
    };
    EXPECT_TRUE(ask(&stage->GetRoot(), "t"));
    EXPECT_FALSE(ask(&stage->GetRoot(), "u"));
    EXPECT_FALSE(ask(control, "t")); // the control's own list is empty
    // Without a context decor the lookup falls back to the stage that was passed in.
    EXPECT_TRUE(ask(nullptr, "t"));
}

} // namespace
