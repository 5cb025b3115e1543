// The executor classes as the compiler builds them: class ids, deep clones
// and the page dump that compiler and player goldens compare.
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"
#include "game/adventure/player/DumpAdvPage.h"
#include "script/runtime/CScriptProgram.h"
#include "support/CAdvPageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <thread>

namespace {

CVariant Str(const char* text) { return MakeStringVariant(text); }
CVariant Int(int32_t value) { return MakeIntVariant(value); }

CCommand Effect(const char* name, int32_t fade = -1) {
    // A negative fade leaves the parameter out; 0 would still be added.
    CCommand command(name);
    if (fade >= 0) command.AddIntParam("fade", fade);
    return command;
}

// One executor of every class, with fields that tell each other apart.
std::vector<std::unique_ptr<CAdvInstruction>> EveryExecutor() {
    // The order is relied on: the dump test matches the first eight entries by position and takes
    // the balloon from index 18. A new class therefore goes at the end, and the count of 29 in the
    // clone test grows with it.
    std::vector<std::unique_ptr<CAdvInstruction>> all;
    const CPath script("ZELGame/Story/Test.txt");
    all.push_back(std::make_unique<CAdvPageStart>(script, 120, "Main", 3));
    all.push_back(std::make_unique<CAdvPageEnd>(script, 120, "Main", 3));
    all.push_back(std::make_unique<CAdvLabel>(7));
    CCommand ready("MessageReady");
    ready.AddIntParam("time", 300);
    all.push_back(std::make_unique<CAdvCallHook>(CPath(kAdvSupportScript), ready));
    all.push_back(std::make_unique<CAdvClearHook>());
    all.push_back(std::make_unique<CAdvActionBegin>());
    all.push_back(std::make_unique<CAdvFlipBegin>());
    // Integers and strings are mixed to show both forms in the dump: x comes out as a bare 0, y as
    // Intact in quotes.
    all.push_back(std::make_unique<CAdvBackSet>(Str("bg.png"), Int(0), Str("Intact"), Str("Default"), Str("Default")));
    all.push_back(std::make_unique<CAdvBackAction>(MakeColorVariant(0xFF000000u), Int(1), Int(2), Str("Center"),
                                                   Str("Middle"), Effect("Slide"), 500, FindEasingByName("AccSin")));
    all.push_back(std::make_unique<CAdvCharSet>("hero", "主人公", "Smile", Str("L"), Str("Intact"), Str("Intact"),
                                                Str("Default"), Str("Default")));
    all.push_back(std::make_unique<CAdvCharAction>("hero", "主人公", "a.png", Int(3), Int(4), Int(900), Str("Center"),
                                                   Str("Bottom"), Effect("Jump"), 250, nullptr));
    all.push_back(std::make_unique<CAdvSpriteSet>("sign", "Sign", Str("C"), Int(360), Int(1200), Str("Default"),
                                                  Str("Default")));
    all.push_back(std::make_unique<CAdvSpriteAction>("sign", "s.png", Int(5), Int(6), Str("Intact"), Int(0), Int(0),
                                                     Effect("Fade"), 100, nullptr));
    all.push_back(std::make_unique<CAdvFace>("旅人", "Default"));
    all.push_back(std::make_unique<CAdvNodeEffect>("hero", Effect("Fade"), 0, nullptr));
    all.push_back(std::make_unique<CAdvClearField>("Fade", 300, nullptr));
    all.push_back(std::make_unique<CAdvMessage>(std::vector<std::string>{"主人公", "旅人"}, "ソ[主人公]表",
                                                std::vector<std::string>{"v1.ogg", "None"}, "Story/", "Default",
                                                "Default", "Default", "", 1));
    all.push_back(std::make_unique<CAdvText>(std::vector<std::string>{}, "text", std::vector<std::string>{}, "", "Default",
                                             "", Int(100), Int(200), 50, "Text"));
    all.push_back(std::make_unique<CAdvBalloon>(std::vector<std::string>{"旅人"}, "hi", std::vector<std::string>{"b.ogg"},
                                                "", "Default", "b1", Str("Auto"), Str("Auto"), Str("Front"), Str("Auto"),
                                                Int(80), Str("Auto"), Str("None"), "TapSoft", 2, 0xFF112233u,
                                                0xFFFFFFFFu, ""));
    all.push_back(std::make_unique<CAdvFlipStart>(Effect("Universal", 64), 800, FindEasingByName("DecSin")));
    all.push_back(std::make_unique<CAdvFlipSkip>(0, Effect("Fade")));
    all.push_back(std::make_unique<CAdvActionSkip>(1, Effect("MySkip")));
    std::vector<CAdvSelectChoice> choices(2);
    choices[0] = {0, "System/Select/Item1", 4, CExpression(), CCommand("CSelectItem_Text")};
    choices[1] = {1, "System/Select/Item2", 9, CExpression(), CCommand("CSelectItem_Place")};
    all.push_back(std::make_unique<CAdvSelect>(script, 5, std::move(choices)));
    all.push_back(std::make_unique<CAdvSelectItem>(script, 5, 1));
    all.push_back(std::make_unique<CAdvSoundPlay>(3, 0, "BGM01", CPath("Sound/a.ogg"), 0.5f, -0.25f, 1.0f, 1, 1000));
    all.push_back(std::make_unique<CAdvLogBorder>());
    all.push_back(std::make_unique<CAdvLogClear>());
    all.push_back(std::make_unique<CAdvLogText>("旅人", "line"));
    all.push_back(std::make_unique<CAdvLogTitle>("EP01"));
    return all;
}

// Puts a clone into a block of its own, because the block keeps the node it is given while the
// executor stays with the caller. As the only node it is numbered 0000, and the text ends with a
// line break.
std::string DumpOne(const CAdvInstruction& executor) {
    CCodeBlock block;
    block.AppendNode(executor.Clone());
    return DumpAdvPage(block);
}

} // namespace

