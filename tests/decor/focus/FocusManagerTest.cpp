#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "core/Timing.h"
#include "decor/CDecorNode.h"
#include "decor/focus/CControlGroups.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

using Log = std::vector<std::string>;

// A focusable control reduced to what the manager asks; its focus box is
// `size` around its point unless `box` is set.
class CFakeTarget : public CFocusTarget {
public:
    CFakeTarget(Log* log, std::string name, int32_t order = 0, double x = 0, double y = 0, bool can = true)
        : can(can), point{x, y}, m_log(log), m_name(std::move(name)), m_order(order) {}
    void SetTabStop(bool, int32_t order) override { m_order = order; }
    void SetKeyTargets(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    int32_t GetTabOrder() const override { return m_order; }
    std::string GetFullName() const override { return m_name; }
    bool CanTakeFocus() const override { return can; }
    CRealPoint GetFocusPoint() const override { return point; }
    CRealRect GetFocusRect() const override {
        if (hasBox) return box;
        return {point.x, point.y, point.x + 20, point.y + 10};
    }
    void GiveFocus() override { m_log->push_back("give " + m_name); }
    void TakeFocus() override { m_log->push_back("take " + m_name); }
    bool OnKeyDown(CFocusManager&, int32_t key) override {
        m_log->push_back("key " + m_name + " " + std::to_string(key));
        return handlesKeys;
    }
    bool OnKeyUp(CFocusManager&, int32_t) override { return handlesKeys; }
    int32_t GetControlKind() const override { return kind; }

    bool can;
    int32_t kind = 0;
    CRealPoint point;
    bool hasBox = false;
    CRealRect box;
    bool handlesKeys = false;

private:
    Log* m_log;
    std::string m_name;
    int32_t m_order;
};

// A manager of its own, active, with controls on one line, for one case of
// a table.
struct CFreshStage {
    explicit CFreshStage(Log* log) : log(log) { manager.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE, 0); }
    CFakeTarget* Add(const char* name, double x) {
        own.push_back(std::make_unique<CFakeTarget>(log, name, 0, x, 0));
        manager.InsertByTabOrder(own.back().get());
        return own.back().get();
    }
    Log* log;
    CFocusManager manager;
    std::vector<std::unique_ptr<CFakeTarget>> own;
};

class FocusManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedPause = GetSystemConfig().settings.IsAutoPause;
        manager.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    void TearDown() override { GetSystemConfig().settings.IsAutoPause = m_savedPause; }

    CFakeTarget* Add(const std::string& name, int32_t order = 0, double x = 0, double y = 0, bool can = true) {
        targets.push_back(std::make_unique<CFakeTarget>(&log, name, order, x, y, can));
        manager.InsertByTabOrder(targets.back().get());
        return targets.back().get();
    }
    std::string Holder() const { return manager.GetFocused() ? manager.GetFocused()->GetFullName() : "-"; }

    Log log;
    std::vector<std::unique_ptr<CFakeTarget>> targets;
    CFocusManager manager;

private:
    bool m_savedPause = false;
};

TEST_F(FocusManagerTest, TabOrderKeepsRegistrationOrderAmongEquals) {
    Add("a", 5);
    Add("b", 1);
    Add("c", 5);
    Add("d", 3);
    std::string order;
    for (const CFocusTarget* t : manager.GetTabList()) order += t->GetFullName();
    EXPECT_EQ(order, "bdac");
}

TEST_F(FocusManagerTest, TabAndShiftTabSkipControlsThatCannotTakeTheFocusAndWrap) {
    Add("a");
    Add("b");
    Add("c", 0, 0, 0, false);
    Add("d");
    const struct {
        bool forward;
        const char* holder;
    } steps[] = {{true, "a"}, {true, "b"}, {true, "d"}, {true, "a"}, {false, "d"}, {false, "b"}, {false, "a"}};
    for (const auto& step : steps) {
        EXPECT_TRUE(step.forward ? manager.FocusNext() : manager.FocusPrevious());
        EXPECT_EQ(Holder(), step.holder);
    }
    EXPECT_EQ(log, (Log{"give a", "take a", "give b", "take b", "give d", "take d", "give a", "take a", "give d",
                        "take d", "give b", "take b", "give a"}));
}

TEST_F(FocusManagerTest, TabWithOneOrNoFocusableControl) {
    CFakeTarget* only = Add("only");
    Add("off", 0, 0, 0, false);
    EXPECT_TRUE(manager.FocusNext());
    log.clear();
    EXPECT_TRUE(manager.FocusNext()); // keeps it and calls nobody
    EXPECT_TRUE(manager.FocusPrevious());
    EXPECT_TRUE(log.empty());
    only->can = false; // the holder stays even when it can no longer take it
    EXPECT_TRUE(manager.FocusNext());
    EXPECT_EQ(Holder(), "only");
    manager.RemoveTarget(only);
    EXPECT_EQ(Holder(), "-");
    EXPECT_FALSE(manager.FocusNext());
    EXPECT_TRUE(log.empty()); // leaving clears the holder without calling it
    CFocusManager empty;
    EXPECT_FALSE(empty.FocusNext());
}

// Controls on a grid around the holder at (100, 100); boxes 20 x 10.
TEST_F(FocusManagerTest, ArrowKeysFindTheNearestNeighbourInTheirDirection) {
    CFakeTarget* holder = Add("h", 0, 100, 100);
    Add("right", 0, 200, 100);
    Add("rightFar", 0, 300, 100);
    Add("left", 0, 20, 100);
    Add("up", 0, 100, 30);
    Add("down", 0, 100, 180);
    ASSERT_TRUE(manager.SetFocusedControl(holder));
    const struct {
        double angle;
        const char* found;
    } cases[] = {{0, "right"}, {180, "left"}, {90, "up"}, {270, "down"}};
    for (const auto& c : cases) {
        const CFocusTarget* found = manager.FindFocusNeighbour(c.angle);
        ASSERT_NE(found, nullptr) << c.angle;
        EXPECT_EQ(found->GetFullName(), c.found) << c.angle;
    }
    // An arrow with no holder is Tab.
    CFocusManager fresh;
    fresh.InsertByTabOrder(targets[1].get());
    EXPECT_TRUE(fresh.MoveFocusInDirection(0));
    EXPECT_EQ(fresh.GetFocused(), targets[1].get());
}

