// The executors that put pictures and words on the story's field, in a game
// scene: set and action forms of backgrounds, characters and sprites,
// removals, faces, the clearing of texts, the message window, free texts and
// balloons, the voice wait, the node's message built-ins and the snapshot.
#include "AdvNodeTestSupport.h"

#include "balloon/decor/CDecorBalloon.h"
#include "core/CException.h"
#include "decor/CDecorNode.h"
#include "decor/kinds/CDecorImage.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CGameConfig.h"
#include "game/scenes/CGameScene.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "support/CAdvPageBuilder.h"
#include "support/MessageBoxScript.h"
#include "text/decor/CDecorText.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <algorithm>
#include <functional>

namespace {

// Checks the story's picture and text executors by running small built pages and looking at what
// they leave behind. Helpers wrap long constructor calls; a test builds a page from them, Play
// makes the node and its decor tree and starts the page, and Frame calls then move it on. Results
// are read from the decor tree, the scene's name sets, the recording trace, the backlog and the
// message box codes. A pause hook followed by Segment splits a page, so that a test can look at
// the state between two parts. Frame counts and pause times therefore belong together: changing
// one can move a check to the wrong side of a page part.
constexpr const char* kFieldStory = "ZELGame/Story/Field.txt";
CVariant Word(const char* word) { return MakeStringVariant(word); }
CVariant Number(int32_t number) { return MakeIntVariant(number); }

// Calls the support script's "Pause" function with the given time. The tests put it before Segment
// so that the nodes after it run in a later frame, which leaves room for checks or for decors
// attached by hand.
std::unique_ptr<CAdvCallHook> PauseHook(int32_t time) {
    CCommand call("Pause");
    call.AddIntParam("time", time);
    return std::make_unique<CAdvCallHook>(CPath(kAdvSupportScript), call);
}

// The vertical place is fixed to "Intact", so a figure that is not on the field yet shows the
// default (720 in the first test) and one already there shows the kept value. Horizontal place and
// depth are left to the caller.
std::unique_ptr<CAdvCharSet> Traveller(const char* picture, CVariant x, CVariant depth) {
    return std::make_unique<CAdvCharSet>("旅人", "旅人", picture, std::move(x), Word("Intact"), std::move(depth),
                                         Word("Default"), Word("Default"));
}

// The sixth constructor argument is the plate name. "Default" leaves the plate to the speaker's
// id; the plate test builds its messages directly because it needs other values there.
std::unique_ptr<CAdvMessage> Message(std::vector<std::string> ids, const char* text,
                                     std::vector<std::string> voices = {}) {
    return std::make_unique<CAdvMessage>(std::move(ids), text, std::move(voices), "", "Default", "Default", "Default",
                                         "", 0);
}

std::unique_ptr<CAdvText> FreeText(const char* text) {
    return std::make_unique<CAdvText>(std::vector<std::string>{}, text, std::vector<std::string>{}, "", "Default", "",
                                      Number(40), Number(40), 2000, "");
}

// The width comes right after the speaker because the tests vary it most; a case that changes the
// tail must spell out depth and shape first. Both coordinates stay "Auto", so the place is worked
// out by the executor, beside the speaker if there is one.
std::unique_ptr<CAdvBalloon> Balloon(const char* speaker, CVariant width, CVariant depth = Word("Front"),
                                     CVariant shape = Word("Auto"), CVariant tail = Word("Auto")) {
    std::vector<std::string> ids;
    // An empty speaker must give an empty id list, not a list holding one empty id.
    if (*speaker) ids.push_back(speaker);
    return std::make_unique<CAdvBalloon>(ids, "やあ。", std::vector<std::string>{}, "", "Default", "", Word("Auto"),
                                         Word("Auto"), std::move(depth), std::move(width), Number(80),
                                         std::move(shape), std::move(tail), "TapSoft", 3, 0xFF000000u, 0xFFFFFFFFu,
                                         "");
}

// Gives the node tests a game scene, two pictures, a default message window and a registry of
// styles and speakers. The registry is a member that a global pointer refers to while a test runs,
// so its lifetime bounds what the executors may look up.
class AdvFieldTest : public CAdvNodeTest {
protected:
    void SetUp() override {
        CAdvNodeTest::SetUp();
        inGameScene = true;
        SetFilePathRegistry(&m_registry);
        WritePicture("Pic\\A.png", 0xFF336699u);
        WritePicture("Pic\\B.png", 0xFF993366u);
        AddStylesAndSpeakers(m_registry.adventure, {"Message", "CinemaMessage", "Text", "Balloon", "Name", "CinemaName"});
        // The built-ins test expects this window's file back in the trace as the message's
        // background, so changing the path here changes that expectation too.
        auto window = std::make_unique<CNamedPath>();
        window->id = "Default";
        window->file = CPath("Pic\\A.png");
        m_registry.adventure.windows.emplace("Default", std::move(window));
        // Backlog and plate expectations spell this name out: "[主人公]は言った。" is logged as
        // "アレンは言った。".
        GetPlay().player.name = "アレン";
    }
    void TearDown() override {
        CAdvNodeTest::TearDown();
        // The global pointer must be cleared before the fixture and its m_registry member are
        // destroyed, and after the base has torn down whatever might still consult it.
        SetFilePathRegistry(nullptr);
    }
    // Writes an 8 by 8 picture of one colour as a PNG; both image calls return 0 on success. An
    // ASSERT here leaves this helper alone, not SetUp, but the fatal failure still keeps the test
    // body from running.
    void WritePicture(const std::string& name, uint32_t colour) {
        CImage picture;
        ASSERT_EQ(picture.CreateFilled(8, 8, colour), 0);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodePng(picture, bytes), 0);
        // The iterator form of the string keeps the zero bytes that a PNG contains; building it
        // from a C string would cut the file at the first of them.
        WriteNative(name, std::string(bytes.begin(), bytes.end()));
    }
    // The node with the tree the support script gives the Game stage: the
    // field, the message window's text, the name plate and the face node.
    CAdvScriptNode& Play(CAdvPageBuilder& builder, const std::string& story = kFieldStory, bool field = true) {
        // The node has to exist before the loop, since Attach works on the fixture's node. Start
        // comes last, so the tree is complete when the page's first executor runs in the next
        // Frame.
        CAdvScriptNode& played = MakeNode(story, builder.Build());
        // Parents are listed before their children because Attach adds by full path: "Space" must
        // be there before "Space/Field".
        for (const char* path : {"Space", "Space/Field", "System", "System/Message", "System/Name", "System/Face"}) {
            // With field set to false, "Space/Field" alone is left out, which gives the clearing
            // test a tree without a field.
            if (!field && std::string(path) == "Space/Field") continue;
            Attach(path, new CDecorNode());
        }
        // This has to be a dynamic text: the replay test checks the class id at this path and
        // casts to it to read markup, lines and typing clock.
        Attach("System/Message/Text", new CDecorDynamicText(100, 500, 10, 1000, 200));
        played.Start(CPath(story), CCommand("Main"));
        return played;
    }
    // Tests also call this in the middle of a page to place decors of their own. It needs the
    // node, so Play must have run first; the decor is activated and shown after it has joined the
    // tree.
    void Attach(const std::string& path, CDecor* decor) {
        node->AddChild(path, decor);
        decor->Activate();
        decor->Show();
    }
    CDecor* Field(const std::string& name) { return node->FindByPath("Space/Field/" + name); }
    // Asks the scene's record of names, not the decor's visibility. The scene knows the node's
    // decors below "Game", so "Space/Field/Back" is looked up as "Game/Space/Field/Back".
    bool Shown(CGameScene::ENameSet set, const std::string& path) {
        return owner.scene->GetNames(set).count("Game/" + path) != 0;
    }
    // The trace lines that start with `prefix`.
    Lines Starting(const std::string& prefix) {
        Lines found;
        for (const std::string& line : trace.lines) {
            // rfind with position 0 can match at the start alone, so this is a prefix test. The
            // trace is read without being emptied, and a later call returns the earlier lines
            // again.
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }

private:
    CFilePathRegistry m_registry;
};

} // namespace

