/*
 * Checks how the user data folder is picked among several candidate kinds, with the home, data and
 * config paths redirected into a throwaway folder. Tests write settings files and create folders
 * as needed, then call Register to enter the candidates for ids 1 and 2. After that they read
 * single paths or let SelectUserFolderKind choose and compare the current kind. The environment,
 * the folder registry and the chooser outlive a single test, so the fixture sets them up anew
 * before each one and resets them after it.
 */
#include "engine/UserFolders.h"
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// A private home with its own XDG folders.
class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        m_root = fs::path("/tmp") / ("qmf-" + std::to_string(seed() % 1000000000u));
        // Only "home" is created. "data" and "config" stay absent until a test needs them, which
        // lets the first test prove that choosing a folder creates nothing.
        fs::create_directories(m_root / "home");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(name);
            // The value is copied at once, because the pointer from getenv may go stale when the
            // variable is set below. An unset variable gives null, which a string cannot be built
            // from, so it is kept as empty text.
            m_saved.emplace_back(name, old ? old : "");
        }
        SetEnvironmentValue("HOME", (m_root / "home").string());
        SetEnvironmentValue("XDG_DATA_HOME", (m_root / "data").string());
        SetEnvironmentValue("XDG_CONFIG_HOME", (m_root / "config").string());
        // Without this reset the first test could find a kind chosen earlier, while it expects an
        // empty path before the choice.
        ResetFolderRegistry();
        SetUserFolderChooser(nullptr);
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) SetEnvironmentValue(name, value);
        ResetFolderRegistry();
        SetUserFolderChooser(nullptr);
        // The error_code overload keeps remove_all from throwing out of TearDown when something
        // cannot be deleted.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // The custom entry is read from settings.ini at the moment of the call, so a test must write
    // that file first and call this again after ResetFolderRegistry.
    void Register() {
        for (int32_t id : {1, 2}) {
            SetFolderEntry(id, FolderKind::kBase, "UserData");
            for (int32_t kind : {FolderKind::kDocuments, FolderKind::kAppData, FolderKind::kSavedGames,
                                 FolderKind::kProgramFiles}) {
                SetFolderEntry(id, kind, "Varlo/Quenmarch/UserData");
            }
            const std::string custom = ReadCustomUserDataFolder();
            // The other kinds get a tail that is joined to a platform folder, while the custom
            // entry is the full path from the settings. With none set, the kind stays
            // unregistered.
            if (!custom.empty()) SetFolderEntry(id, FolderKind::kCustom, custom);
        }
    }
    // Creates the parent folders first, since ofstream does not. An existing file is replaced as a
    // whole, and the temporary stream closes at the end of the statement, so the text is readable
    // right after the call.
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    fs::path m_root;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

} // namespace

TEST_F(UserFoldersTest, FirstStartTakesTheDataHomeAndNothingIsCreated) {
    EXPECT_EQ(GetUserDataFolder(), ""); // before the choice
    Register();
    EXPECT_EQ(GetFolderPath(1, FolderKind::kSavedGames), ""); // no such folder here
    // Zero means a kind was chosen. No candidate folder exists yet, so there is nothing to ask
    // about and the data home is the default.
    ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
    EXPECT_EQ(GetCurrentFolderKind(), FolderKind::kAppData);
    EXPECT_EQ(GetUserDataFolder(), NativeTextToEngine((m_root / "data/Varlo/Quenmarch/UserData").string()) + "\\");
    EXPECT_EQ(GetShareDataFolder(), GetUserDataFolder());
    EXPECT_FALSE(fs::exists(m_root / "data"));
}

