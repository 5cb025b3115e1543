// The script node with built pages under a recording owner: the support
// script's Main first, markers, labels and hooks in page order, fresh
// clones on every run, compile once, start labels, the work page's flips
// and skips, selects, the backlog lines and the bounded skip of threads.
#include "AdvNodeTestSupport.h"

#include "core/CException.h"
#include "decor/CDecorNode.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/StoryCommandNodes.h"
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvSteps.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CShareData.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/ExprNodes.h"
#include "support/CAdvPageBuilder.h"

#include <algorithm>

namespace {

constexpr const char* kStory = "ZELGame/Story/Test.txt";
CPath Support() { return CPath(kAdvSupportScript); }

std::unique_ptr<CAdvCallHook> Ready(int32_t time) {
    CCommand call("MessageReady");
    call.AddIntParam("time", time);
    return std::make_unique<CAdvCallHook>(Support(), call);
}

CExpression Constant(bool value) {
    const CVariant v = MakeBoolVariant(value);
    return CExpression(v.GetType(), std::make_unique<CConstantExpr>(v));
}

CAdvSelectChoice Choice(int32_t number, int32_t offset, const char* text, int visible = -1) {
    CCommand item("CSelectItem_Text");
    item.AddStringParam("text", text);
    CAdvSelectChoice choice{number, "System/Select/Item" + std::to_string(number + 1), offset, CExpression(), item};
    if (visible >= 0) choice.condition = Constant(visible != 0);
    return choice;
}

// The lines of the trace that are not the owner's notices.
Lines Hooks(const Lines& lines) {
    Lines hooks;
    for (const std::string& line : lines) {
        if (line.rfind("check ", 0) && line.rfind("read ", 0) && line.rfind("position ", 0)) hooks.push_back(line);
    }
    return hooks;
}

int g_compiles = 0;
void CompileTwoSegments(const CPath& path, CScriptProgram& program, CAdvCompileSite& site) {
    (void)site;
    ++g_compiles;
    CAdvPageBuilder builder(path);
    builder.Page("Main").Add(Ready(1)).Segment().Add(Ready(2));
    std::unique_ptr<CScriptProgram> built = builder.Build();
    program.GlobalClass().Methods() = std::move(built->GlobalClass().Methods());
}

class AdvNodeTest : public CAdvNodeTest {};

} // namespace

TEST_F(AdvNodeTest, SupportMainRunsFirstThenThePageInOrder) {
    CAdvPageBuilder builder(kStory);
    builder.Page("Main").Add(Ready(300)).Label("second").Add(std::make_unique<CAdvClearHook>());
    MakeNode(kStory, builder.Build()).Start(CPath(kStory), CCommand("Main"));
    Frame();
    EXPECT_EQ(trace.Take(), (Lines{"sub main", "check Main 0", "position 0", "PageBegin", "MessageReady 300",
                                   "read Main 0", "check Main 1", "position 1", "Clear", "PageEnd", "read Main 1"}));
    // The label passed is recorded with the backlog's length.
    ASSERT_EQ(user.current.adv.entries.size(), 1u);
    const CAdvDataEntry* entry = user.current.adv.GetEntry(0);
    ASSERT_EQ(entry->Kind(), 1);
    EXPECT_EQ(static_cast<const CAdvDataLabelEntry*>(entry)->value, 1);
    EXPECT_EQ(node->GetPosition(), 1);
}

// A second start of the same script compiles nothing and runs fresh clones
// of the same nodes: the trace repeats exactly.
TEST_F(AdvNodeTest, StartingAgainCompilesOnceAndRerunsTheSamePage) {
    SetAdvCompiler(&CompileTwoSegments);
    g_compiles = 0;
    MakeNode(kStory, nullptr);
    node->Start(CPath(kStory), CCommand());
    Frame();
    const Lines first = trace.Take();
    EXPECT_EQ(Hooks(first), (Lines{"sub main", "PageBegin", "MessageReady 1", "MessageReady 2", "PageEnd"}));
    node->Start(CPath(kStory), CCommand("Main"));
    Frame();
    EXPECT_EQ(trace.Take(), first);
    EXPECT_EQ(g_compiles, 1);
    SetAdvCompiler(nullptr);
}