TEST_F(FocusManagerTest, AControlOnTheHoldersLineIsNeverItsSidewaysNeighbour) {
    CFakeTarget* holder = Add("h", 0, 100, 100);
    Add("below", 0, 100, 150); // same x: never right or left of the holder
    manager.SetFocusedControl(holder);
    EXPECT_EQ(manager.FindFocusNeighbour(0), nullptr);
    EXPECT_EQ(manager.FindFocusNeighbour(180), nullptr);
    ASSERT_NE(manager.FindFocusNeighbour(270), nullptr);
}

// Two candidates mirrored about the direction: equal score and distance.
TEST_F(FocusManagerTest, TiesGoToTheLowerUpperRightmostOrLeftmostCandidate) {
    const struct {
        double angle;
        CRealPoint first, second;
        const char* winner;
    } cases[] = {
        {0, {200, 60}, {200, 140}, "second"},  // right: the lower one
        {180, {0, 140}, {0, 60}, "second"},    // left: the upper one
        {90, {60, 0}, {140, 0}, "second"},     // up: further right
        {270, {140, 200}, {60, 200}, "second"}, // down: further left
    };
    for (const auto& c : cases) {
        CFocusManager m;
        Log l;
        CFakeTarget h(&l, "h", 0, 100, 100), first(&l, "first", 0, c.first.x, c.first.y),
            second(&l, "second", 0, c.second.x, c.second.y);
        for (CFakeTarget* t : {&h, &first, &second}) {
            t->hasBox = true;
            t->box = {t->point.x - 10, t->point.y - 5, t->point.x + 10, t->point.y + 5};
            m.InsertByTabOrder(t);
        }
        m.SetFocusedControl(&h);
        const CFocusTarget* found = m.FindFocusNeighbour(c.angle);
        ASSERT_NE(found, nullptr) << c.angle;
        EXPECT_EQ(found->GetFullName(), c.winner) << c.angle;
        // The other order of registration gives the same winner.
        CFocusManager swapped;
        for (CFakeTarget* t : {&h, &second, &first}) swapped.InsertByTabOrder(t);
        swapped.SetFocusedControl(&h);
        EXPECT_EQ(swapped.FindFocusNeighbour(c.angle)->GetFullName(), c.winner) << c.angle;
    }
}

TEST_F(FocusManagerTest, BoxesEdgeDistanceAndOverlap) {
    const CRealRect a{0, 0, 10, 10};
    EXPECT_DOUBLE_EQ(BoxEdgeDistance(a, {0, 15, 10, 20}), 5.0);   // below, x-ranges overlap
    EXPECT_DOUBLE_EQ(BoxEdgeDistance(a, {13, 0, 20, 10}), 3.0);   // to the right
    EXPECT_DOUBLE_EQ(BoxEdgeDistance(a, {13, 14, 20, 20}), 5.0);  // diagonal: corner to corner
    EXPECT_TRUE(BoxesOverlap(a, {5, 5, 15, 15}));
    EXPECT_FALSE(BoxesOverlap(a, {10, 0, 20, 10})); // touching is not overlapping
}

TEST_F(FocusManagerTest, KeyTargetEntries) {
    CDecorNode root;
    auto* panel = new CDecorNode();
    root.AddChild("Panel", panel);
    panel->AddChild("Ok", new CDecorNode());
    Add("a", 0, 0, 0);
    Add("b", 0, 100, 0);
    Add("Panel/Ok", 0, 200, 0);
    Add("off", 0, 300, 0, false);
    const struct {
        const char* targets;
        bool withBase;
        const char* holder;
    } cases[] = {
        {"", false, "-"},            {", b", false, "-"},        {".", false, "a"},
        {"*", false, "b"},           {">>", false, "b"},         {"<<", false, "Panel/Ok"},
        {"Missing, b", false, "b"},  {"off, b", false, "b"},     {"Ok", true, "a"},
        {"Panel/Ok", true, "Panel/Ok"}, {"Panel/Nothing, Panel/Ok", true, "Panel/Ok"},
        {"Missing", false, "a"},
    };
    for (const auto& c : cases) {
        manager.SetFocusedControl(targets[0].get());
        manager.MoveFocusByKey(c.targets, c.withBase ? &root : nullptr, 0);
        EXPECT_EQ(Holder(), c.holder) << "\"" << c.targets << "\"";
    }
    // "*" with no neighbour in the direction goes on with the next entry.
    manager.SetFocusedControl(targets[2].get());
    manager.MoveFocusByKey("*, a", nullptr, 0);
    EXPECT_EQ(Holder(), "a");
    root.Release();
}

TEST_F(FocusManagerTest, KeysReachTheHolderFirstAndNothingWhilePaused) {
    CFakeTarget* a = Add("a");
    Add("b", 0, 100, 0);
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_PRESSED, 16, 0), 0); // Shift, nobody focused
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_PRESSED, 9, 0), 1);  // Tab
    EXPECT_EQ(Holder(), "a");
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_PRESSED, 16, 0), 1);
    a->handlesKeys = true;
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_REPEATED, 9, 0), 1);
    EXPECT_EQ(Holder(), "a"); // the holder took the Tab itself
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_RELEASED, 9, 0), 1);
    a->handlesKeys = false;
    GetSystemConfig().settings.IsAutoPause = true;
    manager.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE | (1u << 16), 0); // minimised
    EXPECT_FALSE(manager.IsWindowActive());
    log.clear();
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_PRESSED, 9, 0), 0);
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_RELEASED, 9, 0), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Holder(), "a");
    GetSystemConfig().settings.IsAutoPause = false;
    EXPECT_EQ(manager.OnMessage(nullptr, WM_KEY_PRESSED, 39, 0), 1); // Right: "b"
    EXPECT_EQ(Holder(), "b");
}

