/*
 * Runs the backlog scene against a temporary game folder and checks its layout, scrolling, name
 * plates, voice buttons and saved form. A test first fills the log through a measurer, then opens
 * the scene, which shows those entries as text and places itself at the newest line. Input is
 * posted as window messages, and the outcome is read from the scene's own counters, its node tree
 * or the recorded trace. The trace is shared by the whole group of tests, so a test clears it
 * before an action whose commands it wants to see alone.
 */
#include "game/scenes/SceneFixture.h"

#include "core/ArchiveReader.h"
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/EngineMessages.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/campaign/UserData.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/gallery/BackLogLayout.h"
#include "game/scenes/gallery/CBackLogScene.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CProgramTable.h"
#include "sound/script/CScriptSound.h"
#include "widget/CDecorButton.h"
#include "text/static/CDecorStaticText.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// Kept outside the fixture because the sink is a free function with no object to write into. SetUp
// empties it for each fixture test.
Lines g_backLogTrace;
void RecordBackLogTrace(const std::string& line) { g_backLogTrace.push_back(line); }

// The view is 700 × `height`; the controls are plain nodes the scene sends
// its commands to, and the slider has its Head.
std::string BackLogScript(int height) {
    // Main makes no node for Control/Next, Control/Before or Exit, so the tests look for commands
    // to those paths in the trace and not in a node's state. The voice button class has an empty
    // constructor, which leaves a created button where the scene put it.
    return "method Main() {\n"
           "    CreateColor(name = \"Log\", w = 700, h = " +
           std::to_string(height) +
           ", color = #FFFFFFFF);\n"
           "    CreateNode(name = \"Log/Node\");\n"
           "    CreateNode(name = \"Control\");\n"
           "    CreateSlider(name = \"Control/Slider\", min = 0, max = 10, init = 0, pitch = 1, page = 2, length = "
           "100);\n"
           "    CreateColor(name = \"Control/Slider/Head\", w = 10, h = 10, color = #000000FF);\n"
           "}\n"
           "method Enter() { Trace(text = \"Enter\"); }\n"
           "method Exit() { Trace(text = \"Exit\"); }\n"
           "class CVoiceButton { method CVoiceButton(int $number, int $bound_x, int $bound_y, int $bound_w, int "
           "$bound_h, int $w, int $h) { } }\n";
}