TEST_F(AdvNodeTest, StartLabelResumesMainAtItsLabelOnce) {
    CAdvPageBuilder builder(kStory);
    builder.Page("Main").Add(Ready(1)).Label("here").Add(Ready(2));
    builder.Page("Other").Label("there").Add(Ready(3));
    MakeNode(kStory, builder.Build());
    struct Case {
        const char* label;
        Lines hooks;
    };
    const Case cases[] = {
        {"here", {"sub main", "MessageReady 2"}},
        // A label of another page, or none, starts at the head.
        {"there", {"sub main", "PageBegin", "MessageReady 1", "MessageReady 2"}},
        {"", {"sub main", "PageBegin", "MessageReady 1", "MessageReady 2"}},
    };
    for (const Case& c : cases) {
        node->SetStartLabel(c.label);
        node->Start(CPath(kStory), CCommand("Main"));
        EXPECT_TRUE(node->GetStartLabel().empty()) << c.label;
        Frame();
        EXPECT_EQ(Hooks(trace.Take()), c.hooks) << c.label;
    }
}

// Flips: the hooks and the "@Flip" thread by configuration and skip.
TEST_F(AdvNodeTest, FlipStartBuildsTheTransitionByConfiguration) {
    struct Case {
        bool effects;
        double actionSpeed;
        bool skip;
        CCommand effect;
        Lines hooks;
    };
    CCommand universal("Universal");
    universal.AddStringParam("mask", "Mask/a.png");
    universal.AddIntParam("fade", 32);
    CCommand wave("Wave");
    wave.AddIntParam("power", 7);
    const Case cases[] = {
        {true, 1.0, false, CCommand("Fade"), {"FlipBegin", "FlipStart", "FlipEffect 500|Fade||0|AccSin"}},
        {true, 10.0, false, CCommand("Fade"), {"FlipBegin", "FlipStart", "FlipEffect 0|Fade||0|AccSin"}},
        {true, 1.0, false, universal, {"FlipBegin", "FlipStart", "FlipEffect 500|Universal|Mask/a.png|32|AccSin"}},
        // A user effect keeps the unscaled time and gets its own arguments.
        {true, 10.0, false, wave,
         {"FlipBegin", "FlipStart", "MyFlip Space/SnapshotOld|Space/SnapshotNew|500|AccSin|7"}},
        {false, 1.0, false, CCommand("Fade"), {"FlipEffectLow 500"}},
        {false, 10.0, false, CCommand("Fade"), {"FlipEffectLow 0"}},
        {true, 1.0, true, CCommand("Fade"), {}},
    };
    for (const Case& c : cases) {
        CAdvPageBuilder builder(kStory);
        builder.Page("Main")
            .Add(std::make_unique<CAdvFlipBegin>())
            .Add(std::make_unique<CAdvFlipStart>(c.effect, 500, FindEasingByName("AccSin")));
        if (!node) MakeNode(kStory, nullptr);
        node->GetScriptHost().GetProgramTable().Add(CPath(kStory), builder.Build(), false);
        user.config.IsADVEffect = c.effects;
        user.config.ActionSpeed = c.actionSpeed;
        owner.skip = c.skip;
        node->Start(CPath(kStory), CCommand("Main"));
        node->GetFlipEffects()["Wave"] = CAdvEffect{Support(), [] {
                                                        CCommand call("MyFlip");
                                                        call.AddIntParam("power", 1);
                                                        return call;
                                                    }()};
        Frame();
        Lines hooks = Hooks(trace.Take());
        std::erase_if(hooks, [](const std::string& line) {
            return line == "sub main" || line == "PageBegin" || line == "PageEnd" || line == "FlipEffect done";
        });
        EXPECT_EQ(hooks, c.hooks) << c.effect.GetName() << " " << c.effects << " " << c.actionSpeed;
    }
}