// Two pictures are set for the same character: the first with a place and depth of its own, the
// second with "Intact" for all three. The second must stand where the first stood, while a sprite
// that has nothing to keep falls back to defaults.
TEST_F(AdvFieldTest, SetFormsPlaceFiguresKeepIntactPlacesAndTellTheScene) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(std::make_unique<CAdvBackSet>(MakeColorVariant(0xFF102030u), Number(0), Number(0),
                                                           Word("Default"), Word("Default")));
    builder.Add(Traveller("Pic/A.png", Word("L"), Number(1200)));
    // No "Star" exists yet, so "Intact" has no old value to keep: the checks expect height 360 and
    // depth 1000.
    builder.Add(std::make_unique<CAdvSpriteSet>("Star", "Pic/B.png", Number(100), Word("Intact"), Word("Intact"),
                                                Word("Default"), Word("Default")));
    builder.Add(PauseHook(100)).Segment();
    builder.Add(Traveller("Pic/B.png", Word("Intact"), Word("Intact")));
    Play(builder);
    Frame();
    CDecor* first = Field("旅人");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Field("Back")->GetClassId(), kClassColor);
    // The word "L" becomes 320, and the unset height becomes 720. The same numbers are checked
    // again after the swap, when no word gives them any more.
    EXPECT_DOUBLE_EQ(first->GetX(), 320);
    EXPECT_DOUBLE_EQ(first->GetY(), 720);
    EXPECT_EQ(first->GetDepth(), 1200);
    CDecor* star = Field("Star");
    ASSERT_NE(star, nullptr);
    EXPECT_DOUBLE_EQ(star->GetY(), 360);
    EXPECT_EQ(star->GetDepth(), 1000);
    EXPECT_TRUE(Shown(CGameScene::ENameSet::kBack, "Space/Field/Back"));
    EXPECT_TRUE(Shown(CGameScene::ENameSet::kSprite, "Space/Field/Star"));

    // The second picture replaces the first at its place and depth.
    for (int i = 0; i < 10; ++i) Frame();
    CDecor* second = Field("旅人");
    ASSERT_NE(second, nullptr);
    // Only the address of the first decor is compared, as it has been replaced by now and must not
    // be read.
    EXPECT_NE(second, first);
    EXPECT_DOUBLE_EQ(second->GetX(), 320);
    EXPECT_DOUBLE_EQ(second->GetY(), 720);
    EXPECT_EQ(second->GetDepth(), 1200);
    // The swap works through a temporary name, which must be free again afterwards.
    EXPECT_EQ(Field("___Temp_Char"), nullptr);
    EXPECT_TRUE(Shown(CGameScene::ENameSet::kChar, "Space/Field/旅人"));
}

