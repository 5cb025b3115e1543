#include "decor/CDecorNode.h"
#include "decor/DecorTestSupport.h"
#include "support/CSceneTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {
// A node that records the time of every update it receives.
class CClockNode : public CDecorNode {
public:
    void Update(uint32_t milliseconds) override {
        received.push_back(milliseconds);
        if (onUpdate) onUpdate();
        CDecorNode::Update(milliseconds);
    }
    void BeginFrame() override {
        ++frames;
        if (onBeginFrame) onBeginFrame();
        CDecorNode::BeginFrame();
    }
    std::vector<uint32_t> received;
    int frames = 0;
    std::function<void()> onUpdate;
    std::function<void()> onBeginFrame;
};

TEST(DecorTime, TempoScalesAndCarriesFractions) {
    struct Case {
        double parentTempo;
        double childTempo;
        bool follow;
        std::vector<uint32_t> steps;
        std::vector<uint32_t> want; // the child's own time
    };
    const Case cases[] = {
        {1.0, 0.5, true, {17, 17, 17, 17}, {8, 9, 8, 9}},
        {1.0, 0.0, true, {17, 17}, {0, 0}},
        {2.0, 1.0, false, {10, 7}, {10, 7}}, // its own tempo against the raw time
        {2.0, 1.0, true, {10, 7}, {20, 14}}, // tempos multiply
        {0.5, 3.0, true, {10, 10}, {15, 15}},
        {1.0, -2.0, true, {50}, {0}}, // a negative rate stops the time
    };
    for (const Case& c : cases) {
        CDecorNode root;
        auto* parent = new CDecorNode;
        root.AddChild("p", parent);
        auto* child = new CDecorNode;
        parent->AddChild("c", child);
        // What the child's children receive is the child's own time.
        auto* probe = new CClockNode;
        child->AddChild("probe", probe);
        parent->SetTempo(c.parentTempo);
        child->SetTempo(c.childTempo);
        child->SetFollow(c.follow);
        for (uint32_t step : c.steps) root.Update(step);
        EXPECT_EQ(probe->received, c.want) << c.parentTempo << " " << c.childTempo << " " << c.follow;
    }
}

TEST(DecorTime, HostOverrideDictatesElapsedTime) {
    CSceneTestHost host(32, 32);
    auto* node = AddShown(host.Root(), "n", new CDecorNode);
    auto* probe = AddShown(*node, "probe", new CClockNode);
    node->SetTempo(0.25);
    host.elapsedOverride = [node](CDecor* decor, uint32_t) -> int64_t { return decor == node ? 40 : -1; };
    host.RunFrameSlices({16});
    EXPECT_EQ(probe->received, std::vector<uint32_t>{40});

    // A child that does not follow a near-zero tempo gets a huge factor:
    // its time is held to the unsigned range.
    node->SetTempo(1e-300);
    probe->SetFollow(false);
    auto* inner = AddShown(*probe, "inner", new CClockNode);
    host.RunFrameSlices({16});
    EXPECT_EQ(inner->received, std::vector<uint32_t>{UINT32_MAX});
}

