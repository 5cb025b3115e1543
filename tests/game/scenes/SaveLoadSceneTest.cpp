#include "SceneFixture.h"
#include "support/MessageBoxScript.h"

#include "core/ArchiveReader.h"
#include "core/CFile.h"
#include "core/EngineMessages.h"
#include "core/NativePath.h"
#include "decor/focus/CFocusManager.h"
#include "engine/UserFolders.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CSaveLoadScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "platform/PlatformForkChild.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CProgramTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

Lines g_slotTrace;
void RecordSlotTrace(const std::string& line) { g_slotTrace.push_back(line); }

// The transitions the screen runs, each traced with its parameter.
const char* const kPlainTransitions[] = {"Action_Enter",
                                         "Action_SaveCaution",
                                         "Action_OverwriteCaution",
                                         "Action_LoadCaution",
                                         "Action_LoadCautionOK",
                                         "Action_LoadEnd",
                                         "Action_DeleteFromBegin",
                                         "Action_DeleteFromCancel",
                                         "Action_DeleteCaution",
                                         "Action_DeleteEnd",
                                         "Action_MoveFromBegin",
                                         "Action_MoveFromCancel",
                                         "Action_MoveToBegin",
                                         "Action_MoveEnd",
                                         "Action_CopyFromBegin",
                                         "Action_CopyFromCancel",
                                         "Action_CopyToBegin",
                                         "Action_CopyEnd",
                                         "Action_Exit",
                                         "Action_NoData"};
const char* const kTargetTransitions[] = {"Action_SaveEnd",           "Action_SaveCautionOK",
                                          "Action_SaveCautionCancel", "Action_LoadCautionCancel",
                                          "Action_DeleteCautionOK",   "Action_DeleteCautionCancel"};
const char* const kFromTransitions[] = {"Action_MoveToCancel", "Action_CopyToCancel"};

// The screen's script with M, P, Q and A; each page makes its panels
// (nodes with the children the scene fills).
std::string SlotScript(int m, int p, int q, int a) {
    std::string text = "function int GetSetting_MatrixSize() { return " + std::to_string(m) + "; }\n" +
                       "function int GetSetting_PlayPageNum() { return " + std::to_string(p) + "; }\n" +
                       "function int GetSetting_QuickPageNum() { return " + std::to_string(q) + "; }\n" +
                       "function int GetSetting_AutoPageNum() { return " + std::to_string(a) + "; }\n";
    text += "method Action_Start(bool $IsSave) { CreateNode(name = \"Data\"); if "
            "($IsSave) { Trace(text = \"start save\"); }"
            " else { Trace(text = \"start load\"); } }\n";
    text += "method Action_CreatePage(int $page, int $kind) {\n"
            "    Trace(text = \"page \" + String($page) + \" kind \" + "
            "String($kind));\n"
            "    int $i = 0;\n"
            "    while ($i < " +
            std::to_string(std::max(m, 1)) +
            ") {\n"
            "        string $p = \"Data/Panel\" + String(($page - 1) * " +
            std::to_string(std::max(m, 1)) +
            " + $i);\n"
            "        CreateNode(name = $p);\n"
            "        CreateNode(name = $p + \"/Node\");\n"
            "        CreateNode(name = $p + \"/Node/Thumb\");\n"
            "        operate $i++;\n"
            "    }\n"
            "}\n";
    for (const char* name : kPlainTransitions) {
        text += std::string("method ") + name + "() { Trace(text = \"" + name + "\"); }\n";
    }
    for (const char* name : kTargetTransitions) {
        text += std::string("method ") + name + "(string $target) { Trace(text = \"" + name + " \" + $target); }\n";
    }
    text += "method Action_NewestSlot(int $slot) { Trace(text = \"Action_NewestSlot \" + String($slot)); }\n";
    for (const char* name : kFromTransitions) {
        text += std::string("method ") + name + "(string $from) { Trace(text = \"" + name + " \" + $from); }\n";
    }
    return text;
}

// The scene the screen is called over: it records what came back.
class CSlotCaller : public CGameScene {
public:
    CSlotCaller() : CGameScene(CPath(), CCommand("Main")) {}
    void OnChildResult(const std::string& result) override { results.push_back(result); }
    Lines results;
};

// Records the maps a load asks for; none is built.
class CSlotMapRecorder : public CMapSceneFactory {
public:
    CStage* CreateMapScene(CStage&) override {
        ++asked;
        return nullptr;
    }
    int asked = 0;
};

int g_slotStepsLeft = 0;
void CountSlotStep(SaveStep) {
    if (--g_slotStepsLeft == 0) KillCurrentProcess();
}

// The clock the saves read: 9:30 unless a test sets another minute and
// second.
int32_t g_slotMinute = 30;
int32_t g_slotSecond = 0;
void FixedSlotTime(CDateTime& time) {
    time = CDateTime();
    time.year = 126;
    time.month = 4;
    time.dayOfMonth = 3;
    time.hour = 9;
    time.minute = g_slotMinute;
    time.second = g_slotSecond;
}

class SaveLoadSceneTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        fs::create_directories(Native("User"));
        ResetFolderRegistry();
        for (int32_t id : {1, 2}) SetFolderEntry(id, FolderKind::kCustom, NativeTextToEngine(Native("User").string()));
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        ASSERT_TRUE(CreateUserDataFolder(GetShareDataFolder()));
        SetSceneTraceSink(RecordSlotTrace);
        SetMapSceneFactory(&maps);
        SetLocalTimeHook(&FixedSlotTime);
        g_slotTrace.clear();
        for (bool* caution : {&Config().IsCautionSave, &Config().IsCautionLoad, &Config().IsCautionOverwrite,
                              &Config().IsCautionDelete}) {
            *caution = false;
        }
    }
    void TearDown() override {
        manager.Stop();
        SharedCachePurge();
        SetLocalTimeHook(nullptr);
        SetMapSceneFactory(nullptr);
        SetSceneTraceSink(nullptr);
        ResetFolderRegistry();
        GameSceneTest::TearDown();
    }
    CGameConfig& Config() { return data.user.config; }
    CShareData& Share() { return data.user.share; }
    CalledSceneFactory through = nullptr;
    // The screen over a caller, its script of M, P, Q and A.
    CSaveLoadScene* Open(bool save, int m, int p, int q, int a) {
        return OpenWith(save, WithCrLf(SlotScript(m, p, q, a)));
    }
    CSaveLoadScene* OpenWith(bool save, const std::string& script) {
        // Each script is read and compiled anew, not taken from the caches.
        SharedCachePurge();
        ForgetArchives();
        WriteNative("ZELSysMain\\Script\\SaveLoad.txt", script);
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELSysMain/Script").string(), error)) << error;
        caller = new CSlotCaller();
        manager.StartFirstStage(caller);
        // Made as the scenes' system menus make it, when `through` is set.
        CStage* made = through ? through(*caller, nullptr) : new CSaveLoadScene(nullptr, save);
        auto* scene = dynamic_cast<CSaveLoadScene*>(made);
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        caller->PushScene(scene);
        StepFrames(1);
        return scene;
    }
    // An order of the screen's decors, then a frame for its transition.
    void Order(CSaveLoadScene& scene, const char* name, int32_t number = -1) {
        CCommand order(name);
        if (number >= 0) order.AddIntParam("number", number);
        scene.ExecuteSystemOrder(order);
        StepFrames(1);
    }
    static WPARAM Wheel(int delta) { return static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16; }
    std::string SlotFile(const std::string& name) { return Native("User/" + name).string(); }
    void WriteSlot(const std::string& name, int32_t turn) {
        data.user.current.play.turn = turn;
        ASSERT_EQ(WritePlayFile(CPath(GetShareDataFolder() + name), data.user.current, &data.user.snapshot), 0);
        data.user.current.play.turn = 0;
    }
    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The decor commands sent since the last look, "path command".
    Lines TakeSent(const std::string& filter) {
        Lines sent;
        for (const std::string& line : g_slotTrace) {
            const size_t at = line.find(" send ");
            if (at == std::string::npos || line.find(filter) == std::string::npos) continue;
            sent.push_back(line.substr(at + 6));
        }
        g_slotTrace.clear();
        return sent;
    }
    bool Traced(const std::string& line) {
        return std::find(sink.lines.begin(), sink.lines.end(), line) != sink.lines.end();
    }

    CSlotCaller* caller = nullptr;
    CSlotMapRecorder maps;
};

TEST(SlotLayoutTest, NumbersAndBounds) {
    const CSlotLayout layout = CSlotLayout::Bounded(6, 5, 1, 1);
    EXPECT_EQ(layout.GetSlotPath(29).GetFileName(), "ZELPlay0030.dat");
    EXPECT_EQ(layout.GetSlotPath(30).GetFileName(), "ZELQuick0001.dat");
    EXPECT_EQ(layout.GetSlotPath(36).GetFileName(), "ZELAuto0001.dat");
    EXPECT_EQ(layout.GetPageKind(4), 0);
    EXPECT_EQ(layout.GetPageKind(5), 1);
    EXPECT_EQ(layout.GetPageKind(6), 2);
    const struct {
        int32_t m, p, q, a;
        int32_t perPage, play, quick, autos;
    } kCases[] = {
        {0, 1, 1, 1, 1, 1, 1, 1},                    // a page holds one slot at least
        {-5, -1, -2, -3, 1, 0, 0, 0},                // negative counts count as none
        {4, 1'000'000, 3, 0, 4, 2499, 3, 0},         // a kind stays within four-digit numbers
        {INT32_MAX, INT32_MAX, 1, 1, 9999, 1, 1, 1}, // a huge page: one page of 9,999
        {30, 2, 0, 0, 30, 2, 0, 0},
    };
    for (const auto& c : kCases) {
        const CSlotLayout bounded = CSlotLayout::Bounded(c.m, c.p, c.q, c.a);
        EXPECT_EQ(bounded.slotsPerPage, c.perPage) << c.m;
        EXPECT_EQ(bounded.playPages, c.play) << c.p;
        EXPECT_EQ(bounded.quickPages, c.quick) << c.q;
        EXPECT_EQ(bounded.autoPages, c.autos) << c.a;
        EXPECT_LE(int64_t{bounded.playPages} * bounded.slotsPerPage, 9999);
    }
}