// Runs the four cases an action can meet: an old and a new background, a new background over a
// leftover temporary one, a character with no old picture, and a removal with no new one. The
// support script's effect only records its arguments, so the decors stay as the executors left
// them.
TEST_F(AdvFieldTest, ActionFormsHandOldAndNewToTheEffect) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(std::make_unique<CAdvBackSet>(Word("Pic/A.png"), Number(0), Number(0), Word("Default"),
                                                           Word("Default")));
    builder.Add(std::make_unique<CAdvBackAction>(Word("Pic/B.png"), Number(0), Number(0), Word("Default"),
                                                 Word("Default"), CCommand("Fade"), 32, nullptr));
    builder.Add(PauseHook(100));
    builder.Add(std::make_unique<CAdvBackAction>(MakeColorVariant(0xFF000000u), Number(0), Number(0), Word("Default"),
                                                 Word("Default"), CCommand("Fade"), 32, nullptr));
    builder.Add(std::make_unique<CAdvCharAction>("旅人", "旅人", "Pic/A.png", Number(900), Word("Intact"),
                                                 Number(1000), Word("Default"), Word("Default"), CCommand("Fade"), 32,
                                                 nullptr));
    builder.Add(PauseHook(100)).Segment();
    builder.Add(std::make_unique<CAdvNodeEffect>("旅人", CCommand("Fade"), 500, nullptr));
    builder.Add(PauseHook(600)).Segment();
    builder.Add(std::make_unique<CAdvNodeEffect>("旅人", CCommand("Fade"), 0, nullptr));
    Play(builder);
    Frame();
    // The first action left its new background beside the old one, drawn
    // under it; the effect decides what becomes of both.
    CDecor* temp = Field("___Temp_Back");
    ASSERT_NE(temp, nullptr);
    CDecor* field = node->FindByPath("Space/Field");
    const auto& order = field->GetDrawList();
    // The draw list runs from back to front, so an earlier position means drawn underneath.
    EXPECT_LT(std::find(order.begin(), order.end(), temp), std::find(order.begin(), order.end(), Field("Back")));
    for (int i = 0; i < 20; ++i) Frame();
    // The second action replaced the leftover temporary background.
    EXPECT_NE(Field("___Temp_Back"), temp);
    EXPECT_EQ(Field("___Temp_Back")->GetClassId(), kClassColor);
    // A new character has no old picture; the removal with time hands it
    // over with no new one, and without time it is deleted at once.
    ASSERT_NE(Field("旅人"), nullptr);
    EXPECT_DOUBLE_EQ(Field("旅人")->GetX(), 900);
    EXPECT_TRUE(Shown(CGameScene::ENameSet::kChar, "Space/Field/旅人"));
    // Enough frames to outlast the pause of 600, so that the last segment, the removal with time
    // 0, has run before the final checks.
    for (int i = 0; i < 60; ++i) Frame();
    // A trace line reads old|new|time|easing. The prefix "ActionEffect S" selects those with an
    // old decor, whose path begins with "Space". The null easing given to the nodes shows up as
    // "Linear", and the removal with time 0 adds no line, which is why the list ends with the one
    // of 500.
    EXPECT_EQ(Starting("ActionEffect S"), (Lines{"ActionEffect Space/Field/Back|Space/Field/___Temp_Back|32|Linear",
                                                 "ActionEffect Space/Field/Back|Space/Field/___Temp_Back|32|Linear",
                                                 "ActionEffect Space/Field/旅人||500|Linear"}));
    // An empty first field means there was no old picture: the new character stands under its own
    // name from the start instead of a temporary one.
    EXPECT_EQ(Starting("ActionEffect |"), (Lines{"ActionEffect |Space/Field/旅人|32|Linear"}));
    EXPECT_EQ(Field("旅人"), nullptr);
}