TEST_F(FocusManagerTest, FocusIsRememberedAcrossStagesByName) {
    CFakeTarget* a = Add("Menu/a");
    Add("Menu/b");
    EXPECT_TRUE(manager.FocusControl(targets[1].get()));
    manager.RememberFocus();
    EXPECT_EQ(Holder(), "-");
    EXPECT_EQ(manager.GetRememberedFocus(), "Menu/b");
    manager.RestoreFocus();
    EXPECT_EQ(Holder(), "Menu/b");
    EXPECT_EQ(manager.GetRememberedFocus(), "");
    EXPECT_EQ(log, (Log{"give Menu/b"})); // neither remembering nor restoring calls it
    EXPECT_FALSE(manager.SetFocusedControl(nullptr));
    a->can = false;
    EXPECT_FALSE(manager.FocusControl(a));
    EXPECT_EQ(Holder(), "-");
}

// A grouped control recording its suspensions.
class CFakeMember : public CControlGroupMember {
public:
    CFakeMember(Log* log, std::string name, std::string groups)
        : m_log(log), m_name(std::move(name)), m_groups(std::move(groups)) {}
    std::string GetGroupList() const override { return m_groups; }
    std::string GetFullName() const override { return m_name; }
    void SuspendByGroup() override {
        suspended = true;
        m_log->push_back("suspend " + m_name);
    }
    void ResumeByGroup() override {
        suspended = false;
        m_log->push_back("resume " + m_name);
    }
    bool suspended = false;

private:
    Log* m_log;
    std::string m_name;
    std::string m_groups;
};

TEST(ControlGroups, SetPushAndPopSwitchWholeGroups) {
    Log log;
    CControlGroups groups;
    CFakeMember a(&log, "a", "Main"), b(&log, "b", "Main, Sub"), c(&log, "c", "Sub"), free(&log, "free", "");
    groups.JoinControlGroups(a.GetGroupList(), &a);
    groups.JoinControlGroups(b.GetGroupList(), &b);
    groups.JoinControlGroups(c.GetGroupList(), &c);
    groups.AddUngrouped(&free);
    EXPECT_EQ(log, (Log{"suspend a", "suspend b", "suspend c"})); // nothing is on yet
    const auto state = [&] {
        return std::string(a.suspended ? "-" : "a") + (b.suspended ? "-" : "b") + (c.suspended ? "-" : "c");
    };
    const struct {
        const char* command;
        const char* list;
        const char* on;
        size_t depth;
    } steps[] = {
        {"set", "Main", "ab-", 0}, {"push", " Sub ", "-bc", 1}, {"push", "", "---", 2}, {"pop", "", "-bc", 1},
        {"pop", "", "ab-", 0},     {"pop", "", "ab-", 0},       {"set", "Sub,Main", "abc", 0}, {"set", "", "---", 0},
    };
    for (const auto& step : steps) {
        const std::string command = step.command;
        if (command == "set") groups.SetControlGroup(step.list);
        else if (command == "push") groups.PushControlGroup(step.list);
        else groups.PopControlGroup();
        EXPECT_EQ(state(), step.on) << command << " \"" << step.list << "\"";
        EXPECT_EQ(groups.GetStackDepth(), step.depth) << command;
    }
    EXPECT_FALSE(free.suspended);
    EXPECT_EQ(std::count(log.begin(), log.end(), "suspend free"), 0);

    groups.SetControlGroup("Main");
    log.clear();
    CFakeMember late(&log, "late", "Main");
    groups.JoinControlGroups(late.GetGroupList(), &late); // its group is on
    groups.LeaveControlGroups("Main", &a);
    EXPECT_EQ(log, (Log{"resume late", "suspend a"}));
    groups.SetControlGroup("Sub");
    groups.SetControlGroup("Main");
    EXPECT_TRUE(a.suspended); // left: no longer switched with its group
    groups.Clear();
    EXPECT_EQ(groups.GetActiveSet(), nullptr);
    EXPECT_EQ(groups.FindGroup("Main"), nullptr);
}

TEST(ControlGroups, NameListsSplitAtEveryComma) {
    EXPECT_EQ(SplitNameList(" a , b,,c "), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(SplitNameList(""), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitNameList("a,"), (std::vector<std::string>{"a", ""}));
}

} // namespace