// Which panels may be chosen in each mode, over a folder with an existing
// slot, a missing one, a folder and a link under slot names.
TEST_F(SaveLoadSceneTest, SelectabilityByMode) {
    WriteSlot("ZELPlay0001.dat", 1);
    fs::create_directories(Native("User/ZELPlay0003.dat"));
    fs::create_symlink(Native("User/ZELPlay0001.dat"), Native("User/ZELPlay0004.dat"));
    WriteSlot("ZELQuick0001.dat", 2);
    CSaveLoadScene* scene = Open(false, 4, 1, 1, 0);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    // The first page, wherever the newest save opened the screen.
    Order(*scene, "Page", 1);
    auto states = [&](int32_t first) {
        std::string text;
        for (int32_t slot = first; slot < first + 4; ++slot) text += scene->IsSelectable(slot) ? '1' : '0';
        return text;
    };
    EXPECT_EQ(scene->GetSelectability(), 3);
    EXPECT_EQ(states(0), "1000"); // only the plain file
    Order(*scene, "FileDelete");
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kDeleteFrom);
    EXPECT_EQ(scene->GetSelectability(), 6);
    EXPECT_EQ(states(0), "1000");
    Order(*scene, "Page", 2);
    EXPECT_EQ(states(4), "0000"); // quick saves are never deleted here
    Order(*scene, "Cancel");
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    EXPECT_EQ(states(4), "1000"); // loading takes any existing slot
    Order(*scene, "FileCopy");
    Order(*scene, "Panel", 4);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kCopyTo);
    EXPECT_EQ(scene->GetSelectability(), 7);
    EXPECT_EQ(states(4), "0000");
    Order(*scene, "Page", 1);
    EXPECT_EQ(states(0), "0111"); // the empty play slots: missing, folder, link
    EXPECT_TRUE(Traced("Action_CopyToBegin"));
    // The source stays marked while the target is chosen, on its page.
    g_slotTrace.clear();
    Order(*scene, "Page", 2);
    EXPECT_EQ(TakeSent("Panel4 @ButtonPressLock()").size(), 1u);

    // In save mode only the play pages may be chosen, all their panels.
    manager.Stop();
    EXPECT_EQ(Share().screens.saveSlotIndex, 1); // the page shown last is kept
    Share().screens.saveSlotIndex = 0;
    scene = Open(true, 4, 1, 1, 0);
    EXPECT_EQ(scene->GetSelectability(), 5);
    EXPECT_EQ(states(0), "1111");
    Order(*scene, "Page", 2);
    EXPECT_EQ(states(4), "0000");
}

// A greyed panel pressed changes nothing, and the screen tells the script
// nothing of it (the sample's script says why itself, below); a panel that
// may be chosen still acts. The save screen opens on a play page although
// the load screen left the shared page on the auto saves; the load screen
// is turned to it (it opens on the newest save's page).
TEST_F(SaveLoadSceneTest, GreyedPanelsChangeNothing) {
    WriteSlot("ZELPlay0001.dat", 1);
    WriteSlot("ZELPlay0002.dat", 2);
    WriteSlot("ZELQuick0001.dat", 3);
    struct Step {
        const char* order;
        int32_t number;
        bool greyed;   // the panel pressed is greyed
        int32_t mode;  // the mode after it
    };
    CSaveLoadScene* scene = nullptr;
    const auto play = [&](std::initializer_list<Step> steps) {
        for (const Step& step : steps) {
            g_slotTrace.clear();
            Order(*scene, step.order, step.number);
            const std::string what = std::string(step.order) + " " + std::to_string(step.number);
            const bool ignored =
                std::find(g_slotTrace.begin(), g_slotTrace.end(),
                          "SaveLoad ignored greyed Data/Panel" + std::to_string(step.number)) != g_slotTrace.end();
            EXPECT_EQ(ignored, step.greyed) << what << "\n" << testing::PrintToString(g_slotTrace);
            EXPECT_EQ(scene->GetCurrentMode(), step.mode) << what;
        }
    };
    using S = CSaveLoadScene;
    Share().screens.saveSlotIndex = 2;
    scene = Open(true, 4, 1, 1, 1);
    EXPECT_EQ(scene->GetCurrentPage(), 0);
    play({{"Page", 3, false, S::kMain}, {"Panel", 8, true, S::kMain}, {"Page", 2, false, S::kMain},
          {"Panel", 4, true, S::kMain}});
    manager.Stop();

    Share().screens.saveSlotIndex = 2;
    scene = Open(false, 4, 1, 1, 1);
    play({{"Page", 3, false, S::kMain},
          {"Panel", 8, true, S::kMain},
          {"Page", 1, false, S::kMain},
          {"Panel", 3, true, S::kMain},
          {"FileDelete", -1, false, S::kDeleteFrom},
          {"Panel", 2, true, S::kDeleteFrom},
          {"Page", 2, false, S::kDeleteFrom},
          {"Panel", 4, true, S::kDeleteFrom},
          {"Cancel", -1, false, S::kMain},
          {"Page", 1, false, S::kMain},
          {"FileMove", -1, false, S::kMoveFrom},
          {"Panel", 0, false, S::kMoveTo},
          {"Panel", 1, true, S::kMoveTo},
          {"Page", 2, false, S::kMoveTo},
          {"Panel", 4, true, S::kMoveTo},
          {"Page", 1, false, S::kMoveTo},
          {"Panel", 2, false, S::kMoveFrom}});
    EXPECT_TRUE(fs::exists(Native("User/ZELPlay0003.dat")));
    EXPECT_FALSE(fs::exists(Native("User/ZELPlay0001.dat")));
}

