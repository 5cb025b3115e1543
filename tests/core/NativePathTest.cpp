/*
 * Checks how CP932 path texts with backslashes become native paths, and which of them the file
 * functions accept. Reading is limited to allowed folders and creating to user-data folders, with
 * the decision made by GetNativePath and seen again through the load, save, copy and folder calls.
 * The tests work on real files under the fixture's base folder. A user-data folder has to be
 * registered or created before anything can be written in it.
 */
#include "TempFolder.h"

#include "core/CBinaryStream.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/NativePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {
class NativePathTest : public CTempFolderTest {};

// 表 (0x95 0x5C), ソ (0x83 0x5C) and 能 (0x94 0x5C) all end in the byte "\".
const std::string kNames = "\x95\x5C\x83\x5C\x94\x5C";
} // namespace

TEST_F(NativePathTest, TrailByteBackslashesStayInTheName) {
    WriteNative(kNames + "\\" + kNames + ".txt", "ok");
    // Only real separators turn into "/". Splitting at the raw byte 0x5C would cut each of the
    // three characters in half.
    EXPECT_EQ(EngineTextToNative("\\a\\" + kNames + "\\b"), "/a/" + Cp932ToUtf8(kNames) + "/b");
    std::vector<uint8_t> data;
    ASSERT_EQ(LoadFileToBuffer(data, CPath(kNames + "\\" + kNames + ".txt"), true), 0);
    EXPECT_EQ(std::string(data.begin(), data.end()), "ok");
}

TEST_F(NativePathTest, LooseFilesAreFoundWhateverTheirCase) {
    // The mixed-case name on disk is what the lookups below must find on a file system that tells
    // case apart.
    WriteNative("Data\\Sub\\Picture.PNG", "png");
    std::vector<uint8_t> data;
    for (const char* name : {"data\\sub\\picture.png", "DATA/SUB/PICTURE.png", "Data\\Sub\\Picture.PNG"}) {
        EXPECT_EQ(LoadFileToBuffer(data, CPath(name), true), 0) << name;
    }
    // A file added after the folder was listed is found as well.
    WriteNative("Data\\Sub\\Later.txt", "x");
    EXPECT_EQ(LoadFileToBuffer(data, CPath("data\\sub\\LATER.TXT"), true), 0);
    EXPECT_TRUE(IsDirectory(CPath("DATA\\sub")));
    EXPECT_FALSE(PathExists(CPath("data\\sub\\none.txt")));
}

TEST_F(NativePathTest, NamesOutsideTheAllowedFoldersAreMissing) {
    WriteNative("inside.txt", "x");
    const std::string outsideName = OutsideName("-outside");
    // The file has to exist: otherwise the load below would fail merely because nothing is there,
    // and the folder rule would go untested.
    WriteNative("..\\" + outsideName, "secret"); // a real file just outside the base folder
    std::string native;
    // The list covers climbing out directly and by way of an allowed folder, drive, network and
    // rooted paths, and a zero byte inside a name. The explicit length 10 keeps the text after
    // that zero byte.
    const std::vector<std::string> refused = {
        "..\\" + outsideName,
        "save\\..\\..\\" + outsideName,
        "C:\\Windows\\win.ini",
        "\\\\server\\share\\x",
        "\\etc\\passwd",
        "/etc/passwd",
        std::string("ins\0de.txt", 10),
    };
    for (const std::string& name : refused) {
        EXPECT_FALSE(GetNativePath(CPath(name), PathAccess::kRead, native)) << name;
        std::vector<uint8_t> data;
        // A refused name gives the load error 1101, even for the outside file that does exist.
        EXPECT_EQ(LoadFileToBuffer(data, CPath(name), true), 1101) << name;
    }
    EXPECT_TRUE(GetNativePath(CPath("inside.txt"), PathAccess::kRead, native));
    // The ".." is resolved before the check, so a path that ends up inside the base folder is
    // accepted.
    EXPECT_TRUE(GetNativePath(CPath("sub\\..\\inside.txt"), PathAccess::kRead, native));
    // This file lies outside the base folder, so the test removes it itself.
    std::filesystem::remove(Native("..\\" + outsideName));
}

