#include "core/BaseFolder.h"
#include "core/CBinaryStream.h"
#include "core/CPath.h"
#include "core/PathText.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace {
const std::string kHyou = "\x95\x5C"; // trail byte "\"

// Runs path texts against the base folder C:\game\ and restores the old one.
class PathTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = GetBaseFolder();
        SetBaseFolder("C:\\game");
    }
    void TearDown() override { SetBaseFolder(m_saved); }

private:
    std::string m_saved;
};
} // namespace

TEST_F(PathTextTest, FullRelativeAndKey) {
    EXPECT_EQ(GetBaseFolder(), "C:\\game\\");
    struct Case {
        const char* text;
        const char* full;
    };
    const Case cases[] = {
        {"data/a.txt", "C:\\game\\data\\a.txt"}, {"\\x.txt", "C:\\x.txt"},
        {"D:", "D:\\"},                          {"D:x", "D:\\x"},
        {"\\\\srv\\s\\f", "\\\\srv\\s\\f"},       {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeFullPath(c.text), c.full) << c.text;
    const CPath path("data/A.txt");
    EXPECT_EQ(path.GetRelativeString(), "data\\A.txt");
    EXPECT_EQ(path.GetKeyString(), "data\\a.txt");
    EXPECT_EQ(path.GetLowerString(), "c:\\game\\data\\a.txt");
    EXPECT_EQ(GetDrivePart("x"), "C:");
}

TEST_F(PathTextTest, MakeRelativePath) {
    const std::string base = GetBaseFolder();
    EXPECT_EQ(MakeRelativePath(base, "C:\\other\\b.txt"), "..\\other\\b.txt");
    EXPECT_EQ(MakeRelativePath(base, "D:\\b.txt"), "D:\\b.txt");
    EXPECT_EQ(MakeRelativePath(base, "c:\\GAME\\Sub\\f"), "Sub\\f");
    EXPECT_EQ(MakeRelativePath(base, "C:\\gamex\\f"), "..\\gamex\\f");
    EXPECT_EQ(MakeRelativePath("\\\\srv\\share\\", "\\\\srv\\other\\f"), "\\\\srv\\other\\f");
    EXPECT_EQ(MakeRelativePath("\\\\srv\\share\\a\\", "\\\\srv\\share\\b"), "..\\b");
}

TEST_F(PathTextTest, NormalizePath) {
    struct Case {
        const char* text;
        int code;
        const char* want;
    };
    const Case cases[] = {
        {"C:\\a\\..\\..\\b\\", 0, "C:\\b\\"},
        {"..\\a\\.\\b", 0, "..\\a\\b"},
        {"..\\..\\a", 0, "..\\..\\a"},
        {"\\\\srv\\share\\..\\x", 0, "\\\\srv\\share\\x"},
        {"a\\.x\\..y\\b", 0, "a\\.x\\..y\\b"}, // dots only as whole components
        {"/a/./b", 0, "\\a\\b"},
        {"", 1, ""},
        {"C:", 2, ""},
        {"C:x", 3, ""},
    };
    for (const Case& c : cases) {
        std::string result = "junk";
        EXPECT_EQ(NormalizePath(c.text, result), c.code) << c.text;
        EXPECT_EQ(result, c.want) << c.text;
    }
    std::string result;
    EXPECT_EQ(NormalizePath("a\\" + kHyou + "\\..\\b", result), 0);
    EXPECT_EQ(result, "a\\b");
}

TEST_F(PathTextTest, NormalizedTextsAgreeWithTheComponentWalk) {
    // A name that is added and removed again sends any text through the
    // component walk ("." and ".." components); the answer must not change,
    // whether the text is already normal or not. Pieces: roots, drives,
    // dots in and as names, doubled separators, and "ソ" and "表", whose
    // trail byte is "\".
    const char* heads[] = {"", "\\", "C:\\", "D:/", "/"};
    const char* pieces[] = {"a", "Image", ".", "..", ".x", "x.", "\\", "/", "\\\\", "\x83\x5C", "\x95\x5C", ":", " "};
    const char* tails[] = {"a", "b.c", "\\", "/"};
    std::mt19937 random(63);
    int checked = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = heads[random() % std::size(heads)];
        for (int n = static_cast<int>(random() % 6); n > 0; --n) text += pieces[random() % std::size(pieces)];
        text += tails[random() % std::size(tails)];
        const auto separator = [](char c) { return c == '\\' || c == '/'; };
        // A network root is left out: there the walk's name could be the
        // share, which ".." may not remove.
        if (separator(text[0]) && separator(text[1])) continue;
        const bool closed = separator(text.back());
        const std::string walked = text + (closed ? "x\\..\\" : "\\x\\..");
        std::string direct, reference;
        if (NormalizePath(text, direct) != 0) continue;
        ASSERT_EQ(NormalizePath(walked, reference), 0) << walked;
        ASSERT_EQ(direct, reference) << text;
        ++checked;
    }
    EXPECT_GT(checked, 10000);
}

