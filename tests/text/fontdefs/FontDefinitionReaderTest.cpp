/*
 * Loads font definition texts and checks the entries they produce, the code of the message box a
 * faulty text brings up, and how faces are judged when the definition file is missing. The fixture
 * fills a temporary folder with an archive and a loose file, and clears definitions and archives
 * around each test so that none sees what another loaded. Load reduces a whole load to one short
 * string, so a row of the fault table needs only a text and a code.
 */
#include "core/ArchiveReader.h"
#include "core/CException.h"
#include "graphics/text/CFontManager.h"
#include "text/fontdefs/FontDefinitionReader.h"

#include "ArchivePacker.h"
#include "core/TempFolder.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

// "Font.dat" holds a raster font file and a picture; "Font\Loose.rfn"
// exists only on disk.
class FontDefinitions : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        const std::vector<uint8_t> archive =
            BuildArchive("Font.dat", {{"Title.rfn", {1, 2, 3}}, {"Heart.png", {4, 5}}});
        WriteNative("Font.dat", std::string(archive.begin(), archive.end()));
        WriteNative("Font\\Loose.rfn", "x");
        ForgetArchives();
        ClearFontDefinitions();
    }
    void TearDown() override {
        ClearFontDefinitions();
        ForgetArchives();
        CTempFolderTest::TearDown();
    }
    // "ok", or the line of the first box's code ("10284-85" gives 85).
    static std::string Load(const std::string& text) {
        CMessageBoxScript boxes;
        // The abort is swallowed because the result is read from the box shown before it; "ok"
        // means that no box came up.
        try {
            LoadFontDefinitionText(text);
        } catch (const CException_Abort&) {
        }
        if (boxes.Shown().empty()) return "ok";
        EXPECT_EQ(boxes.Shown().size(), 1u) << "one box per fault";
        const std::string& box = boxes.Shown()[0].text;
        const size_t at = box.find("10284-");
        if (at == std::string::npos) return box;
        // With the code at 0 and the next space at 8, 8 - 0 - 6 = 2 characters are taken: "85".
        return box.substr(at + 6, box.find(' ', at) - at - 6);
    }
};

} // namespace

TEST_F(FontDefinitions, Entries) {
    // Four backslashes here are two in the definition text, which the reader turns into one in the
    // path. The number and string on their own inside the braces are passed over and add no
    // picture.
    ASSERT_EQ(Load("\"Body\", \"System\", \"MS Mincho\"\r\n"
                   "// a comment\r\n"
                   "\"Title\", \"Custom\", \"Font\\\\Title.rfn\" {\r\n"
                   "  char \"\x81\xF4\", \"Font\\\\Heart.png\", true, false, true, 3\r\n"
                   "  12 \"skipped\"\r\n"
                   "  char \"A\", \"Font\\\\Heart.png\", false, true, false, 0\r\n"
                   "}\r\n"
                   "\"Other\", \"System\", \"G\" { char \"\x81\xF4\", \"Font\\\\Heart.png\", false, false, false, 1 }\r\n"),
              "ok");
    EXPECT_TRUE(CFontManager::Get().IsLoaded());
    const CFontDefinition* body = FindFontDefinition("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isCustom);
    EXPECT_EQ(body->face, "MS Mincho");
    const CFontDefinition* title = FindFontDefinition("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isCustom);
    EXPECT_EQ(title->file.GetText(), "Font\\Title.rfn");
    ASSERT_EQ(title->GetCharPictureCount(), 2u);
    // A two-byte character is looked up with its first byte high: \x81\xF4 becomes 0x81F4.
    const CCharPicture* heart = title->FindCharPicture(0x81F4);
    ASSERT_NE(heart, nullptr);
    EXPECT_TRUE(heart->scale);
    EXPECT_FALSE(heart->tint);
    EXPECT_TRUE(heart->effects);
    EXPECT_EQ(heart->descent, 3);
    EXPECT_TRUE(title->FindCharPicture('A')->tint);
    EXPECT_EQ(FindFontDefinition("Other")->GetCharPictureCount(), 1u);
    EXPECT_TRUE(IsKnownFace("Title"));
    EXPECT_FALSE(IsKnownFace("Nobody"));
    EXPECT_TRUE(IsCustomFace("Title"));
}

TEST_F(FontDefinitions, Faults) {
    struct Case { const char* text; const char* want; };
    // The type word must match in case, so "system" fails. A font file outside the archive gets
    // the same code as an empty path, and "AB" fails because a picture stands for one character.
    const Case cases[] = {
        {"\"A\", \"system\", \"G\"\r\n", "85"},
        {"\"A\", \"System\", \"G\"\r\n\"A\", \"System\", \"M\"\r\n", "79"},
        {"\"A\", \"Custom\", \"Font\\\\Loose.rfn\"\r\n", "89"},
        {"\"A\", \"Custom\", \"\"\r\n", "89"},
        {"\"A\", \"System\", \"G\" { char \"AB\", \"Font\\\\Heart.png\", true, true, true, 0 }\r\n", "166"},
        {"\"A\", \"System\", \"G\" { char \"A\", \"Font\\\\Heart.png\", true, true, true, 0\r\n"
         " char \"A\", \"Font\\\\Heart.png\", true, true, true, 0 }\r\n", "168"},
        {"\"A\", \"System\", \"G\" { char \"A\", \"Font\\\\None.png\", true, true, true, 0 }\r\n", "163"},
        {"\"A\", \"System\", \"G\" { glyph }\r\n", "125"},
        {"\"A\", \"System\", \"G\" { , }\r\n", "132"},
        {"\"A\", \"System\", \"G\" { char \"A\", \"Font\\\\Heart.png\", true, true, true, 0\r\n", "140"},
    };
    for (const Case& c : cases) {
        // The rows reuse the name "A", and a repeated name is a fault of its own, 79.
        ClearFontDefinitions();
        EXPECT_EQ(Load(c.text), c.want) << c.text;
    }
    // The same character in two entries is fine.
    EXPECT_EQ(Load("\"A\", \"System\", \"G\" { char \"A\", \"Font\\\\Heart.png\", true, true, true, 0 }\r\n"
                   "\"B\", \"System\", \"G\" { char \"A\", \"Font\\\\Heart.png\", true, true, true, 0 }\r\n"),
              "ok");
}

TEST_F(FontDefinitions, MissingFileLetsEveryFacePass) {
    // "Yes" to the load question: go on without the file (and stop asking).
    CMessageBoxScript boxes({kAnswerYes});
    // SetUp writes no such file. After the answer nothing counts as loaded, and with no list to
    // check against, even a name no entry defines is known.
    LoadFontDefinitions(CPath("System\\Font.def"));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(CFontManager::Get().IsLoaded());
    EXPECT_TRUE(IsKnownFace("Anything"));
}