// The keys lit "flag"; the script then lit a panel's controls. When the
// light's holder goes away, the next Tab or arrow key only brings the
// light back: to a control built anew under the lost name, else to the
// control the panel was opened from. Enter and Space are left to whoever
// waits for them (a story page over the map).
TEST_F(FocusManagerTest, AKeyAfterTheLightWentAwayBringsItBackToThePlayersPlace) {
    struct Case {
        const char* what;
        bool rebuilt;
        int32_t key;
        const char* holder;
    };
    const Case cases[] = {
        {"panel closed, Tab", false, 9, "flag"},
        {"panel closed, Down", false, 40, "flag"},
        {"row rebuilt, Left", true, 37, "panel/row"},
        {"panel closed, Return", false, 13, "-"},
        {"row rebuilt, Space", true, 32, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFreshStage stage(&log);
        CFocusManager& fresh = stage.manager;
        auto add = [&](const char* name, double x) { return stage.Add(name, x); };
        add("first", 0);
        CFakeTarget* flag = add("flag", 100);
        CFakeTarget* exit = add("panel/exit", 200);
        CFakeTarget* row = add("panel/row", 300);
        fresh.DispatchFocusKey(9);
        fresh.DispatchFocusKey(9);
        ASSERT_EQ(fresh.GetFocused(), flag);
        // The panel lights its exit, then its first row.
        for (CFakeTarget* lit : {exit, row}) {
            const CFocusTarget* before = fresh.NoteReturnPlace();
            fresh.FocusControl(lit);
            fresh.EndScriptFocus(before);
        }
        ASSERT_EQ(fresh.GetFocused(), row);
        fresh.RemoveTarget(row);
        fresh.RemoveTarget(exit);
        if (c.rebuilt) add("panel/row", 300);
        log.clear();
        EXPECT_EQ(fresh.DispatchFocusKey(c.key) != 0, std::string(c.holder) != "-");
        EXPECT_EQ(fresh.GetFocused() ? fresh.GetFocused()->GetFullName() : "-", c.holder);
        // The key only lit the place: the holder never saw it.
        for (const std::string& line : log) EXPECT_EQ(line.rfind("key ", 0), std::string::npos) << line;
    }
}

// A story page over the stage takes the keys: the lit map control goes
// dark and hears no Enter (the page does), Tab and the arrows stay on the
// page's own controls, and once the page is gone Tab lights the map
// control again.
TEST_F(FocusManagerTest, AKeyScopeKeepsTheKeysOnTheLayerAbove) {
    Add("first", 0, 0, 0);
    CFakeTarget* flag = Add("flag", 0, 100, 0);
    Add("Eventful", 0, 150, 0);
    CFakeTarget* yes = Add("Event/yes", 0, 200, 0);
    CFakeTarget* no = Add("Event/no", 0, 300, 0);
    manager.DispatchFocusKey(9);
    manager.DispatchFocusKey(9);
    ASSERT_EQ(manager.GetFocused(), flag);
    log.clear();
    manager.SetKeyScope("Event");
    EXPECT_EQ(Holder(), "-");
    EXPECT_EQ(manager.DispatchFocusKey(13), 0);
    EXPECT_EQ(log, (Log{"take flag"}));
    const struct {
        int32_t key;
        const CFakeTarget* holder;
    } steps[] = {{9, yes}, {9, no}, {9, yes}, {39, no}, {37, yes}, {37, yes}};
    for (const auto& step : steps) {
        manager.DispatchFocusKey(step.key);
        EXPECT_EQ(manager.GetFocused(), step.holder) << step.key;
    }
    // The page ends: its controls go, and Tab finds the map's place.
    manager.SetKeyScope("");
    manager.RemoveTarget(yes);
    manager.RemoveTarget(no);
    EXPECT_EQ(manager.DispatchFocusKey(9), 1);
    EXPECT_EQ(manager.GetFocused(), flag);
}

// A panel over the map: the keys' reach as a list of decors to stay inside
// and a list to stay out of. Tab from nothing lit walks exactly the controls
// in reach, in tab order; a name that only begins like a fenced decor is not
// fenced.
TEST_F(FocusManagerTest, AScopeListAndAFenceKeepTheKeysOnTheOpenPanel) {
    const char* const names[] = {"Commands/End", "Spots/S0",       "CommandsBar/Help", "Panel/Exit",
                                 "MapList/Row0", "MapList/Row1",   "Caution/Back/Yes", "Caution/Back/No"};
    const struct {
        const char* scope;
        const char* fence;
        Log walk;
    } cases[] = {
        {"", "", {"Commands/End", "Spots/S0", "CommandsBar/Help", "Panel/Exit", "MapList/Row0", "MapList/Row1",
                  "Caution/Back/Yes", "Caution/Back/No"}},
        {"", "Commands,Spots",
         {"CommandsBar/Help", "Panel/Exit", "MapList/Row0", "MapList/Row1", "Caution/Back/Yes", "Caution/Back/No"}},
        {"Caution", "", {"Caution/Back/Yes", "Caution/Back/No"}},
        {"Panel, MapList", "", {"Panel/Exit", "MapList/Row0", "MapList/Row1"}},
        {"Panel,MapList", "MapList/Row1", {"Panel/Exit", "MapList/Row0"}},
        {"Caution/Back/No,,", "", {"Caution/Back/No"}},
    };
    for (const char* name : names) Add(name);
    for (const auto& c : cases) {
        manager.SetKeyScope(c.scope);
        manager.SetKeyFence(c.fence);
        manager.SetFocusedControl(nullptr);
        Log walk;
        for (size_t i = 0; i < c.walk.size() * 2; ++i) {
            manager.DispatchFocusKey(9);
            walk.push_back(Holder());
        }
        Log expected = c.walk;
        expected.insert(expected.end(), c.walk.begin(), c.walk.end());
        EXPECT_EQ(walk, expected) << c.scope << " | " << c.fence;
    }
}

// Arrows and Tab in random order over controls strewn at random never light
// a control out of reach, and they light one whenever one is in reach.
TEST_F(FocusManagerTest, RandomKeysNeverLeaveTheKeysReach) {
    const char* const roots[] = {"Commands", "Spots", "Panel", "MapList", "Caution"};
    const int32_t keys[] = {9, 37, 38, 39, 40};
    std::mt19937 random(77);
    for (int32_t round = 0; round < 40; ++round) {
        targets.clear();
        manager.Clear();
        manager.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
        for (int32_t i = 0; i < 12; ++i) {
            const std::string name = std::string(roots[random() % std::size(roots)]) + "/C" + std::to_string(i);
            Add(name, 0, random() % 1280, random() % 720, random() % 5 != 0);
        }
        std::string scope, fence;
        for (const char* root : roots) {
            const uint32_t pick = random() % 4;
            if (pick == 0) scope += std::string(root) + ",";
            if (pick == 1) fence += std::string(root) + ",";
        }
        manager.SetKeyScope(scope);
        manager.SetKeyFence(fence);
        auto inReach = [&](const CFocusTarget* target) {
            const std::string name = target->GetFullName();
            const std::string root = name.substr(0, name.find('/')) + ",";
            const bool inside = scope.empty() || scope.find(root) == 0 || scope.find("," + root) != std::string::npos;
            const bool fenced = fence.find(root) == 0 || fence.find("," + root) != std::string::npos;
            return target->CanTakeFocus() && inside && !fenced;
        };
        const bool any = std::any_of(targets.begin(), targets.end(), [&](const auto& t) { return inReach(t.get()); });
        for (int32_t step = 0; step < 30; ++step) {
            manager.DispatchFocusKey(keys[random() % std::size(keys)]);
            const CFocusTarget* holder = manager.GetFocused();
            ASSERT_EQ(holder != nullptr, any) << round << " " << step << " " << scope << " | " << fence;
            if (holder) {
                ASSERT_TRUE(inReach(holder)) << holder->GetFullName() << " " << scope << " | " << fence;
            }
        }
    }
}

// A holder behind a new fence goes dark; once the panel is gone the first
// Tab lights it again.
TEST_F(FocusManagerTest, AHolderBehindTheFenceComesBackWhenThePanelGoes) {
    Add("Commands/PowerList");
    CFakeTarget* missions = Add("Commands/MissionList");
    CFakeTarget* exit = Add("Panel/Exit");
    manager.DispatchFocusKey(9);
    manager.DispatchFocusKey(9);
    ASSERT_EQ(manager.GetFocused(), missions);
    manager.SetKeyFence("Commands");
    EXPECT_EQ(Holder(), "-");
    manager.DispatchFocusKey(9);
    EXPECT_EQ(manager.GetFocused(), exit);
    manager.RemoveTarget(exit);
    manager.SetKeyFence("");
    EXPECT_EQ(manager.DispatchFocusKey(9), 1);
    EXPECT_EQ(manager.GetFocused(), missions);
}

// A story page over a panel the script had lit: the row goes dark while the
// page holds the keys (whatever the reader lit on the page), and once the
// page is gone it is lit again at once, unless the mouse lit it, the stage
// lit something else meanwhile or the row went with the page.
TEST_F(FocusManagerTest, TheHolderAPageCoveredIsLitAgainWhenThePageGoes) {
    const struct {
        const char* what;
        bool byMouse;
        bool relitElsewhere;
        bool rowGone;
        const char* holder;
    } cases[] = {
        {"script-lit row", false, false, false, "Panel/Row0"},
        {"mouse-lit row", true, false, false, "-"},
        {"the stage lit another", false, true, false, "Panel/Exit"},
        {"row gone", false, false, true, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFreshStage stage(&log);
        CFocusManager& fresh = stage.manager;
        auto add = [&](const char* name, double x) { return stage.Add(name, x); };
        CFakeTarget* row = add("Panel/Row0", 0);
        CFakeTarget* exit = add("Panel/Exit", 100);
        CFakeTarget* next = add("Event/Next", 200);
        if (c.byMouse) {
            fresh.SetFocusedControl(row);
        } else {
            const CFocusTarget* before = fresh.NoteReturnPlace();
            fresh.FocusControl(row);
            fresh.EndScriptFocus(before);
        }
        fresh.SetKeyScope("Event");
        EXPECT_EQ(fresh.GetFocused(), nullptr);
        fresh.DispatchFocusKey(9);
        EXPECT_EQ(fresh.GetFocused(), next);
        fresh.SetKeyScope("");
        fresh.RemoveTarget(next);
        if (c.relitElsewhere) fresh.FocusControl(exit);
        if (c.rowGone) fresh.RemoveTarget(row);
        EXPECT_EQ(fresh.UncoverHolder(), std::string(c.what) == "script-lit row");
        EXPECT_EQ(fresh.GetFocused() ? fresh.GetFocused()->GetFullName() : "-", c.holder);
        // Consumed: a later page's end lights nothing of this one.
        fresh.SetFocusedControl(nullptr);
        EXPECT_FALSE(fresh.UncoverHolder());
    }
}

// The script takes the light away from a control it or the keys lit (a
// screen read through with Space comes back): Enter and Space find nothing
// to press, and the first Tab or arrow lights that control again, not the
// first in tab order. A light the mouse put there leaves no such place.
TEST_F(FocusManagerTest, TheLightTheScriptTookAwayComesBackWithTheFirstArrowOnly) {
    const struct {
        const char* what;
        bool byMouse;
        std::vector<int32_t> keys;
        const char* holder;
    } cases[] = {
        {"Space, Enter, then Right", false, {32, 13, 39}, "mission"},
        {"Tab", false, {9}, "mission"},
        {"Down", false, {40}, "mission"},
        {"Space alone", false, {32}, "-"},
        {"mouse-lit, Right", true, {39}, "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFreshStage stage(&log);
        CFocusManager& fresh = stage.manager;
        CFakeTarget* first = stage.Add("first", 0);
        CFakeTarget* mission = stage.Add("mission", 100);
        stage.Add("end", 200);
        first->handlesKeys = mission->handlesKeys = true;
        if (c.byMouse) {
            fresh.SetFocusedControl(mission);
        } else {
            const CFocusTarget* before = fresh.NoteReturnPlace();
            fresh.MoveFocusByKey("mission", nullptr, 0);
            fresh.EndScriptFocus(before);
        }
        ASSERT_EQ(fresh.GetFocused(), mission);
        fresh.TakeFocusAway();
        EXPECT_EQ(fresh.GetFocused(), nullptr);
        log.clear();
        for (int32_t key : c.keys) fresh.DispatchFocusKey(key);
        EXPECT_EQ(fresh.GetFocused() ? fresh.GetFocused()->GetFullName() : "-", c.holder);
        // No key reached a control: Space and Enter pressed nothing, and
        // the arrow only lit.
        for (const std::string& line : log) EXPECT_EQ(line.rfind("key ", 0), std::string::npos) << line;
    }
}

// A stage that replaces another (the title after an ending) takes over the
// read-through: its menu, lit as it comes, is not pressed by the reader's
// next press of the key they read with, but by the other of Space and
// Enter, or by that key after another; a stage replacing one that was not
// being read through takes the key at once.
TEST_F(FocusManagerTest, TheReadThroughGoesOnIntoTheStageThatFollows) {
    const struct {
        const char* what;
        int32_t pageKey;
        int32_t between;
        int32_t key;
        bool reaches;
    } cases[] = {
        {"read through with Space, Space", 32, 0, 32, false},
        {"read through with Space, Space held", 32, 0, 32, false},
        {"read through with Space, Enter", 32, 0, 13, true},
        {"read through with Space, Down then Space", 32, 40, 32, true},
        {"read through with Enter, Enter", 13, 0, 13, false},
        {"read through with Enter, Enter held", 13, 0, 13, false},
        {"read through with Enter, Space", 13, 0, 32, true},
        {"read through with Enter, Right then Enter", 13, 39, 13, true},
        {"not reading (Escape), Space", 27, 0, 32, true},
        {"not reading (Escape), Enter", 27, 0, 13, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The ending's last page: nothing lit, a Space or an Enter turns it.
        CFreshStage ending(&log);
        (void)ending.manager.OnMessage(nullptr, WM_KEY_PRESSED, static_cast<WPARAM>(c.pageKey), 0);
        ASSERT_EQ(ending.manager.GetReadingKey(), c.pageKey == 27 ? 0 : c.pageKey);
        CFreshStage title(&log);
        title.manager.Clear();
        title.manager.TakeReadThrough(ending.manager.GetReadThrough());
        CFakeTarget* load = title.Add("Menu/Load", 0);
        load->handlesKeys = true;
        title.manager.FocusControl(load);
        if (c.between != 0) (void)title.manager.OnMessage(nullptr, WM_KEY_PRESSED, static_cast<WPARAM>(c.between), 0);
        log.clear();
        const UINT message = std::string(c.what).find("held") != std::string::npos ? WM_KEY_REPEATED : WM_KEY_PRESSED;
        EXPECT_EQ(title.manager.OnMessage(nullptr, message, static_cast<WPARAM>(c.key), 0), 1);
        const bool reached = std::find(log.begin(), log.end(), "key Menu/Load " + std::to_string(c.key)) != log.end();
        EXPECT_EQ(reached, c.reaches);
    }
}

// A Space or an Enter that reached no control turned a page: the presses of
// that key after it press nothing the script lights under them, until
// another key than it, Shift or Ctrl or a mouse button; a press that found a
// holder lit starts no read-through.
TEST_F(FocusManagerTest, ReadersPressesPressNothingLitUnderThemUntilAnotherKeyOrTheMouse) {
    constexpr UINT kNone = 0;
    constexpr int32_t kSameKey = -1;  // the key the page was turned with
    constexpr int32_t kOtherKey = -2; // Enter after Spaces, Space after Enters
    const struct {
        const char* what;
        bool litBeforeThePress;
        UINT between;
        int32_t key;
        bool pressReaches;
    } cases[] = {
        {"the same key only", false, kNone, 0, false},
        {"Shift between", false, WM_KEY_PRESSED, 16, false},
        {"Ctrl between", false, WM_KEY_PRESSED, 17, false},
        {"the key held, repeating", false, WM_KEY_REPEATED, kSameKey, false},
        {"the other page key between", false, WM_KEY_PRESSED, kOtherKey, true},
        {"Right between", false, WM_KEY_PRESSED, 39, true},
        {"Escape between", false, WM_KEY_PRESSED, 27, true},
        {"a click between", false, WM_LBUTTONDOWN, 0, true},
        {"a right click between", false, WM_RBUTTONDOWN, 0, true},
        {"lit before the press", true, kNone, 0, true},
    };
    for (const int32_t pageKey : {32, 13}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", page turned with " + std::to_string(pageKey));
            CFreshStage stage(&log);
            CFocusManager& fresh = stage.manager;
            CFakeTarget* row = stage.Add("Map/Commands/MissionList", 0);
            if (c.litBeforeThePress) fresh.FocusControl(row);
            // The page's last press: no control lit, or the holder, who lets
            // it pass.
            EXPECT_EQ(fresh.OnMessage(nullptr, WM_KEY_PRESSED, static_cast<WPARAM>(pageKey), 0), 0);
            if (!c.litBeforeThePress) {
                const CFocusTarget* before = fresh.NoteReturnPlace();
                fresh.FocusControl(row);
                fresh.EndScriptFocus(before);
            }
            EXPECT_EQ(fresh.GetReadingKey(), c.litBeforeThePress ? 0 : pageKey);
            const int32_t between = c.key == kSameKey ? pageKey : c.key == kOtherKey ? 45 - pageKey : c.key;
            if (c.between != kNone) fresh.OnMessage(nullptr, c.between, static_cast<WPARAM>(between), 0);
            log.clear();
            const int32_t taken = fresh.OnMessage(nullptr, WM_KEY_PRESSED, static_cast<WPARAM>(pageKey), 0);
            const std::string pressed = "key Map/Commands/MissionList " + std::to_string(pageKey);
            const bool reached = std::find(log.begin(), log.end(), pressed) != log.end();
            EXPECT_EQ(reached, c.pressReaches);
            // Swallowed, the press goes nowhere else either.
            if (!c.pressReaches) {
                EXPECT_EQ(taken, 1);
            }
            EXPECT_EQ(fresh.GetFocused(), row);
        }
    }
}

namespace {
uint32_t g_readerClock = 0;
uint32_t ReaderClock() { return g_readerClock; }
void ReaderSleep(uint32_t ms) { g_readerClock += ms; }
} // namespace

// Enter is also the key that presses what is lit: its read-through holds
// only while the reader's presses keep coming. Each Enter swallowed renews
// it; one a pause after the last press reaches the lit control. The gaps
// are the milliseconds before each Enter after the page's last one.
TEST_F(FocusManagerTest, AReadersEntersPressAgainAfterAPause) {
    uint32_t (*now)() = nullptr;
    void (*sleep)(uint32_t) = nullptr;
    GetClockHooks(now, sleep);
    SetClockHooks(ReaderClock, ReaderSleep);
    constexpr uint32_t kPause = CFocusManager::kEnterReadingPauseMs;
    const struct {
        const char* what;
        std::vector<uint32_t> gaps;
        bool lastReaches;
    } cases[] = {
        {"at once", {200}, false},
        {"just before the pause", {kPause - 1}, false},
        {"after the pause", {kPause}, true},
        {"kept up past the pause", {600, 600, 600}, false},
        {"kept up, then a pause", {600, 600, kPause + 200}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_readerClock = 5000;
        CFreshStage stage(&log);
        CFocusManager& fresh = stage.manager;
        CFakeTarget* row = stage.Add("Map/Commands/MissionList", 0);
        EXPECT_EQ(fresh.OnMessage(nullptr, WM_KEY_PRESSED, 13, 0), 0);
        const CFocusTarget* before = fresh.NoteReturnPlace();
        fresh.FocusControl(row);
        fresh.EndScriptFocus(before);
        ASSERT_EQ(fresh.GetReadingKey(), 13);
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            g_readerClock += c.gaps[i];
            log.clear();
            (void)fresh.OnMessage(nullptr, WM_KEY_PRESSED, 13, 0);
            const bool reached = std::find(log.begin(), log.end(), "key Map/Commands/MissionList 13") != log.end();
            EXPECT_EQ(reached, i + 1 == c.gaps.size() && c.lastReaches) << "press " << i;
        }
    }
    SetClockHooks(now, sleep);
}

namespace {
// The reader's clock stands in for the program's while it lives.
struct CReaderClockScope {
    CReaderClockScope() {
        GetClockHooks(m_now, m_sleep);
        SetClockHooks(ReaderClock, ReaderSleep);
    }
    ~CReaderClockScope() { SetClockHooks(m_now, m_sleep); }
    CReaderClockScope(const CReaderClockScope&) = delete;
    CReaderClockScope& operator=(const CReaderClockScope&) = delete;

private:
    uint32_t (*m_now)() = nullptr;
    void (*m_sleep)(uint32_t) = nullptr;
};

// One left click as a stage delivers it: the control under the point, if
// any, asks to take it. True when the control took it.
bool Click(CFocusManager& manager, CIntPoint at, const CFocusTarget* control) {
    (void)manager.OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    manager.BeginClick(at);
    const bool taken = control && manager.TakeClick(control);
    manager.EndClick();
    return taken;
}
} // namespace

// The mouse's read-through: the clicks that turned pages reached no
// control; a control that came up under the resting cursor does not take
// the reader's next clicks while they keep coming, and takes one after a
// moved mouse, a pause, a key or another button. Each step comes `gap`
// milliseconds after the one before; the last step is a click on the
// control at `last`. The control comes up at its first click (kOnControl
// or the last), so one clicked before the pages stood when they began.
TEST_F(FocusManagerTest, AReadersClicksPressNothingThatCameUpUnderTheRestingCursor) {
    const CReaderClockScope clock;
    constexpr uint32_t kPause = CFocusManager::kClickReadingPauseMs;
    constexpr int32_t kSlop = CFocusManager::kClickReadingSlop;
    const CIntPoint page{880, 668};
    enum EStep { kPage, kOnControl, kKey, kShift, kCtrl, kRightClick, kMove };
    struct CStep {
        EStep what;
        uint32_t gap;
        CIntPoint at{880, 668};
    };
    const struct {
        const char* what;
        std::vector<CStep> before;
        uint32_t gap;
        CIntPoint last;
        bool taken;
    } cases[] = {
        {"at once, same place", {{kPage, 0}}, 100, page, false},
        {"just before the pause", {{kPage, 0}}, kPause - 1, page, false},
        {"after the pause", {{kPage, 0}}, kPause, page, true},
        {"a pixel off (a hand's tremor)", {{kPage, 0}}, 300, {page.x + kSlop, page.y - kSlop}, false},
        {"moved away", {{kPage, 0}}, 300, {page.x + kSlop + 1, page.y}, true},
        {"kept up past the pause", {{kPage, 0}, {kOnControl, 600}, {kOnControl, 600}}, 600, page, false},
        {"kept up, then a pause", {{kPage, 0}, {kOnControl, 600}, {kOnControl, 600}}, kPause + 100, page, true},
        {"several pages, drifting within the slop", {{kPage, 0}, {kPage, 400, {883, 668}}, {kPage, 400, {880, 671}}},
         300, {877, 665}, false},
        {"a key between", {{kPage, 0}, {kKey, 100}}, 100, page, true},
        {"Shift between", {{kPage, 0}, {kShift, 100}}, 100, page, false},
        {"Ctrl between (speeding the story)", {{kPage, 0}, {kCtrl, 100}}, 100, page, false},
        {"a right click between", {{kPage, 0}, {kRightClick, 100}}, 100, page, true},
        {"the first click took a control", {{kOnControl, 0}}, 100, page, true},
        {"the control stood when the pages began", {{kOnControl, 0}, {kPage, 100}}, 100, page, true},
        {"no click before", {}, 100, page, true},
        {"moved, pages elsewhere, back", {{kPage, 0}, {kPage, 100, {300, 300}}}, 100, page, true},
        {"a move alone (no click) between, same place", {{kPage, 0}, {kMove, 100}}, 100, page, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_readerClock = 5000;
        CFreshStage stage(&log);
        CFocusManager& fresh = stage.manager;
        CFakeTarget* control = nullptr;
        const auto comeUp = [&] {
            if (!control) control = stage.Add("Map/Commands/MissionList", 870);
            return control;
        };
        for (const CStep& step : c.before) {
            g_readerClock += step.gap;
            switch (step.what) {
            case kPage: EXPECT_FALSE(Click(fresh, step.at, nullptr)); break;
            case kOnControl: (void)Click(fresh, step.at, comeUp()); break;
            case kKey: (void)fresh.OnMessage(nullptr, WM_KEY_PRESSED, 39, 0); break;
            case kShift: (void)fresh.OnMessage(nullptr, WM_KEY_PRESSED, 16, 0); break;
            case kCtrl: (void)fresh.OnMessage(nullptr, WM_KEY_REPEATED, 17, 0); break;
            case kRightClick: (void)fresh.OnMessage(nullptr, WM_RBUTTONDOWN, 0, 0); break;
            case kMove: (void)fresh.OnMessage(nullptr, WM_MOUSEMOVE, 0, 0); break;
            }
        }
        g_readerClock += c.gap;
        EXPECT_EQ(Click(fresh, c.last, comeUp()), c.taken);
        // Refused, the click keeps the reader going; taken, it ends it.
        EXPECT_EQ(fresh.IsClickReading(), !c.taken);
    }
}

// Which controls take a reader's quick click at the place of the pages:
// those that stood when the click-through began, and those rebuilt since
// under the name of one of them or in the place of one of their sort (the
// battle's command menu, deleted and built again for each piece). Only a
// control that truly appeared is refused. Each case sets the controls up
// before the first page click, changes them, and clicks the one it names.
TEST_F(FocusManagerTest, AControlRebuiltWhereOneStoodTakesTheReadersClick) {
    const CReaderClockScope clock;
    constexpr int32_t kSlop = CFocusManager::kClickReadingSlop;
    constexpr int32_t kButton = 1;
    constexpr int32_t kSlider = 2;
    struct CControl {
        const char* name;
        double x;
        int32_t kind;
        bool shown = true;
    };
    const CControl wait{"Battle/Menu/Wait", 870, kButton};
    const struct {
        const char* what;
        std::vector<CControl> before; // standing at the first page click
        bool keepFirst;               // the first of them stays (else all are deleted)
        CControl clicked;             // built after the page click, unless kept
        bool taken;
        const char* layer = ""; // the key scope of a page over them while it is read
        bool runBeganOnIt = false; // the run's first click pressed the first of them
    } cases[] = {
        {"the same control, still there", {wait}, true, wait, true},
        {"deleted and rebuilt as it was", {wait}, false, wait, true},
        {"rebuilt under its name elsewhere", {wait}, false, {"Battle/Menu/Wait", 400, kButton}, true},
        {"another name in its place, same sort", {wait}, false, {"Battle/Menu/Move", 870, kButton}, true},
        {"its place within the slop", {wait}, false, {"Battle/Menu/Move", 870 + kSlop, kButton}, true},
        {"its place a pixel past the slop", {wait}, false, {"Battle/Menu/Move", 871 + kSlop, kButton}, false},
        {"its place, another sort", {wait}, false, {"Battle/Menu/Volume", 870, kSlider}, false},
        {"came up where nothing stood", {{"Map/Hint/Close", 200, kButton}}, true,
         {"Map/Commands/MissionList", 870, kButton}, false},
        {"came up on an empty screen", {}, false, {"Map/Commands/MissionList", 870, kButton}, false},
        {"its name stood hidden", {{"Map/Commands/MissionList", 870, kButton, false}}, false,
         {"Map/Commands/MissionList", 870, kButton}, false},
        {"it stood behind the page being read", {{"Map/Commands/MissionList", 870, kButton}}, true,
         {"Map/Commands/MissionList", 870, kButton}, false, "Story"},
        {"it stood on the page being read", {{"Story/Page/Next", 870, kButton}}, true,
         {"Story/Page/Next", 870, kButton}, true, "Story"},
        {"pressed, gone while the foes act, rebuilt", {wait}, false, wait, true, "", true},
        {"pressed, gone, another sort in its place", {wait}, false, {"Battle/Menu/Volume", 870, kSlider}, false, "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_readerClock = 5000;
        CFreshStage stage(&log);
        CFocusManager& fresh = stage.manager;
        for (const CControl& control : c.before) {
            CFakeTarget* added = stage.Add(control.name, control.x);
            added->kind = control.kind;
            added->can = control.shown;
        }
        fresh.SetKeyScope(c.layer);
        ASSERT_FALSE(Click(fresh, {100, 300}, nullptr)); // a page turned elsewhere
        // The reader comes to rest (on a control, or on the page).
        const CFakeTarget* first = c.runBeganOnIt ? stage.own.front().get() : nullptr;
        ASSERT_EQ(Click(fresh, {880, 668}, first), c.runBeganOnIt);
        g_readerClock += 300;
        ASSERT_FALSE(Click(fresh, {880, 668}, nullptr));
        // The screen changes under the resting cursor; the page goes.
        fresh.SetKeyScope("");
        CFakeTarget* clicked = c.keepFirst ? stage.own.front().get() : nullptr;
        if (!c.keepFirst) {
            for (auto& own : stage.own) fresh.RemoveTarget(own.get());
        }
        if (!clicked || clicked->GetFullName() != c.clicked.name) {
            clicked = stage.Add(c.clicked.name, c.clicked.x);
            clicked->kind = c.clicked.kind;
        }
        g_readerClock += 300;
        EXPECT_EQ(Click(fresh, {880, 668}, clicked), c.taken);
        EXPECT_EQ(fresh.IsClickReading(), !c.taken);
    }
}

// A stage that replaces another (the title after the ending's pages) goes
// on with the click-through and with what stood when it began; a
// control's own press asked outside a click (the script's ButtonPush) is
// never refused.
TEST_F(FocusManagerTest, TheClickThroughGoesOnIntoTheStageThatFollows) {
    const CReaderClockScope clock;
    const struct {
        const char* what;
        bool reading;        // the ending's last click reached no control
        const char* endings; // a control the ending showed, or none
        bool taken;
    } cases[] = {
        {"read through", true, nullptr, false},
        {"a button took the last click", false, nullptr, true},
        {"read through, the title's button stood on the ending under its name", true, "Title/Menu/Config", true},
        {"read through, another stood on the ending elsewhere", true, "Ending/Skip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_readerClock = 9000;
        CFreshStage ending(&log);
        if (c.endings) ending.Add(c.endings, 100);
        CFakeTarget* onEnding = c.reading ? nullptr : ending.Add("Ending/Next", 630);
        (void)Click(ending.manager, {640, 400}, onEnding);
        EXPECT_TRUE(ending.manager.TakeClick(nullptr));
        CFreshStage title(&log);
        title.manager.Clear();
        title.manager.TakeReadThrough(ending.manager.GetReadThrough());
        CFakeTarget* config = title.Add("Title/Menu/Config", 630);
        g_readerClock += 300;
        EXPECT_EQ(Click(title.manager, {640, 400}, config), c.taken);
    }
}