TEST(DecorTime, ActionsRunInTheirSlotsAndEnd) {
    std::vector<std::string> log;
    CDecorNode root;
    CDecorNode* node = AddNode(root, "n");
    // Zero duration: applied and ended within the call.
    CFakeCommand jump(kCommandPosition, &log, "jump", 0, [](CDecor& d, double) { d.SetPosition(30, 40); });
    node->ApplyCommand(jump);
    EXPECT_EQ(node->GetX(), 30);
    EXPECT_EQ(node->GetAction(CDecorNode::ESlot::kPosition), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"begin jump", "step jump 0", "end jump"}));

    // A second motion of a kind ends the first before it begins.
    log.clear();
    CFakeCommand slow(kCommandZoom, &log, "slow", 100);
    CFakeCommand fast(kCommandZoom, &log, "fast", 30);
    node->ApplyCommand(slow);
    node->ApplyCommand(fast);
    EXPECT_EQ(log, (std::vector<std::string>{"begin slow", "step slow 0", "end slow", "begin fast", "step fast 0"}));

    // Tempo only: still acting; rest times are the largest slot's.
    CFakeCommand tempo(kCommandTempo, &log, "tempo", 500);
    node->ApplyCommand(tempo);
    EXPECT_TRUE(node->IsActing(kChannelTempo));
    EXPECT_EQ(node->GetRestActionTime(kChannelAny), 500u);
    EXPECT_EQ(node->GetRestActionTime(kChannelZoom), 30u);
    EXPECT_FALSE(node->IsActing(kChannelPosition));
    EXPECT_FALSE(node->IsActing(99));
    node->SetTempo(0);
    log.clear();
    root.Update(40);
    // The tempo action runs on the parent's time; the zoom on none.
    EXPECT_EQ(log, (std::vector<std::string>{"step tempo 40", "step fast 0"}));
    EXPECT_TRUE(node->IsActing(kChannelAny));
    node->SetTempo(1);
    root.Update(40);
    EXPECT_EQ(node->GetAction(CDecorNode::ESlot::kZoom), nullptr);
    EXPECT_EQ(log.back(), "end fast");

    // An enter effect that refuses to begin leaves the running one.
    log.clear();
    CFakeCommand enter(kCommandEnterExit, &log, "enter", 100);
    node->ApplyCommand(enter);
    CFakeCommand refused(kCommandEnterExit, &log, "refused", 100);
    refused.acceptsBegin = false;
    node->ApplyCommand(refused);
    EXPECT_NE(node->GetAction(CDecorNode::ESlot::kEnterExit), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"begin enter", "step enter 0", "begin refused"}));

    // Kind 2 executes at once; unknown kinds are ignored.
    bool executed = false;
    CFakeCommand now(kCommandExecute, &log, "now", 0);
    now.execute = [&](CDecor& d) { executed = &d == node; };
    EXPECT_TRUE(node->ApplyCommand(now));
    EXPECT_TRUE(executed);
    CFakeCommand other(kCommandColor, &log, "color", 10);
    node->ApplyCommand(other);
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin color"), 0);

    // Release ends the rest in slot order.
    log.clear();
    node->Release();
    EXPECT_EQ(log, (std::vector<std::string>{"end enter", "end tempo"}));
}

TEST(DecorTime, SilentSubtreesAreHiddenFromTreeQueries) {
    std::vector<std::string> log;
    CDecorNode root;
    CDecorNode* quiet = AddNode(root, "quiet");
    CDecorNode* inner = AddNode(*quiet, "inner");
    CFakeCommand move(kCommandPosition, &log, "m", 70);
    inner->ApplyCommand(move);
    EXPECT_TRUE(root.IsActingTree(kChannelAny, true));
    quiet->SetSilent(true);
    EXPECT_FALSE(root.IsActingTree(kChannelAny, true));
    EXPECT_TRUE(root.IsActingTree(kChannelAny, false));
    EXPECT_TRUE(root.IsActionStartedTree(kChannelPosition, false));
    EXPECT_EQ(root.GetRestActionTimeTree(kChannelAny), 0u);
}

// Destroying or detaching siblings from an update, a begin-frame or an
// action callback: no sibling loses its turn and nothing is freed early.
TEST(DecorTime, ChildLoopsSurviveDestructionAndDetachment) {
    struct Case {
        const char* what;
        bool detach;
        bool inBeginFrame;
    };
    for (const Case& c : {Case{"destroy in update", false, false}, Case{"detach in update", true, false},
                          Case{"destroy in begin frame", false, true}, Case{"detach in begin frame", true, true}}) {
        CDecorNode root;
        std::vector<CClockNode*> nodes;
        for (const char* name : {"a", "b", "c", "d"}) {
            auto* node = new CClockNode;
            root.AddChild(name, node);
            nodes.push_back(node);
        }
        CDecor* detached = nullptr;
        std::function<void()> strike = [&] {
            if (c.detach) {
                detached = root.DetachChild("b");
                root.DetachChild("a"); // itself, while it runs
                delete root.DetachChild("c"); // freed at once by its taker
                root.AddChild("a", nodes[0]);
            } else {
                root.DestroyByPath("b,a,c");
            }
        };
        bool fired = false;
        auto once = [&] {
            if (fired) return;
            fired = true;
            strike();
        };
        if (c.inBeginFrame) {
            nodes[0]->onBeginFrame = once;
            root.BeginFrame();
            EXPECT_EQ(nodes[3]->frames, 1) << c.what;
        } else {
            nodes[0]->onUpdate = once;
            root.Update(10);
            EXPECT_EQ(nodes[3]->received, std::vector<uint32_t>{10}) << c.what;
            EXPECT_TRUE(nodes[1]->received.empty()) << c.what;
        }
        delete detached;
        root.BeginFrame();
        root.Update(5);
        EXPECT_EQ(nodes[3]->received.back(), 5u) << c.what;
    }
}

