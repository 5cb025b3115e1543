// The one-time load of a run and the save at its end, over the sample data
// in a fresh user-data folder: a first start, a play saved and read back by
// a later run, and definitions that cannot be loaded.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "engine/UserFolders.h"
#include "game/campaign/PlayDump.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/UserDataBoot.h"
#include "script/value/CCommand.h"
#include "stage/StageSubsystem.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace fs = std::filesystem;

namespace {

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
        m_root = fs::temp_directory_path() / ("qm-boot-" + std::to_string(std::random_device()()));
        fs::create_directories(m_root);
        ResetFolderRegistry();
        const std::string folder = NativeTextToEngine(m_root.string());
        for (int32_t id : {1, 2}) SetFolderEntry(id, FolderKind::kCustom, folder);
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        ASSERT_TRUE(CreateUserDataFolder(GetShareDataFolder()));
        // The scene only lends its built-ins and variables to the load.
        CGameScene::SetDataHooks([](CScriptHost&) {}, nullptr);
        m_scene = std::make_unique<CGameScene>(CPath(), CCommand("Main"));
        SetLocalTimeHook(&FixedSaveTime);
    }
    void TearDown() override {
        SetLocalTimeHook(nullptr);
        m_scene.reset();
        CGameScene::SetDataHooks(nullptr, nullptr);
        SetGameDataContext(nullptr);
        ResetFolderRegistry();
        fs::remove_all(m_root);
    }
    fs::path m_root;
    std::unique_ptr<CGameScene> m_scene;
};

TEST_F(UserDataBootTest, APlaySavedInOneRunLoadsInTheNext) {
    std::string dump;
    {
        CMessageBoxScript boxes;
        CUserDataStore run;
        InitUserData(run, *m_scene);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
        CUserData& user = run.user;
        EXPECT_EQ(user.share.BootNum, 1);
        ASSERT_FALSE(run.definitions.countryOrder.empty());
        EXPECT_EQ(user.current.play.player.country, run.definitions.countryOrder.front());
        EXPECT_EQ(GetGameData().FindUserData(), &user);
        // A play that moves on: 21 auto saves, the last kept as number 1,
        // the first one gone.
        static CUserData* s_user;
        s_user = &user;
        const CRotationContext context{&user.current, &user.snapshot, &user.share,
                                       [] { (void)SaveUserData(*s_user); }};
        for (int turn = 1; turn <= 21; ++turn) {
            user.current.play.turn = turn;
            user.current.play.player.money = 100 * turn;
            user.snapshot.CopyFrom(user.current);
            ASSERT_EQ(RotateAndSavePlay("ZELAuto%04d.dat", 20, 1, true, context), 0);
        }
        EXPECT_TRUE(fs::exists(m_root / "ZELAuto0020.dat"));
        EXPECT_FALSE(fs::exists(m_root / "ZELAuto0021.dat"));
        // A slot save, then the settings change and the run ends.
        ASSERT_EQ(WritePlayFile(MakeUserFilePath("ZELPlay%04d.dat", 1), user.current, &user.snapshot), 0);
        dump = DumpPlay(user.current.play);
        user.config.MessageSpeed = 2.5;
        user.keyMap.entries[3] = 9;
        EXPECT_EQ(SaveUserData(user), 0);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
    }
    CMessageBoxScript boxes;
    CUserDataStore next;
    InitUserData(next, *m_scene);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    EXPECT_EQ(next.user.share.BootNum, 2);
    EXPECT_EQ(next.user.config.MessageSpeed, 2.5);
    EXPECT_EQ(next.user.keyMap.entries[3], 9);
    EXPECT_EQ(next.user.current.play.turn, 1); // a new game until a load
    const CStorySource source{&next.definitions, nullptr};
    ASSERT_EQ(LoadPlayFile(&next.user.share, &source, next.user.current, MakeUserFilePath("ZELPlay%04d.dat", 1),
                           &next.user.snapshot),
              0);
    EXPECT_EQ(DumpPlay(next.user.current.play), dump);
    CUserData earliest;
    ASSERT_EQ(LoadPlayFile(&earliest.share, &source, earliest.current, MakeUserFilePath("ZELAuto%04d.dat", 20),
                           nullptr),
              0);
    EXPECT_EQ(earliest.current.play.turn, 2);
}

// Definitions that cannot be read end the run with their own box; the
// database is left empty and no user file is touched.
TEST_F(UserDataBootTest, DefinitionsThatFailEndTheRun) {
    SetBaseFolder(NativeTextToEngine(m_root.string()) + "\\");
    CMessageBoxScript boxes;
    CUserDataStore run;
    EXPECT_THROW(InitUserData(run, *m_scene), CException_Abort);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(run.definitions.countryOrder.empty());
    EXPECT_FALSE(HasGameData());
    EXPECT_FALSE(fs::exists(m_root / "ZELShare.dat"));
}

} // namespace