TEST(AdvExecutorFamily, ClassIdsAreTheFamilysNumbers) {
    // The table lists the ids without their top bit, which the loop adds: 2 stands for 0x80000002.
    const std::pair<int32_t, int32_t> numbers[] = {
        {CAdvSelectItem::kClassId, 2},  {CAdvPageStart::kClassId, 3},    {CAdvPageEnd::kClassId, 4},
        {CAdvCallHook::kClassId, 8},    {CAdvSelect::kClassId, 9},       {CAdvSoundPlay::kClassId, 11},
        {CAdvFlipBegin::kClassId, 12},  {CAdvFlipStart::kClassId, 13},   {CAdvFlipSkip::kClassId, 14},
        {CAdvBackSet::kClassId, 15},    {CAdvCharSet::kClassId, 16},     {CAdvSpriteSet::kClassId, 17},
        {CAdvBackAction::kClassId, 18}, {CAdvCharAction::kClassId, 19},  {CAdvSpriteAction::kClassId, 20},
        {CAdvNodeEffect::kClassId, 21}, {CAdvClearField::kClassId, 22},  {CAdvText::kClassId, 23},
        {CAdvMessage::kClassId, 24},    {CAdvFace::kClassId, 26},        {CAdvBalloon::kClassId, 27},
        {CAdvLogBorder::kClassId, 28},  {CAdvLogText::kClassId, 29},     {CAdvLogTitle::kClassId, 30},
        {CAdvClearHook::kClassId, 31},  {CAdvActionBegin::kClassId, 34}, {CAdvActionSkip::kClassId, 35},
        {CAdvLabel::kClassId, 37},      {CAdvLogClear::kClassId, 38},
    };
    for (const auto& [id, number] : numbers) {
        // Compared as unsigned, since with the top bit set the ids are negative as int32_t.
        EXPECT_EQ(static_cast<uint32_t>(id), 0x80000000u + static_cast<uint32_t>(number)) << number;
    }
}

// A clone is another object of the same class that dumps the same fields;
// changing the original's copy source (destroying it) leaves the clone whole.
TEST(AdvExecutorFamily, ClonesAreDeepAndOfTheSameClass) {
    std::vector<std::unique_ptr<CAdvInstruction>> all = EveryExecutor();
    // The loop below would pass over a class left out of the list without a word, so the count is
    // checked first.
    ASSERT_EQ(all.size(), 29u);
    for (std::unique_ptr<CAdvInstruction>& executor : all) {
        // Taken while the original still exists, to compare with after it is gone.
        const std::string before = DumpOne(*executor);
        std::unique_ptr<CCodeNode> clone = executor->Clone();
        ASSERT_NE(clone.get(), executor.get());
        EXPECT_EQ(clone->Kind(), kAdvExecutorKind);
        EXPECT_EQ(clone->ClassId(), executor->ClassId());
        // typeid looks at the objects themselves, so a subclass that comes back from Clone as its
        // base is caught even if the class ids agree.
        EXPECT_EQ(typeid(*clone), typeid(*executor));
        // Destroyed before the last dump, so that memory the clone still shared with it would be
        // gone when the next line reads it.
        executor.reset();
        EXPECT_EQ(DumpOne(static_cast<const CAdvInstruction&>(*clone)), before);
    }
}

