// The one-time load of a run and the save at its end, over the sample data
// in a fresh user-data folder: a first start, a play saved and read back by
// a later run in a new process, and definitions that cannot be loaded.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "engine/UserFolders.h"
#include "platform/PlatformProcess.h"
#include "game/campaign/PlayArchive.h"
#include "game/battle/scene/BattleModule.h"
#include "game/campaign/PlayDump.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/UserDataBoot.h"
#include "script/value/CCommand.h"
#include "stage/StageSubsystem.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace fs = std::filesystem;

namespace {

// Set for the second run, in the process the first one starts: the user
// folder the first run wrote.
constexpr const char* kSecondRunFolder = "QM_BOOT_SECOND_RUN";

// One turn of the campaign as the game plays it: the player's, then every
// other country's in their order.
void PlayTurn(CPlayData& play) {
    play.countryTurn = 0;
    play.ClearRunnableCache();
    play.BeginPlayerTurn();
    const std::vector<std::string>& order = play.definitions->countryOrder;
    for (size_t k = 1; k < order.size(); ++k) {
        if (order[k] == play.player.country) continue;
        play.countryTurn = static_cast<int32_t>(k);
        play.BeginCountryTurn();
    }
    play.countryTurn = 0;
    ++play.turn;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void FixedSaveTime(CDateTime& time) {
    time = CDateTime();
    time.year = 126;
    time.dayOfMonth = 2;
}

class UserDataBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallStageSubsystem();
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        SetBaseFolder(NativeTextToEngine(std::string(source) + "/data") + "\\");
        const char* second = std::getenv(kSecondRunFolder);
        m_ownsRoot = !second || !*second;
        m_root = !m_ownsRoot ? fs::path(second)
                        : fs::temp_directory_path() / ("qm-boot-" + std::to_string(std::random_device()()));
        fs::create_directories(m_root);
        ResetFolderRegistry();
        const std::string folder = NativeTextToEngine(m_root.string());
        for (int32_t id : {1, 2}) SetFolderEntry(id, FolderKind::kCustom, folder);
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        ASSERT_TRUE(CreateUserDataFolder(GetShareDataFolder()));
        // The scene only lends its built-ins and variables to the load; the
        // battle conditions of the definitions call the battle built-ins.
        CGameScene::SetDataHooks([](CScriptHost&) {}, nullptr);
        InstallBattleFunctionSource();
        m_scene = std::make_unique<CGameScene>(CPath(), CCommand("Main"));
        SetLocalTimeHook(&FixedSaveTime);
    }
    void TearDown() override {
        SetLocalTimeHook(nullptr);
        m_scene.reset();
        CGameScene::SetDataHooks(nullptr, nullptr);
        SetGameDataContext(nullptr);
        ResetFolderRegistry();
        if (m_ownsRoot) fs::remove_all(m_root);
    }
    fs::path m_root;
    bool m_ownsRoot = true;
    std::unique_ptr<CGameScene> m_scene;
};

// A first run plays 21 turns of the sample campaign with an auto save after
// each (the first pushed out), saves a slot, changes settings and ends; a
// new process of this program then starts as the next run and loads the
// slot: its play dumps the same.
TEST_F(UserDataBootTest, APlaySavedInOneRunLoadsInANewProcess) {
    if (!m_ownsRoot) GTEST_SKIP() << "the second run of another test";
    std::string dump;
    {
        CMessageBoxScript boxes;
        CGameDataStore run;
        InitUserData(run, *m_scene);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
        CUserData& user = run.user;
        EXPECT_EQ(user.share.BootNum, 1);
        ASSERT_FALSE(run.definitions.countryOrder.empty());
        // The player's country is the one the definitions mark as its own.
        EXPECT_EQ(user.current.play.player.country, "ジパング_奥州");
        EXPECT_EQ(GetGameData().FindUserData(), &user);
        static CUserData* s_user;
        s_user = &user;
        const CRotationContext context{&user.current, &user.snapshot, &user.share,
                                       [] { (void)SaveUserData(*s_user); }};
        std::string secondTurn;
        for (int turn = 1; turn <= 21; ++turn) {
            PlayTurn(user.current.play);
            if (turn == 2) secondTurn = DumpPlay(user.current.play);
            user.snapshot.CopyFrom(user.current);
            ASSERT_EQ(RotateAndSavePlay("ZELAuto%04d.dat", 20, 1, true, context), 0);
        }
        EXPECT_EQ(user.current.play.turn, 22);
        EXPECT_TRUE(fs::exists(m_root / "ZELAuto0020.dat"));
        EXPECT_FALSE(fs::exists(m_root / "ZELAuto0021.dat"));
        const CStorySource source{&run.definitions, nullptr};
        CUserData earliest;
        ASSERT_EQ(LoadPlayFile(&earliest.share, &source, earliest.current, MakeUserFilePath("ZELAuto%04d.dat", 20),
                               nullptr),
                  0);
        EXPECT_EQ(DumpPlay(earliest.current.play), secondTurn);
        // A slot save, then the settings change and the run ends.
        ASSERT_EQ(WritePlayFile(MakeUserFilePath("ZELPlay%04d.dat", 1), user.current, &user.snapshot), 0);
        dump = DumpPlay(user.current.play);
        user.config.MessageSpeed = 2.5;
        user.keyMap.entries[3] = 9;
        EXPECT_EQ(SaveUserData(user), 0);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
    }
    SetEnvironmentValue(kSecondRunFolder, m_root.string());
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=UserDataBootTest.SecondRun > '" + (m_root / "second.log").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    SetEnvironmentValue(kSecondRunFolder, "");
    ASSERT_EQ(status, 0) << ReadWhole(m_root / "second.log");
    ASSERT_NE(ReadWhole(m_root / "second.log").find("[  PASSED  ] 1 test"), std::string::npos)
        << ReadWhole(m_root / "second.log");
    EXPECT_EQ(ReadWhole(m_root / "second.dump"), dump);
}