// Four segments take the face through no picture, a picture and "None", then clear the field. The
// decors to be cleared are attached by hand while the page is still pausing.
TEST_F(AdvFieldTest, FacesComeAndGoAndClearingTakesOnlyTexts) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(std::make_unique<CAdvFace>("", "Default"));
    builder.Add(PauseHook(50)).Segment();
    builder.Add(std::make_unique<CAdvFace>("旅人", "Pic/A.png"));
    builder.Add(PauseHook(50)).Segment();
    builder.Add(std::make_unique<CAdvFace>("旅人", "None"));
    builder.Add(PauseHook(50)).Segment();
    builder.Add(std::make_unique<CAdvClearField>("Fade", 0, nullptr));
    Play(builder);
    Frame();
    EXPECT_EQ(node->FindByPath("System/Face/Image"), nullptr);
    // These frames must pass the first pause but stop before the "None" segment, or the face would
    // be gone before it is looked at.
    for (int i = 0; i < 4; ++i) Frame();
    CDecor* face = node->FindByPath("System/Face/Image");
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(Shown(CGameScene::ENameSet::kFace, "System/Face/Image"));
    // A text, a balloon and an image are put on the field before the clearing segment runs. The
    // first two must go and the image must stay, which shows that the choice is made by kind of
    // decor.
    Attach("Space/Field/Words", new CDecorText(0, 0, 0, 0, 0, "ことば"));
    Attach("Space/Field/Say", new CDecorBalloon(0, 0, 0, true, true, CCommand("PolyRect"), 0, false, 1, 0, 0));
    Attach("Space/Field/Tree", new CDecorImage(0, 0, 0, CPath("Pic/B.png"), 1, false));
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_EQ(node->FindByPath("System/Face/Image"), nullptr);
    EXPECT_EQ(Field("Words"), nullptr);
    EXPECT_EQ(Field("Say"), nullptr);
    EXPECT_NE(Field("Tree"), nullptr);
}

