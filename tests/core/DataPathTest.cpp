#include "core/DataPath.h"
#include "core/PathText.h"

#include "TempFolder.h"
#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/FileLoadError.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace {
class DataPathTest : public CTempFolderTest {};

TEST_F(DataPathTest, FilesNamedByScriptsStayInsideTheBaseFolder) {
    struct Case {
        std::string folder;
        std::string text;
        std::string expected; // empty: refused
    };
    const std::string base = Base();
    const Case cases[] = {
        {"ZELSysMain\\Script", "Title.txt", "ZELSysMain\\Script\\Title.txt"},
        {"ZELSysMain\\Script\\Demo", "..\\..\\..\\Image\\Back.png", "Image\\Back.png"},
        {"ZELSysMain\\Script", "../Sound/Click.wav", "ZELSysMain\\Sound\\Click.wav"},
        {"ZELSysMain\\Script", "..\\..\\..\\etc\\passwd", ""},
        {"", "..\\outside.txt", ""},
        {"ZELSysMain\\Script", "\\etc\\passwd", ""},
        {"ZELSysMain\\Script", "\\\\server\\share\\a.png", ""},
        {"ZELSysMain\\Script", "Z:\\a.png", ""},
        // Script folders may be full paths; inside the base they stay usable.
        {base + "Script\\", "Effect\\Snow.png", base + "Script\\Effect\\Snow.png"},
        {base + "Script\\", "..\\..\\Snow.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.text);
        EXPECT_EQ(ResolveDataPath(c.folder, c.text), c.expected);
        // A caller that cannot do without the file: the same path, or the
        // fatal Load Error box naming the name as the script wrote it (a
        // full one with the system's "/").
        CMessageBoxScript boxes;
        if (c.expected.empty()) {
            EXPECT_THROW(RequireDataPath(20575, 237, c.folder, c.text), CException_Abort);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].caption, "Load Error");
            EXPECT_NE(boxes.Shown()[0].text.find("\n" + ShownPath(c.text) + "\n"), std::string::npos);
            EXPECT_NE(boxes.TakeCodes().find("20575-237"), std::string::npos);
        } else {
            EXPECT_EQ(RequireDataPath(20575, 237, c.folder, c.text), c.expected);
            EXPECT_TRUE(boxes.Shown().empty());
        }
    }
}

// The cause and the Load Error box name files as the author knows them:
// below the data folder, with "/", never by the folder's own full path (a
// tool plays from a temporary copy of it).
TEST_F(DataPathTest, RefusalsNameFilesBelowTheDataFolder) {
    EXPECT_EQ(ResolveDataPath("ZELSysMain\\Script", "..\\..\\..\\Outside.txt"), "");
    const std::string cause = GetErrorCause();
    EXPECT_NE(cause.find("leads outside the data folder (to ../Outside.txt)"), std::string::npos) << cause;
    EXPECT_EQ(cause.find(Base()), std::string::npos) << cause;
    EXPECT_EQ(ResolveDataPath("A", "..\\..\\..\\x\\y.txt"), "");
    EXPECT_NE(GetErrorCause().find("(to ../../x/y.txt)"), std::string::npos) << GetErrorCause();

    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {Base() + "ZELGame\\Image\\Missing.png", "\nZELGame/Image/Missing.png\n"},
        {Base() + "ZELGame\\Story\\New.txt\n(line 3)", "\nZELGame/Story/New.txt\n(line 3)\n"},
    };
    for (const auto& c : cases) {
        CMessageBoxScript boxes;
        EXPECT_THROW(ThrowLoadError(20575, 237, 2, c.path), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        const std::string& text = boxes.Shown()[0].text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(text.find(ShownPath(Base())), std::string::npos) << text;
    }
}
} // namespace

namespace {
// The rule written out from its parts: resolve, make full, normalize, and
// keep only what the base folder contains.
std::string ReferenceDataPath(const std::string& folder, const std::string& text) {
    const std::string path = ResolvePath(folder, text);
    if (path.empty()) return path;
    std::string full;
    if (NormalizePath(MakeFullPath(path), full) != 0) return {};
    const std::string& base = GetBaseFolder();
    if (base.empty()) return full == ".." || full.compare(0, 3, "..\\") == 0 ? std::string() : path;
    return FullPathContains(base, full) ? path : std::string();
}

TEST_F(DataPathTest, EveryNameResolvesAsTheFullRuleSays) {
    // Names built from pieces that matter to paths: dots as components and
    // inside names, both separators, doubled and trailing ones, drives,
    // roots, and "ソ" and "表", whose trail byte is "\".
    const char* pieces[] = {"a", "Image", ".", "..", ".x", "x.", "...", "\\", "/", "\\\\", ":", "C:",
                            "\x83\x5C", "\x95\x5C", "~", " "};
    const std::string bases[] = {Base(), "", Base() + "\x83\x5C\\", Base() + "sub\\..\\", Base().substr(0, Base().size() - 1)};
    const char* folders[] = {"", "ZELSysMain\\Script", "ZELSysMain\\Script\\", "..", "\x83\x5C"};
    std::mt19937 random(61);
    const std::string saved = GetBaseFolder();
    for (const std::string& base : bases) {
        SetBaseFolder(base);
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            for (int n = static_cast<int>(random() % 6); n >= 0; --n) text += pieces[random() % std::size(pieces)];
            const std::string folder = folders[random() % std::size(folders)];
            SCOPED_TRACE(base + " | " + folder + " | " + text);
            ASSERT_EQ(ResolveDataPath(folder, text), ReferenceDataPath(folder, text));
        }
    }
    SetBaseFolder(saved);
}
} // namespace

namespace {
TEST_F(DataPathTest, RelativeTextsAreThePathsOwn) {
    // Relative and full names, "/" and "\", kana with the trail byte "\",
    // under a plain base, a base closing on such a kana, a network base and
    // a drive-less root.
    const char* pieces[] = {"a", "Voice", "\\", "/", "..", "\x83\x5C", "\x95\x5C", "C:", "_1", "."};
    const std::string bases[] = {Base(), Base() + "\x83\x5C", "\\\\srv\\share\\", "\\\\srv\\", "\\data\\"};
    std::mt19937 random(71);
    const std::string saved = GetBaseFolder();
    for (const std::string& base : bases) {
        SetBaseFolder(base);
        for (int round = 0; round < 2000; ++round) {
            std::string text = random() % 4 == 0 ? GetBaseFolder() : std::string();
            for (int n = static_cast<int>(random() % 5); n >= 0; --n) text += pieces[random() % std::size(pieces)];
            SCOPED_TRACE(base + " | " + text);
            ASSERT_EQ(RelativeDataText(text), CPath(text).GetRelativeString());
        }
    }
    SetBaseFolder(saved);
}
} // namespace