// Holds the episode, the character, the player name and the separator pictures that the tests' log
// entries refer to. The log has to be filled before Open, since the tests compare the scene with
// what the log held when it started.
class BackLogSceneTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        SetSceneTraceSink(RecordBackLogTrace);
        SetMainWindowLink(&window);
        g_backLogTrace.clear();
        auto episode = std::make_unique<CAdvEpisodeDefinition>();
        episode->id = "Ep1";
        episode->logLogo.value = "第一話";
        data.story.adventure.episodes["Ep1"] = std::move(episode);
        auto hero = std::make_unique<CCharacterDefinition>();
        hero->id = "Aki";
        hero->logName.value = "アキ";
        data.story.adventure.characters["Aki"] = std::move(hero);
        // The dot and the control character are there on purpose: as a plate this name has to come
        // out as "A&.B", with the dot escaped and \x01 dropped.
        data.user.current.play.player.name = "A.B\x01";
        // The two separators: 600 × 6 and 600 × 10.
        WritePicture("ZELSysMain\\BackLog\\BorderScene.png", 600, 6);
        WritePicture("ZELSysMain\\BackLog\\BorderEpisode.png", 600, 10);
    }
    void WritePicture(const std::string& name, int width, int height) {
        CImage picture;
        // A failed ASSERT returns from this helper only; the calling test goes on without the
        // picture.
        ASSERT_EQ(picture.Create(width, height), 0);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodePng(picture, bytes), 0);
        WriteNative(name, std::string(bytes.begin(), bytes.end()));
    }
    // The scene is stopped first, while the window link and the trace sink it may still use are in
    // place. The process-wide settings are put back after that, so that nothing here reaches the
    // next test or points at a destroyed fixture.
    void TearDown() override {
        manager.Stop();
        // The voiced line test sets this override to 1, which must not carry over into later
        // tests.
        SetSoundAvailableOverride(-1);
        SharedCachePurge();
        SetMainWindowLink(nullptr);
        SetSceneTraceSink(nullptr);
        GameSceneTest::TearDown();
    }
    // Can be called several times in one test, with manager.Stop() in between. The cache and the
    // archives are dropped before the script is written and packed again, so the new scene reads
    // the fresh archive. The scene goes to the manager as a raw pointer that the fixture never
    // deletes, so it should not be used after a stop.
    CBackLogScene* Open(int height) {
        SharedCachePurge();
        ForgetArchives();
        WriteNative("ZELSysMain\\Script\\BackLog.txt", WithCrLf(BackLogScript(height)));
        std::string error;
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(PackFolder(Native("ZELSysMain/Script").string(), error)) << error;
        scene = new CBackLogScene(nullptr);
        manager.StartFirstStage(scene);
        StepFrames(1);
        return scene;
    }
    // Searches every line since the last clear, not just the newest. The " @" closes the path and
    // the "(" closes the command, so for Control/Next and Disable the text is " send Control/Next
    // @Disable(", and a longer command that merely starts with Disable does not match.
    bool Sent(const std::string& path, const std::string& command) const {
        const std::string text = " send " + path + " @" + command + "(";
        return std::any_of(g_backLogTrace.begin(), g_backLogTrace.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    CBackLog& Log() { return data.user.current.backlog; }

    CActiveWindow window;
    // The same measurer fills the log in most tests, so the stored layouts can be compared with
    // what the scene draws.
    CBackLogLayoutMeasure measure;
    CBackLogScene* scene = nullptr;
};

// The line count is the part of the column beyond the view, divided by 28 and rounded up, and
// never below zero. For 1000 and 500 that is 500 / 28 = 17.86, so 18; an overhang of 28 is one
// line and 29 is already two. The last case adds 27 in 64 bits because the sum would overflow an
// int32_t.
TEST(BackLogLayoutTest, LinesAndScrollEase) {
    const struct {
        int32_t column, view, lines;
    } cases[] = {{1000, 500, 18}, {110, 500, 0}, {500, 500, 0}, {501, 500, 1}, {528, 500, 1}, {529, 500, 2},
                 {INT32_MAX, 0, (INT32_MAX + int64_t{27}) / 28}};
    for (const auto& c : cases) EXPECT_EQ(CBackLogScene::LineCountFor(c.column, c.view), c.lines) << c.column;
    EXPECT_DOUBLE_EQ(CBackLogScene::ScrollEase(0.0), 0.0);
    EXPECT_DOUBLE_EQ(CBackLogScene::ScrollEase(0.5), 0.5);
    EXPECT_DOUBLE_EQ(CBackLogScene::ScrollEase(1.0), 1.0);
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 100; ++i) {
        const double t = unit(random);
        // The ease is half a cosine wave, slow at both ends: t = 0.25 gives about 0.146. The
        // tolerance leaves room for an equal formula written in another way.
        EXPECT_NEAR(CBackLogScene::ScrollEase(t), 0.5 - std::cos(std::numbers::pi * t) / 2.0, 1e-12);
    }
}

TEST_F(BackLogSceneTest, PlatesFollowTheNameAndTheSpeaker) {
    // "None" hides the plate even when a speaker is given. "Default" needs exactly one known
    // speaker; with none, two or an unknown id there is no plate. Other names are shown as they
    // are, so "Mr.A" keeps its bare dot, while the player's name is escaped.
    const struct {
        const char* name;
        std::vector<std::string> ids;
        CBackLogPlate::EKind kind;
        const char* text;
    } cases[] = {
        {"None", {"Aki"}, CBackLogPlate::kNone, ""},
        {"Mr.A", {}, CBackLogPlate::kText, "Mr.A"},
        {"Sound\\x.png", {}, CBackLogPlate::kText, "Sound\\x.png"}, // no such file
        {"Default", {"Aki"}, CBackLogPlate::kText, "アキ"},
        {"Default", {"主人公"}, CBackLogPlate::kText, "A&.B"},
        {"Default", {"Aki", "主人公"}, CBackLogPlate::kNone, ""},
        {"Default", {}, CBackLogPlate::kNone, ""},
        {"Default", {"Nobody"}, CBackLogPlate::kNone, ""},
        // A log name that is a unit's id reads as the page's plate read it.
        {"Mira", {"Mira"}, CBackLogPlate::kText, "ミラ"},
        {"主人公", {"主人公"}, CBackLogPlate::kText, "A&.B"},
        {"Default", {"Tabi"}, CBackLogPlate::kText, "ミラ"},
    };
    for (const char* id : {"Mira", "主人公"}) {
        auto unit = std::make_unique<CUnitDefinition>();
        unit->id = id;
        // The hero's unit gets a name too, yet the cases expect the player's name for that id,
        // which shows that the player's name wins over the unit's.
        unit->name = std::string(id) == "Mira" ? "ミラ" : "レオン";
        data.definitions.units[id] = std::move(unit);
    }
    auto traveller = std::make_unique<CCharacterDefinition>();
    traveller->id = "Tabi";
    // Makes a chain of two steps: the speaker Tabi gives the log name "Mira", which is a unit's id
    // and so reads as "ミラ".
    traveller->logName.value = "Mira";
    data.story.adventure.characters["Tabi"] = std::move(traveller);
    for (const auto& c : cases) {
        const CBackLogPlate plate = ResolveBackLogPlate(c.name, c.ids);
        EXPECT_EQ(plate.kind, c.kind) << c.name;
        EXPECT_EQ(plate.text, c.text) << c.name;
    }
    // Control characters, here 0x1B and 0x7F, are dropped, and each punctuation mark gets an "&"
    // before it so that it is not read as text markup.
    EXPECT_EQ(PlayerNameMarkup("\x1b[x]\x7f!"), "&[x&]&!");
}