// The sample's screen says why a greyed slot cannot be chosen from what it
// was told (the greying, the transitions, the slot's kind): a press on one
// tells the screen nothing and puts the reason on the line under the
// heading, at the screen's root.
TEST_F(SaveLoadSceneTest, SampleScriptSaysWhyAGreyedSlotCannotBeChosen) {
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string script = Bytes(fs::path(source) / "data/ZELSysMain/Script/SaveLoad.txt");
    ASSERT_FALSE(script.empty());
    WriteSlot("ZELPlay0001.dat", 1);
    WriteSlot("ZELQuick0001.dat", 3);
    const std::string empty = "この枠にはセーブデータがありません";
    const std::string taken = "この枠は使われています　空き枠を選んでください";
    const std::string noSave = "クイックとオートの枠にはセーブできません";
    const std::string playOnly = "クイックとオートの枠はロードと複写元にだけ使えます";
    struct Step {
        const char* order; // an order of the screen first, or ""
        int32_t number;
        int32_t pressed;   // the panel then pressed, -1 none
        std::string hint;  // the reason shown, "" when the press acts
    };
    CSaveLoadScene* scene = nullptr;
    const auto play = [&](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (*step.order) Order(*scene, step.order, step.number);
            if (step.pressed < 0) continue;
            const std::string what = std::string(step.order) + " " + std::to_string(step.number) + ", press " +
                                     std::to_string(step.pressed);
            const int32_t mode = scene->GetCurrentMode();
            sink.lines.clear();
            g_slotTrace.clear();
            scene->GetRoot().SendCommandByPath("Data/Panel" + std::to_string(step.pressed), CCommand("ButtonPush"));
            StepFrames(1);
            const std::string greyed = "slot " + std::to_string(step.pressed) + " greyed: " + step.hint;
            EXPECT_EQ(Traced(greyed), !step.hint.empty()) << what << "\n" << testing::PrintToString(sink.lines);
            if (step.hint.empty()) continue;
            EXPECT_EQ(scene->GetCurrentMode(), mode) << what;
            EXPECT_EQ(std::count_if(g_slotTrace.begin(), g_slotTrace.end(),
                                    [](const std::string& line) { return line.find("Panel") != std::string::npos; }),
                      0)
                << what << "\n" << testing::PrintToString(g_slotTrace);
            EXPECT_NE(scene->GetRoot().FindByPath("Hint"), nullptr) << what;
            EXPECT_EQ(scene->GetRoot().FindByPath("Data/Panel" + std::to_string(step.pressed) + "/Hint"), nullptr)
                << what;
        }
    };
    Share().screens.saveSlotIndex = 0;
    scene = OpenWith(false, script);
    ASSERT_NE(scene, nullptr);
    play({{"Page", 1, 1, empty},
          {"Page", 3, 9, empty},
          {"FileCopy", -1, 10, empty},
          {"Panel", 8, 9, playOnly},
          {"Page", 1, 0, taken},
          {"Cancel", -1, -1, ""},
          {"Cancel", -1, -1, ""},
          {"FileDelete", -1, 3, empty},
          {"Page", 3, 8, playOnly},
          {"Cancel", -1, -1, ""}});
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    manager.Stop();
    scene = OpenWith(true, script);
    ASSERT_NE(scene, nullptr);
    play({{"Page", 3, 8, noSave}, {"Page", 4, 12, noSave}});
}

// The system menus reach the save screen and the load screen through the
// called-scene factories the game installs: the save one opens in save mode
// (the play pages, all their panels), the load one on the existing slots
// (the map's セーブ used to find no screen and came back at once). The
// settings screen is installed beside them and is no save/load screen.
TEST_F(SaveLoadSceneTest, SystemMenusReachBothScreens) {
    WriteSlot("ZELPlay0001.dat", 1);
    InstallSystemScreens();
    {
        const CalledSceneFactory settings = GetCalledSceneFactory(ECalledScene::kConfig);
        ASSERT_NE(settings, nullptr);
        CGameScene caller{CPath(), CCommand()};
        std::unique_ptr<CStage> scene(settings(caller, nullptr));
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(dynamic_cast<const CSaveLoadScene*>(scene.get()), nullptr);
    }
    for (const auto& [kind, selectability, panels] :
         {std::tuple{ECalledScene::kSave, 5, "1111"}, std::tuple{ECalledScene::kLoad, 3, "1000"}}) {
        through = GetCalledSceneFactory(kind);
        ASSERT_NE(through, nullptr);
        CSaveLoadScene* scene = Open(false, 4, 1, 1, 0);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->IsSaveMode(), kind == ECalledScene::kSave);
        EXPECT_EQ(scene->GetSelectability(), selectability);
        std::string states;
        for (int32_t slot = 0; slot < 4; ++slot) states += scene->IsSelectable(slot) ? '1' : '0';
        EXPECT_EQ(states, panels);
        manager.Stop();
    }
    for (ECalledScene kind : {ECalledScene::kSave, ECalledScene::kLoad, ECalledScene::kConfig})
        SetCalledSceneFactory(kind, nullptr);
}

