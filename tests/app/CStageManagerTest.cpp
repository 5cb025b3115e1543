/*
 * Drives the stage manager through push, replace, pop and stop with stages that write each
 * callback into a shared log. Comparing the whole log fixes both the callbacks and their order. A
 * stage that is left is disposed at once but deleted later, when DestroyPending or Stop runs. A
 * counting store takes the place of the share store, so the tests can also see when a switch saves
 * and what a failed save does.
 */
#include "support/AppTestSupport.h"
#include "engine/CShareStore.h"
#include "engine/CStageManager.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

// A share store that counts its writes and can be told to fail.
class CCountingStore : public CShareStore {
public:
    bool changed = false;
    int saveResult = 0;
    std::vector<std::string> saved;
    bool HasChanged() const override { return changed; }
    // Records the path before the result counts, so failed attempts are in the list too. Only a
    // successful save clears the changed flag.
    int Save(const std::string& path) override {
        saved.push_back(path);
        if (saveResult == 0) changed = false;
        return saveResult;
    }
    int Load(const std::string&) override { return 0; }
};

class StageManagerTest : public ::testing::Test {
protected:
    void SetUp() override { SetShareStore(&store); }
    void TearDown() override {
        // Stops first, while the store is still set and the log still exists, since deleting
        // stages writes to the log. The switched flag lives outside the fixture and is cleared so
        // that the next test does not inherit it.
        manager.Stop();
        SetShareStore(nullptr);
        ClearStageSwitched();
    }
    CLogStage* Make(const char* name) { return new CLogStage(name, log); }
    // The log from now on.
    void Mark() { log.clear(); }

    std::vector<std::string> log;
    CCountingStore store;
    CStageManager manager;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(StageManagerTest, PushAndPopHandTheResultDownAndDeleteAtTheNextPass) {
    CLogStage* a = Make("A");
    manager.StartFirstStage(a);
    EXPECT_EQ(manager.GetCount(), 3u); // mouse hook, key translator, stage A
    manager.PushStage(Make("B"));
    EXPECT_EQ(log, (Log{"A:Enter", "A:Refresh", "A:Suspend", "B:Enter", "B:Refresh"}));
    EXPECT_EQ(manager.GetSuspendedCount(), 1u);
    EXPECT_TRUE(IsStageSwitched());

    Mark();
    EXPECT_EQ(manager.PopStage("GoTitle"), 0);
    EXPECT_EQ(log, (Log{"A:AcceptReturn GoTitle", "A:BeforeReturn GoTitle", "B:Suspend", "B:OnDispose", "A:Resume",
                        "A:Refresh", "A:OnCalleeReturned stage GoTitle"}));
    EXPECT_EQ(manager.GetCurrentStage(), a);
    EXPECT_EQ(manager.GetPendingCount(), 1u); // B lives until the next pass

    Mark();
    manager.DestroyPending();
    EXPECT_EQ(log, (Log{"B:Teardown", "B:Deleted"}));
    EXPECT_EQ(manager.GetCount(), 3u); // A again, B gone
}

TEST_F(StageManagerTest, ReplaceKeepsTheSuspendedAndSwitchesQueueInOrder) {
    manager.StartFirstStage(Make("A"));
    manager.PushStage(Make("B"));
    manager.ReplaceStage(Make("C"));
    manager.ReplaceStage(Make("D"));
    // B and C were each replaced and now wait for deletion, while A stays suspended below D.
    EXPECT_EQ(manager.GetSuspendedCount(), 1u);
    Mark();
    manager.DestroyPending();
    EXPECT_EQ(log, (Log{"B:Teardown", "B:Deleted", "C:Teardown", "C:Deleted"}));
}

TEST_F(StageManagerTest, PopWithoutCallerOrRefusedChangesNothing) {
    CLogStage* a = Make("A");
    manager.StartFirstStage(a);
    store.changed = true;
    // Cleared after the first stage has started, so the check below speaks for the failed pop
    // alone.
    ClearStageSwitched();
    EXPECT_EQ(manager.PopStage("Load"), 1);
    EXPECT_TRUE(store.saved.empty()); // nothing below: no write either
    EXPECT_FALSE(IsStageSwitched());

    CLogStage* b = Make("B");
    manager.PushStage(b);
    a->acceptReturns = false;
    // PopStage returns 0 when it switched, 1 with no stage below and 2 when the stage below
    // refuses. After a refusal B is neither suspended nor pending.
    EXPECT_EQ(manager.PopStage("Load"), 2);
    EXPECT_EQ(manager.GetCurrentStage(), b);
    EXPECT_EQ(manager.GetSuspendedCount(), 1u);
    EXPECT_EQ(manager.GetPendingCount(), 0u);
}

TEST_F(StageManagerTest, ShareFileWrittenOncePerSwitchOnlyWhenChanged) {
    manager.StartFirstStage(Make("A"));
    manager.PushStage(Make("B"));
    EXPECT_TRUE(store.saved.empty());
    store.changed = true;
    manager.PushStage(Make("C"));
    // Pushing C saved and cleared the flag, so this switch writes nothing. The pop after the next
    // change makes the second write.
    manager.ReplaceStage(Make("D"));
    store.changed = true;
    manager.PopStage("");
    ASSERT_EQ(store.saved.size(), 2u);
    EXPECT_NE(store.saved[0].find("Share.dat"), std::string::npos);

    // A share file that could not be created gets the save box and the
    // switch still happens; a failure the safe save told itself (a write,
    // a rename: its own box, with the system's error number) gets no
    // second box.
    manager.PushStage(Make("E"));
    CMessageBoxScript boxes;
    store.changed = true;
    store.saveResult = 1;
    EXPECT_EQ(manager.PopStage(""), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Save Error");
    EXPECT_NE(boxes.Shown()[0].text.find("-20678-196 [00000001]"), std::string::npos) << boxes.Shown()[0].text;
    store.changed = true;
    store.saveResult = 4;
    manager.PushStage(Make("F"));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // Two earlier saves plus the two failed ones; pushing E added none because nothing had
    // changed. The fourth entry shows that the push of F did try to save, although no box came up.
    EXPECT_EQ(store.saved.size(), 4u);
}

TEST_F(StageManagerTest, StopDeletesEveryStageAndLeavesEveryList) {
    manager.StartFirstStage(Make("A"));
    manager.PushStage(Make("B"));
    manager.PushStage(Make("C"));
    Mark();
    manager.Stop();
    // The current stage goes first, then the suspended ones from the bottom up. All three are
    // disposed before the first is deleted, and A and B get Suspend again although they were
    // already suspended.
    EXPECT_EQ(log, (Log{"C:Suspend", "C:OnDispose", "A:Suspend", "A:OnDispose", "B:Suspend", "B:OnDispose",
                        "C:Teardown", "C:Deleted", "A:Teardown", "A:Deleted", "B:Teardown", "B:Deleted"}));
    EXPECT_EQ(manager.GetCurrentStage(), nullptr);
    EXPECT_EQ(manager.GetCount(), 0u);
    manager.Stop(); // again: nothing left to do
}