// The next run, started by the test above in a process of its own: the
// settings and boot count read back, a new game until the slot is loaded,
// then the slot's play, dumped for the first run to compare.
TEST_F(UserDataBootTest, SecondRun) {
    if (m_ownsRoot) GTEST_SKIP() << "started by APlaySavedInOneRunLoadsInANewProcess";
    CMessageBoxScript boxes;
    CGameDataStore next;
    InitUserData(next, *m_scene);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    EXPECT_EQ(next.user.share.BootNum, 2);
    EXPECT_EQ(next.user.config.MessageSpeed, 2.5);
    EXPECT_EQ(next.user.keyMap.entries[3], 9);
    EXPECT_EQ(next.user.current.play.turn, 1);
    const CStorySource source{&next.definitions, nullptr};
    ASSERT_EQ(LoadPlayFile(&next.user.share, &source, next.user.current, MakeUserFilePath("ZELPlay%04d.dat", 1),
                           &next.user.snapshot),
              0);
    std::ofstream(m_root / "second.dump", std::ios::binary) << DumpPlay(next.user.current.play);
}

// The run's start with the files of an earlier run: none on the first (no
// box, four files at its end); a damaged read-text file answered Yes (its
// marks forgotten, the file kept aside, the share data still read); a
// damaged key map answered No (the run stops before the read-text file,
// whose own damage then shows no box).
TEST_F(UserDataBootTest, DamagedFilesAtTheStartOfARun) {
    if (!m_ownsRoot) GTEST_SKIP() << "the second run of another test";
    const auto damage = [&](const char* name) {
        std::fstream file(m_root / name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(20);
        file.put('\x5A');
    };
    {
        CMessageBoxScript boxes;
        CGameDataStore run;
        InitUserData(run, *m_scene);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
        run.user.readText.MarkRead({"a.txt", 1, "", 2});
        run.user.keyMap.entries[0] = 15;
        EXPECT_EQ(SaveUserData(run.user), 0);
        for (const char* name : {kKeyMapFile, kReadTextFile, kShareFile, kConfigFile}) {
            EXPECT_TRUE(fs::is_regular_file(m_root / name)) << name;
        }
        SetGameDataContext(nullptr);
    }
    {
        damage(kReadTextFile);
        CMessageBoxScript boxes({kAnswerYes});
        CGameDataStore run;
        InitUserData(run, *m_scene);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "エラー");
        EXPECT_EQ(boxes.Shown()[0].text.substr(0, 10), "既読データ");
        EXPECT_TRUE(run.user.readText.marks.empty());
        EXPECT_EQ(run.user.keyMap.entries[0], 15);
        EXPECT_EQ(run.user.share.BootNum, 2);
        EXPECT_TRUE(fs::is_regular_file(m_root / "ZELPass.dat.bak"));
        SetGameDataContext(nullptr);
    }
    fs::resize_file(m_root / kKeyMapFile, 100);
    CMessageBoxScript boxes({kAnswerNo, kAnswerYes});
    CGameDataStore run;
    EXPECT_THROW(InitUserData(run, *m_scene), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.substr(0, 10), "キーマップ");
    EXPECT_FALSE(HasGameData());
    EXPECT_FALSE(fs::exists(m_root / "ZELKeyMap.dat.bak"));
}

