// The replay after a load: a played story's labels and choices recorded,
// then replayed from the head on a fresh node up to the saved position; a
// changed story stops the replay at the first difference; a position that
// never comes or a record of a million labels costs bounded work; figures
// set again and again while fast-forwarding end as a plain play left them.
#include "AdvNodeTestSupport.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "core/Timing.h"
#include "decor/CDecorNode.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/steps/LabelSteps.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/UserFileCodec.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/CGameScene.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "graphics/image/ImageFiles.h"
#include "script/runtime/CScriptThread.h"
#include "support/BoundedCost.h"
#include "support/CAdvPageBuilder.h"
#include "support/MessageBoxScript.h"
#include "support/PicturePixels.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace {

constexpr const char* kReplayStory = "ZELGame/Story/Replay.txt";

std::unique_ptr<CAdvCallHook> Pause(int32_t time) {
    CCommand call("Pause");
    call.AddIntParam("time", time);
    return std::make_unique<CAdvCallHook>(CPath(kAdvSupportScript), call);
}

// A story of `labels` segments, each a label, a backlog line and a pause;
// with `changed`, the label after `changed` carries another number; with
// `flips`, each segment then opens a flip (traced unless skipped); the
// segment `clears` clears the backlog after its line.
std::unique_ptr<CScriptProgram> Story(int labels, int changed = -1, bool flips = false, int clears = -1) {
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
        if (i == clears) builder.Add(std::make_unique<CAdvLogClear>());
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
    // A fresh play of the same story replayed to `saved`, its backlog cut
    // back to the lines before the saved position, as reading a save does.
    void LoadAndReplay(const CAdvData& saved, std::unique_ptr<CScriptProgram> story) {
        user.current.adv.Clear();
        user.current.backlog.Trim(user.current.playVariables.backlogLength);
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
        const size_t logged = user.current.backlog.entries.size();
        EXPECT_GT(logged, 0u);

        LoadAndReplay(saved, Story(labels));
        EXPECT_FALSE(player.IsReplaying());
        EXPECT_EQ(Labels(user.current.adv), Labels(saved)) << round;
        EXPECT_EQ(node->GetPosition(), saved.position) << round;
        // Lines replayed are not logged again; the saved one is, once.
        EXPECT_EQ(user.current.backlog.entries.size(), logged) << round;
        // Play goes on from there as before.
        for (int i = 0; i < 30; ++i) Frame();
        if (static_cast<int>(savedAt) < labels) {
            EXPECT_GT(user.current.adv.entries.size(), saved.entries.size()) << round;
        }
        stage->GetRoot().DestroyByPath("Game");
        node = nullptr;
    }
}

// The saved segment itself is played for the reader, not skipped, though
// it follows its position in the replay's last frame: its line is logged
// again (the loaded backlog ends before it) and what it does after (here a
// flip, which a skip leaves out; in a story the message's wait) happens
// once.
TEST_F(AdvReplayTest, SavedSegmentPlaysForTheReaderAfterTheReplay) {
    for (size_t savedAt : {size_t{1}, size_t{3}, size_t{5}}) {
        user.current.adv.Clear();
        user.current.backlog.Clear();
        MakeNode(kReplayStory, Story(5, -1, true)).Start(CPath(kReplayStory), CCommand("Main"));
        const CAdvData saved = PlayTo(savedAt);
        const size_t logged = user.current.backlog.entries.size();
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
        EXPECT_EQ(user.current.backlog.entries.size(), logged) << savedAt;
        stage->GetRoot().DestroyByPath("Game");
        node = nullptr;
    }
}