TEST_F(BackLogSceneTest, SameSpeakerIsEightPixelsOnWithoutAPlate) {
    CBackLogLayout first{}, firstText{}, next{}, nextText{};
    // The two calls differ only in the flag for a repeated speaker, so any difference in the
    // results comes from it.
    const int32_t h1 = measure.MeasureMessage("Default", {}, {"Aki"}, "こんにちは", false, first, firstText);
    const int32_t h2 = measure.MeasureMessage("Default", {}, {"Aki"}, "こんにちは", true, next, nextText);
    EXPECT_EQ(firstText[1], 16);
    EXPECT_EQ(nextText[1], 8);
    EXPECT_EQ(first[0], backlog_layout::kPlateX); // the plate widens the bounds leftwards
    EXPECT_EQ(next[0], backlog_layout::kTextX);
    // The height shrinks by exactly the 8 pixels that the text moved up, from 16 to 8; the text
    // itself takes the same room in both.
    EXPECT_EQ(h1 - h2, 8);
}

// Compares two independent layouts of the same log: the rectangles stored when entries were added,
// and those the scene's text has once built. If they drift apart, the scroll range no longer fits
// what is on screen.
TEST_F(BackLogSceneTest, RandomLogsShowTheColumnTheirEntriesWereMeasuredFor) {
    std::mt19937 random(11);
    const std::vector<std::string> words{"あ", "今日は", "Hello, world. ", "長い長い一行のようなもの",
                                         "\\n", "ABCDEFGHIJ", "、。"};
    const auto sentence = [&] {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) text += words[random() % words.size()];
        return text;
    };
    for (int round = 0; round < 3; ++round) {
        Log().Clear();
        for (int i = 0; i < 40; ++i) {
            // Half of the draws, 3 to 5, fall to the default branch and make messages; the other
            // three kinds get one draw each.
            switch (random() % 6) {
            case 0: Log().AddText(measure, sentence()); break;
            case 1: (void)Log().AddBorder(measure); break;
            case 2: Log().AddTitle(measure, "Ep1"); break;
            default: {
                const std::vector<std::string> ids = random() % 2 ? std::vector<std::string>{"Aki"}
                                                                  : std::vector<std::string>{"主人公"};
                const std::vector<std::string> voices{random() % 2 ? "Sound\\v.ogg" : "None"};
                // The order in which arguments are evaluated is not fixed by the language, so the
                // same seed may give different logs with different compilers. The checks hold for
                // any log and do not depend on it.
                Log().AddEntry(measure, ids, random() % 3 ? "Default" : "Mr.A", sentence(), &voices);
                break;
            }
            }
        }
        Open(500);
        CDecorStaticText* text = scene->FindText();
        ASSERT_NE(text, nullptr);
        std::map<int32_t, CIntRect> byEntry;
        for (uint32_t id = 0; id < text->GetEntryCount(); ++id) {
            const auto* entry = dynamic_cast<const CStaticTextEntry*>(text->FindEntry(id));
            // The data value is the index of the log entry that the text came from; a negative one
            // stands for no entry and is skipped.
            if (!entry || entry->data < 0) continue;
            // The entry is built before its rectangle is read, so that the rectangle is that of
            // the laid out text.
            text->BuildEntry(id);
            byEntry[entry->data] = text->GetEntryRect(id);
        }
        for (size_t i = 0; i < Log().entries.size(); ++i) {
            const CBackLogEntry& entry = Log().entries[i];
            if (entry.kind != kBackLogText && entry.kind != kBackLogMessage) continue;
            // A message's main layout also takes in its plate, so only textLayout can be compared
            // with the text. A plain text has no plate and uses the main layout.
            const CIntRect stored = ToRect(entry.kind == kBackLogText ? entry.layout : entry.textLayout);
            // Must come before the lookup below, because operator[] would quietly insert an empty
            // rectangle for an absent index.
            ASSERT_TRUE(byEntry.count(static_cast<int32_t>(i))) << i;
            EXPECT_EQ(byEntry[static_cast<int32_t>(i)], stored) << "entry " << i << " round " << round;
        }
        // The column is the sum of the entries plus a fixed 110 pixels, which is why an empty log
        // still has a height of 110.
        EXPECT_EQ(scene->GetColumnHeight(), Log().RunningHeight() + 110);
        EXPECT_EQ(scene->GetLineCount(), CBackLogScene::LineCountFor(scene->GetColumnHeight(), 500));
        // The view opens at the newest line.
        EXPECT_EQ(scene->GetCurrentLine(), scene->GetLineCount());
        manager.Stop();
    }
}