// Saving into empty slots without cautions: written at once, counted, the
// newest slot marked "New" and the one before unmarked; with the
// overwrite caution, "No" keeps the file and "Yes" writes.
TEST_F(SaveLoadSceneTest, SavingCountsAndMarksTheNewest) {
    CSaveLoadScene* scene = Open(true, 3, 2, 0, 0);
    data.user.current.play.player.name = "Hero";
    g_slotTrace.clear();
    Order(*scene, "Panel", 1);
    EXPECT_TRUE(fs::is_regular_file(SlotFile("ZELPlay0002.dat")));
    EXPECT_EQ(Share().SaveNum, 1);
    EXPECT_TRUE(Traced("Action_SaveEnd Data/Panel1"));
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    Lines marks = TakeSent("/Node/New");
    EXPECT_EQ(marks.back(), "Data/Panel2/Node/New @Hide()");
    EXPECT_NE(std::find(marks.begin(), marks.end(), "Data/Panel1/Node/New @Show()"), marks.end());
    Order(*scene, "Panel", 2);
    EXPECT_EQ(Share().SaveNum, 2);
    marks = TakeSent("/Node/New");
    EXPECT_EQ(Lines(marks.end() - 3, marks.end()),
              (Lines{"Data/Panel0/Node/New @Hide()", "Data/Panel1/Node/New @Hide()", "Data/Panel2/Node/New @Show()"}));
    // The panel is filled from the file's summary.
    Order(*scene, "Page", 1);
    const Lines filled = TakeSent("Panel2/Node/Data @ResetData(");
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_NE(filled[0].find("Hero"), std::string::npos) << filled[0];
    EXPECT_NE(filled[0].find("2026"), std::string::npos) << filled[0];
    EXPECT_TRUE(scene->GetRoot().FindByPath("Data/Panel2/Node/Thumb/Image"));

    Config().IsCautionOverwrite = true;
    const std::string before = Bytes(SlotFile("ZELPlay0003.dat"));
    Order(*scene, "Panel", 2);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kSaveCaution);
    EXPECT_TRUE(Traced("Action_OverwriteCaution"));
    Order(*scene, "No");
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    EXPECT_TRUE(Traced("Action_SaveCautionCancel Data/Panel2"));
    EXPECT_EQ(Share().SaveNum, 2);
    Order(*scene, "Panel", 2);
    Order(*scene, "Yes");
    StepFrames(1);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    EXPECT_TRUE(Traced("Action_SaveCautionOK Data/Panel2"));
    EXPECT_EQ(Share().SaveNum, 3);
    // The slot number stored is the count before this save.
    CPlayRecord read;
    ASSERT_EQ(ReadPlayFileSummary(read, nullptr, nullptr, CPath(GetShareDataFolder() + "ZELPlay0003.dat")), 0);
    EXPECT_EQ(read.slotId, 2);
    EXPECT_EQ(read.play.player.name, "Hero");
}

// A save that cannot be written shows the "Save Error" box and counts,
// stamps and marks nothing.
TEST_F(SaveLoadSceneTest, AFailedSaveCountsNothing) {
    fs::create_directories(Native("User/ZELPlay0001.dat/inside"));
    CSaveLoadScene* scene = Open(true, 2, 1, 0, 0);
    const CDateTime lastSave = Share().lastSaveTime;
    g_slotTrace.clear();
    CMessageBoxScript boxes;
    Order(*scene, "Panel", 0);
    EXPECT_EQ(boxes.TakeCodes(),
              "? 40239-1137"); // the rename asked to retry first
    EXPECT_EQ(Share().SaveNum, 0);
    EXPECT_EQ(Share().lastSaveTime.year, lastSave.year);
    for (const std::string& mark : TakeSent("/Node/New")) EXPECT_NE(mark.find("@Hide()"), std::string::npos) << mark;
    EXPECT_FALSE(fs::exists(SlotFile("ZELShare.dat")));
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
}

// A load reaches the caller with "Load" and the slot's play; one whose
// play does not read leaves the play, the count and the screen as they
// were.
TEST_F(SaveLoadSceneTest, LoadingAndAFailedLoad) {
    WriteSlot("ZELPlay0001.dat", 5);
    WriteSlot("ZELPlay0002.dat", 7);
    {
        // Cut after the summary: the panel reads, the play does not.
        std::string bytes = Bytes(SlotFile("ZELPlay0002.dat"));
        bytes.resize(bytes.size() - 9);
        std::ofstream(SlotFile("ZELPlay0002.dat"), std::ios::binary | std::ios::trunc) << bytes;
    }
    Config().IsCautionLoad = true;
    CSaveLoadScene* scene = Open(false, 2, 1, 0, 0);
    data.user.current.play.turn = 3;
    CMessageBoxScript boxes;
    Order(*scene, "Panel", 1);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kLoadCaution);
    Order(*scene, "Yes");
    StepFrames(1);
    EXPECT_EQ(boxes.TakeCodes(), "40239-1154");
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    EXPECT_EQ(Share().LoadNum, 0);
    EXPECT_EQ(data.user.current.play.turn, 3);
    EXPECT_TRUE(caller->results.empty());

    Order(*scene, "Panel", 0);
    Order(*scene, "No");
    EXPECT_TRUE(Traced("Action_LoadCautionCancel Data/Panel0"));
    Config().IsCautionLoad = false;
    Order(*scene, "Panel", 0);
    StepFrames(1);
    EXPECT_EQ(Share().LoadNum, 1);
    EXPECT_EQ(data.user.current.play.turn, 5);
    EXPECT_EQ(caller->results, (Lines{"Load"}));
    EXPECT_EQ(manager.GetCurrentStage(), caller);
}