// The backlog after the load is the saved one: a clear on the replayed
// way is in it already and is not done again (it would wipe the lines
// logged after it).
TEST_F(AdvReplayTest, ReplayedBacklogOrdersAreNotDoneAgain) {
    const auto texts = [this] {
        std::vector<std::string> shown;
        for (const auto& entry : user.current.backlog.entries) shown.push_back(entry.text);
        return shown;
    };
    MakeNode(kReplayStory, Story(5, -1, false, 1)).Start(CPath(kReplayStory), CCommand("Main"));
    const CAdvData saved = PlayTo(4);
    const std::vector<std::string> logged = texts();
    ASSERT_EQ(logged, (std::vector<std::string>{"line 2", "line 3"}));
    LoadAndReplay(saved, Story(5, -1, false, 1));
    EXPECT_FALSE(player.IsReplaying());
    EXPECT_EQ(texts(), logged);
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
// labels the story never passes) ends the replay after its bound. The
// record is made before the measure starts: what is measured is the
// replay (the player's copy of the record included), not the test's own
// million entries.
TEST_F(AdvReplayTest, HostileRecordsCostBoundedWork) {
    CAdvData many;
    many.position = 5;
    for (int i = 0; i < 1000000; ++i) many.AddLabelEntry(1 + i, 0);
    ExpectBoundedCost("replay of hostile records", [this, &many] {
        CAdvData far;
        far.position = 1000000000;
        MakeNode(kReplayStory, Story(2)).Start(CPath(kReplayStory), CCommand("Main"));
        player.Replay(far, false);
        if (player.IsReplaying()) return 1;
        LoadAndReplay(many, Story(2));
        if (player.IsReplaying()) return 2;
        // The first label matched, the second did not: the replay stopped.
        if (Labels(user.current.adv) != std::vector<int32_t>{1, 2}) return 3;
        return 0;
    });
}

// A loop that only passes labels records each label once, however often
// it passes them, and a label jumping to itself meets the runaway-loop box,
// its record one entry long and its memory flat (it grew by one entry a
// pass: a gigabyte and a minute and a half before the box). The box comes
// at a hundredth of the step limit; the test lowers the limit tenfold so
// its child does 100,000 passes, not a million: the record and the memory
// show the fault as well, and a loaded machine cannot push the work past
// its bound. A loop that does something between its passes records every
// pass, and its replay after a load still reaches the saved pass.
TEST_F(AdvReplayTest, LabelLoopsRecordAPassOnlyWhenTheStoryMovedOn) {
    const auto loop = [](bool showsLine) {
        CAdvPageBuilder builder(kReplayStory);
        builder.Page("Main");
        builder.Label("Head").Add(std::make_unique<CAdvLogText>("", "head")).Add(Pause(50));
        builder.Label("Again");
        if (showsLine) {
            builder.Add(std::make_unique<CAdvLogText>("", "again")).Add(Pause(50));
        } else {
            builder.Label("Other");
        }
        builder.Add(std::make_unique<CLabelJumpStep>("Again"));
        return builder.Build();
    };
    ExpectBoundedCost("a label jumping to itself", [&] {
        SetInfiniteLoopStepLimit(kInfiniteLoopSteps / 10);
        MakeNode(kReplayStory, loop(false)).Start(CPath(kReplayStory), CCommand("Main"));
        const std::string codes = BoxCodes([&] {
            for (int i = 0; i < 40; ++i) Frame();
        });
        IsInfiniteLoopErrorQuiet = false;
        if (codes.substr(0, 9) != "40177-300") return 1;
        return Labels(user.current.adv) == std::vector<int32_t>{1, 2, 3} ? 0 : 2;
    });
    // The loop ran in a child process; this one starts afresh.
    MakeNode(kReplayStory, loop(true)).Start(CPath(kReplayStory), CCommand("Main"));
    const CAdvData saved = PlayTo(4);
    EXPECT_EQ(Labels(saved), (std::vector<int32_t>{1, 2, 2, 2}));
    LoadAndReplay(saved, loop(true));
    EXPECT_FALSE(player.IsReplaying());
    EXPECT_EQ(Labels(user.current.adv), Labels(saved));
    EXPECT_EQ(node->GetPosition(), saved.position);
}

namespace {

constexpr const char* kFieldReplayStory = "ZELGame/Story/FieldReplay.txt";
// Pictures of differing sizes, so each one's origin shows in the dump.
constexpr struct {
    const char* file;
    int32_t width, height;
} kReplayPictures[] = {{"Pic/P0.png", 8, 8}, {"Pic/P1.png", 16, 4}, {"Pic/P2.png", 4, 12}, {"Pic/P3.png", 10, 6}};

CVariant ReplayWord(const char* word) { return MakeStringVariant(word); }

// The message window's lines of LineStory: speakers, plates and words.
const std::vector<std::string> kLineSpeakers[] = {{}, {"旅人"}, {"主人公"}, {"旅人", "主人公"}};
constexpr const char* kLinePlates[] = {"Default", "Default", "None", "Pic/P1.png", "影", "主人公", "ソラ"};
constexpr const char* kLineWords[] = {"行こう。", "どちらへ<BR>行きますか？", "[主人公]、待って。", "風が吹く。"};

// A seeded story of figure sets: two characters and a sprite set again and
// again with every kind of place and depth, now and then removed, between
// flips, backlog lines and pauses (only a pause gives a frame); with
// `lines`, messages of random speakers, plates, words and styles too.
std::unique_ptr<CScriptProgram> FieldStory(uint32_t seed, int labels, bool lines = false) {
    std::mt19937 random(seed);
    CAdvPageBuilder builder(kFieldReplayStory);
    builder.Page("Main");
    const char* const names[] = {"旅人", "主人公", "Star"};
    const char* const xs[] = {"L", "C", "R", "Intact"};
    for (int i = 0; i < labels; ++i) {
        builder.Label("L" + std::to_string(i));
        const int sets = static_cast<int>(random() % 4);
        for (int s = 0; s < sets; ++s) {
            const std::string name = names[random() % 3];
            const char* picture = kReplayPictures[random() % 4].file;
            const CVariant x = random() % 3 == 0 ? MakeIntVariant(100 + static_cast<int32_t>(random() % 900))
                                                 : ReplayWord(xs[random() % 4]);
            const CVariant y = random() % 2 ? ReplayWord("Intact") : MakeIntVariant(300 + static_cast<int32_t>(random() % 400));
            const CVariant depth = random() % 2 ? ReplayWord("Intact") : MakeIntVariant(900 + 100 * static_cast<int32_t>(random() % 3));
            if (name == "Star") {
                builder.Add(std::make_unique<CAdvSpriteSet>(name, picture, x, y, depth, ReplayWord("Default"), ReplayWord("Default")));
            } else {
                builder.Add(std::make_unique<CAdvCharSet>(name, name, picture, x, y, depth, ReplayWord("Default"),
                                                          ReplayWord("Default")));
            }
        }
        if (random() % 6 == 0) builder.Add(std::make_unique<CAdvNodeEffect>(names[random() % 3], CCommand("Fade"), 0, nullptr));
        if (random() % 2) {
            builder.Add(std::make_unique<CAdvFlipBegin>())
                .Add(std::make_unique<CAdvFlipStart>(CCommand("Fade"), 100, nullptr))
                .Add(std::make_unique<CAdvFlipSkip>(1, CCommand("Fade")));
        }
        if (random() % 3 == 0) builder.Add(std::make_unique<CAdvLogText>("", "line " + std::to_string(i)));
        // Half the labels speak: a load at a silent one shows the line and
        // plate the replay reached.
        for (int m = lines && random() % 2 ? 1 + static_cast<int>(random() % 3) : 0; m > 0; --m) {
            builder.Add(std::make_unique<CAdvMessage>(kLineSpeakers[random() % std::size(kLineSpeakers)],
                                                      kLineWords[random() % std::size(kLineWords)],
                                                      std::vector<std::string>{}, "", "Default",
                                                      kLinePlates[random() % std::size(kLinePlates)], "Default",
                                                      random() % 3 == 0 ? "Plain" : "", 0));
            if (random() % 4 == 0) builder.Add(Pause(50));
        }
        if (random() % 3 == 0) builder.Add(Pause(50));
    }
    builder.Add(Pause(1000000));
    return builder.Build();
}

// The field as drawn, back to front, with everything a set decides.
void DumpField(const CDecor& decor, const std::string& indent, std::ostringstream& out) {
    for (const CDecor* child : decor.GetDrawList()) {
        out << indent << child->GetName() << " class=" << child->GetClassId() << " at=" << child->GetX() << ","
            << child->GetY() << " depth=" << child->GetDepth() << " origin=" << child->GetOriginOffsetX() << ","
            << child->GetOriginOffsetY() << " opacity=" << child->GetOpacity() << " visible=" << child->IsVisible();
        if (child->GetClassId() == kClassImage) {
            const auto& image = static_cast<const CDecorImage&>(*child);
            int32_t width = 0, height = 0;
            image.GetPictureSize(width, height);
            out << " picture=" << image.GetPath().GetText() << " " << width << "x" << height;
        }
        out << "\n";
        DumpField(*child, indent + "  ", out);
    }
}

class AdvReplayFieldTest : public AdvReplayTest {
protected:
    void SetUp() override {
        AdvReplayTest::SetUp();
        inGameScene = true;
        for (const auto& picture : kReplayPictures) {
            CImage image;
            ASSERT_EQ(image.CreateFilled(picture.width, picture.height, 0xFF336699u), 0);
            std::vector<uint8_t> bytes;
            ASSERT_EQ(EncodePng(image, bytes), 0);
            std::string native = picture.file;
            std::replace(native.begin(), native.end(), '/', '\\');
            WriteNative(native, std::string(bytes.begin(), bytes.end()));
        }
    }
    // A fresh node of the story with the Game stage's field and windows.
    void StartStory(std::unique_ptr<CScriptProgram> story) {
        CAdvScriptNode& made = MakeNode(kFieldReplayStory, std::move(story));
        for (const char* path : {"Space", "Space/Field", "System", "System/Message", "System/Name", "System/Face"})
            Attach(made, path, new CDecorNode());
        Attach(made, "System/Message/Text", new CDecorDynamicText(100, 500, 10, 1000, 200));
        made.Start(CPath(kFieldReplayStory), CCommand("Main"));
    }
    static void Attach(CAdvScriptNode& on, const std::string& path, CDecor* decor) {
        on.AddChild(path, decor);
        decor->Activate();
        decor->Show();
    }
    std::string Field() const {
        std::ostringstream out;
        if (const CDecor* field = node->FindByPath("Space/Field")) DumpField(*field, "", out);
        for (auto set : {CGameScene::ENameSet::kChar, CGameScene::ENameSet::kSprite}) {
            for (const std::string& name : owner.scene->GetNames(set)) out << "shown " << name << "\n";
        }
        return out.str();
    }
    void DropStory() {
        if (!stage) return;
        stage->GetRoot().DestroyByPath("Game");
        manager.DestroyPending();
        node = nullptr;
        GetImageCache().PurgeUnreferenced();
    }
};

} // namespace

// Seeded stories played to a random label and saved, then loaded and
// replayed: the field (each figure's picture, place, origin, depth and
// drawing slot), the scene's shown names, the labels and the backlog equal
// the played ones, while the replay loaded fewer pictures than the play.
TEST_F(AdvReplayFieldTest, FiguresSetWhileFastForwardingEndAsAPlayLeftThem) {
    size_t played = 0, replayed = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed * 7919u);
        const int labels = 4 + static_cast<int>(random() % 12);
        const size_t savedAt = 1 + random() % static_cast<size_t>(labels);
        user.current.adv.Clear();
        user.current.backlog.Clear();
        DropStory();
        StartStory(FieldStory(seed, labels));
        for (int i = 0; i < 2000 && user.current.adv.entries.size() < savedAt; ++i) Frame();
        ASSERT_GE(user.current.adv.entries.size(), savedAt) << seed;
        const CAdvData saved = user.current.adv;
        const size_t logged = user.current.backlog.entries.size();
        const std::string expected = Field();
        played += GetImageCache().GetEntryCount();

        DropStory();
        // The loaded backlog ends before the saved line; the replay adds
        // that line alone.
        user.current.adv.Clear();
        user.current.backlog.Trim(user.current.playVariables.backlogLength);
        StartStory(FieldStory(seed, labels));
        player.Replay(saved, false);
        EXPECT_FALSE(player.IsReplaying()) << seed;
        EXPECT_FALSE(node->HasDeferredSets()) << seed;
        EXPECT_EQ(Labels(user.current.adv), Labels(saved)) << seed;
        EXPECT_EQ(node->GetPosition(), saved.position) << seed;
        EXPECT_EQ(user.current.backlog.entries.size(), logged) << seed;
        EXPECT_EQ(Field(), expected) << "seed " << seed << " saved at " << savedAt;
        replayed += GetImageCache().GetEntryCount();
    }
    DropStory();
    // Replaced pictures were never loaded: the fast path was taken.
    EXPECT_LT(replayed, played);
}