// Skips: the skip hooks only while the flip's effects still run and no
// loaded play is replayed; the closing hook always.
TEST_F(AdvNodeTest, SkipsCloseFlipsAndActions) {
    struct Case {
        bool action;
        uint8_t enabled;
        const char* effect;
        int32_t time; // the flip's effect time: 0 ends its thread at once
        bool loadSkip;
        Lines hooks;
    };
    const Case cases[] = {
        {false, 1, "Fade", 500, false, {"FlipEffect", "SkipBegin", "SkipEffect", "SkipEnd", "FlipEnd"}},
        {true, 1, "Fade", 500, false, {"FlipEffect", "SkipBegin", "SkipEffect", "SkipEnd", "ActionEnd"}},
        {false, 1, "MySkip", 500, false, {"FlipEffect", "SkipBegin", "MySkip Space/SnapshotSkip|3", "SkipEnd", "FlipEnd"}},
        {false, 0, "Fade", 500, false, {"FlipEffect", "FlipEnd"}},
        {false, 1, "Fade", 0, false, {"FlipEffect", "FlipEnd"}},
    };
    for (const Case& c : cases) {
        CAdvPageBuilder builder(kStory);
        builder.Page("Main").Add(std::make_unique<CAdvFlipStart>(CCommand("Fade"), c.time, nullptr));
        CCommand effect(c.effect);
        effect.AddIntParam("power", 3);
        if (c.action) {
            builder.Add(std::make_unique<CAdvActionSkip>(c.enabled, effect));
        } else {
            builder.Add(std::make_unique<CAdvFlipSkip>(c.enabled, effect));
        }
        if (!node) MakeNode(kStory, nullptr);
        node->GetScriptHost().GetProgramTable().Add(CPath(kStory), builder.Build(), false);
        owner.loadSkip = c.loadSkip;
        node->Start(CPath(kStory), CCommand("Main"));
        node->GetSkipEffects()["MySkip"] = CAdvEffect{Support(), CCommand("MySkip")};
        Frame();
        Lines hooks;
        for (const std::string& line : Hooks(trace.Take())) {
            if (line == "FlipEffect done") continue;
            if (line.rfind("FlipEffect ", 0) == 0) {
                hooks.push_back("FlipEffect");
            } else if (line != "sub main" && line != "PageBegin" && line != "PageEnd" && line != "FlipStart" &&
                       line != "FlipEffect done") {
                hooks.push_back(line);
            }
        }
        EXPECT_EQ(hooks, c.hooks) << c.effect << " " << c.time << " " << int(c.enabled);
    }
}

TEST_F(AdvNodeTest, UnknownSkipEffectAndMasklessUniversalAreInternalErrors) {
    CAdvPageBuilder builder(kStory);
    builder.Page("Main").Add(std::make_unique<CAdvFlipStart>(CCommand("Fade"), 500, nullptr));
    builder.Add(std::make_unique<CAdvFlipSkip>(1, CCommand("Nowhere")));
    MakeNode(kStory, builder.Build()).Start(CPath(kStory), CCommand("Main"));
    EXPECT_THROW(Frame(), CException_Abort);

    CAdvPageBuilder universal("ZELGame/Story/U.txt");
    universal.Page("Main").Add(std::make_unique<CAdvFlipStart>(CCommand("Universal"), 500, nullptr));
    node->GetScriptHost().GetProgramTable().Add(CPath("ZELGame/Story/U.txt"), universal.Build(), false);
    node->Start(CPath("ZELGame/Story/U.txt"), CCommand("Main"));
    EXPECT_THROW(Frame(), CException_Abort);
}