TEST_F(NativePathTest, WritingOnlyInsideUserDataFolders) {
    std::string native;
    EXPECT_FALSE(GetNativePath(CPath("new.txt"), PathAccess::kCreate, native));
    EXPECT_TRUE(GetNativePath(CPath("save\\new.txt"), PathAccess::kCreate, native));
    EXPECT_TRUE(GetNativePath(CPath("SAVE\\new.txt"), PathAccess::kCreate, native));
    // Starting with "save" is not enough: the path resolves to new.txt in the base folder, where
    // creating is refused.
    EXPECT_FALSE(GetNativePath(CPath("save\\..\\new.txt"), PathAccess::kCreate, native));
    // The parent folder must already exist, because a create check does not make it.
    EXPECT_FALSE(GetNativePath(CPath("save\\none\\new.txt"), PathAccess::kCreate, native));
    EXPECT_NE(WriteFileWithRetry(CPath("new.txt"), "x", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(Native("new.txt")));
}

TEST_F(NativePathTest, UserDataFoldersAreMadeOnRequest) {
    const std::string folder = Base() + "profile\\" + "\x95\x5C" + "\\deep";
    std::string native;
    // Registering the folder makes nothing on disk; CreateUserDataFolder below makes it together
    // with its missing parents.
    AddUserDataFolder(folder);
    EXPECT_FALSE(GetNativePath(CPath(folder), PathAccess::kRead, native)); // not there yet
    EXPECT_FALSE(PathExists(CPath(folder)));
    EXPECT_TRUE(CreateUserDataFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(Native("profile\\\x95\x5C\\deep")));
    EXPECT_TRUE(IsDirectory(CPath(folder)));
    EXPECT_EQ(WriteFileWithRetry(CPath(folder + "\\x.txt"), "x", 1), 0);
    EXPECT_EQ(ReadNative("profile\\\x95\x5C\\deep\\x.txt"), "x");
}

// What the program keeps for one user is that user's alone: a fresh
// user-data folder and every folder made above it are 0700, and each file
// written there, in whatever way, is 0600. A folder that was there keeps the
// mode its owner gave it.
TEST_F(NativePathTest, AFreshUserFolderIsPrivate) {
    namespace fs = std::filesystem;
    // The mask also keeps the set-user-ID, set-group-ID and sticky bits, so the comparisons fail
    // if one of those is set.
    const auto modeOf = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; };
    const fs::perms folderMode = fs::perms::owner_all;
    const fs::perms fileMode = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms shared = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    // "home" exists beforehand with mode 0755, while "share" and "profile" are left for
    // CreateUserDataFolder to make. Only those two may come out as 0700.
    fs::create_directories(Native("home"));
    fs::permissions(Native("home"), shared);
    const std::string folder = Base() + "home\\share\\profile";
    ASSERT_TRUE(CreateUserDataFolder(folder));
    EXPECT_EQ(modeOf(Native("home")), shared);
    EXPECT_EQ(modeOf(Native("home\\share")), folderMode);
    EXPECT_EQ(modeOf(Native("home\\share\\profile")), folderMode);

    EXPECT_EQ(WriteFileWithRetry(CPath(folder + "\\plain.dat"), "x", 1), 0);
    std::vector<uint8_t> bytes = {1, 2, 3};
    CBinaryStream stream(true, &bytes);
    EXPECT_EQ(SaveFileSafely(CPath(folder + "\\safe.dat"), stream), 0);
    // A file from before, readable by all, is private once saved again.
    WriteNative("home\\share\\profile\\old.dat", "old");
    // The old file starts as 0644, so a save that kept the existing mode would fail the check
    // below.
    fs::permissions(Native("home\\share\\profile\\old.dat"), fileMode | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(SaveFileSafely(CPath(folder + "\\old.dat"), stream), 0);
    EXPECT_EQ(CopyFileWithRetry(CPath(folder + "\\plain.dat"), CPath(folder + "\\copy.dat"), false), 0);
    EXPECT_EQ(CreateFolder(CPath(folder + "\\slots\\more")), 0);
    {
        CFile log;
        // Nothing is written to the log: opening it for append must already create it with the
        // private mode.
        ASSERT_EQ(log.OpenStdio(CPath(folder + "\\log.txt"), "a", false), 0);
    }
    for (const char* name : {"plain.dat", "safe.dat", "old.dat", "copy.dat", "log.txt"}) {
        EXPECT_EQ(modeOf(Native(std::string("home\\share\\profile\\") + name)), fileMode) << name;
    }
    EXPECT_EQ(modeOf(Native("home\\share\\profile\\slots")), folderMode);
    EXPECT_EQ(modeOf(Native("home\\share\\profile\\slots\\more")), folderMode);
}