// A caution holds the keys on its own buttons while it asks: the slot that
// asked stays out of their reach (Enter on it did nothing and the question
// stayed unanswered); once answered every control is theirs again.
TEST_F(SaveLoadSceneTest, ACautionHoldsTheKeys) {
    WriteSlot("ZELPlay0001.dat", 5);
    Config().IsCautionLoad = true;
    Config().IsCautionDelete = true;
    CSaveLoadScene* scene = Open(false, 2, 1, 0, 0);
    CFocusManager& focus = *scene->GetFocusKeyDispatcher();
    auto scopeAfterKey = [&] {
        (void)scene->OnMessage(nullptr, WM_KEY_PRESSED, 0x41, 0);
        return focus.GetKeyScope();
    };
    EXPECT_EQ(scopeAfterKey(), "");
    struct Case {
        const char* order; // what opens the caution, before the slot
        int32_t mode;
    };
    for (const Case& c : {Case{"", CSaveLoadScene::kLoadCaution}, Case{"FileDelete", CSaveLoadScene::kDeleteCaution}}) {
        SCOPED_TRACE(c.mode);
        if (*c.order) Order(*scene, c.order);
        Order(*scene, "Panel", 0);
        ASSERT_EQ(scene->GetCurrentMode(), c.mode);
        EXPECT_EQ(scopeAfterKey(), "Caution");
        Order(*scene, "No");
        EXPECT_EQ(scopeAfterKey(), "");
        if (*c.order) Order(*scene, "Cancel");
    }
}

// The load screen tells its script when no slot holds a save, so it can say
// there is nothing to load; a save in any slot, even the last auto one, or
// the save screen does not.
TEST_F(SaveLoadSceneTest, NothingToLoadIsToldOnlyWhenEverySlotIsEmpty) {
    struct Case {
        bool save;
        const char* file;
        bool told;
    } const cases[] = {{false, nullptr, true},
                       {true, nullptr, false},
                       {false, "ZELPlay0001.dat", false},
                       {false, "ZELAuto0002.dat", false}};
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(Native("User"))) {
            if (entry.path().filename().string().rfind("ZEL", 0) == 0 &&
                entry.path().filename().string() != "ZELShare.dat") {
                fs::remove(entry.path());
            }
        }
        if (c.file) WriteSlot(c.file, 4);
        sink.lines.clear();
        CSaveLoadScene* scene = Open(c.save, 2, 1, 1, 1);
        ASSERT_NE(scene, nullptr);
        StepFrames(1);
        EXPECT_EQ(Traced("Action_NoData"), c.told) << (c.file ? c.file : "none") << " save " << c.save;
        EXPECT_TRUE(Traced("Action_Enter"));
        manager.Stop();
    }
}

// The load screen opens on the page of the newest save, judged by the
// second it was made and, within one second, by the longer play; the
// script is told its slot (where a key player's light starts). A summary
// that does not read is passed over; the save screen keeps to its page.
TEST_F(SaveLoadSceneTest, LoadOpensOnTheNewestSave) {
    struct Save {
        const char* file;
        int32_t minute, second, play;
    };
    struct Case {
        std::vector<Save> saves;
        const char* damaged; // a newer file written over with junk
        const char* copy;    // a copy of the first save, alike in every byte
        bool save;
        int32_t page;
        int32_t newest;
    };
    // Two slots a page: play pages 1-2 (slots 0-3), quick 3 (4-5), auto 4 (6-7).
    const Case cases[] = {
        {{{"ZELPlay0003.dat", 30, 0, 100}}, nullptr, nullptr, false, 2, 2},
        {{{"ZELPlay0001.dat", 30, 0, 9000}, {"ZELPlay0004.dat", 31, 0, 50}}, nullptr, nullptr, false, 2, 3},
        {{{"ZELPlay0004.dat", 31, 5, 500}, {"ZELQuick0002.dat", 31, 5, 900}, {"ZELAuto0001.dat", 31, 4, 2000}},
         nullptr, nullptr, false, 3, 5},
        {{{"ZELPlay0002.dat", 30, 0, 100}, {"ZELAuto0002.dat", 32, 0, 100}}, nullptr, nullptr, false, 4, 7},
        {{{"ZELPlay0001.dat", 30, 0, 100}, {"ZELPlay0003.dat", 59, 0, 100}}, "ZELPlay0003.dat", nullptr, false, 1, 0},
        {{{"ZELPlay0002.dat", 30, 0, 100}, {"ZELAuto0002.dat", 32, 0, 100}}, nullptr, nullptr, true, 1, -1},
        // No one newest: the page shown last (the first).
        {{{"ZELPlay0004.dat", 30, 0, 100}}, nullptr, "ZELAuto0001.dat", false, 1, -1},
        {{}, nullptr, nullptr, false, 1, -1},
    };
    int index = 0;
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(Native("User"))) {
            if (entry.path().filename().string() != "ZELShare.dat") fs::remove_all(entry.path());
        }
        for (const Save& save : c.saves) {
            g_slotMinute = save.minute;
            g_slotSecond = save.second;
            // The play time stored is this plus the moments since the play's
            // start: a few milliseconds here.
            data.user.current.playTime = save.play;
            WriteSlot(save.file, 3);
        }
        g_slotMinute = 30;
        g_slotSecond = 0;
        if (c.damaged) std::ofstream(SlotFile(c.damaged), std::ios::binary | std::ios::trunc) << "not a save";
        if (c.copy) fs::copy_file(SlotFile(c.saves.front().file), SlotFile(c.copy));
        Share().screens.saveSlotIndex = 0;
        sink.lines.clear();
        CMessageBoxScript boxes;
        CSaveLoadScene* scene = Open(c.save, 2, 2, 1, 1);
        ASSERT_NE(scene, nullptr);
        StepFrames(1);
        EXPECT_EQ(scene->GetCurrentPage() + 1, c.page) << "case " << index;
        const size_t told = static_cast<size_t>(std::count_if(sink.lines.begin(), sink.lines.end(), [](const std::string& line) {
            return line.rfind("Action_NewestSlot", 0) == 0;
        }));
        EXPECT_EQ(told, c.newest >= 0 ? 1u : 0u) << "case " << index;
        if (c.newest >= 0) {
            EXPECT_TRUE(Traced("Action_NewestSlot " + std::to_string(c.newest))) << "case " << index;
        }
        // Reading ahead for the newest shows no box for a page not shown.
        EXPECT_EQ(boxes.TakeCodes(), "ok") << "case " << index;
        manager.Stop();
        ++index;
    }
}