// Selects: 0, 1 and 3 visible choices; marks over two plays.
TEST_F(AdvNodeTest, SelectOffersVisibleChoicesOrTakesTheOnlyOne) {
    auto page = [](std::vector<CAdvSelectChoice> choices) {
        CAdvPageBuilder builder(kStory);
        builder.Page("Main").Add(std::make_unique<CAdvSelect>(CPath(kStory), 4, std::move(choices)));
        builder.Add(Ready(10)).Add(Ready(11)).Add(Ready(12));
        return builder.Build();
    };
    MakeNode(kStory, nullptr);
    // The support script builds the item controls' parent.
    node->AddChild("System", new CDecorNode());
    node->AddChild("System/Select", new CDecorNode());
    // One visible: straight into its branch, nothing shown, the choice
    // recorded in the story record.
    node->GetScriptHost().GetProgramTable().Add(
        CPath(kStory), page({Choice(0, 0, "a", 0), Choice(1, 1, "b"), Choice(2, 2, "c", 0)}), false);
    node->Start(CPath(kStory), CCommand("Main"));
    Frame();
    EXPECT_EQ(Hooks(trace.Take()), (Lines{"sub main", "PageBegin", "MessageReady 11", "MessageReady 12", "PageEnd"}));
    ASSERT_EQ(user.current.adv.entries.size(), 1u);
    EXPECT_EQ(static_cast<const CAdvDataTextEntry*>(user.current.adv.GetEntry(0))->text, "System/Select/Item2");
    EXPECT_EQ(node->FindByPath("System/Select/Item2"), nullptr);

    // Three visible: item controls and SelectStart; the first play shows
    // nothing as new or selected.
    node->GetScriptHost().GetProgramTable().Add(
        CPath(kStory), page({Choice(0, 0, "a"), Choice(1, 1, "b"), Choice(2, 2, "c", 0), Choice(3, 2, "d")}), false);
    node->Start(CPath(kStory), CCommand("Main"));
    Frame();
    EXPECT_EQ(Hooks(trace.Take()),
              (Lines{"sub main", "PageBegin", "item a 0/3 selected=false new=false",
                     "item b 1/3 selected=false new=false", "item d 2/3 selected=false new=false", "SelectStart 3",
                     "MessageReady 10", "MessageReady 11", "MessageReady 12", "PageEnd"}));
    EXPECT_NE(node->FindByPath("System/Select/Item4"), nullptr);
    // Once "b" was picked, the hidden-before "c" shows as new.
    CAdvSelectItem(CPath(kStory), 4, 1).Execute(*node);
    node->GetScriptHost().GetProgramTable().Add(
        CPath(kStory), page({Choice(0, 0, "a"), Choice(1, 1, "b"), Choice(2, 2, "c")}), false);
    node->Start(CPath(kStory), CCommand("Main"));
    Frame();
    const Lines hooks = Hooks(trace.Take());
    EXPECT_EQ(Lines(hooks.begin() + 2, hooks.begin() + 5),
              (Lines{"item a 0/3 selected=false new=false", "item b 1/3 selected=true new=false",
                     "item c 2/3 selected=false new=true"}));

    // None visible: the internal box.
    node->GetScriptHost().GetProgramTable().Add(CPath(kStory), page({Choice(0, 0, "a", 0)}), false);
    node->Start(CPath(kStory), CCommand("Main"));
    EXPECT_THROW(Frame(), CException_Abort);
}

// Backlog lines: text and border wait while a loaded play is replayed,
// titles and clears do not.
TEST_F(AdvNodeTest, LogLinesDuringReplayAddOnlyTitlesAndClears) {
    MakeNode(kStory, nullptr);
    CBackLog& backlog = user.current.backlog;
    for (bool replaying : {false, true}) {
        backlog.Clear();
        owner.loadSkip = replaying;
        CAdvLogText("", "plain").Execute(*node);
        CAdvLogText("旅人", "spoken").Execute(*node);
        CAdvLogBorder().Execute(*node);
        EXPECT_EQ(backlog.entries.size(), replaying ? 0u : 3u);
        node->HandleSystemOrder([] {
            CCommand log("AddLog");
            log.AddStringParam("id", "主人公, 旅人");
            log.AddStringParam("text", "line");
            log.AddStringParam("voice", "a.ogg,None");
            log.AddStringParam("name", "Default");
            return log;
        }());
        EXPECT_EQ(backlog.entries.size(), replaying ? 0u : 4u);
        if (!replaying) {
            EXPECT_EQ(backlog.entries[3].ids, (std::vector<std::string>{"主人公", "旅人"}));
            EXPECT_EQ(backlog.entries[3].voices, (std::vector<std::string>{"a.ogg", "None"}));
        }
        CAdvLogClear().Execute(*node);
        EXPECT_TRUE(backlog.entries.empty());
    }
}

// Threads that never end cannot hold "SkipAllThread" for good.
TEST_F(AdvNodeTest, SkipAllThreadGivesUpOnEndlessThreads) {
    CAdvPageBuilder builder(kStory);
    builder.Page("Main").Add(MakeAdvThread("@Action-x", Support(), CCommand("Forever")));
    MakeNode(kStory, builder.Build());
    node->Start(CPath(kStory), CCommand("Main"));
    Frame();
    ASSERT_EQ(node->GetRunningThreadCount(), 1);
    EXPECT_TRUE(node->HandleSystemOrder(CCommand("SkipAllThread")));
    EXPECT_FALSE(node->IsSkipAll());
    EXPECT_EQ(node->GetRunningThreadCount(), 1);
    // With no thread the flag is only set and cleared.
    node->GetScriptHost().GetThreadList().DeleteAll();
    EXPECT_TRUE(node->HandleSystemOrder(CCommand("SkipAllThread")));
    EXPECT_FALSE(node->IsSkipAll());
}

