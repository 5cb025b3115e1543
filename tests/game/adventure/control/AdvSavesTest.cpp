#include "AdvControlFixture.h"

#include "core/NativePath.h"
#include "decor/kinds/CDecorColor.h"
#include "engine/UserFolders.h"
#include "game/adventure/control/AdvModes.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/UserData.h"
#include "platform/PlatformProcess.h"
#include "support/MessageBoxScript.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStill = "method Main() { wait 1000000; }\n";

class AdvSavesTest : public AdvControlTest {
protected:
    void SetUp() override {
        AdvControlTest::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        m_saved = old ? old : "";
        SetEnvironmentValue("XDG_DATA_HOME", Native("Home").string());
        ResetFolderRegistry();
        SetFolderEntry(2, FolderKind::kAppData, "Quenmarch/UserData");
        SetFolderEntry(1, FolderKind::kAppData, "Quenmarch/UserData");
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        ASSERT_TRUE(CreateUserDataFolder(GetShareDataFolder()));
        m_folder = Native("Home") / "Quenmarch/UserData";
        m_source.definitions = &data.definitions;
        data.user.share.Reset(nullptr, &data.definitions);
        data.user.current.Reset(&data.user.share, &m_source);
        data.user.snapshot.Reset(&data.user.share, &m_source);
    }
    void TearDown() override {
        SetEnvironmentValue("XDG_DATA_HOME", m_saved);
        ResetFolderRegistry();
        ClearUserDataFolders();
        AdvControlTest::TearDown();
    }
    CAdvLayer& Start() {
        StartScene({{"Still.txt", kStill}});
        CAdvLayer& adv = StartLayer("Still.txt", true);
        Frames(1);
        trace.Take();
        return adv;
    }
    fs::path File(const char* pattern, int n) const {
        char name[32];
        std::snprintf(name, sizeof name, pattern, n);
        return m_folder / name;
    }
    int CountFiles(const char* pattern) const {
        int count = 0;
        for (int n = 1; n <= 25; ++n) count += fs::is_regular_file(File(pattern, n)) ? 1 : 0;
        return count;
    }

    fs::path m_folder;
    CStorySource m_source;
    std::string m_saved;
};

// 25 quick saves keep 20 files, number 1 the newest, which a quick load
// brings back; each save runs Action_QuickSave.
TEST_F(AdvSavesTest, QuickSavesRotateAndTheNewestLoads) {
    CAdvLayer& adv = Start();
    EXPECT_FALSE(adv.QuickSaveExists());
    for (int n = 1; n <= 25; ++n) {
        data.user.current.adv.name = "save " + std::to_string(n);
        EXPECT_EQ(adv.QuickSave(), 0);
    }
    Frames(1);
    EXPECT_EQ(CountFiles("ZELQuick%04d.dat"), 20);
    EXPECT_TRUE(adv.QuickSaveExists());
    EXPECT_EQ(trace.TakeWith("@QuickSave").size(), 25u);
    data.user.current.adv.name = "playing";
    EXPECT_EQ(adv.QuickLoad(0), 0);
    EXPECT_EQ(data.user.current.adv.name, "save 25");
    EXPECT_EQ(adv.QuickLoad(19), 0);
    EXPECT_EQ(data.user.current.adv.name, "save 6");
    EXPECT_EQ(adv.QuickLoad(20), 1);
    // In memory mode, or where the scene refuses, nothing is saved.
    adv.isMemory = true;
    EXPECT_EQ(adv.QuickSave(), 1);
    EXPECT_FALSE(adv.QuickSaveExists());
    adv.isMemory = false;
    scene->quickSave = false;
    EXPECT_EQ(adv.QuickSave(), 1);
}

// A story played over a scene saves the screen the reader saw: the scene
// under the story's empty places is in the slot's picture, not white.
TEST_F(AdvSavesTest, TheThumbnailShowsTheSceneUnderTheStory) {
    CAdvLayer& adv = Start();
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    auto* under = new CDecorColor(0, 0, -1000, 1280, 720, 0xFF2040C0u, 1);
    scene->AttachToRoot("Under", under);
    Frames(1);
    ASSERT_EQ(adv.QuickSave(), 0);
    const CImage& picture = data.user.current.thumbnail;
    ASSERT_TRUE(picture.HasPixels());
    const uint32_t middle = picture.GetPixels()[picture.GetWidth() * (picture.GetHeight() / 2) + picture.GetWidth() / 2];
    EXPECT_NE(middle, kWhite);
}

