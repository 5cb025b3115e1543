// The steps that act on the host: system orders, requests, Draw, focus,
// control groups, and the text commands reaching a text decor.
#include "StepTestSupport.h"
#include "decor/DecorTestSupport.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/value/CCommand.h"
#include "stage/steps/StepCommands.h"
#include "stage/steps/TextCommands.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;

// A text decor that records what the text commands ask of it.
class CFakeText : public CTestPicture, public CDynamicTextTarget {
public:
    explicit CFakeText(Lines* log) : CTestPicture(0, 0, 0, 4, 4, 0xFFFFFFFFu), m_log(log) {}
    // Text commands run against this object, so they can reach its CDynamicTextTarget side; other
    // commands keep the plain picture's behaviour.
    bool ApplyCommand(const CCodeNode& command) override {
        if (command.Kind() == ENodeKind::kDecorText) return command.ExecuteOnDecor(*this);
        return CTestPicture::ApplyCommand(command);
    }
    void AppendMarkup(const std::string& markup, const std::string& id) override {
        m_log->push_back("add " + markup + " " + id);
    }
    void ClearText() override { m_log->push_back("clear"); }
    void Command(const CCommand& command) override { m_log->push_back("command " + command.GetName()); }

private:
    Lines* m_log;
};

// One object plays both receivers and writes to one log, so the order between focus moves and
// control group changes can be checked too.
class CFakeFocus : public CFocusDispatcher, public CControlGroupManager {
public:
    explicit CFakeFocus(Lines* log) : m_log(log) {}
    void MoveFocusByTarget(const std::string& targets) override { m_log->push_back("focus " + targets); }
    void FocusDecor(CDecor* decor) override { m_log->push_back(decor ? "focus decor" : "focus none"); }
    void SetGroups(const std::string& groups) override { m_log->push_back("set " + groups); }
    void PushGroups(const std::string& groups) override { m_log->push_back("push " + groups); }
    void PopGroups() override { m_log->push_back("pop"); }

private:
    Lines* m_log;
};

class CFocusHost : public CStepSceneHost {
public:
    using CStepSceneHost::CStepSceneHost;
    CFocusDispatcher* GetFocusDispatcher() override { return &focus; }
    CControlGroupManager* GetControlGroupManager() override { return &focus; }
    // The log belongs to the base class and is therefore built before this member, which makes its
    // address usable here.
    CFakeFocus focus{&log};
};

class HostStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallScriptCompiler();
        InstallStepCommands();
        SetDiagnosticSink(&m_sink);
    }
    // The sink is a member of the fixture, so it is unhooked before the fixture is destroyed and
    // the pointer would dangle.
    void TearDown() override { SetDiagnosticSink(nullptr); }

    CRecordingTraces m_sink;
    CMessageBoxScript m_boxes;
};

// Twelve steps run but nine lines are expected. The request without a target, the TextAdd without
// one and the TextClear aimed at the plain picture "p" add nothing to this log, and none of them
// keeps the later steps from running. Focus without a target still arrives, with an empty string.
TEST_F(HostStepsTest, OrdersRequestsTextAndFocusReachTheirReceivers) {
    CFocusHost host(std::map<std::string, std::string>{{"Script\\Main.txt", R"(method Main() {
    System(order = @Save(slot = 2));
    Request(to = "t", order = @Open());
    Request(order = @Root());
    TextAdd(to = "t", text = "<b>hi", id = "r1");
    TextAdd(text = "nowhere");
    TextClear(to = "t");
    TextClear(to = "p");
    Focus(to = "t");
    Focus();
    SetControlGroup(group = "a,b");
    PushControlGroup(group = "c");
    PopControlGroup();
})"}});
    // Both decors are in the scene before the script starts, so the names "t" and "p" can be found
    // when its steps run.
    AddShown(host.Root(), "t", new CFakeText(&host.log));
    AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 4, 4, 0xFFFFFFFFu));
    host.Start();
    host.RunFrame(0);
    EXPECT_EQ(host.log, (Lines{"system Save", "command Open", "add <b>hi r1", "clear", "focus t", "focus ",
                               "set a,b", "push c", "pop"}));
}

// Draw suspends the method in the middle of the loop and keeps its variables. The first frame
// traces 0 and stops at Draw; the second resumes behind it, raises $i to 1, traces that and stops
// again, so each frame adds one line.
TEST_F(HostStepsTest, DrawGoesOnInTheNextFrame) {
    CStepSceneHost host(std::map<std::string, std::string>{{"Script\\Main.txt", R"(method Main() {
    for (int $i = 0; $i < 3; $i++) { Trace(text = String($i)); Draw(); }
})"}});
    host.Start();
    host.RunFrame(16);
    EXPECT_EQ(m_sink.traces, (Lines{"0"}));
    host.RunFrame(16);
    EXPECT_EQ(m_sink.traces, (Lines{"0", "1"}));
}

} // namespace
