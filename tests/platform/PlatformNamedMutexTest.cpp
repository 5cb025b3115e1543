/*
 * Checks named mutexes backed by lock files: how a name becomes a file name, who may own the lock,
 * and how private the file and its folder are. The fixture points XDG_RUNTIME_DIR at a new folder
 * before each test body runs, so a mutex has to be created after SetUp to land there, and TearDown
 * deletes the folder with its locks.
 */
#include "platform/PlatformNamedMutex.h"
#include "platform/PlatformProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

class PlatformNamedMutex : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        m_runtime = fs::path("/tmp") / ("qmt-" + std::to_string(seed() % 1000000000u));
        fs::create_directory(m_runtime);
        SetEnvironmentValue("XDG_RUNTIME_DIR", m_runtime.string());
    }
    void TearDown() override {
        // The error code overload does not throw, so a failed cleanup cannot break off the
        // teardown.
        std::error_code ignored;
        fs::remove_all(m_runtime, ignored);
    }
    fs::path m_runtime;
};

} // namespace

TEST_F(PlatformNamedMutex, FileNameKeepsCharactersAndDigestsLongNames) {
    // 表 (0x95 0x5C) stays one character; "\" and "/" become "+".
    EXPECT_EQ(NamedMutexFileName("C:+\x95\x5C\\a/b"), "C:+\xE8\xA1\xA8+a+b.lock");
    const std::string longA(300, 'a');
    // The names differ only after 300 equal characters, so merely cutting them short would give
    // both the same file.
    const std::string longB = longA + "b";
    const std::string fileA = NamedMutexFileName(longA);
    EXPECT_LE(fileA.size(), 255u);
    EXPECT_EQ(fileA.rfind("quenmarch-", 0), 0u);
    EXPECT_NE(fileA, NamedMutexFileName(longB));
    EXPECT_EQ(fileA, NamedMutexFileName(longA));
    // 250 characters plus the 5 of ".lock" make exactly 255, the longest name that still goes
    // without a digest.
    EXPECT_EQ(NamedMutexFileName(std::string(250, 'a')), std::string(250, 'a') + ".lock");
    for (const char* odd : {"", ".", ".."}) {
        EXPECT_EQ(NamedMutexFileName(odd).rfind("quenmarch-", 0), 0u) << odd;
    }
}

TEST_F(PlatformNamedMutex, OneOwnerAtATimeAndPrivateFile) {
    CPlatformNamedMutex first, second;
    EXPECT_EQ(first.Create("x+y"), CPlatformNamedMutex::CreateResult::kCreated);
    EXPECT_EQ(second.Create("x+y"), CPlatformNamedMutex::CreateResult::kAlreadyExists);
    // A refused Create leaves the object unowned but usable: the same object gets the lock below
    // once the first has closed.
    EXPECT_FALSE(second.IsOwned());
    const fs::path lock = m_runtime / "x+y.lock";
    EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    first.Close();
    EXPECT_EQ(second.Create("x+y"), CPlatformNamedMutex::CreateResult::kCreated);
}

TEST_F(PlatformNamedMutex, LinkInPlaceOfTheLockIsNotFollowed) {
    const fs::path target = m_runtime / "elsewhere";
    fs::create_symlink(target, m_runtime / "planted.lock");
    CPlatformNamedMutex mutex;
    EXPECT_EQ(mutex.Create("planted"), CPlatformNamedMutex::CreateResult::kFailed);
    // The link's target does not exist, so opening through the link with creation would have made
    // it.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(PlatformNamedMutex, NobodyAnswersWithoutAnOwner) {
    EXPECT_EQ(AskNamedMutexOwnerToRaise("nobody", "q", "Class"), RaiseAnswer::kNoAnswer);
}

TEST_F(PlatformNamedMutex, FallbackFolderIsPrivate) {
    SetEnvironmentValue("XDG_RUNTIME_DIR", "");
    std::string folder = GetRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    fs::permissions(folder, fs::perms::group_all, fs::perm_options::add); // left open: closed again
    folder = GetRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    // The mask drops special bits such as the sticky bit; what remains must be exactly the owner's
    // three rights.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::is_symlink(folder));
}