namespace {

// The Game stage's tree in child order, with what a line and its plate
// decide: place, depth, opacity, shown and entered states, a picture's
// path, a text's words, lines, typing and pending layout.
void DumpTree(const CDecor& decor, const std::string& indent, std::ostringstream& out) {
    for (const auto& [name, child] : decor.GetChildren()) {
        out << indent << name << " class=" << child->GetClassId() << " at=" << child->GetX() << "," << child->GetY()
            << " depth=" << child->GetDepth() << " opacity=" << child->GetOpacity()
            << " visible=" << child->IsVisible() << " entered=" << child->IsEntered();
        if (child->GetClassId() == kClassImage) {
            out << " picture=" << static_cast<const CDecorImage&>(*child).GetPath().GetText();
        } else if (child->GetClassId() == kClassDynamicText) {
            const auto& text = static_cast<const CDecorDynamicText&>(*child);
            out << " words=" << text.GetMarkupText() << " lines=" << text.GetLineCount()
                << " end=" << text.GetEndTime() << " clock=" << text.GetTypingClock()
                << " wrap=" << text.wrap << " space=" << text.charSpace << "," << text.lineSpace;
        }
        out << "\n";
        DumpTree(*child, indent + "  ", out);
    }
}

// The replay of stories with message lines between the figure sets, over
// the definitions a line reads: styles, two characters with plates, a unit
// whose id a plate names, the player's name and a message window.
class AdvReplayLineTest : public AdvReplayFieldTest {
protected:
    void SetUp() override {
        AdvReplayFieldTest::SetUp();
        // The hooks a fast-forward passes through take time here, so a line
        // recorded before them is built later than it was met and its
        // words' and plate's clocks must be caught up by what they missed.
        for (const auto& [hook, waiting] : {std::pair<std::string, std::string>{
                                                "method MessageJump() { Trace(text = \"MessageJump\"); }",
                                                "method MessageJump() { Trace(text = \"MessageJump\"); wait 20; }"},
                                            {"method FlipEnd() { Trace(text = \"FlipEnd\"); }",
                                             "method FlipEnd() { Trace(text = \"FlipEnd\"); wait 45; }"}}) {
            const size_t at = supportScript.find(hook);
            ASSERT_NE(at, std::string::npos) << hook;
            supportScript.replace(at, hook.size(), waiting);
        }
        SetFilePathRegistry(&m_registry);
        AddStylesAndSpeakers(m_registry.adventure, {"Message", "CinemaMessage", "Name", "CinemaName", "Plain"});
        m_registry.adventure.styles["Plain"]->charSpace = 3;
        auto unit = std::make_unique<CUnitDefinition>();
        unit->id = "影";
        unit->name = "シャドウ";
        GetDefinitions().units["影"] = std::move(unit);
        GetPlay().player.name = "アレン";
    }
    void TearDown() override {
        AdvReplayFieldTest::TearDown();
        SetFilePathRegistry(nullptr);
    }
    // What the reader and the save see: the drawn screen's checksum, the
    // Game stage's tree, the node's text state, the backlog, the play's
    // saved bytes and the trace since `Take`.
    std::string Seen() {
        std::ostringstream out;
        CImage screen;
        EXPECT_EQ(screen.CreateFilled(1280, 720, 0xFF000000u), 0);
        const CIntRect clip{0, 0, 1280, 720};
        stage->PrepareDraw(CDrawState());
        stage->GetRoot().DrawTree(screen, CDrawState(), &clip, kComposeNormal);
        out << "screen " << PictureChecksum(screen) << "\n";
        DumpTree(*node, "", out);
        out << "typing " << node->GetTypingValue() << " current " << (node->GetCurrentText() != nullptr) << "\n";
        for (const CBackLogEntry& entry : user.current.backlog.entries) out << "log " << entry.text << "\n";
        // The save on a fixed clock and date: both runs' records started at
        // the same tick.
        uint32_t (*now)() = nullptr;
        void (*sleep)(uint32_t) = nullptr;
        GetClockHooks(now, sleep);
        SetClockHooks([] { return uint32_t{7777777}; }, sleep);
        SetLocalTimeHook([](CDateTime& time) { time = CDateTime(); });
        std::vector<uint8_t> bytes;
        CBinaryStream stream(true, &bytes);
        WritePlayRecord(user.current, stream);
        SetLocalTimeHook(nullptr);
        SetClockHooks(now, sleep);
        out << "saved " << Crc32(bytes.data(), bytes.size()) << " " << bytes.size() << "\n";
        for (const std::string& line : trace.Take()) out << line << "\n";
        return out.str();
    }

private:
    CFilePathRegistry m_registry;
};

} // namespace