TEST_F(PathTextTest, ResolveAndParts) {
    EXPECT_EQ(ResolvePath("C:\\f", "x/y"), "C:\\f\\x\\y");
    EXPECT_EQ(ResolvePath("C:\\f\\", "D:\\z"), "D:\\z");
    EXPECT_EQ(ResolvePath("", "a/b"), "a\\b");
    EXPECT_EQ(ResolvePath("C:\\f", "/a"), "C:\\f\\a");
    EXPECT_EQ(ResolvePath("C:\\f", "\\a"), "\\a");

    EXPECT_EQ(GetExtension("a.b\\c"), "");
    EXPECT_EQ(GetExtension("x.PNG"), "png");
    EXPECT_EQ(GetFileNamePart("d\\" + kHyou + ".txt"), kHyou + ".txt");
    EXPECT_EQ(GetDirectoryPart("d\\" + kHyou), "d");
    EXPECT_EQ(GetDirectoryPart(kHyou), kHyou); // the trail byte is no separator
    EXPECT_EQ(GetFileTitlePart("a\\b.c.d"), "b.c");
    EXPECT_EQ(RemoveExtension("noext"), "noext");
}

TEST_F(PathTextTest, CountPathDepth) {
    struct Case {
        const char* text;
        int code;
        int depth;
    };
    const Case cases[] = {
        {"C:\\", 0, 0},  {"C:\\a\\b", 0, 2},        {"\\\\srv\\share", 0, 0},
        {"\\\\srv", 5, -1}, {"C:\\a\\..\\..", 4, 0}, {"", 1, 0},
    };
    for (const Case& c : cases) {
        int depth = 99;
        EXPECT_EQ(CountPathDepth(c.text, depth), c.code) << c.text;
        if (c.code == 0 || c.code == 5) {
            EXPECT_EQ(depth, c.depth) << c.text;
        }
    }
    EXPECT_TRUE(IsRoot(CPath("D:")));
    EXPECT_FALSE(IsRoot(CPath("D:\\x")));
}

TEST_F(PathTextTest, CPathSharingEqualityAndContainment) {
    const CPath a("Data\\A.TXT");
    const CPath b("data\\a.txt");
    EXPECT_TRUE(a.Equals(b));
    CPath copy = a;
    EXPECT_EQ(&copy.GetFullString(), &a.GetFullString()); // one shared body

    const CPath folder("data");
    EXPECT_TRUE(folder.Contains(b));
    EXPECT_TRUE(folder.Contains(CPath("DATA")));
    EXPECT_FALSE(folder.Contains(CPath("database\\x")));
    EXPECT_FALSE(CPath().Contains(b));
    EXPECT_FALSE(CPath("d\\" + kHyou).Contains(CPath("d\\\x95\x5D")));

    EXPECT_EQ(a.GetFileName(), "A.TXT");
    EXPECT_EQ(a.GetExtension(), "txt");
    EXPECT_EQ(a.GetDirectory(), "C:\\game\\Data");
}

TEST_F(PathTextTest, CPathStoresItsRelativeText) {
    CPath path("C:\\game\\save\\slot1.dat");
    CBinaryStream out(true);
    path.Serialize(out);
    const std::string stored = "save\\slot1.dat";
    EXPECT_EQ(out.Buffer(), std::vector<uint8_t>(stored.c_str(), stored.c_str() + stored.size() + 1));
    CPath back;
    CBinaryStream in(false, &out.Buffer());
    back.Serialize(in);
    EXPECT_TRUE(back.Equals(path));
    EXPECT_EQ(back.GetText(), stored);
}

// A full path is shown with the system's "/"; a trail byte 0x5C of a
// double-byte character stays; what follows the first line, relative
// names and network paths are left as they are.
TEST(ShownPath, FullPathsTakeTheSystemsSeparator) {
    struct Case {
        std::string text, want;
    };
    const Case cases[] = {
        {"\\tmp\\a\\b.png", "/tmp/a/b.png"},
        {"\\home\\\x95\x5C\\x.txt", "/home/\x95\x5C/x.txt"}, // 表: a lead byte, then the trail 0x5C
        {"\\tmp\\save\\\nZELGame\\Define\\Unit.txt (3)", "/tmp/save/\nZELGame\\Define\\Unit.txt (3)"},
        {"Image\\a.png", "Image\\a.png"},
        {"\\\\server\\share\\a", "\\\\server\\share\\a"},
        {"", ""},
        {"\\", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShownPath(c.text), c.want) << c.text;
}
