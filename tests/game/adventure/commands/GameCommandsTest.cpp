/*
 * Compiles and runs short scripts as scenes and checks what the game's commands leave behind:
 * decors under the scene's root, name sets, ids marked as seen, or the code of a message box.
 * SetUp writes pictures and class files, points the global contexts at the fixture's own data and
 * then loads the classes. A test calls Run for one script, or WriteScripts once and RunScript for
 * each index, and then inspects the scene and the data. The log commands are run directly against
 * a fake host instead.
 */
#include "ArchivePacker.h"

#include "core/CException.h"
#include "core/TempFolder.h"
#include "decor/CDecor.h"
#include "engine/CStageManager.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/api/GameDataStore.h"
#include "game/scenes/CGameScene.h"
#include "game/defs/DefinitionPaths.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "script/compiler/CommandTables.h"
#include "script/compiler/ScriptCompiler.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Collects traces and failed assertions in one list, where a failure with the message "x" becomes
// "assert:x". Message boxes are dropped here because the tests read them through
// CMessageBoxScript.
class CTraceSink : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { lines.push_back(text); }
    void AssertFailed(const std::string& message, int32_t) override { lines.push_back("assert:" + message); }
    void MessageBox(const std::string&, const std::string&) override {}
    Lines lines;
};

// A scene whose scripts see the game's commands, over a story of one
// character with back, char, face and sprite classes and a music id.
class GameCommandsTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallStageSubsystem();
        InstallScriptCompiler();
        InstallGameCommands();
        ClearDefinitionPathCache();
        SetDiagnosticSink(&sink);
        SetGameDataContext(&data);
        SetFilePathRegistry(&data.story);
        // The story and the user data refer to the same shared record, so an id marked through the
        // story can be read back in data.user.share.
        data.story.share = &data.user.share;
        WritePicture("Pic\\A.png");
        WritePicture("Pic\\B.png");
        auto hero = std::make_unique<CCharacterDefinition>();
        hero->id = "主人公";
        hero->voiceClass = "主人公";
        data.story.adventure.characters.emplace("主人公", std::move(hero));
        auto music = std::make_unique<CNamedPath>();
        music->id = "Theme";
        music->file = CPath("Snd\\Theme.ogg");
        data.story.adventure.bgm.emplace("Theme", std::move(music));
        data.story.gallery.graphicsIds = {"Sky", "Star"};
        data.story.gallery.musicIds = {"Theme"};
        // The class files lie in Res and the pictures in Pic, so the base path leads from one to
        // the other: "A.png" means Pic\A.png.
        WriteText("Res\\Back.txt", "#base_path \"../Pic\"\nimage id = \"Sky\", image = \"A.png\"\n");
        WriteText("Res\\Char.txt", "#base_path \"../Pic\"\nchar id = \"主人公\" { image id = \"Default\", image = \"B.png\" }\n");
        WriteText("Res\\Face.txt", "#base_path \"../Pic\"\nface id = \"主人公\" { image id = \"Default\", image = \"A.png\" }\n");
        WriteText("Res\\Sprite.txt", "#base_path \"../Pic\"\nimage id = \"Star\", image = \"B.png\"\n");
        CMessageBoxScript boxes;
        // The four class files must be written before this call. Any box it shows would turn the
        // "ok" below into codes, so a broken fixture is noticed before the test body runs.
        GetResourceClassRegistry().LoadAll(CPath("Res\\Back.txt"), CPath("Res\\Char.txt"), CPath("Res\\Face.txt"),
                                           CPath("Res\\Sprite.txt"), nullptr);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
    }
    void TearDown() override {
        // The manager stops first, while the class registry and the data are still in place for a
        // scene that is running. The globals are set to null afterwards because they point into
        // members that go away with the fixture.
        manager.Stop();
        GetResourceClassRegistry().Clear();
        SetFilePathRegistry(nullptr);
        SetGameDataContext(nullptr);
        SetDiagnosticSink(nullptr);
        ClearDefinitionPathCache();
        CTempFolderTest::TearDown();
    }
    void WritePicture(const std::string& name) {
        CImage picture;
        // ASSERT_ needs a void function and leaves only this helper: after a failure here SetUp
        // still goes on.
        ASSERT_EQ(picture.CreateFilled(8, 8, 0xFF336699u), 0);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodePng(picture, bytes), 0);
        WriteNative(name, std::string(bytes.begin(), bytes.end()));
    }
    void WriteText(const std::string& name, const std::string& text) { WriteNative(name, WithCrLf(text)); }
    // Writes the scripts, one per body, into one archive (archives are read
    // once a run).
    void WriteScripts(const std::vector<std::string>& bodies) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            // Body 0 becomes Scene\S0.txt, body 1 Scene\S1.txt, and RunScript takes the same
            // index. The closing brace follows the body directly, so each body brings its own
            // final line end.
            WriteText("Scene\\S" + std::to_string(i) + ".txt", "method Main() {\n" + bodies[i] + "}\n");
        }
        std::string error;
        // A test that needs several scripts must hand them over in one call, since an archive
        // packed again later in the run would not be read.
        EXPECT_TRUE(PackFolder(Native("Scene").string(), error)) << error;
    }
    // Runs a script written before as a scene; the codes of the boxes it
    // showed, or "ok".
    std::string RunScript(size_t index) {
        CMessageBoxScript boxes;
        // The pointer is kept so that tests can look at the decors and name sets afterwards. The
        // fixture itself never deletes it.
        scene = new CGameScene(CPath("Scene\\S" + std::to_string(index) + ".txt"), CCommand("Main"));
        try {
            // A fault ends the script by throwing CException_Abort. It is swallowed here because
            // the box shown before it already carries the code that the test wants.
            manager.StartFirstStage(scene);
        } catch (const CException_Abort&) {
        }
        return boxes.TakeCodes();
    }
    // Packs the archive anew, so call it once in a test and use WriteScripts with RunScript for
    // more than one script.
    std::string Run(const std::string& body) {
        WriteScripts({body});
        return RunScript(0);
    }

    // Members are destroyed in reverse order, so the manager goes before the data and the sink
    // that its scenes may use.
    CTraceSink sink;
    CGameDataStore data;
    CStageManager manager;
    CGameScene* scene = nullptr;
};