TEST(AdvExecutorFamily, DumpNamesEveryFieldInOrder) {
    std::vector<std::unique_ptr<CAdvInstruction>> all = EveryExecutor();
    // Entry i belongs to entry i of EveryExecutor; a nullptr holds the place of one that is not
    // compared, so the later ones keep their index.
    const char* const expected[] = {
        R"(0000 - CAdvPageStart script="ZELGame/Story/Test.txt" version=120 page="Main" segment=3)",
        R"(0000 - CAdvPageEnd script="ZELGame/Story/Test.txt" version=120 page="Main" segment=3)",
        R"(0000 - CAdvLabel number=7)",
        nullptr, // the hook's command form is the command's own text
        R"(0000 - CAdvClearHook)",
        R"(0000 - CAdvActionBegin)",
        R"(0000 - CAdvFlipBegin)",
        R"(0000 - CAdvBackSet back="bg.png" x=0 y="Intact" ox="Default" oy="Default")",
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        if (!expected[i]) continue;
        EXPECT_EQ(DumpOne(*all[i]), std::string(expected[i]) + "\n");
    }
    // Every field shows up under its name, in the constructor's order.
    const std::string balloon = DumpOne(*all[18]);
    const char* const order[] = {"ids=", "text=", "voices=", "base=", "log=", "name=", "x=", "y=", "depth=",
                                 "width=", "height=", "shape=", "tail=", "enter=", "rim_shape=", "rim_color=",
                                 "body_color=", "style="};
    // Each search starts just past the last hit, so a field that is present but out of order
    // fails. The space put before the name keeps shape= from matching inside rim_shape=.
    size_t at = 0;
    for (const char* field : order) {
        const size_t found = balloon.find(std::string(" ") + field, at);
        ASSERT_NE(found, std::string::npos) << field << " in " << balloon;
        at = found + 1;
    }
    EXPECT_NE(balloon.find("rim_color=0xFF112233"), std::string::npos) << balloon;
}

// The builder lays a page out as the compiler does: markers around each
// segment, the label on the node after the closing end marker.
TEST(AdvExecutorFamily, BuiltPagesDumpWithMarkersAndLabels) {
    CAdvPageBuilder builder("ZELGame/Story/T.txt");
    // Label closes segment 0, so Main gets two segments and Other one. The expected text has the
    // PageBegin call in the first page and the PageEnd call in the last.
    builder.Page("Main").Add(std::make_unique<CAdvLogBorder>()).Label("here").Add(std::make_unique<CAdvLogClear>());
    builder.Page("Other").Add(std::make_unique<CAdvClearHook>());
    std::unique_ptr<CScriptProgram> program = builder.Build();
    const std::string dump = DumpAdvProgram(*program);
    std::istringstream lines(dump);
    std::vector<std::string> got;
    // getline drops the line ends, so want lists bare lines and the final line break adds no empty
    // entry.
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    const std::vector<std::string> want = {
        "page Main",
        R"(0000 - CAdvPageStart script="ZELGame/Story/T.txt" version=100 page="Main" segment=0)",
        R"(0001 - CFarCallStep path="ZELSysMain\Script\AdventureSub.txt" call=@PageBegin())",
        "0002 - CAdvLogBorder",
        R"(0003 - CAdvPageEnd script="ZELGame/Story/T.txt" version=100 page="Main" segment=0)",
        "0004 - CAdvLabel number=1",
        R"(0005 - CAdvPageStart script="ZELGame/Story/T.txt" version=100 page="Main" segment=1)",
        "0006 - CAdvLogClear",
        R"(0007 - CAdvPageEnd script="ZELGame/Story/T.txt" version=100 page="Main" segment=1)",
        "page Other",
        R"(0000 - CAdvPageStart script="ZELGame/Story/T.txt" version=100 page="Other" segment=0)",
        "0001 - CAdvClearHook",
        R"(0002 - CFarCallStep path="ZELSysMain\Script\AdventureSub.txt" call=@PageEnd())",
        R"(0003 - CAdvPageEnd script="ZELGame/Story/T.txt" version=100 page="Other" segment=0)",
    };
    EXPECT_EQ(got, want) << dump;
    const CCodeBlock* main = program->GlobalClass().FindMethod("Main");
    ASSERT_NE(main, nullptr);
    // Node 4 is the CAdvLabel after the end marker of segment 0 at 3. The number=1 in the dump is
    // the label's own number, not its index.
    EXPECT_EQ(main->FindLabel("here"), 4);
}