// "InitializeMessageBack" asks the support script for the window "Default"
// only when the story defines it; the mode requests set the cinema flag.
TEST_F(AdvNodeTest, MessageBackAndModeRequests) {
    CAdvPageBuilder builder(kStory);
    builder.Page("Main");
    MakeNode(kStory, builder.Build());
    CFilePathRegistry registry;
    SetFilePathRegistry(&registry);
    // Sent while the node's script runs: the call goes on top of it.
    auto run = [&] {
        node->Start(CPath(kStory), CCommand("Main"));
        EXPECT_TRUE(node->HandleSystemOrder(CCommand("InitializeMessageBack")));
        Frame();
        const Lines hooks = Hooks(trace.Take());
        return std::count(hooks.begin(), hooks.end(), "SetMessageBack Default");
    };
    EXPECT_EQ(run(), 0);
    registry.adventure.windows["Default"] = std::make_unique<CNamedPath>(CNamedPath{"Default", CPath("a.png")});
    EXPECT_EQ(run(), 1);
    SetFilePathRegistry(nullptr);
    EXPECT_TRUE(node->HandleSystemOrder(CCommand("ModeCinema")));
    EXPECT_TRUE(node->IsCinema());
    EXPECT_TRUE(node->HandleSystemOrder(CCommand("ModeWindow")));
    EXPECT_FALSE(node->IsCinema());
    EXPECT_TRUE(node->HandleSystemOrder(CCommand("Replay")));
    EXPECT_FALSE(node->HandleSystemOrder(CCommand("SomethingElse")));
}

// A game command reaching the node is the scene's to run: without a
// hosting scene it is consumed, never applied to the node's own tree.
TEST_F(AdvNodeTest, GameCommandsWithoutASceneAreConsumed) {
    struct CProbe final : CSceneCommandNode {
        std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CProbe>(*this); }
        int32_t ClassId() const override { return 1; }
        void ExecuteOnScene(CScriptHost& scene, CDecor& parent) const override {
            (void)scene, (void)parent;
            ++*calls;
        }
        int* calls = nullptr;
    };
    int calls = 0;
    CProbe probe;
    probe.calls = &calls;
    MakeNode(kStory, nullptr);
    EXPECT_TRUE(node->ExecuteOwnNode(probe));
    EXPECT_EQ(calls, 0);
    // Engine nodes stay the SubStage's.
    EXPECT_FALSE(node->ExecuteOwnNode(CReturnFromCallStep()));
}

// The game's backlog commands met on a page run on the story's owner: a
// border and a text line reach the backlog, and nothing while a saved
// position is fast-forwarded.
TEST_F(AdvNodeTest, BacklogCommandsOfAPageReachTheBacklog) {
    for (const bool loadSkip : {false, true}) {
        auto border = std::make_unique<CLogCommand>();
        border->type = kBackLogBorder;
        auto line = std::make_unique<CLogCommand>();
        line->type = kBackLogText;
        line->text = "a line";
        CAdvPageBuilder builder(kStory);
        builder.Page("Main").Add(std::move(border)).Add(std::move(line));
        if (!node) MakeNode(kStory, nullptr);
        node->GetScriptHost().GetProgramTable().Add(CPath(kStory), builder.Build(), false);
        user.current.backlog.Clear();
        owner.loadSkip = loadSkip;
        node->Start(CPath(kStory), CCommand("Main"));
        Frame();
        std::vector<std::pair<int32_t, std::string>> entries;
        for (const CBackLogEntry& entry : user.current.backlog.entries) entries.emplace_back(entry.kind, entry.text);
        const std::vector<std::pair<int32_t, std::string>> expected =
            loadSkip ? std::vector<std::pair<int32_t, std::string>>{}
                     : std::vector<std::pair<int32_t, std::string>>{{kBackLogBorder, ""}, {kBackLogText, "a line"}};
        EXPECT_EQ(entries, expected) << loadSkip;
    }
    owner.loadSkip = false;
}