TEST_F(AdvFieldTest, FaultsShowTheirBoxes) {
    struct Case {
        const char* what;
        // A factory rather than a finished node: the case list is filled from an initializer list,
        // which copies its elements, and a unique_ptr cannot be copied.
        std::function<std::unique_ptr<CCodeNode>()> make;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"back of a number", [] { return std::make_unique<CAdvBackSet>(Number(3), Number(0), Number(0), Word("Default"), Word("Default")); }, "40111-152"},
        {"character depth word", [] { return Traveller("Pic/A.png", Word("C"), Word("Deep")); }, "40121-215"},
        {"character class", [] { return Traveller("Smile", Word("C"), Number(1)); }, "40121-176"},
        {"face class", [] { return std::make_unique<CAdvFace>("旅人", "Smile"); }, "40133-199"},
        {"balloon depth word", [] { return Balloon("", Number(100), Word("Middle")); }, "40113-154"},
        {"balloon depth type", [] { return Balloon("", Number(100), MakeColorVariant(1)); }, "40113-158"},
        {"balloon width word", [] { return Balloon("", Word("Wide")); }, "40113-176"},
        {"balloon shape", [] { return Balloon("", Number(100), Word("Front"), Word("Blob")); }, "40113-141"},
        {"balloon shape type", [] { return Balloon("", Number(100), Word("Front"), Number(1)); }, "40113-138"},
        {"balloon tail word", [] { return Balloon("", Number(100), Word("Front"), Word("Auto"), Word("Long")); }, "40113-218"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each case gets a story path of its own, Fault0.txt, Fault1.txt and so on, so its program
        // does not meet the one added before it.
        const std::string story = "ZELGame/Story/Fault" + std::to_string(i) + ".txt";
        CAdvPageBuilder builder(story);
        builder.Page("Main").Add(cases[i].make());
        // Made anew in each round, so the codes taken below come from this case alone.
        CMessageBoxScript boxes;
        // The first round builds the node and its tree through Play; later rounds add a program to
        // the same node and start it, which also shows that the node can be started again after an
        // abort.
        if (i == 0) {
            Play(builder, story);
        } else {
            node->GetScriptHost().GetProgramTable().Add(CPath(story), builder.Build(), false);
            node->Start(CPath(story), CCommand("Main"));
        }
        // The exception is expected from Frame, not from Start: the page's nodes run with the
        // frame.
        EXPECT_THROW(Frame(), CException_Abort) << cases[i].what;
        EXPECT_EQ(boxes.TakeCodes(), cases[i].code) << cases[i].what;
    }
}

// Play leaves out "Space/Field" here. Clearing must then end in a box and an abort instead of
// passing as if the field were merely empty.
TEST_F(AdvFieldTest, ClearingAFieldThatIsMissingIsAnInternalError) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(std::make_unique<CAdvClearField>("Fade", 0, nullptr));
    CMessageBoxScript boxes;
    Play(builder, kFieldStory, false);
    EXPECT_THROW(Frame(), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "40131-69");
}

TEST_F(AdvFieldTest, MessageShowsTheProtagonistAndSendsItsLog) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(Message({"主人公"}, "[主人公]は言った。<BR>行こう。"));
    builder.Add(PauseHook(50)).Segment();
    builder.Add(Message({}, "風が吹く。"));
    Play(builder);
    for (int i = 0; i < 6; ++i) Frame();
    // The second field is 2 for the text with one <BR> and 1 for the text without.
    EXPECT_EQ(Starting("MessageOut"), (Lines{"MessageOut false|2|true|false", "MessageOut false|1|true|false"}));
    const CBackLog& backlog = user.current.backlog;
    ASSERT_EQ(backlog.entries.size(), 2u);
    // The log line has the player's name filled in and the line break dropped, while the entry's
    // ids keep the id "主人公" as written.
    EXPECT_EQ(backlog.entries[0].text, "アレンは言った。行こう。");
    EXPECT_EQ(backlog.entries[0].ids, (std::vector<std::string>{"主人公"}));
    EXPECT_EQ(backlog.entries[1].text, "風が吹く。");
    // The plate of a message nobody speaks is empty.
    EXPECT_EQ(node->FindByPath("System/Name/Image"), nullptr);
}

