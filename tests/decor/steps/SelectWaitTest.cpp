// The select wait: hover by the longest choice path, arrow scores and ties,
// wrap-around, Tab, clicks, keys and the order of the events.
#include "StepTestSupport.h"
#include "decor/DecorTestSupport.h"
#include "script/compiler/CompilerSteps.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/value/CCommand.h"
#include "decor/steps/CSelectWaitObject.h"
#include "decor/steps/StepCommands.h"
#include "script/runtime/CExecutionStack.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using Lines = std::vector<std::string>;

// A picture decor that writes the events it receives into a log.
class CEventPicture : public CTestPicture {
public:
    CEventPicture(Lines* log, std::string name, int32_t x, int32_t y)
        : CTestPicture(x, y, 0, 20, 20, 0xFF00FF00u), m_log(log), m_name(std::move(name)) {
        SetHitMode(kHitRect);
    }
    void Command(const CCommand& command) override { m_log->push_back(m_name + " " + command.GetName()); }

private:
    Lines* m_log;
    std::string m_name;
};

class SelectWaitTest : public CStepTest {
protected:
    CStepSceneHost& Host(const std::string& main = "method Main() { }") {
        m_host = std::make_unique<CStepSceneHost>(std::map<std::string, std::string>{{"Script\\Main.txt", main}});
        AddNode(m_host->Root(), "menu")->SetHitMode(kHitRect);
        return *m_host;
    }
    void AddChoice(const std::string& path, int32_t x, int32_t y) {
        AddShown(m_host->Root(), path, new CEventPicture(&m_events, path, x, y));
    }
    // A select wait begun and stepped once on the host (choosing).
    std::unique_ptr<CSelectWaitObject> Begin(const Lines& names, bool wrap = false) {
        std::vector<CSelectWaitObject::CChoice> choices;
        int32_t offset = 0;
        for (const std::string& name : names) choices.push_back({name, offset++});
        auto wait = std::make_unique<CSelectWaitObject>(std::move(choices), true, true, true, true, wrap);
        wait->Begin(*m_host);
        wait->Advance(0);
        m_events.clear();
        return wait;
    }

    std::unique_ptr<CStepSceneHost> m_host;
    Lines m_events;
};