// Moving empties the source; copying a quick save leaves it in place;
// deleting asks first when the caution is on.
TEST_F(SaveLoadSceneTest, MoveCopyAndDelete) {
    WriteSlot("ZELPlay0001.dat", 1);
    WriteSlot("ZELQuick0001.dat", 9);
    const std::string quick = Bytes(SlotFile("ZELQuick0001.dat"));
    CSaveLoadScene* scene = Open(false, 3, 1, 1, 0);
    Order(*scene, "Page", 1);
    Order(*scene, "FileMove");
    Order(*scene, "Panel", 0);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMoveTo);
    Order(*scene, "Cancel");
    EXPECT_TRUE(Traced("Action_MoveToCancel Data/Panel0"));
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMoveFrom);
    Order(*scene, "Panel", 0);
    Order(*scene, "Panel", 2);
    StepFrames(1);
    EXPECT_FALSE(fs::exists(SlotFile("ZELPlay0001.dat")));
    EXPECT_TRUE(fs::is_regular_file(SlotFile("ZELPlay0003.dat")));
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMoveFrom);
    Order(*scene, "Cancel");

    Order(*scene, "FileCopy");
    Order(*scene, "Page", 2);
    Order(*scene, "Panel", 3);
    Order(*scene, "Page", 1);
    Order(*scene, "Panel", 0);
    StepFrames(1);
    EXPECT_TRUE(Bytes(SlotFile("ZELPlay0001.dat")) == quick);
    EXPECT_TRUE(Bytes(SlotFile("ZELQuick0001.dat")) == quick);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kCopyFrom);
    Order(*scene, "Cancel");

    Config().IsCautionDelete = true;
    Order(*scene, "FileDelete");
    Order(*scene, "Panel", 0);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kDeleteCaution);
    Order(*scene, "No");
    EXPECT_TRUE(Traced("Action_DeleteCautionCancel Data/Panel0"));
    EXPECT_TRUE(fs::exists(SlotFile("ZELPlay0001.dat")));
    Order(*scene, "Panel", 0);
    Order(*scene, "Yes");
    StepFrames(1);
    EXPECT_FALSE(fs::exists(SlotFile("ZELPlay0001.dat")));
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kDeleteFrom);
    // Leaving returns nothing to the caller.
    Order(*scene, "Exit");
    StepFrames(1);
    EXPECT_EQ(caller->results, (Lines{""}));
}

// Page steps by wheel and keys, the overshoot, digits, a stored page past
// the pages, and orders naming what is not on the page.
TEST_F(SaveLoadSceneTest, PageStepsAndStrayOrders) {
    Share().screens.saveSlotIndex = 7;
    CSaveLoadScene* scene = Open(false, 2, 2, 0, 0);
    EXPECT_EQ(scene->GetCurrentPage(), 0);
    g_slotTrace.clear();
    PostToCurrent(WM_KEY_PRESSED, 0x21); // Page Up on the first page leaves at once
    EXPECT_EQ(TakeSent("ButtonPush"), (Lines{"Exit @ButtonPush()"}));
    PostToCurrent(WM_MOUSEWHEEL, Wheel(-120));
    EXPECT_EQ(TakeSent("ButtonPush"), (Lines{"Page/2 @ButtonPush()"}));
    Order(*scene, "Page", 2);
    EXPECT_EQ(Share().screens.saveSlotIndex, 1);
    for (int i = 0; i < 3; ++i) PostToCurrent(WM_MOUSEWHEEL, Wheel(-120));
    EXPECT_TRUE(TakeSent("ButtonPush").empty());
    PostToCurrent(WM_MOUSEWHEEL, Wheel(-120));
    EXPECT_EQ(TakeSent("ButtonPush"), (Lines{"Exit @ButtonPush()"}));
    // A good step resets the count.
    PostToCurrent(WM_MOUSEWHEEL, Wheel(120));
    Order(*scene, "Page", 1);
    PostToCurrent(WM_MOUSEWHEEL, Wheel(120));
    PostToCurrent(WM_MOUSEWHEEL, Wheel(120));
    EXPECT_EQ(TakeSent("ButtonPush"), (Lines{"Page/1 @ButtonPush()"}));
    PostToCurrent(WM_KEY_PRESSED, '7');
    PostToCurrent(WM_KEY_PRESSED, 0x63); // numeric pad 3
    EXPECT_EQ(TakeSent("ButtonPush"), (Lines{"Page/7 @ButtonPush()", "Page/3 @ButtonPush()"}));
    // In the other choosing modes the way out is the cancel button.
    Order(*scene, "FileDelete");
    PostToCurrent(WM_RBUTTONDOWN);
    PostToCurrent(WM_KEY_PRESSED, 0x1B);
    EXPECT_EQ(TakeSent("ButtonPush"), (Lines{"Control/Cancel @ButtonPush()", "Control/Cancel @ButtonPush()"}));
    // Orders naming no panel of the page, or no page, are ignored.
    Order(*scene, "Panel", 3);
    Order(*scene, "Panel", 99);
    Order(*scene, "Page", 3);
    Order(*scene, "Page", 0);
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kDeleteFrom);
    EXPECT_EQ(scene->GetCurrentPage(), 0);
}