// A child that renames itself, or empties its parent, from its update: the
// walk goes on after the name it visited, which the map no longer holds.
TEST(DecorTime, ChildLoopsGoOnAfterTheVisitedNameLeavesTheMap) {
    struct Case {
        const char* what;
        bool clear;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"rename", false, {"a", "b", "c", "d"}}, Case{"clear", true, {"a"}}}) {
        for (const bool skipping : {true, false}) {
            CDecor::SetFramePassSkipping(skipping);
            CDecorNode root;
            std::vector<std::string> order;
            // Names longer than a string keeps inline, so a name read after
            // its entry was freed is caught.
            const std::string tail = std::string(40, '-');
            for (const char* name : {"a", "b", "c", "d"}) {
                auto* node = new CClockNode;
                node->onUpdate = [&order, name] { order.push_back(name); };
                root.AddChild(name + tail, node);
            }
            auto* first = static_cast<CClockNode*>(root.FindChild("a" + tail));
            bool fired = false;
            first->onUpdate = [&] {
                order.push_back("a");
                if (fired) return;
                fired = true;
                if (c.clear) root.Destroy();
                else root.RenameChild(first, "0" + tail);
            };
            root.Update(10);
            EXPECT_EQ(order, c.expected) << c.what << (skipping ? " skipping" : "");
            CDecor::SetFramePassSkipping(true);
        }
    }
}

TEST(DecorTime, ActionThatDestroysItsDecorDuringAStep) {
    std::vector<std::string> log;
    CDecorNode root;
    CDecorNode* node = AddNode(root, "n");
    CDecorNode* sibling = AddNode(root, "m");
    CFakeCommand doom(kCommandPosition, &log, "doom", 20, [&](CDecor& d, double progress) {
        if (progress > 0) root.DestroyByPath("n,m");
    });
    node->ApplyCommand(doom);
    root.Update(10);
    EXPECT_TRUE(root.IsRemovedChild(node));
    EXPECT_TRUE(root.IsRemovedChild(sibling));
    root.BeginFrame(); // deletes both; the action ends in the release
    EXPECT_EQ(log.back(), "end doom");
}
} // namespace

namespace {
// A hit test whose callback destroys every sibling and detaches itself.
TEST(DecorTime, HitTestSurvivesDestructionInItsCallbacks) {
    class CStriker : public CDecorNode {
    public:
        explicit CStriker(std::function<void()> strike) : m_strike(std::move(strike)) {}
        bool HitTestSelf(double, double, const CDrawState&, bool) override {
            ++calls;
            if (m_strike) std::exchange(m_strike, nullptr)();
            return false;
        }
        int calls = 0;

    private:
        std::function<void()> m_strike;
    };
    CDecorNode root;
    root.Activate();
    root.Show();
    CDecor* detached = nullptr;
    std::vector<CStriker*> strikers;
    for (const char* name : {"a", "b", "c", "d"}) {
        auto* striker = new CStriker(nullptr);
        AddShown(root, name, striker);
        strikers.push_back(striker);
    }
    auto* top = AddShown(root, "top", new CStriker([&] {
                             root.DestroyByPath("a,b,c");
                             detached = root.DetachChild("top");
                         }));
    EXPECT_FALSE(root.HitTestTree(0, 0, CDrawState(), true));
    EXPECT_EQ(top->calls, 1);
    EXPECT_EQ(strikers[3]->calls, 1); // the survivor is still tried
    delete detached;
    root.BeginFrame();
    EXPECT_EQ(root.GetChildren().size(), 1u);
}
} // namespace