TEST_F(AdvFieldTest, TheSpeakersPlateIsOnScreenWithTheWords) {
    // The protagonist by the player's name as typed, even when it spells a
    // unit's id; anyone else by the plate text; a plate naming a unit by the
    // unit's name, the hero's unit by the player's name. Each page stays
    // while the reader reads it.
    for (const auto& [id, name] : {std::pair{"主人公", "レオン"}, std::pair{"影", "シャドウ"}}) {
        auto unit = std::make_unique<CUnitDefinition>();
        unit->id = id;
        unit->name = name;
        GetDefinitions().units[id] = std::move(unit);
    }
    // Neighbouring cases must have different plates, because the loop below notices a new page by
    // the change of the plate's text.
    const struct {
        const char* speaker;
        const char* plateName;
        const char* player;
        const char* plate;
    } cases[] = {
        {"主人公", "Default", "アレン", "アレン"},
        {"主人公", "Default", "主人公", "主人公"},
        {"主人公", "Default", "影", "影"},
        {"旅人", "Default", "アレン", "旅人さん"},
        {"", "影", "アレン", "シャドウ"},
        {"", "主人公", "アレン", "アレン"},
    };
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main");
    for (const auto& c : cases) {
        std::vector<std::string> ids;
        if (*c.speaker) ids.emplace_back(c.speaker);
        builder.Add(std::make_unique<CAdvMessage>(std::move(ids), "行こう。", std::vector<std::string>{}, "",
                                                  "Default", c.plateName, "Default", "", 0));
        builder.Add(PauseHook(500)).Segment();
    }
    // Gives null both when the plate is missing and when it is another kind of decor, so the cast
    // is made on a checked class and the waiting loop simply tries again.
    auto plateText = [this]() -> CDecorDynamicText* {
        CDecor* plate = node->FindByPath("System/Name/Image");
        return plate && plate->GetClassId() == kClassDynamicText ? static_cast<CDecorDynamicText*>(plate) : nullptr;
    };
    GetPlay().player.name = cases[0].player;
    Play(builder);
    std::string previous;
    // The loop variable must be a reference into the array: the last line of the body takes the
    // address of c to reach the next case.
    for (const auto& c : cases) {
        const std::string label = std::string(c.speaker) + "/" + c.plateName + "/" + c.player;
        // The first frame of the page: the words are still being typed, the
        // name is whole.
        CDecorDynamicText* text = nullptr;
        // Stops at the first frame whose plate differs from the previous page's, so the checks see
        // the page as it starts. The limit of 200 frames turns a plate that never changes into a
        // failed or stale check instead of an endless loop.
        for (int f = 0; f < 200 && (!text || text->GetMarkupText() == previous); ++f) {
            Frame();
            text = plateText();
        }
        ASSERT_NE(text, nullptr) << label;
        EXPECT_TRUE(text->IsEntered()) << label;
        EXPECT_TRUE(text->IsVisible()) << label;
        EXPECT_EQ(text->GetMarkupText(), c.plate) << label;
        EXPECT_EQ(text->GetLineCount(), 1) << label;
        // An end time at or before the typing clock means that nothing of the name is left to
        // type.
        EXPECT_LE(text->GetEndTime(), text->GetTypingClock()) << label;
        previous = text->GetMarkupText();
        // The next page reads the player's name when it starts.
        if (&c + 1 != std::end(cases)) GetPlay().player.name = (&c + 1)->player;
    }
}