TEST_F(SelectWaitTest, HoverTakesTheLongestMatchingPath) {
    Host();
    AddChoice("menu/a", 0, 0);
    AddChoice("menu/a/inner", 0, 0);
    AddChoice("menu/b", 50, 0);
    auto wait = Begin({"menu", "menu/a", "menu/a/inner", "menu/b"});
    struct Case {
        const char* under;
        const char* choice;
    };
    const Case cases[] = {{"menu/a/inner", "menu/a/inner"}, {"menu/a/inner/deeper", "menu/a/inner"},
                          {"menu/a", "menu/a"}, {"menu/b", "menu/b"}, {"menu/ab", "menu"}, {"menu", "menu"},
                          {"other", ""}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(wait->ChoiceAtPath(c.under), c.choice) << c.under;
}

TEST_F(SelectWaitTest, ArrowsScoreDistanceAndDeviation) {
    Host();
    AddChoice("menu/a", 100, 100);
    AddChoice("menu/right", 200, 100);
    AddChoice("menu/far", 400, 100);
    AddChoice("menu/down", 100, 150);
    AddChoice("menu/slant", 150, 140);
    auto wait = Begin({"menu/a", "menu/right", "menu/far", "menu/down", "menu/slant", "menu/missing"});
    // No focus: the first existing choice, whatever the direction.
    EXPECT_EQ(wait->MoveFocus(90), 0);
    EXPECT_EQ(wait->GetFocus(), "menu/a");
    // Right: "right" (distance 100, deviation 0: 100) beats "slant" (64 + 38.7^2) and "far".
    EXPECT_EQ(wait->MoveFocus(0), 0);
    EXPECT_EQ(wait->GetFocus(), "menu/right");
    EXPECT_EQ(wait->MoveFocus(0), 0);
    EXPECT_EQ(wait->GetFocus(), "menu/far");
    EXPECT_EQ(wait->MoveFocus(0), 5);
    EXPECT_EQ(wait->MoveFocus(90), 5); // nothing above
    EXPECT_EQ(wait->MoveFocus(180), 0);
    EXPECT_EQ(wait->GetFocus(), "menu/right");
    EXPECT_EQ(wait->MoveFocus(270), 0); // down-left: "slant" (deviation 51) against "down" (deviation 63)
    EXPECT_EQ(wait->GetFocus(), "menu/slant");
    EXPECT_EQ(m_events, (Lines{"menu/a OnSelect_Focus", "menu/a OnSelect_UnFocus", "menu/right OnSelect_Focus",
                               "menu/right OnSelect_UnFocus", "menu/far OnSelect_Focus", "menu/far OnSelect_UnFocus",
                               "menu/right OnSelect_Focus", "menu/right OnSelect_UnFocus",
                               "menu/slant OnSelect_Focus"}));
}

TEST_F(SelectWaitTest, TiesKeepTheEarlierChoiceOrTakeTheNearer) {
    Host();
    AddChoice("menu/a", 100, 100);
    AddChoice("menu/up", 200, 90);    // distance 100.5, deviation 5.7
    AddChoice("menu/down", 200, 110); // the same score, the same distance
    auto wait = Begin({"menu/a", "menu/up", "menu/down"});
    wait->MoveFocus(0); // focuses "a"
    EXPECT_EQ(wait->MoveFocus(0), 0);
    EXPECT_EQ(wait->GetFocus(), "menu/up");
}

TEST_F(SelectWaitTest, WrapAroundTakesTheFarthestOnTheOtherSide) {
    Host();
    AddChoice("menu/a", 0, 0);
    AddChoice("menu/b", 0, 50);
    AddChoice("menu/c", 0, 100);
    auto wait = Begin({"menu/a", "menu/b", "menu/c"}, true);
    wait->MoveFocus(270);
    ASSERT_EQ(wait->GetFocus(), "menu/a");
    EXPECT_EQ(m_host->Send(32778, 38), 1); // up from the top: wraps to the bottom
    EXPECT_EQ(wait->GetFocus(), "menu/c");
    EXPECT_EQ(m_host->Send(32778, 40), 1); // down from the bottom: wraps to the top
    EXPECT_EQ(wait->GetFocus(), "menu/a");
}

// The node's navigation reaches the running wait: a column that allows up
// and down only and wraps, as the story's choices are laid out.
TEST_F(SelectWaitTest, NodeNavigationChoosesTheKeysThatMove) {
    InstallSelectWait();
    Host();
    AddChoice("menu/a", 0, 0);
    AddChoice("menu/b", 0, 50);
    AddChoice("menu/side", 80, 0);
    CSelectWait node;
    for (const char* name : {"menu/a", "menu/b", "menu/side"}) node.AddChoice(name, 0);
    node.SetNavigation({.up = true, .down = true, .left = false, .right = false, .wrap = true});
    std::unique_ptr<CWaitObject> wait = node.MakeWait();
    auto* select = dynamic_cast<CSelectWaitObject*>(wait.get());
    ASSERT_NE(select, nullptr);
    select->Begin(*m_host);
    select->Advance(0);
    select->MoveFocus(270);
    ASSERT_EQ(select->GetFocus(), "menu/a");
    EXPECT_EQ(m_host->Send(32778, 39), 0); // right is not allowed: not consumed, no move
    EXPECT_EQ(select->GetFocus(), "menu/a");
    EXPECT_EQ(m_host->Send(32778, 38), 1); // up from the top wraps
    EXPECT_EQ(select->GetFocus(), "menu/b");
    // The select statement's default: every direction, no wrapping.
    const CSelectWait::CNavigation plain;
    EXPECT_EQ((std::vector<bool>{plain.up, plain.down, plain.left, plain.right, plain.wrap}),
              (std::vector<bool>{true, true, true, true, false}));
    select->End(CVariant());
}

TEST_F(SelectWaitTest, TabWrapsBothWaysAndReachesMissingDecors) {
    Host();
    AddChoice("menu/a", 0, 0);
    auto wait = Begin({"menu/a", "menu/gone", "menu/c"});
    EXPECT_EQ(m_host->Send(32778, 9), 1);
    EXPECT_EQ(wait->GetFocus(), "menu/a");
    m_host->Send(32778, 9);
    EXPECT_EQ(wait->GetFocus(), "menu/gone");
    m_host->Send(32778, 9);
    m_host->Send(32778, 9);
    EXPECT_EQ(wait->GetFocus(), "menu/a");
    m_host->shift = true;
    m_host->Send(32778, 9);
    EXPECT_EQ(wait->GetFocus(), "menu/c");
}

TEST_F(SelectWaitTest, InputIsIgnoredWhileInactiveUnderAutoPause) {
    Host();
    AddChoice("menu/a", 0, 0);
    auto wait = Begin({"menu/a"});
    m_host->autoPause = true;
    EXPECT_EQ(m_host->Send(6, 0), 0); // deactivated
    EXPECT_EQ(m_host->Send(32778, 9), 0);
    m_host->nameAtMouse = "menu/a";
    m_host->Send(512);
    EXPECT_EQ(wait->GetFocus(), "");
    m_host->Send(6, 1); // active again: the hover follows the mouse
    EXPECT_EQ(wait->GetFocus(), "menu/a");
}

TEST_F(SelectWaitTest, ScriptSelectRunsTheChosenCaseAfterTheEvents) {
    const std::string main = R"(method Main() {
    select {
    case "menu/a": Trace(text = "first");
    case "menu/b": Trace(text = "second");
    }
    Trace(text = "after");
})";
    CStepSceneHost& host = Host(main);
    AddChoice("menu/a", 0, 0);
    AddChoice("menu/b", 100, 0);
    host.Start();
    host.RunFrame(16);
    EXPECT_EQ(m_events, (Lines{"menu/a OnSelect_Begin", "menu/b OnSelect_Begin"}));
    host.nameAtMouse = "menu/a";
    host.Send(512);
    // A click on the other choice decides it without focus events.
    m_events.clear();
    EXPECT_EQ(host.Send(513, 0, (10 << 16) | 105), 1);
    EXPECT_EQ(m_events, (Lines{"menu/a OnSelect_UnSelect", "menu/b OnSelect_Select"}));
    EXPECT_TRUE(m_sink.traces.empty());
    // The case runs in the next frame's first slice.
    host.RunFrame(16);
    EXPECT_EQ(m_sink.traces, (Lines{"second", "after"}));
    EXPECT_EQ(host.log, (Lines{"decided menu/b"}));
    EXPECT_EQ(host.ListenerCount(), 0u);
}

