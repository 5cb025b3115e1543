// Focusable controls on a real stage: registration in the stage's focus
// manager and control groups, Tab and Shift+Tab with wrap, the arrow
// neighbour ties in four directions, key targets and group switching.
#include "WidgetTestSupport.h"

#include "../stage/StageTestSupport.h"
#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "decor/focus/CControlGroups.h"
#include "decor/focus/CFocusManager.h"
#include "widget/CFocusableControl.h"

namespace {
constexpr int32_t kTabKey = 9;
constexpr int32_t kShift = 16;

// A focusable control of 20 x 10 that logs how the focus reaches it and
// hands arrow keys to its key targets.
class CProbeFocusable : public CFocusableControl {
public:
    CProbeFocusable(int32_t x, int32_t y, Lines& log, bool tabStop = true, int32_t order = 0)
        : CFocusableControl(x, y, 0, CPath(), CCommand(), tabStop, order), m_log(log) {}
    CDecor* Clone() const override { return new CProbeFocusable(*this); }
    void GetSize(int32_t& width, int32_t& height) const override {
        width = 20;
        height = 10;
    }
    void GiveFocus() override { m_log.push_back("give " + GetName()); }
    void TakeFocus() override { m_log.push_back("take " + GetName()); }
    bool OnKeyDown(CFocusManager& manager, int32_t key) override { return HandleArrowKey(manager, key); }
    bool OnKeyUp(CFocusManager&, int32_t) override { return false; }

private:
    Lines& m_log;
};

class FocusableTest : public CWidgetSceneTest {
protected:
    void SetUp() override {
        CWidgetSceneTest::SetUp();
        SetAsyncKeyDown(kShift, false);
    }
    void StartEmpty() { Start("method Main() { }\n"); }
    void TearDown() override {
        SetAsyncKeyDown(kShift, false);
        CWidgetSceneTest::TearDown();
    }
    CProbeFocusable* Add(const std::string& name, int32_t x, int32_t y, bool tabStop = true, int32_t order = 0) {
        auto* control = new CProbeFocusable(x, y, log, tabStop, order);
        stage->AttachToRoot(name, control);
        return control;
    }
    int32_t Key(int32_t key) { return Send(WM_KEY_PRESSED, static_cast<uintptr_t>(key)); }
    std::string Holder() {
        CFocusTarget* focused = stage->GetFocusKeyDispatcher()->GetFocused();
        return focused ? focused->GetFullName() : "(none)";
    }

    CFakeMainWindow window; // active, so keys reach the focus manager
    Lines log;
};
} // namespace

TEST_F(FocusableTest, TabAndShiftTabFollowTheTabOrderAndWrap) {
    StartEmpty();
    Add("a", 0, 0, true, 2);
    Add("b", 0, 20, true, 1);
    CProbeFocusable* c = Add("c", 0, 40, false, 1); // "Invalid": listed, never focused
    Add("d", 0, 60, true, 3);
    EXPECT_EQ(stage->GetFocusKeyDispatcher()->GetTabList().size(), 4u);
    EXPECT_FALSE(c->CanTakeFocus());
    EXPECT_NE(Key(kTabKey), 0);
    Key(kTabKey);
    Key(kTabKey);
    Key(kTabKey); // wraps to the first
    EXPECT_EQ(Holder(), "b");
    SetAsyncKeyDown(kShift, true);
    Key(kTabKey); // Shift+Tab from the first wraps to the last
    EXPECT_EQ(Holder(), "d");
    EXPECT_EQ(log, (Lines{"give b", "take b", "give a", "take a", "give d", "take d", "give b", "take b", "give d"}));
}

TEST_F(FocusableTest, ArrowTiesGoToTheSideTheDirectionNames) {
    StartEmpty();
    CProbeFocusable* h = Add("h", 100, 100);
    CProbeFocusable* p = Add("p", 0, 0);
    CProbeFocusable* q = Add("q", 0, 0);
    struct Case {
        int32_t key;
        double px, py, qx, qy;
        const char* want;
    };
    const Case cases[] = {
        {40, 60, 140, 140, 140, "p"}, // down: the one further left
        {38, 60, 60, 140, 60, "q"},   // up: the one further right
        {39, 140, 60, 140, 140, "q"}, // right: the lower one
        {37, 60, 60, 60, 140, "p"},   // left: the upper one
    };
    for (const Case& c : cases) {
        p->SetPosition(c.px, c.py);
        q->SetPosition(c.qx, c.qy);
        stage->GetFocusKeyDispatcher()->FocusControl(h);
        Key(c.key);
        EXPECT_EQ(Holder(), c.want) << c.key;
    }
}