// A scene looks at saved plays: over random running plays and random saved
// ones, "LoadPlay" makes the file's play the current one (the same as the
// file read on its own), changes made to it then are lost, and "RestorePlay",
// or the scene's end, puts back the running play byte for byte. A file that
// is no play shows the "Data Error" box and changes nothing; a name leading
// outside the data folder is the "Load Error" box.
TEST_F(UserDataBootTest, ASavedPlayIsLookedAtAndPutBack) {
    if (!m_ownsRoot) GTEST_SKIP() << "the second run of another test";
    CMessageBoxScript boxes;
    CGameDataStore run;
    InitUserData(run, *m_scene);
    CUserData& user = run.user;
    const CStorySource source{&run.definitions, nullptr};
    std::vector<std::string> events;
    for (const auto& [id, event] : run.definitions.events) events.push_back(id);
    ASSERT_GE(events.size(), 2u);
    // Play files are written into the user folder, which stands for the data folder.
    SetBaseFolder(NativeTextToEngine(m_root.string()) + "\\");
    std::mt19937 random(46);
    const auto changePlay = [&](CPlayData& play) {
        for (int turns = static_cast<int>(random() % 3); turns > 0; --turns) PlayTurn(play);
        for (int k = static_cast<int>(random() % 3); k > 0; --k) play.SetEventClear(events[random() % events.size()]);
        if (random() % 2) play.CancelEventClear(events[random() % events.size()]);
        play.AddMoney(static_cast<int32_t>(random() % 5000) - 1000);
    };
    for (int round = 0; round < 12; ++round) {
        changePlay(user.current.play);
        CPlayRecord saved;
        saved.Reset(&user.share, &source);
        changePlay(saved.play);
        ASSERT_EQ(WritePlayFile(CPath("Saved.dat"), saved, nullptr), 0);
        CPlayRecord reference;
        ASSERT_EQ(LoadPlayFile(&user.share, &source, reference, CPath("Saved.dat"), nullptr), 0);
        const std::vector<uint8_t> before = StoredPlayBytes(user.current.play);
        const std::string beforeText = DumpPlay(user.current.play);
        {
            CGameScene scene{CPath(), CCommand("Main")};
            CCommand load("LoadPlay");
            load.AddStringParam("file", "Saved.dat");
            scene.ExecuteSystemOrder(load);
            ASSERT_EQ(&GetGameData().GetPlay(), &user.current.play);
            EXPECT_EQ(DumpPlay(user.current.play), DumpPlay(reference.play)) << round;
            EXPECT_EQ(StoredPlayBytes(user.current.play), StoredPlayBytes(reference.play)) << round;
            changePlay(user.current.play);
            // A second look keeps the play the first one replaced.
            if (round % 3 == 1) scene.LoadPlay("Saved.dat");
            // Every other round the scene's end puts the play back.
            if (round % 2 == 0) scene.ExecuteSystemOrder(CCommand("RestorePlay"));
        }
        EXPECT_EQ(DumpPlay(user.current.play), beforeText) << round;
        EXPECT_EQ(StoredPlayBytes(user.current.play), before) << round;
    }
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    // Not a play file: the box, and the play stays.
    std::ofstream(m_root / "NoPlay.dat", std::ios::binary) << "QK02PLAX and more";
    const std::vector<uint8_t> before = StoredPlayBytes(user.current.play);
    CGameScene scene{CPath(), CCommand("Main")};
    scene.LoadPlay("NoPlay.dat");
    EXPECT_EQ(boxes.TakeCodes(), "40203-137");
    scene.LoadPlay("Missing.dat");
    EXPECT_EQ(boxes.TakeCodes(), "40203-137");
    scene.RestorePlay();
    EXPECT_EQ(StoredPlayBytes(user.current.play), before);
    EXPECT_THROW(scene.LoadPlay("..\\Outside.dat"), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "40203-131");
    EXPECT_EQ(StoredPlayBytes(user.current.play), before);
}

// Scenes find the temp scope's copy: changing it leaves the declaration as
// written, and the next load starts it afresh.
TEST_F(UserDataBootTest, TheRunChangesACopyOfTheTempScope) {
    if (!m_ownsRoot) GTEST_SKIP() << "the second run of another test";
    CMessageBoxScript boxes;
    CGameDataStore run;
    InitUserData(run, *m_scene);
    CTypedVariable* clicks = m_scene->FindGlobalVariable(CQualifiedName("CastClicks"));
    ASSERT_NE(clicks, nullptr);
    EXPECT_EQ(clicks, RunTempVariables().Find("CastClicks"));
    clicks->Value().SetInt(7);
    EXPECT_EQ(run.story.temp.Find("CastClicks")->GetValue().GetInt(), 0);
    SetGameDataContext(nullptr);
    CGameDataStore next;
    InitUserData(next, *m_scene);
    EXPECT_EQ(m_scene->FindGlobalVariable(CQualifiedName("CastClicks"))->GetValue().GetInt(), 0);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}

// Definitions that cannot be read end the run with their own box; the
// database is left empty and no user file is touched.
TEST_F(UserDataBootTest, DefinitionsThatFailEndTheRun) {
    SetBaseFolder(NativeTextToEngine(m_root.string()) + "\\");
    CMessageBoxScript boxes;
    CGameDataStore run;
    EXPECT_THROW(InitUserData(run, *m_scene), CException_Abort);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(run.definitions.countryOrder.empty());
    EXPECT_FALSE(HasGameData());
    EXPECT_FALSE(fs::exists(m_root / "ZELShare.dat"));
}

} // namespace