TEST_F(SelectWaitTest, EnterDecidesTheFocusedChoice) {
    const std::string main = R"(method Main() {
    select {
    case "menu/a": Trace(text = "first");
    case "menu/b": Trace(text = "second");
    }
})";
    CStepSceneHost& host = Host(main);
    AddChoice("menu/a", 0, 0);
    AddChoice("menu/b", 100, 0);
    host.Start();
    host.RunFrame(16);
    EXPECT_EQ(host.Send(32778, 13), 0); // nothing focused: nothing decided
    host.Send(32778, 39);               // focuses the first
    host.Send(32778, 39);               // and moves right
    EXPECT_EQ(host.Send(32778, 13), 1);
    host.RunFrame(16);
    EXPECT_EQ(m_sink.traces, (Lines{"second"}));
}
// A player on the keys finds the first choice shown lit as the select
// begins (one whose decor is missing is passed over), so Enter takes it at
// once; a mouse player's light follows the mouse.
TEST_F(SelectWaitTest, AKeyPlayerFindsTheFirstShownChoiceLit) {
    for (const bool keys : {true, false}) {
        SCOPED_TRACE(keys ? "keys" : "mouse");
        CStepSceneHost& host = Host();
        host.keyboardInput = keys;
        AddChoice("menu/b", 0, 0);
        AddChoice("menu/c", 0, 40);
        std::vector<CSelectWaitObject::CChoice> choices{{"menu/a", 0}, {"menu/b", 1}, {"menu/c", 2}};
        CSelectWaitObject wait(std::move(choices), true, true, true, true, false);
        wait.Begin(host);
        wait.Advance(0);
        EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "menu/b OnSelect_Focus"), keys ? 1 : 0);
        EXPECT_EQ(host.Send(32778, 13), keys ? 1 : 0);
        m_events.clear();
        wait.End(CVariant());
    }
}

// A choice far down a long block keeps its whole position: no 16-bit
// wrap sends the script back to the top.
TEST_F(SelectWaitTest, AChoiceFarDownTheBlockKeepsItsWholeIndex) {
    CStepSceneHost& host = Host("method Main() { wait 100000; }");
    AddChoice("menu/a", 0, 0);
    host.Start();
    host.RunFrame(16);
    CExecFrame* frame = host.GetExecutionStack().GetCurrent();
    ASSERT_NE(frame, nullptr);
    for (const int32_t offset : {70000, 1 << 20}) {
        const int32_t before = frame->GetIndex();
        std::vector<CSelectWaitObject::CChoice> choices{{"menu/a", offset}};
        CSelectWaitObject wait(std::move(choices), true, true, true, true, false);
        wait.Begin(host);
        wait.SelectByName("menu/a");
        EXPECT_EQ(frame->GetIndex(), before + offset);
        wait.End(CVariant());
    }
}
} // namespace