// Seeded stories of lines, plates and figures played to a random label and
// saved, then loaded and replayed twice: building every line and plate the
// replay passes and running every executor as a clone, and building only
// the line where it stops and running the executors that keep nothing as
// the page's own copies. The screen, the
// tree, the backlog, the saved bytes and the trace are the same at the
// stop and after frames of play from there.
TEST_F(AdvReplayLineTest, ALineBuiltWhereTheReplayStopsShowsAsOneBuiltOnTheWay) {
    CMessageBoxScript boxes;
    int plates = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed * 104729u);
        const int labels = 3 + static_cast<int>(random() % 12);
        const size_t savedAt = 1 + random() % static_cast<size_t>(labels);
        user.current.adv.Clear();
        user.current.backlog.Clear();
        DropStory();
        StartStory(FieldStory(seed, labels, true));
        for (int i = 0; i < 2000 && user.current.adv.entries.size() < savedAt; ++i) Frame();
        ASSERT_GE(user.current.adv.entries.size(), savedAt) << seed;
        CPlayRecord played;
        played.Assign(user.current);
        std::string seen[2];
        for (int every = 1; every >= 0; --every) {
            SetReplayBuildsEveryLine(every == 1);
            SetEveryExecutorCloned(every == 1);
            DropStory();
            user.current.Assign(played);
            user.current.adv.Clear();
            user.current.backlog.Trim(played.playVariables.backlogLength);
            trace.Take();
            StartStory(FieldStory(seed, labels, true));
            // The game replays the owner's whole tree; the Game stage alone
            // too.
            player.Replay(played.adv, seed % 3 != 0);
            EXPECT_FALSE(player.IsReplaying()) << seed;
            if (every == 0 && node->FindByPath("System/Name/Image")) ++plates;
            std::string& out = seen[every];
            out = Seen();
            for (int frame = 0; frame < 40; ++frame) {
                Frame(frame % 3 == 0 ? 33 : 16);
                if (frame % 10 == 9) out += Seen();
            }
        }
        SetReplayBuildsEveryLine(false);
        SetEveryExecutorCloned(false);
        EXPECT_EQ(seen[0], seen[1]) << "seed " << seed << " saved at " << savedAt;
    }
    DropStory();
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    // Stops with a plate shown were among them.
    EXPECT_GT(plates, 5);
}
