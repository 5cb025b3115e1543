// The per-user files at the start and end of a run, headless, in a fresh
// data home: the first start, a damaged file reset on Yes, a damaged file
// that stops the run on No.
#include "CampaignFixture.h"
#include "game/campaign/UserData.h"

#include "core/CException.h"
#include "core/NativePath.h"
#include "engine/UserFolders.h"
#include "platform/PlatformProcess.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {
class CUserDataTest : public CCampaignTest {
protected:
    void SetUp() override {
        CCampaignTest::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        m_saved = old ? old : "";
        m_root = fs::temp_directory_path() / ("qm-userdata-" + std::to_string(std::random_device()()));
        fs::remove_all(m_root);
        SetEnvironmentValue("XDG_DATA_HOME", m_root.string());
        ResetFolderRegistry();
        SetFolderEntry(2, FolderKind::kAppData, "Quenmarch/UserData");
        SetFolderEntry(1, FolderKind::kAppData, "Quenmarch/UserData");
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        m_folder = m_root / "Quenmarch/UserData";
        ASSERT_TRUE(CreateUserDataFolder(GetShareDataFolder()));
        m_source.definitions = &m_database;
    }
    void TearDown() override {
        SetEnvironmentValue("XDG_DATA_HOME", m_saved);
        ResetFolderRegistry();
        ClearUserDataFolders();
        fs::remove_all(m_root);
        CCampaignTest::TearDown();
    }
    void Damage(const char* name) {
        std::fstream file(m_folder / name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(20);
        file.put('\x5A');
    }
    fs::path m_root, m_folder;
    std::string m_saved;
    CStorySource m_source;
};
} // namespace

TEST_F(CUserDataTest, FirstStartDamagedFilesAndTheirAnswers) {
    {
        CMessageBoxScript boxes;
        CUserData data;
        LoadUserFiles(data, m_source, nullptr);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
        EXPECT_EQ(data.share.BootNum, 1);
        EXPECT_TRUE(data.readText.marks.empty());
        EXPECT_EQ(data.current.play.turn, 1); // a new game on the definitions
        data.keyMap.entries[0] = 15;
        data.readText.MarkRead({"a.txt", 1, "", 2});
        EXPECT_EQ(SaveUserData(data), 0);
        for (const char* name : {kKeyMapFile, kReadTextFile, kShareFile, kConfigFile}) {
            EXPECT_TRUE(fs::is_regular_file(m_folder / name)) << name;
        }
    }
    {
        // A damaged read-text file, answered Yes: its marks are forgotten and
        // the file kept aside; the key map before it and the share data
        // after it are read.
        Damage(kReadTextFile);
        CMessageBoxScript boxes({kAnswerYes});
        CUserData data;
        LoadUserFiles(data, m_source, nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "エラー");
        EXPECT_EQ(boxes.Shown()[0].text.substr(0, 10), "既読データ");
        EXPECT_TRUE(data.readText.marks.empty());
        EXPECT_EQ(data.keyMap.entries[0], 15);
        EXPECT_EQ(data.share.BootNum, 2);
        EXPECT_TRUE(fs::is_regular_file(m_folder / "ZELPass.dat.bak"));
        EXPECT_EQ(SaveUserData(data), 0);
    }
    {
        // A key map cut short, answered No: the run stops before the read text.
        fs::resize_file(m_folder / kKeyMapFile, 100);
        CMessageBoxScript boxes({kAnswerNo});
        CUserData data;
        data.readText.MarkRead({"b.txt", 0, "", 0});
        const auto before = data.readText.marks;
        EXPECT_THROW(LoadUserFiles(data, m_source, nullptr), CException_Abort);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(data.readText.marks, before);
        EXPECT_FALSE(fs::exists(m_folder / "ZELKeyMap.dat.bak"));
    }
}

// Quick saves rotate: every existing number moves up by one (gaps stay),
// the last is deleted first, the new save is number 1; a quick save stores
// and then counts the save number, an auto save neither.
TEST_F(CUserDataTest, RotationMovesEveryFileUpByOne) {
    CUserData data;
    data.share.Reset(nullptr, &m_database);
    data.current.Reset(&data.share, &m_source);
    data.snapshot.Reset(&data.share, &m_source);
    auto name = [&](int n) {
        char text[32];
        std::snprintf(text, sizeof text, "ZELQuick%04d.dat", n);
        return m_folder / text;
    };
    for (int n : {1, 2, 4, 20}) std::ofstream(name(n), std::ios::binary) << "old" << n;
    data.share.SaveNum = 7;
    static int saves = 0;
    const CRotationContext context{&data.current, &data.snapshot, &data.share, [] { ++saves; }};
    ASSERT_EQ(RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context), 0);
    auto content = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(content(name(2)), "old1");
    EXPECT_EQ(content(name(3)), "old2");
    EXPECT_EQ(content(name(5)), "old4");
    EXPECT_FALSE(fs::exists(name(4)));
    EXPECT_FALSE(fs::exists(name(20)));
    EXPECT_FALSE(fs::exists(name(21)));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(data.share.SaveNum, 8);
    CPlayRecord read;
    ASSERT_EQ(ReadPlayFileSummary(read, &m_source, &data.share, CPath(GetShareDataFolder() + "ZELQuick0001.dat")),
              PlayFileCode::kOk);
    EXPECT_EQ(read.slotId, 7);
    // An auto save: slot id −1, the count unchanged.
    ASSERT_EQ(RotateAndSavePlay("ZELAuto%04d.dat", 20, 1, true, context), 0);
    EXPECT_EQ(data.share.SaveNum, 8);
    ASSERT_EQ(ReadPlayFileSummary(read, &m_source, &data.share, CPath(GetShareDataFolder() + "ZELAuto0001.dat")),
              PlayFileCode::kOk);
    EXPECT_EQ(read.slotId, -1);
    // A folder in the way of a number is not a file: it is left where it is.
    fs::create_directories(name(19));
    ASSERT_EQ(RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context), 0);
    EXPECT_TRUE(fs::is_directory(name(19)));
    EXPECT_EQ(content(name(4)), "old2");
}