TEST_F(GameCommandsTest, CreatesPlaceTheirDecorsAndRegisterThem) {
    // The statements cover a class by obj, a class by character id, a decor kept out of the name
    // sets, and a character made from a picture path without any id.
    ASSERT_EQ(Run("CreateBack(name = \"bg\", obj = \"Sky\", z = 5);\n"
                  "CreateChar(name = \"hero\", id = \"主人公\", x = \"L\");\n"
                  "CreateSprite(name = \"star\", obj = \"Star\", z = 7, regist = false);\n"
                  "CreateFace(name = \"face\", id = \"主人公\", z = 3);\n"
                  "CreateChar(name = \"plain\", obj = \"../Pic/A.png\", x = 100, y = 200, z = 9);\n"),
              "ok");
    CDecor& root = scene->GetRoot();
    CDecor* back = root.FindByPath("bg");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDepth(), 5);
    CDecor* hero = root.FindByPath("hero");
    ASSERT_NE(hero, nullptr);
    // "L" resolves to x 320. The missing y and z fall back to 720 and 1000, while the decor
    // "plain" keeps the numbers it was given.
    EXPECT_EQ(hero->GetX(), 320);
    EXPECT_EQ(hero->GetY(), 720);
    EXPECT_EQ(hero->GetDepth(), 1000);
    ASSERT_NE(root.FindByPath("star"), nullptr);
    EXPECT_EQ(root.FindByPath("star")->GetDepth(), 7);
    EXPECT_EQ(root.FindByPath("face")->GetDepth(), 3);
    EXPECT_EQ(root.FindByPath("plain")->GetX(), 100);
    using ESet = CGameScene::ENameSet;
    EXPECT_EQ(scene->GetNames(ESet::kBack), (std::set<std::string>{"bg"}));
    EXPECT_EQ(scene->GetNames(ESet::kChar), (std::set<std::string>{"hero", "plain"}));
    // The decor itself exists, as checked above; regist = false only keeps its name out of the
    // set.
    EXPECT_TRUE(scene->GetNames(ESet::kSprite).empty()); // regist off
    EXPECT_EQ(scene->GetNames(ESet::kFace), (std::set<std::string>{"face"}));
    // Background and sprite classes are marked as seen; characters are not.
    EXPECT_EQ(data.user.share.graphicsIds, (std::set<std::string>{"Sky", "Star"}));
}

TEST_F(GameCommandsTest, IntactDepthKeepsTheOldDecorsPlace) {
    // The second create uses the same name and gives no z. It has to take over 40 from the decor
    // it replaces, not the 1000 a new character would get.
    ASSERT_EQ(Run("CreateChar(name = \"hero\", id = \"主人公\", z = 40);\n"
                  "CreateChar(name = \"hero\", id = \"主人公\", obj = \"../Pic/A.png\");\n"),
              "ok");
    EXPECT_EQ(scene->GetRoot().FindByPath("hero")->GetDepth(), 40);
}

