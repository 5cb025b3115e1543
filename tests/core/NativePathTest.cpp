#include "TempFolder.h"

#include "core/CFile.h"
#include "core/CPath.h"
#include "core/NativePath.h"

#include <gtest/gtest.h>

namespace {
class NativePathTest : public CTempFolderTest {};

// 表 (0x95 0x5C), ソ (0x83 0x5C) and 能 (0x94 0x5C) all end in the byte "\".
const std::string kNames = "\x95\x5C\x83\x5C\x94\x5C";
} // namespace

TEST_F(NativePathTest, TrailByteBackslashesStayInTheName) {
    WriteNative(kNames + "\\" + kNames + ".txt", "ok");
    EXPECT_EQ(EngineTextToNative("\\a\\" + kNames + "\\b"), "/a/" + Cp932ToUtf8(kNames) + "/b");
    std::vector<uint8_t> data;
    ASSERT_EQ(LoadFileToBuffer(data, CPath(kNames + "\\" + kNames + ".txt"), true), 0);
    EXPECT_EQ(std::string(data.begin(), data.end()), "ok");
}

TEST_F(NativePathTest, LooseFilesAreFoundWhateverTheirCase) {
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
    WriteNative("..\\" + outsideName, "secret"); // a real file just outside the base folder
    std::string native;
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
        EXPECT_EQ(LoadFileToBuffer(data, CPath(name), true), 1101) << name;
    }
    EXPECT_TRUE(GetNativePath(CPath("inside.txt"), PathAccess::kRead, native));
    EXPECT_TRUE(GetNativePath(CPath("sub\\..\\inside.txt"), PathAccess::kRead, native));
    std::filesystem::remove(Native("..\\" + outsideName));
}

TEST_F(NativePathTest, WritingOnlyInsideUserDataFolders) {
    std::string native;
    EXPECT_FALSE(GetNativePath(CPath("new.txt"), PathAccess::kCreate, native));
    EXPECT_TRUE(GetNativePath(CPath("save\\new.txt"), PathAccess::kCreate, native));
    EXPECT_TRUE(GetNativePath(CPath("SAVE\\new.txt"), PathAccess::kCreate, native));
    EXPECT_FALSE(GetNativePath(CPath("save\\..\\new.txt"), PathAccess::kCreate, native));
    EXPECT_FALSE(GetNativePath(CPath("save\\none\\new.txt"), PathAccess::kCreate, native));
    EXPECT_NE(WriteFileWithRetry(CPath("new.txt"), "x", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(Native("new.txt")));
}

TEST_F(NativePathTest, UserDataFoldersAreMadeOnRequest) {
    const std::string folder = Base() + "profile\\" + "\x95\x5C" + "\\deep";
    std::string native;
    AddUserDataFolder(folder);
    EXPECT_FALSE(GetNativePath(CPath(folder), PathAccess::kRead, native)); // not there yet
    EXPECT_FALSE(PathExists(CPath(folder)));
    EXPECT_TRUE(CreateUserDataFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(Native("profile\\\x95\x5C\\deep")));
    EXPECT_TRUE(IsDirectory(CPath(folder)));
    EXPECT_EQ(WriteFileWithRetry(CPath(folder + "\\x.txt"), "x", 1), 0);
    EXPECT_EQ(ReadNative("profile\\\x95\x5C\\deep\\x.txt"), "x");
}
