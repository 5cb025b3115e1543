// The replay after a load: a played story's labels and choices recorded,
// then replayed from the head on a fresh node up to the saved position; a
// changed story stops the replay at the first difference; a position that
// never comes or a record of a million labels costs bounded work.
#include "AdvNodeTestSupport.h"

#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "support/BoundedCost.h"
#include "support/CAdvPageBuilder.h"

#include <random>

namespace {

constexpr const char* kReplayStory = "ZELGame/Story/Replay.txt";

std::unique_ptr<CAdvCallHook> Pause(int32_t time) {
    CCommand call("Pause");
    call.AddIntParam("time", time);
    return std::make_unique<CAdvCallHook>(CPath(kAdvSupportScript), call);
}

// A story of `labels` segments, each a label, a backlog line and a pause;
// with `changed`, the label after `changed` carries another number; with
// `flips`, each segment then opens a flip (traced unless skipped).
std::unique_ptr<CScriptProgram> Story(int labels, int changed = -1, bool flips = false) {
    CAdvPageBuilder builder(kReplayStory);
    builder.Page("Main");
    for (int i = 0; i < labels; ++i) {
        if (i == changed) {
            builder.Segment().Add(std::make_unique<CAdvLabel>(100 + i)).Segment();
        } else {
            builder.Label("L" + std::to_string(i));
        }
        builder.Add(std::make_unique<CAdvLogText>("", "line " + std::to_string(i)));
        if (flips) builder.Add(std::make_unique<CAdvFlipBegin>());
        builder.Add(Pause(50));
    }
    builder.Add(Pause(1000000));
    return builder.Build();
}

std::vector<int32_t> Labels(const CAdvData& data) {
    std::vector<int32_t> labels;
    for (const auto& entry : data.entries) {
        if (entry->Kind() == 1) labels.push_back(static_cast<const CAdvDataLabelEntry&>(*entry).value);
    }
    return labels;
}

class AdvReplayTest : public CAdvNodeTest {
protected:
    void SetUp() override {
        CAdvNodeTest::SetUp();
        owner.traceNotices = false;
    }
    // Plays until the story record holds `labels` labels; the saved copy.
    CAdvData PlayTo(size_t labels) {
        for (int i = 0; i < 2000 && user.current.adv.entries.size() < labels; ++i) Frame();
        EXPECT_EQ(user.current.adv.entries.size(), labels);
        return user.current.adv;
    }
    // A fresh play of the same story replayed to `saved`.
    void LoadAndReplay(const CAdvData& saved, std::unique_ptr<CScriptProgram> story) {
        user.current.adv.Clear();
        user.current.backlog.Clear();
        CAdvScriptNode* old = node;
        stage->GetRoot().DestroyByPath("Game");
        (void)old;
        MakeNode(kReplayStory, std::move(story)).Start(CPath(kReplayStory), CCommand("Main"));
        player.Replay(saved, false);
    }
};

} // namespace

TEST_F(AdvReplayTest, ReplayReachesTheSavedPositionAndStops) {
    std::mt19937 random(61);
    for (int round = 0; round < 4; ++round) {
        const int labels = 3 + static_cast<int>(random() % 6);
        const size_t savedAt = 1 + random() % static_cast<size_t>(labels);
        user.current.adv.Clear();
        user.current.backlog.Clear();
        MakeNode(kReplayStory, Story(labels)).Start(CPath(kReplayStory), CCommand("Main"));
        const CAdvData saved = PlayTo(savedAt);
        ASSERT_GE(saved.position, 0);
        EXPECT_FALSE(user.current.backlog.entries.empty());

        LoadAndReplay(saved, Story(labels));
        EXPECT_FALSE(player.IsReplaying());
        EXPECT_EQ(Labels(user.current.adv), Labels(saved)) << round;
        EXPECT_EQ(node->GetPosition(), saved.position) << round;
        // Lines replayed are not logged again: the loaded backlog stands.
        EXPECT_TRUE(user.current.backlog.entries.empty());
        // Play goes on from there as before.
        for (int i = 0; i < 30; ++i) Frame();
        if (static_cast<int>(savedAt) < labels) {
            EXPECT_GT(user.current.adv.entries.size(), saved.entries.size()) << round;
        }
        stage->GetRoot().DestroyByPath("Game");
        node = nullptr;
    }
}

// The saved segment itself is played for the reader, not skipped: what it
// does after its already-logged line (here a flip, which a skip leaves out;
// in a story the message's wait) happens once, in the replay's last frame,
// and the line is not logged a second time.
TEST_F(AdvReplayTest, SavedSegmentPlaysForTheReaderAfterTheReplay) {
    for (size_t savedAt : {size_t{1}, size_t{3}, size_t{5}}) {
        user.current.adv.Clear();
        user.current.backlog.Clear();
        MakeNode(kReplayStory, Story(5, -1, true)).Start(CPath(kReplayStory), CCommand("Main"));
        const CAdvData saved = PlayTo(savedAt);
        EXPECT_EQ(trace.Take().size() >= savedAt, true);
        LoadAndReplay(saved, Story(5, -1, true));
        EXPECT_FALSE(player.IsReplaying());
        EXPECT_FALSE(owner.IsSkip());
        Lines flips;
        for (const std::string& line : trace.Take()) {
            if (line.find("FlipBegin") != std::string::npos) flips.push_back(line);
        }
        EXPECT_EQ(flips.size(), 1u) << savedAt;
        EXPECT_EQ(node->GetPosition(), saved.position) << savedAt;
        EXPECT_TRUE(user.current.backlog.entries.empty()) << savedAt;
        stage->GetRoot().DestroyByPath("Game");
        node = nullptr;
    }
}

TEST_F(AdvReplayTest, ChangedLabelStopsTheReplayThere) {
    MakeNode(kReplayStory, Story(5)).Start(CPath(kReplayStory), CCommand("Main"));
    const CAdvData saved = PlayTo(4);
    LoadAndReplay(saved, Story(5, 2));
    EXPECT_FALSE(player.IsReplaying());
    // L0, L1 replayed; the third label differs and is recorded as played.
    EXPECT_EQ(Labels(user.current.adv), (std::vector<int32_t>{1, 2, 102}));
}

// A position that never comes (far past the end, or a record of a million
// labels the story never passes) ends the replay after its bound.
TEST_F(AdvReplayTest, HostileRecordsCostBoundedWork) {
    ExpectBoundedCost("replay of hostile records", [this] {
        CAdvData far;
        far.position = 1000000000;
        MakeNode(kReplayStory, Story(2)).Start(CPath(kReplayStory), CCommand("Main"));
        player.Replay(far, false);
        if (player.IsReplaying()) return 1;
        CAdvData many;
        many.position = 5;
        for (int i = 0; i < 1000000; ++i) many.AddLabelEntry(1 + i, 0);
        LoadAndReplay(many, Story(2));
        if (player.IsReplaying()) return 2;
        // The first label matched, the second did not: the replay stopped.
        if (Labels(user.current.adv) != std::vector<int32_t>{1, 2}) return 3;
        return 0;
    });
}