// A damaged quick file is a load error (layer 40025, line 1783) and the
// play stays; a rotation that fails runs no Action_QuickSave.
TEST_F(AdvSavesTest, DamagedFileAndFailedRotation) {
    CAdvLayer& adv = Start();
    data.user.current.adv.name = "saved";
    ASSERT_EQ(adv.QuickSave(), 0);
    {
        std::fstream file(File("ZELQuick%04d.dat", 1), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(20);
        file.put('\x5A');
    }
    data.user.current.adv.name = "playing";
    CMessageBoxScript boxes;
    EXPECT_EQ(adv.QuickLoad(0), 2);
    EXPECT_EQ(boxes.TakeCodes(), "40025-1783");
    EXPECT_EQ(data.user.current.adv.name, "playing");
    Frames(1);
    trace.Take();
    // The last number is a folder: the rotation cannot move onto it.
    for (int n = 2; n <= 19; ++n) std::ofstream(File("ZELQuick%04d.dat", n), std::ios::binary) << "x";
    fs::create_directories(File("ZELQuick%04d.dat", 20));
    EXPECT_EQ(adv.QuickSave(), 2);
    Frames(1);
    EXPECT_EQ(trace.TakeWith("@QuickSave"), AdvLines{});
    EXPECT_NE(boxes.TakeCodes(), "ok");
}

// An auto save happens only when reserved and IsAutoSave is on.
TEST_F(AdvSavesTest, AutoSaveOnlyWhenReserved) {
    Start();
    data.user.config.IsAutoSave = true;
    Request("AutoSaveExecute");
    EXPECT_EQ(CountFiles("ZELAuto%04d.dat"), 0);
    data.user.config.IsAutoSave = false;
    Request("AutoSaveReserve");
    Request("AutoSaveExecute");
    EXPECT_EQ(CountFiles("ZELAuto%04d.dat"), 0);
    data.user.config.IsAutoSave = true;
    Request("AutoSaveExecute"); // the reservation went with the last try
    EXPECT_EQ(CountFiles("ZELAuto%04d.dat"), 0);
    Request("AutoSaveReserve");
    Request("AutoSaveUnReserve");
    Request("AutoSaveExecute");
    EXPECT_EQ(CountFiles("ZELAuto%04d.dat"), 0);
    Request("AutoSaveReserve");
    Request("AutoSaveExecute");
    EXPECT_EQ(CountFiles("ZELAuto%04d.dat"), 1);
}

// A quick load the map does not take (no map to go to) puts the old play
// back, reports the load error and leaves the mode: the story goes on.
TEST_F(AdvSavesTest, QuickLoadTheMapRefusesKeepsThePlay) {
    CAdvLayer& adv = Start();
    data.user.current.adv.name = "saved";
    ASSERT_EQ(adv.QuickSave(), 0);
    Frames(1);
    trace.Take();
    data.user.current.adv.name = "playing";
    data.user.config.IsCautionQuickLoad = false;
    CMessageBoxScript boxes;
    Request("QuickLoad");
    Frames(2);
    EXPECT_EQ(boxes.TakeCodes(), "40025-1783");
    EXPECT_EQ(data.user.current.adv.name, "playing");
    EXPECT_EQ(adv.GetModeNumber(), kLayerModeBase);
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@Instant_QuickLoad "}));
    // With the caution on, "No" returns to reading through the dialog.
    data.user.config.IsCautionQuickLoad = true;
    Request("QuickLoad");
    EXPECT_EQ(adv.GetModeNumber(), kLayerModeBase + static_cast<int32_t>(EAdvMode::kConfirmQuickLoad));
    Request("No");
    EXPECT_EQ(adv.GetModeNumber(), kLayerModeBase);
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@DialogBegin_QuickLoad ", "@DialogCancel_QuickLoad "}));
}

} // namespace