// Executors live in chunks of their own: through random makes, clones and
// drops of every class on two threads at once, with some executors made on
// one thread and dropped on another, every executor still alive dumps the
// fields it was made with (a chunk returned while one of its executors
// lives, or never returned, is a fault the address checker reports).
TEST(AdvExecutorFamily, PooledExecutorsKeepTheirFieldsThroughRandomChurn) {
    // Both threads clone from these models and compare with dumps at the same time; neither vector
    // changes once the threads run, so they are shared without a lock.
    const std::vector<std::unique_ptr<CAdvInstruction>> models = EveryExecutor();
    std::vector<std::string> dumps;
    for (const auto& model : models) dumps.push_back(DumpOne(*model));

    // Keeps the model's index beside the executor, so the expected text is found in dumps however
    // often it was cloned.
    struct CLive {
        std::unique_ptr<CAdvInstruction> executor;
        size_t model;
    };
    // Handed from one thread to the other, to be dropped there.
    std::vector<CLive> handedOver[2];
    // Runs 6000 random steps on a list of its own. Each of the two concurrent calls gets a
    // separate give list and fault counter, so nothing written here is shared between them apart
    // from what the executors' own allocation does.
    const auto churn = [&](uint32_t seed, std::vector<CLive>& give, int& faults) {
        std::mt19937 random(seed);
        std::vector<CLive> live;
        for (int step = 0; step < 6000; ++step) {
            // Of the 50 values, 25 make from a model, 10 clone a live entry, 14 drop one and 49
            // checks the whole list. At 200 entries the first two groups turn into drops, so the
            // list grows towards 200 and stays near it.
            const uint32_t choice = random() % 50;
            // An empty list gets a new entry whatever the draw, since the branches below take a
            // remainder by live.size(), which must not be 0.
            if ((choice % 10 < 5 && live.size() < 200) || live.empty()) {
                const size_t model = random() % models.size();
                std::unique_ptr<CCodeNode> clone = models[model]->Clone();
                // Clone returns a CCodeNode pointer. The cast holds because the models are all
                // executors, and release hands over ownership so that the object is freed once.
                live.push_back({std::unique_ptr<CAdvInstruction>(static_cast<CAdvInstruction*>(clone.release())), model});
                // Counts an address that is not a multiple of 16, so the memory handed out must
                // have that alignment.
                if (reinterpret_cast<uintptr_t>(live.back().executor.get()) % 16 != 0) ++faults;
            } else if (choice % 10 < 7 && live.size() < 200) {
                // A clone of a live executor: the copy source is pooled too.
                const CLive& source = live[random() % live.size()];
                // The new entry is complete before push_back may move the storage that source
                // refers to.
                live.push_back({source.executor->CloneExecutor(), source.model});
            } else if (choice != 49) {
                const size_t at = random() % live.size();
                // Swapping with the last entry makes the removal cheap; the order in live has no
                // meaning.
                std::swap(live[at], live.back());
                // About one in eight moves to the handed-over list and outlives this call, leaving
                // pop_back an empty entry. The others are destroyed by pop_back on this thread.
                if (random() % 8 == 0) give.push_back(std::move(live.back()));
                live.pop_back();
            } else {
                for (const CLive& entry : live) {
                    if (DumpOne(*entry.executor) != dumps[entry.model]) ++faults;
                }
            }
        }
        // Last check of the survivors, which are then freed on this thread when live goes out of
        // scope.
        for (const CLive& entry : live) {
            if (DumpOne(*entry.executor) != dumps[entry.model]) ++faults;
        }
    };
    int faults[2] = {0, 0};
    // The indices cross: this thread fills handedOver[0] and counts in faults[1], while the main
    // thread uses handedOver[1] and faults[0].
    std::thread other([&] { churn(11, handedOver[0], faults[1]); });
    churn(29, handedOver[1], faults[0]);
    // Joined before the other thread's counter and list are read.
    other.join();
    EXPECT_EQ(faults[0], 0);
    EXPECT_EQ(faults[1], 0);
    // Dropped on the thread that did not make them.
    std::thread dropper([&] {
        for (const CLive& entry : handedOver[0]) {
            if (DumpOne(*entry.executor) != dumps[entry.model]) ++faults[1];
        }
        // Cleared inside the lambda so that the destructors run on this thread; otherwise the main
        // thread would free the entries at the end of the test.
        handedOver[0].clear();
    });
    dropper.join();
    // Filled by the main thread's churn; these executors have outlived both other threads and must
    // still dump what they were made with.
    for (const CLive& entry : handedOver[1]) EXPECT_EQ(DumpOne(*entry.executor), dumps[entry.model]);
    handedOver[1].clear();
    // Checked a second time because the dropper adds to the same counter, which may be read only
    // after its join.
    EXPECT_EQ(faults[1], 0);
}