TEST_F(AdvFieldTest, WhileALoadedPlayIsReplayedAMessageStandsWholeUnheard) {
    // A play saved while a choice waits is replayed to it: the line that asks
    // must be in the window when the choices come, else the player chooses
    // under a blank window. So a message passed by the replay sets its words
    // and its plate whole at once (its typing over), but it is neither logged
    // (the saved backlog holds it) nor voiced, and nobody waits for it: the
    // support script hears MessageJump, never MessageOut.
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(Message({"主人公"}, "先に行く。", {"Voice/a.ogg"}));
    builder.Add(Message({"旅人"}, "どちらへ<BR>行きますか？", {"Voice/b.ogg"}));
    builder.Add(PauseHook(50)).Segment();
    builder.Add(Message({"旅人"}, "では、東へ。", {"Voice/c.ogg"}));
    // Set before the page starts, so that both messages ahead of the pause are passed in replay
    // within the first frame.
    owner.loadSkip = true;
    Play(builder);
    Frame();
    // The prefix "Message" would also catch "MessageOut", so exactly two jumps prove that neither
    // line was handed over for reading.
    EXPECT_EQ(Starting("Message"), (Lines{"MessageJump", "MessageJump"}));
    EXPECT_TRUE(user.current.backlog.entries.empty());
    EXPECT_TRUE(owner.shownVoices.empty());
    CDecor* words = node->FindByPath("System/Message/Text");
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->GetClassId(), kClassDynamicText);
    auto* text = static_cast<CDecorDynamicText*>(words);
    std::string markup;
    CTextRecordOptions breaks;
    // Without this option the breaks would not be part of the written markup, and the comparison
    // with the <BR> text depends on them.
    breaks.writeLineBreaks = true;
    text->WriteAllMarkup(markup, breaks);
    EXPECT_EQ(markup, "どちらへ<BR>行きますか？");
    EXPECT_EQ(text->GetLineCount(), 2);
    // The typing must have a length at all; otherwise the next check, clock against end time,
    // would also hold for a text with nothing to type.
    EXPECT_GT(text->GetEndTime(), 0);
    EXPECT_GE(text->GetTypingClock(), text->GetEndTime());
    CDecor* plate = node->FindByPath("System/Name/Image");
    ASSERT_NE(plate, nullptr);
    ASSERT_EQ(plate->GetClassId(), kClassDynamicText);
    EXPECT_EQ(static_cast<CDecorDynamicText*>(plate)->GetMarkupText(), "旅人さん");

    // Once the replay has reached its position a line is read as ever:
    // logged, voiced and handed to MessageOut.
    owner.loadSkip = false;
    ASSERT_TRUE(RunUntil("MessageOut false|1|true|false"));
    // One entry, not three: the two lines passed during the replay are not logged afterwards
    // either.
    ASSERT_EQ(user.current.backlog.entries.size(), 1u);
    EXPECT_EQ(user.current.backlog.entries[0].text, "では、東へ。");
    EXPECT_EQ(owner.shownVoices, (std::vector<std::string>{"Voice/c.ogg"}));
}

TEST_F(AdvFieldTest, FreeTextsAndBalloonsTakeFreeNamesAndStandBesideTheSpeaker) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(FreeText("ひとつ"));
    builder.Add(PauseHook(50)).Segment();
    builder.Add(FreeText("ふたつ"));
    builder.Add(Traveller("Pic/A.png", Number(900), Number(1000)));
    builder.Add(Balloon("旅人", Number(150)));
    builder.Add(PauseHook(50)).Segment();
    builder.Add(Balloon("", Number(150), Word("Back"), Word("None"), Word("None")));
    Play(builder);
    Frame();
    const Lines first = Starting("TextOut");
    ASSERT_EQ(first.size(), 1u);
    // A story text has no box of its own: it is as wide as its words, not
    // a column of one character a line.
    CDecor* laid = node->FindByPath(first[0].substr(8, first[0].find('|') - 8));
    ASSERT_NE(laid, nullptr);
    int32_t width = 0, height = 0;
    laid->GetSize(width, height);
    EXPECT_GT(width, height);
    // "TextOut Space/Field/Text<n>|false|false": the next unnamed text is
    // numbered n + 1, and a name already taken gets "_".
    const std::string number = first[0].substr(std::string("TextOut Space/Field/Text").size(),
                                               first[0].find('|') - std::string("TextOut Space/Field/Text").size());
    const std::string next = "Text" + std::to_string(std::stoi(number) + 1);
    // Occupies the name the second text would take. If the first was Text3, the second wants
    // Text4, finds it in use and becomes "Text4_".
    Attach("Space/Field/" + next, new CDecorNode());
    for (int i = 0; i < 12; ++i) Frame();
    const Lines outs = Starting("TextOut");
    // Two texts and two balloons, since balloons are reported through TextOut as well; the first
    // text is still at index 0 because the trace was not emptied.
    ASSERT_EQ(outs.size(), 4u);
    EXPECT_EQ(outs[1], "TextOut Space/Field/" + next + "_|false|false");
    EXPECT_EQ(outs[2].rfind("TextOut Space/Field/Balloon", 0), 0u) << outs[2];
    CDecor* spoken = node->FindByPath(outs[2].substr(8, outs[2].find('|') - 8));
    ASSERT_NE(spoken, nullptr);
    // The speaker stands at 900 and the balloon is 150 wide, so 900 - 150 = 750 puts its right
    // edge at the speaker's place.
    EXPECT_DOUBLE_EQ(spoken->GetX(), 750);
    EXPECT_DOUBLE_EQ(spoken->GetY(), 50);
    // "Front" gives 1500 and "Back", checked below, gives 500: on either side of the traveller's
    // depth of 1000.
    EXPECT_EQ(spoken->GetDepth(), 1500);
    CDecor* plain = node->FindByPath(outs[3].substr(8, outs[3].find('|') - 8));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetDepth(), 500);
    ASSERT_EQ(user.current.backlog.entries.size(), 4u);
    EXPECT_EQ(user.current.backlog.entries[2].text, "やあ。");
}

