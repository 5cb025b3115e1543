#include "decor/CDecorNode.h"
#include "decor/DecorTestSupport.h"
#include "script/value/CCommand.h"
#include "script/value/ValueTestSupport.h"
#include "support/CSceneTestHost.h"
#include "support/DirtySceneCheck.h"

#include <gtest/gtest.h>

namespace {
// root: a (x, y), b (x), c, plus a decor named "*" under b only when asked.
class CTreeFixture : public ::testing::Test {
protected:
    CTreeFixture() {
        root.Activate();
        root.Show();
        a = AddNode(root, "a");
        b = AddNode(root, "b");
        c = AddNode(root, "c");
        ax = AddNode(*a, "x");
        ay = AddNode(*a, "y");
        bx = AddNode(*b, "x");
    }
    std::string Names(const std::vector<CDecor*>& list) {
        std::string text;
        for (CDecor* decor : list) text += (text.empty() ? "" : " ") + decor->GetFullName();
        return text;
    }
    std::string Collect(CDecor& base, const std::string& path) {
        std::vector<CDecor*> list;
        base.CollectByPath(path, list);
        return Names(list);
    }

    std::vector<std::string> log; // outlives the actions the tree ends
    CDecorNode root;
    CDecorNode *a, *b, *c, *ax, *ay, *bx;
};

TEST_F(CTreeFixture, FindAndCollectByPath) {
    struct Find {
        const char* path;
        CDecor* want;
    };
    const Find finds[] = {{"", a},        {".", a},       {"./.", a},  {"..", &root}, {"../b", b},
                          {"x/../y", ay}, {"*", nullptr}, {"z", nullptr}, {"x/z", nullptr}};
    for (const Find& f : finds) EXPECT_EQ(a->FindByPath(f.path), f.want) << f.path;
    EXPECT_EQ(root.FindByPath(".."), nullptr);
    EXPECT_EQ(root.FindChild("a/x"), ax);
    EXPECT_EQ(root.FindChild("./a"), nullptr); // "." is an ordinary name here

    struct Case {
        const char* path;
        const char* want;
    };
    const Case cases[] = {
        {"*", "a b c"},
        {"b,a,a", "a b"},
        {"*/x", "a/x b/x"},
        {"a,a/x", "a a/x"},
        {" c , a/* ", "a/x a/y c"},
        {"a/*,b", "a/x a/y b"},
        {"missing,c", "c"},
        {"", ""}, // the root's own full name is empty
        {"?", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Collect(root, c.path), c.want) << c.path;
    EXPECT_EQ(Collect(*a, "../b/x"), "b/x");
    EXPECT_EQ(Collect(*a, ".."), "");
    EXPECT_EQ(Collect(*a, "."), "a");
}

TEST_F(CTreeFixture, BroadcastQueriesAndCommands) {
    EXPECT_TRUE(root.ExistsByPath("*"));
    EXPECT_TRUE(root.ExistsByPath("a/y"));
    EXPECT_FALSE(root.ExistsByPath("a/q,q"));
    CFakeCommand move(kCommandPosition, &log, "move", 100);
    root.ApplyCommandByPath("*/x", move);
    EXPECT_EQ(log, (std::vector<std::string>{"begin move", "step move 0", "begin move", "step move 0"}));
    EXPECT_TRUE(root.IsActingByPath("a", kChannelPosition, true));
    EXPECT_TRUE(root.IsActingByPath("*", kChannelAny, true));
    EXPECT_FALSE(root.IsActingByPath("c", kChannelAny, true));
    EXPECT_EQ(root.GetRestActionTimeByPath("a,b", kChannelPosition), 100u);
    a->SetSilent(true);
    EXPECT_FALSE(root.IsActingByPath("a", kChannelPosition, true));
    EXPECT_TRUE(root.IsActingByPath("a", kChannelPosition, false));
    EXPECT_EQ(root.GetRestActionTimeByPath("a", kChannelPosition), 0u);
    EXPECT_TRUE(root.IsActionStartedByPath("b/x", kChannelPosition, true));
}

TEST_F(CTreeFixture, DestroyByPath) {
    root.DestroyByPath("q");
    EXPECT_EQ(root.GetChildren().size(), 3u);
    a->DestroyByPath("");
    EXPECT_TRUE(root.IsRemovedChild(a));
    b->DestroyByPath(".");
    EXPECT_TRUE(root.IsRemovedChild(b));
    root.DestroyByPath("."); // no parent: left alone
    EXPECT_EQ(Collect(root, "*"), "c");
}

TEST_F(CTreeFixture, StructureFaultsAreFatal) {
    struct Case {
        const char* path;
        int line;
    };
    const Case cases[] = {{"a*", 454}, {"q/r", 512}, {"a", 477}, {"a/x", 477}};
    for (const Case& c : cases) {
        CDecorNode orphan;
        ExpectFatal([&] { root.AddChild(c.path, &orphan); }, 20036, c.line);
    }
    CDecorNode orphan;
    ExpectFatal([&] { root.AddChild("..", &orphan); }, 20036, 462);
    ExpectFatal([&] { root.GetChildName(&orphan); }, 20036, 1253);
    CDrawState state;
    double x, y;
    ExpectFatal([&] { root.GetTransformByPath("a/*", state); }, 20036, 1430);
    ExpectFatal([&] { root.GetTransformByPath("a/q", state); }, 20036, 1440);
    ExpectFatal([&] { root.GetPositionByPath("*", x, y); }, 20036, 1497);
    ExpectFatal([&] { root.GetPositionByPath("q", x, y); }, 20036, 1507);
    ExpectFatal([&] { root.GetBaseDecor(5); }, 20033, 828);
    ExpectFatal([&] { root.RenameByPath("a/x", "b/z"); }, 20036, 1146);
    ExpectFatal([&] { root.MoveToParent("a", "q/a"); }, 20036, 1172);
    ExpectFatal([&] { root.MoveToParent("a", "a/x/a"); }, 20036, 1188);
    ExpectFatal([&] { root.MoveToParent("a/x", "b/x"); }, 20036, 1192);
}

// The tree's depth is bounded where it grows (Create by a long path from a
// deep base, Rejoin of a deep subtree under a deep node), with the box of a
// script nested too deeply; a refused move leaves both trees as they were.
TEST_F(CTreeFixture, TreesGrowNoDeeperThanTheBound) {
    // A chain of `levels` nodes under `top`; its last node.
    const auto chain = [](CDecor& top, int levels) {
        CDecor* at = &top;
        for (int i = 0; i < levels; ++i) at = AddNode(*at, "n");
        return at;
    };
    constexpr int kBound = 512;
    CDecor* deepA = chain(*c, kBound - 2); // root, c and 510 more: the last at level 511
    AddNode(*deepA, "last");               // level 512: the bound itself
    CDecorNode extra;
    ExpectFatal([&] { deepA->FindChild("last")->AddChild("over", &extra); }, 20576, 300, "Script Error");

    // b/x (level 2) gets a chain of 450 below it; c's chain has a node at
    // every level. Under the node at level 62 its bottom would be at 513.
    chain(*bx, 450);
    const auto chainPath = [](int levels) {
        std::string path = "c";
        for (int i = 0; i < levels; ++i) path += "/n";
        return path;
    };
    ExpectFatal([&] { root.MoveToParent("b/x", chainPath(61) + "/x"); }, 20576, 300, "Script Error");
    EXPECT_EQ(bx->GetParent(), b); // refused: still where it was
    EXPECT_EQ(root.FindByPath(chainPath(61) + "/x"), nullptr);
    root.MoveToParent("b/x", chainPath(60) + "/x"); // its bottom at 512: taken
    EXPECT_EQ(bx->GetParent(), root.FindByPath(chainPath(60)));
}

TEST_F(CTreeFixture, AddChildThroughPathsTakesVersionAndHosts) {
    root.SetVersion(450);
    auto* deep = new CDecorNode;
    a->AddChild("../b/x/deep", deep);
    EXPECT_EQ(deep->GetFullName(), "b/x/deep");
    EXPECT_EQ(deep->GetVersion(), 604); // its parent's version
    auto* direct = new CDecorNode;
    root.AddChild("d", direct);
    EXPECT_EQ(direct->GetVersion(), 450);
    EXPECT_FALSE(direct->IsActive()); // attaching does not activate
}

TEST_F(CTreeFixture, RenameAndMoveTellTheHost) {
    CSceneTestHost host(64, 48);
    CDecorNode* p = AddNode(host.Root(), "p");
    CDecorNode* q = AddNode(host.Root(), "q");
    CDecorNode* item = AddNode(*p, "item");
    host.notices.clear();
    host.Root().MoveToParent("p/item", "q/thing");
    EXPECT_EQ(item->GetParent(), q);
    EXPECT_EQ(item->GetFullName(), "q/thing");
    host.Root().RenameByPath("q/thing", "q/other");
    EXPECT_EQ(host.notices, (std::vector<std::string>{"renamed q/thing <- p/item", "renamed q/other <- q/thing"}));

    // Its own name: nothing below version 600, fatal from 600 on.
    q->SetVersion(599);
    q->RenameChild(item, "other");
    EXPECT_EQ(item->GetName(), "other");
    q->SetVersion(600);
    ExpectFatal([&] { q->RenameChild(item, "other"); }, 20036, 1064);
}

TEST_F(CTreeFixture, DepthOrder) {
    auto order = [&]() {
        std::string text;
        for (CDecor* d : root.GetDrawList()) text += d->GetName();
        return text;
    };
    EXPECT_EQ(order(), "abc"); // equal depths in arrival order
    a->SetDepth(0);            // the current depth: raised above its equals
    EXPECT_EQ(order(), "bca");
    c->SetDepth(-1);
    EXPECT_EQ(order(), "cba");
    CDecor::PlaceChildBefore(&root, a, b);
    EXPECT_EQ(order(), "cab");
    EXPECT_EQ(a->GetDepth(), b->GetDepth());
    auto* d = new CDecorNode(0, 0, -1);
    root.AddChild("d", d);
    EXPECT_EQ(order(), "cdab");
}

TEST_F(CTreeFixture, PathGeometry) {
    a->SetPosition(10, 20);
    ax->SetPosition(1, 2);
    a->SetScale(2, 2);
    double x = 0, y = 0;
    root.GetPositionByPath("a/x", x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 24);
    CDrawState state;
    root.GetTransformByPath("a/x", state);
    double px = 1, py = 1;
    state.TransformPoint(px, py);
    EXPECT_EQ(px, 14);
    EXPECT_EQ(py, 26);
}

TEST_F(CTreeFixture, DetachKeepsTheDecorAlive) {
    CRecordingObserver observer(&log, "x");
    ax->AddObserver(&observer);
    CDecor* detached = root.DetachChild("a/x");
    ASSERT_EQ(detached, ax);
    EXPECT_EQ(log, std::vector<std::string>{"detaching x"});
    EXPECT_EQ(ax->GetParent(), nullptr);
    EXPECT_TRUE(ax->IsPaused());
    EXPECT_EQ(root.DetachChild("a/x"), nullptr);
    c->AddChild("x", detached);
    EXPECT_EQ(detached->GetFullName(), "c/x");
    ax->RemoveObserver(&observer);
}

TEST_F(CTreeFixture, SendCommandsByPath) {
    class CListener : public CDecorNode {
    public:
        void Command(const CCommand& command) override { received.push_back(command.GetName()); }
        std::vector<std::string> received;
    };
    auto* listener = new CListener;
    b->AddChild("l", listener);
    root.SendCommandTextByPath("*/l", "Ping");
    root.SendCommandByPath("b/l,b/l", CCommand("Pong"));
    EXPECT_EQ(listener->received, (std::vector<std::string>{"Ping", "Pong"}));
}
} // namespace

// A decor takes the visibility of the parent it moves to: under a hidden
// one it hides (and hides nothing behind it), out of it it shows again; a
// dirty frame after each move equals a full redraw.
TEST(DecorMoves, AMovedDecorIsShownOnlyWhereItsNewParentIs) {
    std::mt19937 random(311);
    CSceneTestHost host(96, 64, 0xFF203040u);
    AddShown(host.Root(), "back", NoisePicture(random, 0, 0, 0, 96, 64, false));
    CDecorNode* hidden = AddNode(host.Root(), "hidden", 0, 0, 1);
    hidden->SetEntered(false, false);
    CDecor* front = AddShown(host.Root(), "front", NoisePicture(random, 10, 8, 1, 48, 40, false));
    host.RunFrame(16);
    const uint32_t shown = host.Picture().GetRow(20)[20];
    host.Root().MoveToParent("front", "hidden/front");
    EXPECT_FALSE(front->IsVisible());
    host.RunFrame(16);
    EXPECT_TRUE(MatchesFullRedraw(host));
    EXPECT_NE(host.Picture().GetRow(20)[20], shown);
    host.Root().MoveToParent("hidden/front", "front");
    EXPECT_TRUE(front->IsVisible());
    host.RunFrame(16);
    EXPECT_TRUE(MatchesFullRedraw(host));
    EXPECT_EQ(host.Picture().GetRow(20)[20], shown);
}