// Entries a story line adds without the column's measures: no height.
class CZeroMeasure : public CBackLogMeasure {
public:
    // Leaves both layouts untouched and reports no height, so the log's running height does not
    // grow with such an entry.
    int32_t MeasureMessage(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
                           const std::string&, bool, CBackLogLayout&, CBackLogLayout&) override {
        return 0;
    }
    int32_t MeasureTitle(const std::string&, CBackLogLayout&) override { return 0; }
    int32_t MeasureText(const std::string&, bool, CBackLogLayout&) override { return 0; }
    int32_t MeasureBorder(CBackLogLayout&) override { return 0; }
    std::string FindEpisodeLogLogo(const std::string&) override { return "x"; }
};

// Mixes entries of zero stored height with measured ones. If the scene relied on the stored
// heights alone, the line after an unmeasured one would be drawn over it.
TEST_F(BackLogSceneTest, EntriesAddedUnmeasuredTakeTheirRoomWhenShown) {
    CZeroMeasure zero;
    for (int i = 0; i < 12; ++i) {
        // Entries 1, 4, 7 and 10 are unmeasured, so each has measured neighbours on both sides.
        if (i % 3 == 1) Log().AddText(zero, "測られていない行");
        else Log().AddEntry(measure, {"Aki"}, i % 2 ? "None" : "Default", "測った台詞", nullptr);
    }
    Open(500);
    CDecorStaticText* text = scene->FindText();
    ASSERT_NE(text, nullptr);
    int32_t bottom = 0;
    for (uint32_t id = 0; id < text->GetEntryCount(); ++id) {
        const auto* entry = dynamic_cast<const CStaticTextEntry*>(text->FindEntry(id));
        if (!entry || entry->data < 0) continue;
        text->BuildEntry(id);
        const CIntRect rect = text->GetEntryRect(id);
        // Entries come in reading order, so each top has to lie at or below the previous bottom.
        EXPECT_GE(rect.top, bottom) << "entry " << entry->data;
        bottom = rect.bottom;
    }
    // The height follows the places actually taken on screen and not the log's own running height,
    // which misses the unmeasured lines.
    EXPECT_EQ(scene->GetColumnHeight(), bottom + 110);
}

TEST_F(BackLogSceneTest, AnEmptyLogCannotScrollAndAnyStepOnLeaves) {
    Open(500);
    // 110 pixels fit into a view of 500, so there are no lines to scroll and all five controls are
    // disabled.
    EXPECT_EQ(scene->GetColumnHeight(), 110);
    EXPECT_EQ(scene->GetLineCount(), 0);
    EXPECT_FALSE(scene->IsScrollable());
    for (const char* path : {"Control/Next", "Control/Before", "Control/PageNext", "Control/PageBefore", "Control/Slider"}) {
        EXPECT_TRUE(Sent(path, "Disable")) << path;
    }
    // The first four steps go forward, which at the end of the log means leaving; Esc and the
    // right button leave from anywhere. The wheel step puts -120 into the high word of wParam,
    // cast to 16 bits first so that the sign does not spread.
    const struct {
        UINT message;
        WPARAM wParam;
    } steps[] = {{WM_KEY_PRESSED, kVkDown}, {WM_KEY_PRESSED, kVkPageDown}, {WM_KEY_PRESSED, kVkEnd},
                 {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16},
                 {WM_KEY_PRESSED, kVkEscape}, {WM_RBUTTONDOWN, 0}};
    for (const auto& step : steps) {
        // Without this, the ButtonDown of an earlier step would satisfy the check for the next
        // one.
        g_backLogTrace.clear();
        PostToCurrent(step.message, step.wParam);
        EXPECT_TRUE(Sent("Exit", "ButtonDown")) << step.message << " " << step.wParam;
    }
    // Going back is the exception: at the top of an empty log Home does nothing that leaves.
    g_backLogTrace.clear();
    PostToCurrent(WM_KEY_PRESSED, kVkHome);
    EXPECT_FALSE(Sent("Exit", "ButtonDown"));
}

