/*
 * Checks the node's setters, coordinates, visibility, destruction, host notices and cloning on
 * small trees. AddNode attaches, activates and shows each child, and the tree owns it from then
 * on. Hooks, observers and the test host write what they are told into lists, so the tests fix the
 * order of the notices as well as their number. Destruction has two stages: the decor leaves the
 * child list and its script handles are cleared at once, but the parent keeps it until BeginFrame.
 */
#include "decor/CDecorNode.h"
#include "decor/DecorHooks.h"
#include "decor/DecorTestSupport.h"
#include "script/value/ValueTestSupport.h"
#include "support/CSceneTestHost.h"

#include <gtest/gtest.h>

namespace {
TEST(CDecorNode, SettersStoreClampedValuesAndSkipUnchangedOnes) {
    CDecorNode root;
    root.Activate();
    root.Show();
    CDecorNode* a = AddNode(root, "a", 10, 20);
    // Clears what adding the child left pending, so anything found below comes from the setters.
    root.CommitDirty();
    // Same values: no regions, not dirty.
    a->SetPosition(10, 20);
    a->SetScale(1, 1);
    a->SetAngle(0);
    a->SetOpacity(1);
    a->SetOrigin(0, 0);
    EXPECT_FALSE(a->IsDirty());
    EXPECT_TRUE(root.GetPendingRegions().IsEmpty());

    a->SetOpacity(1.5);
    EXPECT_EQ(a->GetOpacity(), 1.0);
    a->SetOpacity(-0.2);
    EXPECT_EQ(a->GetOpacity(), 0.0);
    EXPECT_TRUE(a->IsDirty() && a->IsChanged());

    struct Case {
        int32_t version;
        double wantX;
    };
    // Version 499 raises a negative scale to 0, while 604 keeps it. The two cases do not show
    // where between them the rule changes.
    for (const Case& c : {Case{499, 0.0}, Case{604, -1.0}}) {
        CDecorNode node;
        node.SetVersion(c.version);
        node.SetScale(-1, 1);
        EXPECT_EQ(node.GetScaleX(), c.wantX) << c.version;
        EXPECT_EQ(node.GetScaleY(), 1.0);
    }
}

TEST(CDecorNode, OriginMovesChildrenAndPropagationControlsInheritance) {
    CDecorNode root;
    CDecorNode* a = AddNode(root, "a");
    CDecorNode* child = AddNode(*a, "c", 5, 5);
    a->SetOrigin(10, 0);
    // The origin is taken off the children's stored positions, 5 - 10 = -5, and setting it back to
    // 0 restores the 5.
    EXPECT_EQ(child->GetX(), -5);
    EXPECT_EQ(child->GetY(), 5);
    EXPECT_TRUE(a->HasOrigin());
    a->SetOrigin(0, 0);
    EXPECT_EQ(child->GetX(), 5);
    EXPECT_FALSE(a->HasOrigin());

    a->SetPosition(100, 50);
    a->SetOpacity(0.5);
    // With only the third flag off, neither the placement nor the opacity of a reaches the child.
    a->SetPropagation(true, true, false, true);
    CDrawState global;
    child->GetGlobalDrawState(global);
    EXPECT_EQ(global.m[2][0], 5); // a's placement is not inherited
    EXPECT_EQ(global.opacity, 1.0);
    CDrawState own;
    a->GetGlobalTransformWithOrigin(own); // a still paints with its own
    EXPECT_EQ(own.m[2][0], 100);
    EXPECT_EQ(own.opacity, 0.5);
    a->SetPropagation(true, true, true, true);
    child->GetGlobalDrawState(global);
    EXPECT_EQ(global.m[2][0], 105);
    EXPECT_EQ(global.opacity, 0.5);
    double x = 1, y = 2;
    child->LocalToGlobal(x, y);
    // The point adds up through both levels: 1 + 5 + 100 = 106 and 2 + 5 + 50 = 57.
    EXPECT_EQ(x, 106);
    EXPECT_EQ(y, 57);
}

// Calls the enter hooks into a log.
class CHookNode : public CDecorNode {
public:
    explicit CHookNode(std::vector<std::string>* log) : m_log(log) {}
    void OnShow() override { m_log->push_back("show"); }
    void OnHide() override { m_log->push_back("hide"); }
    void OnEnterBegin(uint32_t ms) override { m_log->push_back("enterBegin " + std::to_string(ms)); }
    void OnEnterEnd(uint32_t ms) override { m_log->push_back("enterEnd " + std::to_string(ms)); }

private:
    // Borrowed, so the log must outlive the node; the test declares it ahead of the tree.
    std::vector<std::string>* m_log;
};

TEST(CDecorNode, ShowEntersOnceAndVisibilityFollowsAncestors) {
    std::vector<std::string> log;
    CDecorNode root;
    root.Activate();
    auto* a = new CHookNode(&log);
    root.AddChild("a", a);
    a->Activate();
    CDecorNode* b = AddNode(*a, "b");
    a->Show();
    a->Show();
    // The second Show adds nothing to the log.
    EXPECT_EQ(log, (std::vector<std::string>{"show", "enterBegin 0", "enterEnd 0"}));
    EXPECT_FALSE(a->IsVisible()); // the root was never entered
    root.Show();
    EXPECT_TRUE(a->IsVisible() && b->IsVisible());
    a->SetEntered(false, false);
    EXPECT_FALSE(a->IsVisible() || b->IsVisible());
    // Hiding a leaves b's own entered state alone, so b is visible again as soon as a is.
    EXPECT_TRUE(b->IsEntered());
    a->SetEntered(true, true);
    EXPECT_TRUE(b->IsVisible());
    // Hide and show are the last two entries, side by side: SetEntered runs neither of the enter
    // hooks.
    EXPECT_EQ(log.back(), "show");
    EXPECT_EQ(log[log.size() - 2], "hide");
}

TEST(CDecorNode, DestroyTellsObserversAndKeepsTheDecorUntilBeginFrame) {
    InstallDecorHooks();
    std::vector<std::string> log;
    CDecorNode root;
    CDecorNode* a = AddNode(root, "a");
    CDecorNode* b = AddNode(*a, "b");
    CRecordingObserver first(&log, "first");
    CRecordingObserver second(&log, "second");
    // The first removes the second and itself while it is told.
    first.onDestroyed = [&](CDecor* decor) {
        // Changes the observer list while it is being walked. The second is still to be told at
        // this point, so it must be skipped.
        decor->RemoveObserver(&second);
        decor->RemoveObserver(&first);
    };
    a->AddObserver(&first);
    a->AddObserver(&second);
    CDecorRef handleA(a);
    CDecorRef handleB(b);
    root.DestroyByPath("a");
    // All observers hear of the detaching before any hears of the destruction, and the removed
    // second gets no destroyed notice.
    EXPECT_EQ(log, (std::vector<std::string>{"detaching first", "detaching second", "destroyed first"}));
    EXPECT_FALSE(handleA.IsValid());
    // Destroying a also clears the handles to its descendants.
    EXPECT_FALSE(handleB.IsValid());
    EXPECT_TRUE(root.GetChildren().empty());
    // The pointer a may still be used here, because the parent holds the decor among its removed
    // children; after BeginFrame it may not.
    EXPECT_TRUE(root.IsRemovedChild(a));
    EXPECT_TRUE(a->IsPaused());
    root.BeginFrame();
    EXPECT_EQ(root.GetRemovedChildCount(), 0u);
}

TEST(CDecorNode, DeletingAnUndestroyedDecorClearsItsHandles) {
    InstallDecorHooks();
    auto* root = new CDecorNode;
    CDecorRef handle(root);
    ASSERT_TRUE(handle.IsValid());
    // No Destroy came first, so deletion alone has to clear the handle, which would otherwise
    // point at freed memory.
    delete root;
    EXPECT_FALSE(handle.IsValid());
}

TEST(CDecorNode, ForbiddenDestroyIsFatalAfterTheObserversWereTold) {
    std::vector<std::string> log;
    CDecorNode root;
    CDecorNode* a = AddNode(root, "a");
    CRecordingObserver observer(&log, "o");
    a->AddObserver(&observer);
    a->SetDestroyForbidden(true);
    ExpectFatal([&] { a->Destroy(); }, 20033, 180);
    // There is no detaching entry, as Destroy was called on the decor itself and not through its
    // parent.
    EXPECT_EQ(log, std::vector<std::string>{"destroyed o"});
    // Lifted before root goes out of scope, so that the ban no longer holds when the tree is torn
    // down.
    a->SetDestroyForbidden(false);
}

TEST(CDecorNode, HostsAreToldAndPassedDown) {
    CSceneTestHost host(64, 48);
    // Drops the notices from the host's own set-up.
    host.notices.clear();
    CDecorNode* a = AddNode(host.Root(), "a");
    CDecorNode* b = AddNode(*a, "b");
    EXPECT_EQ(b->GetHost(), &host);
    EXPECT_EQ(b->GetRootHost(), &host);
    b->SetReportDestroy(true);
    host.Root().DestroyByPath("a");
    // Only b asked for destroy reports, so a leaves none, and b's arrives twice. Names are full
    // paths from the root.
    EXPECT_EQ(host.notices, (std::vector<std::string>{"activated a", "activated a/b", "destroyed a/b", "destroyed a/b"}));
    CDecorNode detached;
    detached.Activate();
    EXPECT_EQ(detached.GetHost(), nullptr);
}

TEST(CDecorNode, CloneCopiesFieldsIntoAFreshNode) {
    CDecorNode prototype(3, 4, 7);
    prototype.SetTempo(0.5);
    prototype.SetHitMode(kHitRect);
    prototype.SetSilent(true);
    // Clone hands over a raw pointer that the caller owns.
    std::unique_ptr<CDecor> clone(prototype.Clone());
    EXPECT_EQ(clone->GetClassId(), kClassNode);
    EXPECT_EQ(clone->GetX(), 3);
    EXPECT_EQ(clone->GetDepth(), 7);
    EXPECT_EQ(clone->GetTempo(), 0.5);
    EXPECT_EQ(clone->GetHitMode(), kHitRect);
    EXPECT_TRUE(clone->IsSilent());
}
} // namespace