TEST_F(UserFoldersTest, DocumentsFolderAndCustomFolderFromTheSettingsFiles) {
    // The reader has to pass over the comment line and expand $HOME: with the root /tmp/qmf-5 the
    // result is /tmp/qmf-5/home/Dokumente.
    Write(m_root / "config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    Write(m_root / "config/Varlo/Quenmarch/settings.ini", "UserData = " + (m_root / "mine").string() + "\n");
    EXPECT_EQ(PlatformGetDocumentsFolder(), (m_root / "home/Dokumente").string());
    Register();
    EXPECT_EQ(GetFolderPath(1, FolderKind::kDocuments),
              NativeTextToEngine((m_root / "home/Dokumente/Varlo/Quenmarch/UserData").string()) + "\\");
    // The custom folder gets its trailing separator.
    EXPECT_EQ(GetFolderPath(1, FolderKind::kCustom), NativeTextToEngine((m_root / "mine").string()) + "\\");
}

TEST_F(UserFoldersTest, OneExistingCandidateIsTakenSeveralAskTheChooser) {
    Write(m_root / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    fs::create_directories(m_root / "home/Documents/Varlo/Quenmarch/UserData");
    Register();
    ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
    EXPECT_EQ(GetCurrentFolderKind(), FolderKind::kDocuments);

    // A second existing candidate: the chooser decides, Cancel ends the run.
    fs::create_directories(m_root / "data/Varlo/Quenmarch/UserData");
    Write(m_root / "data/Varlo/Quenmarch/UserData/ZELShare.dat", "x");
    std::vector<int32_t> offered;
    SetUserFolderChooser([&](const std::vector<int32_t>& kinds, const std::string&, const std::string&) {
        offered = kinds;
        // A negative answer stands for Cancel. SelectUserFolderKind then returns 1 and leaves the
        // earlier kind in force.
        return -1;
    });
    EXPECT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 1);
    // Documents was created first but is offered second, so the order does not follow the age of
    // the folders.
    EXPECT_EQ(offered, (std::vector<int32_t>{FolderKind::kAppData, FolderKind::kDocuments}));
    EXPECT_EQ(GetCurrentFolderKind(), FolderKind::kDocuments); // unchanged

    // Without a chooser: the candidate that holds the key file.
    SetUserFolderChooser(nullptr);
    // Only the data home holds ZELShare.dat, so it wins even though Documents is still the current
    // kind.
    ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
    EXPECT_EQ(GetCurrentFolderKind(), FolderKind::kAppData);
}

// The chooser's answer is written to the settings file, other lines kept,
// and stands at the next start while its folder exists; when that folder
// is gone the chooser is asked again.
TEST_F(UserFoldersTest, TheChoiceAmongSeveralIsAskedOnce) {
    Write(m_root / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    Write(m_root / "config/Varlo/Quenmarch/settings.ini", "# mine\nAuthorLog = 1\n");
    fs::create_directories(m_root / "home/Documents/Varlo/Quenmarch/UserData");
    fs::create_directories(m_root / "data/Varlo/Quenmarch/UserData");
    Register();
    int asked = 0;
    SetUserFolderChooser([&](const std::vector<int32_t>&, const std::string&, const std::string&) {
        ++asked;
        return FolderKind::kDocuments;
    });
    // Each round stands for a program start. The first one asks and stores the answer, the other
    // two find it in the settings, so the count stays at 1.
    for (int start = 0; start < 3; ++start) {
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        EXPECT_EQ(GetCurrentFolderKind(), FolderKind::kDocuments);
    }
    EXPECT_EQ(asked, 1);
    std::string value;
    const std::string settings = (m_root / "config/Varlo/Quenmarch/settings.ini").string();
    ASSERT_TRUE(PlatformReadSettingValue(settings, "AuthorLog", value));
    EXPECT_EQ(value, "1");
    ASSERT_TRUE(PlatformReadSettingValue(settings, "UserDataKind", value));
    EXPECT_EQ(value, std::to_string(FolderKind::kDocuments));

    // The chosen folder is gone and a third appears: ask again.
    fs::remove_all(m_root / "home/Documents/Varlo");
    // The stored kind now points to a removed folder, while the data home and "mine" both exist.
    // Two candidates without a valid stored choice lead back to the chooser.
    Write(m_root / "config/Varlo/Quenmarch/settings.ini", "UserDataKind = " + std::to_string(FolderKind::kDocuments) +
                                                              "\nUserData = " + (m_root / "mine").string() + "\n");
    fs::create_directories(m_root / "mine");
    // The custom folder is new in the settings, so the entries have to be registered again before
    // it can be offered.
    ResetFolderRegistry();
    Register();
    SetUserFolderChooser([&](const std::vector<int32_t>&, const std::string&, const std::string&) {
        ++asked;
        return FolderKind::kCustom;
    });
    ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(GetCurrentFolderKind(), FolderKind::kCustom);
    ASSERT_TRUE(PlatformReadSettingValue(settings, "UserDataKind", value));
    EXPECT_EQ(value, std::to_string(FolderKind::kCustom));
}

TEST_F(UserFoldersTest, SameFolderTwiceIsOneCandidate) {
    // The custom folder names the data-home candidate itself.
    const fs::path folder = m_root / "data/Varlo/Quenmarch/UserData";
    fs::create_directories(folder);
    // The trailing slash spells the same folder differently, so a plain comparison of the two
    // texts would not be enough to find the duplicate.
    Write(m_root / "config/Varlo/Quenmarch/settings.ini", "UserData=" + folder.string() + "/\n");
    Register();
    std::vector<int32_t> kinds;
    AddExistingFolderKind(kinds, FolderKind::kAppData);
    AddExistingFolderKind(kinds, FolderKind::kCustom);
    // The kind added first stays, and the second one naming the same folder is dropped.
    EXPECT_EQ(kinds, (std::vector<int32_t>{FolderKind::kAppData}));
}