TEST_F(GameCommandsTest, EachCompileFaultShowsItsBox) {
    struct CCase {
        const char* statement;
        const char* first;
    };
    // Each statement carries one fault, and its position in the table is also the number of its
    // script.
    const CCase cases[] = {
        {"CreateBack(obj = \"Sky\");", "40199-349"},
        {"CreateBack(name = \"b\", obj = \"Sea\");", "40199-367"},
        {"CreateBack(name = \"b\", obj = 5);", "40199-372"},
        {"CreateChar(id = \"主人公\");", "40199-415"},
        {"CreateChar(name = \"c\", id = \"誰\");", "40199-419"},
        {"CreateChar(name = \"c\", obj = \"Default\");", "40199-437"},
        {"CreateChar(name = \"c\", id = \"主人公\", obj = \"Run\");", "40199-433"},
        {"CreateSprite(obj = \"Star\");", "40199-481"},
        {"CreateSprite(name = \"s\", obj = \"Moon\");", "40199-493"},
        {"CreateFace(id = \"主人公\", z = 1);", "40199-537"},
        {"CreateFace(name = \"f\", id = \"誰\", z = 1);", "40199-541"},
        {"CreateFace(name = \"f\", obj = \"Smile\", z = 1);", "40199-559"},
        {"CreateFace(name = \"f\", id = \"主人公\", obj = \"Smile\", z = 1);", "40199-555"},
        {"CreateFace(name = \"f\", id = \"主人公\");", "40199-566"},
        {"SoundLoadBGM(sound = \"Theme\", ch = -1);", "40199-590"},
        {"SoundLoadSE(sound = \"x.wav\", ch = -1);", "40199-627"},
        {"SoundLoadBGM(sound = \"Other\");", "40045-104"},
        {"PlayVoice(voice = \"../Pic/A.png\", id = \"主人公\", ch = -1);", "40199-666"},
        {"PlayVoice(voice = \"../Pic/A.png\", id = \"誰\");", "40199-674"},
        {"ready() { LogText(text = \"a\"); }", "40199-177"},
    };
    std::vector<std::string> bodies;
    for (const CCase& c : cases) bodies.push_back(std::string(c.statement) + "\n");
    // Inside a ready block the creates compile.
    bodies.push_back("ready() { CreateBack(name = \"b\", obj = \"Sky\"); }\n");
    // All 21 bodies go into one archive: the 20 faults as S0 to S19 and the valid ready block as
    // S20.
    WriteScripts(bodies);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string codes = RunScript(i);
        // Codes are separated by blanks and only the first is compared, because one fault may show
        // further boxes. With a single code, find gives npos and substr keeps the whole text.
        EXPECT_EQ(codes.substr(0, codes.find(' ')), cases[i].first) << cases[i].statement;
        // Ends the failed scene, since the next round starts another first stage on the same
        // manager.
        manager.Stop();
    }
    EXPECT_EQ(RunScript(std::size(cases)), "ok");
}

TEST_F(GameCommandsTest, EngineScriptsDoNotKnowTheGameCommands) {
    // Without the resolver the compiler has no way to the game's commands, so LogBorder is an
    // unknown name to it.
    SetCommandExtensionResolver(nullptr);
    const std::string codes = Run("LogBorder();\n");
    EXPECT_EQ(codes.substr(0, codes.find(' ')), "20573-144");
    // The resolver is shared by the whole process, so it is put back. The check above uses EXPECT,
    // which lets the test get here even when it fails.
    InstallGameCommands();
}

TEST_F(GameCommandsTest, SoundLoadBGMMarksItsIdAlsoWithoutSound) {
    ASSERT_EQ(Run("SoundLoadBGM(sound = \"Theme\");\n"), "ok");
    // The fixture never writes Snd\Theme.ogg, so the mark depends on the id in the script and not
    // on a sound that was loaded.
    EXPECT_EQ(data.user.share.musicIds, (std::set<std::string>{"Theme"}));
}

// An adventure host as the player's would answer, recording nothing else.
class CFakeAdvHost : public CAdvCommandHost {
public:
    bool IsLoadSkip() const override { return loadSkip; }
    // The log commands run here without a scene, so null is enough.
    CGameScene* GetOwningScene() override { return nullptr; }
    bool loadSkip = false;
};

TEST_F(GameCommandsTest, LogLinesAreSkippedWhileALoadFastForwards) {
    CFakeAdvHost host;
    CLogCommand border;
    CLogCommand text;
    text.type = 102;
    text.text = "line";
    // A reference into the data that SetUp made the game's context, so it shows what the commands
    // append.
    CBackLog& backlog = data.user.current.backlog;
    backlog.Clear();
    host.loadSkip = true;
    border.ExecuteOnAdvHost(host);
    text.ExecuteOnAdvHost(host);
    EXPECT_TRUE(backlog.entries.empty());
    host.loadSkip = false;
    text.ExecuteOnAdvHost(host);
    ASSERT_EQ(backlog.entries.size(), 1u);
    EXPECT_EQ(backlog.entries.back().text, "line");
    // A clone runs alike.
    std::unique_ptr<CCodeNode> clone = text.Clone();
    // The kind is checked first because the static_cast below is valid only for a node of this
    // kind.
    EXPECT_EQ(clone->Kind(), ENodeKind::kAdvHostCommand);
    static_cast<const CAdvHostCommandNode&>(*clone).ExecuteOnAdvHost(host);
    // One entry came from the original and one from the clone; the two runs under loadSkip added
    // none.
    EXPECT_EQ(backlog.entries.size(), 2u);
}

} // namespace