// Damaged slot files: one "Data Error" box each naming the file, the page
// shows them empty, no byte of any file changes; quick and bounded.
TEST_F(SaveLoadSceneTest, HostileSlotFiles) {
    data.user.current.thumbnail.Free();
    ASSERT_EQ(data.user.current.thumbnail.Create(132, 76), 0);
    WriteSlot("ZELPlay0001.dat", 4);
    const std::string good = Bytes(SlotFile("ZELPlay0001.dat"));
    std::vector<std::string> hostile;
    for (size_t cut : {size_t{0}, size_t{5}, size_t{8}, size_t{12}, size_t{16}, size_t{20}, size_t{40},
                       good.size() / 2 /* the play cut, the summary whole */}) {
        hostile.push_back(good.substr(0, cut));
    }
    std::string huge = good;
    huge[12] = '\xFF', huge[13] = '\xFF', huge[14] = '\xFF',
    huge[15] = '\x7F'; // block length 2^31 - 1
    hostile.push_back(huge);
    std::string flipped = good;
    flipped[30] = static_cast<char>(flipped[30] ^ 0x5A); // the summary's check fails
    hostile.push_back(flipped);
    for (size_t i = 0; i < hostile.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ZELPlay%04zu.dat", i + 2);
        std::ofstream(SlotFile(name), std::ios::binary) << hostile[i];
    }
    CMessageBoxScript boxes;
    CSaveLoadScene* scene = Open(false, 12, 1, 0, 0);
    const auto& shown = boxes.Shown();
    // Every file but the one cut in its play (its summary is whole) has
    // its box, naming it.
    ASSERT_EQ(shown.size(), hostile.size() - 1);
    for (size_t i = 0, box = 0; i < hostile.size(); ++i) {
        if (i == 7) continue;
        char name[32];
        std::snprintf(name, sizeof name, "ZELPlay%04zu.dat", i + 2);
        EXPECT_EQ(BoxCode(shown[box].text), "40239-1493");
        EXPECT_NE(shown[box++].text.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(scene->GetCurrentMode(), CSaveLoadScene::kMain);
    EXPECT_TRUE(Bytes(SlotFile("ZELPlay0001.dat")) == good);
    for (size_t i = 0; i < hostile.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ZELPlay%04zu.dat", i + 2);
        EXPECT_TRUE(Bytes(SlotFile(name)) == hostile[i]) << name;
    }
    // The pages again: the damaged summaries are not asked again.
    Order(*scene, "Page", 1);
    EXPECT_EQ(boxes.Shown().size(), shown.size());
}

// A save killed at each step of its writing (the slot, then the user
// files) leaves the slot old or new and whole; with the old slot the share
// file's counters are the old ones too, so the old slot keeps its "New".
TEST_F(SaveLoadSceneTest, AKilledSaveLeavesTheSlotWhole) {
    CSaveLoadScene* scene = Open(true, 2, 1, 0, 0);
    data.user.current.play.turn = 1;
    Order(*scene, "Panel", 0);
    ASSERT_EQ(Share().SaveNum, 1);
    const std::string oldSlot = Bytes(SlotFile("ZELPlay0001.dat"));
    const std::string oldShare = Bytes(SlotFile("ZELShare.dat"));
    ASSERT_FALSE(oldShare.empty());
    data.user.current.play.turn = 42;
    int killed = 0;
    for (int step = 1; step < 100; ++step) {
        std::ofstream(SlotFile("ZELPlay0001.dat"), std::ios::binary | std::ios::trunc) << oldSlot;
        std::ofstream(SlotFile("ZELShare.dat"), std::ios::binary | std::ios::trunc) << oldShare;
        const ChildOutcome outcome = RunInChildProcess([&] {
            g_slotStepsLeft = step;
            SetSaveStepHook(&CountSlotStep);
            CMessageBoxScript boxes;
            scene->ExecuteSystemOrder([] {
                CCommand panel("Panel");
                panel.AddIntParam("number", 0);
                return panel;
            }());
        });
        ASSERT_NE(outcome, ChildOutcome::kNotStarted);
        if (outcome == ChildOutcome::kExited) break;
        ++killed;
        // Whole: its frame (heads, lengths, check values of both records)
        // reads, and so does its summary.
        const std::string slot = Bytes(SlotFile("ZELPlay0001.dat"));
        ASSERT_EQ(CheckPlayFileFrame(std::vector<uint8_t>(slot.begin(), slot.end()), true), 0) << "after step " << step;
        CUserData read;
        ASSERT_EQ(ReadPlayFileSummary(read.current, nullptr, nullptr, CPath(GetShareDataFolder() + "ZELPlay0001.dat")),
                  0);
        const bool oldOne = Bytes(SlotFile("ZELPlay0001.dat")) == oldSlot;
        EXPECT_EQ(read.current.play.turn, oldOne ? 1 : 42) << "after step " << step;
        ASSERT_EQ(LoadShareData(CPath(GetShareDataFolder() + "ZELShare.dat"), read.share), 0);
        if (oldOne) {
            EXPECT_TRUE(Bytes(SlotFile("ZELShare.dat")) == oldShare) << "after step " << step;
            EXPECT_EQ(read.share.SaveNum, read.current.slotId + 1) << "the old slot keeps its mark";
        }
    }
    EXPECT_GE(killed, 4);
    SetSaveStepHook(nullptr);
}

} // namespace