// The counterpart of the empty log: Down now presses Next and must not press Exit.
TEST_F(BackLogSceneTest, ALongLogOpensAtItsEndAndScrollsByLines) {
    for (int i = 0; i < 60; ++i) Log().AddEntry(measure, {"Aki"}, i % 2 ? "Default" : "None", "台詞です。", nullptr);
    Open(500);
    ASSERT_TRUE(scene->IsScrollable());
    EXPECT_EQ(scene->GetCurrentLine(), scene->GetLineCount());
    EXPECT_TRUE(Sent("Control/Next", "Disable"));
    EXPECT_TRUE(Sent("Control/PageNext", "Disable"));
    g_backLogTrace.clear();
    PostToCurrent(WM_KEY_PRESSED, kVkHome);
    EXPECT_EQ(scene->GetCurrentLine(), 0);
    EXPECT_TRUE(Sent("Control/Before", "Disable"));
    StepFrames(10);
    EXPECT_DOUBLE_EQ(scene->GetRoot().FindByPath("Log/Node")->GetY(), 30.0);
    PostToCurrent(WM_KEY_PRESSED, kVkDown);
    EXPECT_TRUE(Sent("Control/Next", "ButtonDown"));
    EXPECT_FALSE(Sent("Exit", "ButtonDown"));
}

TEST_F(BackLogSceneTest, AVoicedLineGetsOneVoiceButtonOverItsText) {
    // Set before the entries are added and the scene is opened.
    SetSoundAvailableOverride(1);
    const std::vector<std::string> voiced{"Sound\\v.ogg"}, silent{"None"};
    Log().AddEntry(measure, {"Aki"}, "Default", "声のある台詞です。", &voiced);
    Log().AddEntry(measure, {"Aki"}, "None", "声のない台詞。", &silent);
    Log().AddText(measure, "地の文");
    Open(500);
    // Stands in for the text control, which reports the entry under the pointer by this order; -1
    // means no entry.
    const auto focus = [&](int32_t data) {
        CCommand order("OnStaticText_FocusText");
        order.AddIntParam("data", data);
        scene->ExecuteSystemOrder(order);
    };
    // A silent message, a plain text and no entry at all: none of them may create a button.
    focus(1);
    focus(2);
    focus(-1);
    EXPECT_EQ(scene->GetRoot().FindByPath("Log/Node/Voice0001"), nullptr);
    EXPECT_EQ(scene->GetRoot().FindByPath("Log/Node/Voice0002"), nullptr);
    // Focusing the same line twice must reuse the button. Its name carries the entry's index in
    // four digits, so entry 0 becomes Voice0000.
    focus(0);
    focus(0);
    CDecor* button = scene->GetRoot().FindByPath("Log/Node/Voice0000");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetClassId(), kClassButton);
    // The button sits at the corner of the spoken text, not at that of the wider bounds that
    // include the plate.
    const CIntRect text = ToRect(Log().entries[0].textLayout);
    EXPECT_EQ(button->GetX(), text.left);
    EXPECT_EQ(button->GetY(), text.top);
    EXPECT_EQ(scene->GetRoot().FindByPath("Log/Node")->GetChildren().size(), 2u); // the text and one button
}

TEST(BackLogFileTest, ALoadedEntryOfAnUnknownKindOrANamelessMessageIsRefused) {
    // Each variant has a single flaw: first an unknown kind with a valid name, then a valid kind
    // with an empty name.
    for (int variant = 0; variant < 2; ++variant) {
        CBackLog log;
        CBackLogEntry entry;
        entry.kind = variant == 0 ? 99 : kBackLogMessage;
        entry.name = variant == 0 ? "None" : "";
        // Pushed straight into the list, past the Add methods, so that the flawed entry reaches
        // the stream.
        log.entries.push_back(entry);
        std::vector<uint8_t> bytes;
        {
            // The block ends the writer before the bytes are read back.
            CBinaryStream out(true, &bytes);
            log.Serialize(out);
        }
        CBackLog read;
        CBinaryStream in(false, &bytes);
        // Writing accepts such an entry; the refusal comes on reading, as an I/O exception.
        EXPECT_THROW(read.Serialize(in), CException_IO) << variant;
    }
}

} // namespace
