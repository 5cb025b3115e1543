// The steps that act on the host: system orders, requests, Draw, focus,
// control groups, and the text commands reaching a text decor.
#include "StepTestSupport.h"
#include "decor/DecorTestSupport.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/value/CCommand.h"
#include "decor/focus/CControlGroups.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"
#include "decor/steps/StepCommands.h"
#include "decor/steps/TextCommands.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;

// A text decor that records what the text commands ask of it.
class CFakeText : public CTestPicture, public CDynamicTextTarget {
public:
    // The log is borrowed, not owned, so it must outlive the decor; the test passes the host's
    // own.
    explicit CFakeText(Lines* log) : CTestPicture(0, 0, 0, 4, 4, 0xFFFFFFFFu), m_log(log) {}
    // Text commands arrive as generic nodes. One of kind kDecorText is run against this object and
    // comes back as AppendMarkup or ClearText; other kinds go to the picture's own handling.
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

// A focus target and group member that logs what reaches it.
class CLogControl : public CFocusTarget, public CControlGroupMember {
public:
    explicit CLogControl(Lines* log) : m_log(log) {}
    void SetTabStop(bool, int32_t) override {}
    void SetKeyTargets(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    int32_t GetTabOrder() const override { return 0; }
    std::string GetFullName() const override { return "t"; }
    bool CanTakeFocus() const override { return true; }
    CRealPoint GetFocusPoint() const override { return {}; }
    CRealRect GetFocusRect() const override { return {}; }
    void GiveFocus() override { m_log->push_back("give t"); }
    void TakeFocus() override { m_log->push_back("take t"); }
    bool OnKeyDown(CFocusManager&, int32_t) override { return false; }
    bool OnKeyUp(CFocusManager&, int32_t) override { return false; }
    // Names the same group the test joins the control to, so pushing "c" resumes it and popping
    // suspends it.
    std::string GetGroupList() const override { return "c"; }
    void SuspendByGroup() override { m_log->push_back("suspend t"); }
    void ResumeByGroup() override { m_log->push_back("resume t"); }

private:
    Lines* m_log;
};

// The focus and group steps reach the host's own focus manager and groups.
class CFocusHost : public CStepSceneHost {
public:
    using CStepSceneHost::CStepSceneHost;
    // Both getters return members of this host, so the steps change the very objects the test
    // registers its control with.
    CFocusManager* GetFocusKeyDispatcher() override { return &focus; }
    CControlGroups* GetControlGroups() override { return &groups; }
    CFocusManager focus;
    CControlGroups groups;
    // Declared last, so destroyed first: the manager and the groups briefly outlive it, which is
    // why the test unregisters it before the host goes. The log sits in the base class and is
    // already built here.
    CLogControl control{&log};
};

class HostStepsTest : public CStepTest {};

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
    AddShown(host.Root(), "t", new CFakeText(&host.log));
    AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 4, 4, 0xFFFFFFFFu));
    host.focus.InsertByTabOrder(&host.control);
    host.groups.JoinControlGroups("c", &host.control);
    // Drops whatever the set-up logged, so the comparison below covers the script's effects alone.
    host.log.clear();
    host.Start();
    // No step here waits, so a frame of zero milliseconds runs the whole script.
    host.RunFrame(0);
    // Twelve steps leave eight lines. The order @Root without a receiver, the text for no decor,
    // the clear sent to the plain picture and the switch to groups "a,b" add none.
    EXPECT_EQ(host.log, (Lines{"system Save", "command Open", "add <b>hi r1", "clear", "give t", "take t",
                               "resume t", "suspend t"}));
    host.focus.RemoveTarget(&host.control);
    host.groups.LeaveControlGroups("c", &host.control);
}

TEST_F(HostStepsTest, DrawGoesOnInTheNextFrame) {
    CStepSceneHost host(std::map<std::string, std::string>{{"Script\\Main.txt", R"(method Main() {
    for (int $i = 0; $i < 3; $i++) { Trace(text = String($i)); Draw(); }
})"}});
    host.Start();
    // Draw gives up the rest of the frame, however much of its 16 ms is left, so one pass of the
    // loop runs per frame.
    host.RunFrame(16);
    EXPECT_EQ(m_sink.traces, (Lines{"0"}));
    host.RunFrame(16);
    EXPECT_EQ(m_sink.traces, (Lines{"0", "1"}));
}

} // namespace