TEST_F(FocusableTest, KeyTargetsDecideBeforeTheDirectionalSearch) {
    StartEmpty();
    CProbeFocusable* h = Add("h", 100, 100);
    Add("x", 300, 300);
    Add("east", 200, 100);
    CFocusManager& focus = *stage->GetFocusKeyDispatcher();
    struct Case {
        const char* targets;
        int32_t key;
        const char* want;
    };
    const Case cases[] = {
        {".", 37, "h"},           // consumed, focus kept
        {"*", 39, "east"},        // the directional search
        {"*, x", 37, "x"},        // nothing to the left: the next entry
        {", x", 38, "(none)"},    // an empty entry drops the focus
        {"missing, x", 40, "x"},  // a path that names nothing is skipped
        {">>", 39, "x"},          // Tab order: h, x, east
        {"<<", 39, "east"},       // Shift+Tab order wraps back
    };
    for (const Case& c : cases) {
        h->SetKeyTargets(c.key == 37 ? c.targets : "", c.key == 39 ? c.targets : "", c.key == 38 ? c.targets : "",
                         c.key == 40 ? c.targets : "");
        focus.FocusControl(h);
        EXPECT_NE(Key(c.key), 0) << c.targets;
        EXPECT_EQ(Holder(), c.want) << c.targets;
    }
    // Without a target the focus manager's own search applies.
    h->SetKeyTargets("", "", "", "");
    focus.FocusControl(h);
    Key(39);
    EXPECT_EQ(Holder(), "east");
}

TEST_F(FocusableTest, GroupsSwitchMembersAndUngroupedOnesStay) {
    StartEmpty();
    CProbeFocusable* a = Add("a", 0, 0);
    CProbeFocusable* b = Add("b", 0, 20);
    CProbeFocusable* free = Add("free", 0, 40);
    a->SetGroup("g1");
    b->SetGroup("g2, g1");
    CControlGroups& groups = *stage->GetControlGroups();
    struct Step {
        const char* op; // "set", "push", "pop"
        const char* list;
        bool a, b;
    };
    const Step steps[] = {
        {"set", "g1", true, true},  {"push", "g2", false, true}, {"push", "", false, false},
        {"pop", "", false, true},   {"pop", "", true, true},     {"set", "other", false, false},
    };
    for (const Step& s : steps) {
        const std::string op = s.op;
        if (op == "set") groups.SetControlGroup(s.list);
        else if (op == "push") groups.PushControlGroup(s.list);
        else groups.PopControlGroup();
        EXPECT_EQ(!a->IsSuspendedByGroup(), s.a) << s.op << " " << s.list;
        EXPECT_EQ(!b->IsSuspendedByGroup(), s.b) << s.op << " " << s.list;
        EXPECT_FALSE(free->IsSuspendedByGroup());
    }
    // Suspended controls are skipped by Tab.
    Key(kTabKey);
    EXPECT_EQ(Holder(), "free");
}

TEST_F(FocusableTest, DestroyingTheHolderLeavesNoFocusAndCallsNobody) {
    StartEmpty();
    CProbeFocusable* a = Add("a", 0, 0);
    Add("b", 0, 20);
    stage->GetFocusKeyDispatcher()->FocusControl(a);
    log.clear();
    stage->GetRoot().DestroyChild(a);
    EXPECT_EQ(Holder(), "(none)");
    EXPECT_EQ(stage->GetFocusKeyDispatcher()->GetTabList().size(), 1u);
    EXPECT_TRUE(log.empty());
    Frame(16);
}

TEST_F(FocusableTest, ScriptFocusGroupsAndSetKeyControlReachRealControls) {
    Start(R"(method Main() {
    wait 10;
    SetKeyControl(to = "b", tab = 5, key_down = "a");
    Focus(to = "b");
    wait 10;
    PushControlGroup(group = "none");
    wait 10;
    PopControlGroup();
}
)");
    CProbeFocusable* a = Add("a", 0, 0);
    CProbeFocusable* b = Add("b", 0, 20);
    a->SetGroup("g");
    stage->GetControlGroups()->SetControlGroup("g");
    Frame(10);
    EXPECT_EQ(Holder(), "b");
    EXPECT_EQ(b->GetTabOrder(), 5);
    EXPECT_EQ(stage->GetFocusKeyDispatcher()->GetTabList().back(), static_cast<CFocusTarget*>(b));
    Key(40); // b's key target for Down
    EXPECT_EQ(Holder(), "a");
    Frame(10);
    EXPECT_TRUE(a->IsSuspendedByGroup());
    Frame(10);
    EXPECT_FALSE(a->IsSuspendedByGroup());
    EXPECT_EQ(log, (Lines{"give b", "take b", "give a"}));
}