// Calls AdvWaitForInput directly on two messages; the empty page merely provides a node. In these
// cases setting 1 does not wait, 2 waits in auto mode at speed 1.0 but not at 1.5, and 3 waits at
// 1.5 too. Leaving auto mode or skipping cancels the wait for both.
TEST_F(AdvFieldTest, VoiceWaitFollowsTheSettingAndTheOwnersModes) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main");
    Play(builder);
    Frame();
    const auto voiced = Message({"旅人"}, "声。", {"Voice/a.ogg"});
    const auto silent = Message({"旅人"}, "声。");
    struct Case {
        int32_t setting;
        bool autoMode, skip;
        double speed;
        bool wait;
    };
    const Case cases[] = {
        {1, true, false, 1.0, false}, {2, true, false, 1.0, true},   {2, true, false, 1.5, false},
        {2, false, false, 1.0, false}, {2, true, true, 1.0, false}, {3, true, false, 1.5, true},
        {3, false, false, 1.0, false}, {3, true, true, 1.0, false},
    };
    for (const Case& c : cases) {
        user.config.VoiceWait = c.setting;
        owner.autoMode = c.autoMode;
        owner.skip = c.skip;
        owner.autoSpeed = c.speed;
        EXPECT_EQ(AdvWaitForInput(*voiced, *node), c.wait) << c.setting << c.autoMode << c.skip << c.speed;
        // The same line without a voice must not wait in any of the combinations, since there is
        // nothing to wait for.
        EXPECT_FALSE(AdvWaitForInput(*silent, *node));
    }
    // A value outside the tested 1 to 3 must raise a box. Skip is still on from the last case, so
    // the setting is rejected even while skipping.
    user.config.VoiceWait = 7;
    CMessageBoxScript boxes;
    EXPECT_THROW(AdvWaitForInput(*voiced, *node), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "40175-101");
}

TEST_F(AdvFieldTest, MessageBuiltinsAnswerFromTheNode) {
    CAdvPageBuilder builder(kFieldStory);
    builder.Page("Main").Add(Message({}, "窓の言葉。"));
    builder.Add(FreeText("場の言葉"));
    Play(builder);
    for (int i = 0; i < 4; ++i) Frame();
    // The page's message and free text are on screen by now. The support script's function runs on
    // the same node and writes the built-ins' answers to the trace, and the frames after the call
    // give it time to do so.
    node->CallScriptFunction(CPath(kAdvSupportScript), CCommand("Builtins"));
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Starting("text "), (Lines{"text true cinema false"}));
    EXPECT_EQ(Starting("tail "), (Lines{"tail true"}));
    EXPECT_EQ(Starting("message tail "), (Lines{"message tail true back Pic\\A.png"}));
    EXPECT_EQ(Starting("cleared "), (Lines{"cleared false"}));
}
