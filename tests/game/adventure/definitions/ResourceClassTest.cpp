/*
 * Loads resource tables into a CResourceClassRegistry under one of four parsers, then checks
 * either the code of the first message box or the entries the registry holds. Single-table tests
 * go through the fixture, which empties the registry, writes the table and loads it. Tests with
 * several files call LoadFile themselves and clear the registry between loads. Entries come back
 * as pointers to a common base, and a test casts them to the type that the word at the start of
 * the row calls for.
 */
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/definitions/StoryTestSupport.h"
#include "script/runtime/CProgramTable.h"

#include <gtest/gtest.h>

namespace {

// The registry is a member, so what a Load puts in stays available for the lookups that follow it
// in the same test.
class ResourceClassTest : public CStoryTest {
protected:
    // Clearing is part of the load because R.txt is used again and again, and a registry that has
    // already read a path refuses it with a box. Writing comes before reading, so an included file
    // must be on disk before this is called.
    std::string Load(const std::vector<std::string>& lines, CResourceClassRegistry::EParser parser) {
        m_registry.Clear();
        Write("Res\\R.txt", lines);
        return Codes([&] { m_registry.LoadFile(CPath("Res\\R.txt"), parser, nullptr); });
    }
    CResourceClassRegistry m_registry;
};

using EParser = CResourceClassRegistry::EParser;

TEST_F(ResourceClassTest, EachFaultOfTheGrammarShowsItsBox) {
    struct CCase {
        std::vector<std::string> lines;
        EParser parser;
        const char* first;
    };
    // A row that reads without a fault. Cases add ", key = value" to it, so the added key is the
    // one thing wrong, or use it twice to get a duplicate id.
    const std::string a = "image id = \"a\", image = \"../Pic/A.png\"";
    // The same text can have a different code under each parser: a lone "{" is listed four times,
    // with four codes. The "face" block under kChar and the "char" block under kFace show that
    // each of these two parsers refuses the other's block.
    const CCase cases[] = {
        {{a}, EParser::kBack, "ok"},
        {{"{"}, EParser::kBack, "40187-308"},
        {{"{"}, EParser::kSprite, "40187-352"},
        {{"{"}, EParser::kChar, "40187-393"},
        {{"{"}, EParser::kFace, "40187-420"},
        {{"picture id = \"a\""}, EParser::kBack, "40187-327"},
        {{"picture id = \"a\""}, EParser::kSprite, "40187-371"},
        {{"face id = \"a\" { }"}, EParser::kChar, "40187-399"},
        {{"char id = \"a\" { }"}, EParser::kFace, "40187-426"},
        {{"5"}, EParser::kBack, "40187-332"},
        {{"# 5"}, EParser::kBack, "40187-440"},
        {{"#base_path 5"}, EParser::kBack, "40187-446"},
        {{"#base_instruction \"image\""}, EParser::kBack, "40187-454"},
        {{"#include 5"}, EParser::kBack, "40187-462"},
        {{"#include \"none.txt\""}, EParser::kBack, "40187-469"},
        {{"#define x"}, EParser::kBack, "40187-497"},
        {{a, a}, EParser::kBack, "40187-666"},
        {{a, "color id = \"a\""}, EParser::kBack, "40187-602"},
        {{"color id = \"c\", w = -1"}, EParser::kBack, "40187-606"},
        {{"color id = \"c\", h = -1"}, EParser::kBack, "40187-608"},
        {{"color id = \"c\", blend = \"Mix\""}, EParser::kBack, "40187-613"},
        {{"image id = \"a\", image = \"../Pic/none.png\""}, EParser::kBack, "40187-675"},
        {{a + ", blend = \"Mix\""}, EParser::kBack, "40187-680"},
        {{a + ", sampling = \"Linear\""}, EParser::kBack, "40187-688"},
        {{a + ", static_blend = \"Mix\""}, EParser::kBack, "40187-695"},
        {{"frame id = \"f\", image = \"../Pic/A.png\"", "frame id = \"f\", image = \"../Pic/A.png\""}, EParser::kBack,
         "40187-754"},
        {{"frame id = \"f\", image = \"../Pic/none.png\""}, EParser::kBack, "40187-760"},
        {{"frame id = \"f\", image = \"../Pic/A.png\", shape = \"Star\""}, EParser::kBack, "40187-785"},
        {{"frame id = \"f\", image = \"../Pic/A.png\", thick = -2"}, EParser::kBack, "40187-787"},
        {{"object id = \"o\", class = @Missing()"}, EParser::kBack, "40187-829"},
        {{"char id = \"x\" { }", "char id = \"x\" { }"}, EParser::kChar, "40187-865"},
        {{"char id = \"x\" image"}, EParser::kChar, "40187-870"},
        {{"face id = \"x\" { 5 }"}, EParser::kFace, "40187-937"},
        {{"face id = \"x\" { picture }"}, EParser::kFace, "40187-948"},
        {{"char { }"}, EParser::kChar, "40187-970"},
        {{"image"}, EParser::kBack, "40187-972"},
        {{"image color id = \"c\""}, EParser::kBack, "40187-987"},
        {{a + ", ox = \"Top\""}, EParser::kBack, "20"}, // the anchor reader's own box
    };
    for (const CCase& c : cases) {
        const std::string codes = Load(c.lines, c.parser);
        // The comparison stops at the length of the expectation. For the anchor case this means
        // the two characters "20" are enough, and the rest of that code is left open.
        EXPECT_EQ(codes.substr(0, std::string(c.first).size()), c.first) << c.lines.back();
        if (std::string(c.first) != "ok") {
            EXPECT_NE(FirstBoxText().find("R.txt"), std::string::npos) << c.lines.back();
        }
    }
    // The same file read twice.
    m_registry.Clear();
    Write("Res\\R.txt", {a});
    // The second load asks for another parser and is still refused, so the check goes by the path
    // and not by how the file is read. Comparing the whole string also proves that the first load
    // showed no box.
    EXPECT_EQ(Codes([&] {
                  m_registry.LoadFile(CPath("Res\\R.txt"), EParser::kBack, nullptr);
                  m_registry.LoadFile(CPath("Res\\R.txt"), EParser::kSprite, nullptr);
              }),
              "40187-71");
}

TEST_F(ResourceClassTest, EntriesTakeDefaultsBaseInstructionsAndMarkers) {
    // An instruction acts on the rows below it until a later one changes the same key. A writes
    // its own blend and keeps Screen, B takes Add, and C, standing below the second instruction,
    // takes Sub and the sampling. Two rows may share a line without a separator, and the unknown
    // key "misspelt" is passed over without a box.
    ASSERT_EQ(Load({"#base_path \"../Pic\"", "#base_instruction image blend = \"Add\"",
                    "image id = \"A\", image = \"[ID].png\", blend = \"Screen\" image id = \"B\", image = \"B.png\"",
                    "#base_instruction image blend = \"Sub\", sampling = \"BieLinear\"",
                    "image id = \"C\", image = \"A.png\", misspelt = 3", "color id = \"K\"",
                    "frame id = \"F\", image = \"A.png\""},
                   EParser::kBack),
              "ok");
    // static_cast does no check at run time, so the type named here has to agree with the word the
    // row begins with: "image" for this one, "color" and "frame" further down.
    const auto& a = static_cast<const CResourceImage&>(*m_registry.FindBackClass("A"));
    EXPECT_EQ(a.blend, 5); // Screen
    EXPECT_EQ(a.picture.GetFileName(), "A.png");
    const auto& b = static_cast<const CResourceImage&>(*m_registry.FindBackClass("B"));
    EXPECT_EQ(b.blend, 2); // Add
    // B stands above the instruction that brings in the sampling, so it must not be changed by it
    // afterwards.
    EXPECT_FALSE(b.bilinear);
    const auto& c = static_cast<const CResourceImage&>(*m_registry.FindBackClass("C"));
    EXPECT_EQ(c.blend, 3); // Sub
    EXPECT_TRUE(c.bilinear);
    // No row or instruction sets ox or oy, so these are the defaults of an image read by kBack.
    // The kChar block below has another default for oy.
    EXPECT_EQ(c.ox.GetString(), "EvenCenter");
    EXPECT_EQ(c.oy.GetString(), "EvenMiddle");
    const auto& k = static_cast<const CResourceColor&>(*m_registry.FindBackClass("K"));
    // The color row gives nothing but its id, so its size and its opaque black are defaults.
    EXPECT_EQ(k.w, 1280);
    EXPECT_EQ(k.h, 720);
    EXPECT_EQ(k.color, 0xFF000000u);
    const auto& f = static_cast<const CResourceFrame&>(*m_registry.FindBackClass("F"));
    EXPECT_EQ(f.Kind(), CResourceEntry::kFrame);
    EXPECT_EQ(f.thick, 3);
    EXPECT_EQ(f.shape, 11); // Flicker
    // Blocks: "[CHAR]" takes the character, anchors default to the bottom.
    ASSERT_EQ(Load({"#base_path \"../Pic\"", "char id = \"主人公\" {", "image id = \"D\", image = \"[CHAR].png\"", "}",
                    "char id = \"旅人\" { color id = \"D\" "},
                   EParser::kChar),
              "ok");
    // Both blocks hold an entry with the id "D" and no duplicate is reported, so entries are kept
    // per character. The block of 旅人 has no closing "}": the end of the file closes it.
    const auto* hero = static_cast<const CResourceImage*>(m_registry.FindCharClass("主人公", "D"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->picture.GetFileName(), "主人公.png");
    EXPECT_EQ(hero->oy.GetString(), "Bottom");
    EXPECT_NE(m_registry.FindCharClass("旅人", "D"), nullptr);
    // An unknown character gives a null pointer, so callers have to test the result before they
    // use it.
    EXPECT_EQ(m_registry.FindCharClass("誰", "D"), nullptr);
}

TEST_F(ResourceClassTest, IncludesNestBoundedAndRestoreTheirFolders) {
    // A self-include and a cycle stop at the include; so does a chain of
    // 1,000 files.
    Write("Res\\Self.txt", {"#include \"Self.txt\""});
    EXPECT_EQ(Codes([&] { m_registry.LoadFile(CPath("Res\\Self.txt"), EParser::kBack, nullptr); }).substr(0, 9),
              "40187-462");
    m_registry.Clear();
    Write("Res\\One.txt", {"#include \"Two.txt\""});
    Write("Res\\Two.txt", {"#include \"One.txt\""});
    EXPECT_EQ(Codes([&] { m_registry.LoadFile(CPath("Res\\One.txt"), EParser::kBack, nullptr); }).substr(0, 9),
              "40187-462");
    m_registry.Clear();
    // The last file, C999, includes C1000.txt, which is not written. A missing include has its own
    // code, 40187-469, so getting 40187-462 below shows that the chain was cut before its end was
    // reached.
    for (int i = 0; i < 1000; ++i) {
        Write("Res\\C" + std::to_string(i) + ".txt", {"#include \"C" + std::to_string(i + 1) + ".txt\""});
    }
    EXPECT_EQ(Codes([&] { m_registry.LoadFile(CPath("Res\\C0.txt"), EParser::kBack, nullptr); }).substr(0, 9),
              "40187-462");
    // The included file starts in its own folder; its base path ends with it.
    m_registry.Clear();
    // From Res\Sub two steps up lead to the temporary folder, so B.png is found in Pic.
    Write("Res\\Sub\\Inc.txt", {"#base_path \"../../Pic\"", "image id = \"I\", image = \"B.png\""});
    // "Sub/Inc.txt" is found beside Top.txt although the base path is already Snd. The row after
    // the include names a file that exists in Snd and not in Pic: if the included file's base path
    // stayed in force, a.wav would be missing and a box would show. That it is a sound does not
    // matter here.
    Write("Res\\Top.txt", {"#base_path \"../Snd\"", "#include \"Sub/Inc.txt\"", "image id = \"T\", image = \"a.wav\""});
    ASSERT_EQ(Codes([&] { m_registry.LoadFile(CPath("Res\\Top.txt"), EParser::kBack, nullptr); }), "ok");
    EXPECT_NE(m_registry.FindBackClass("I"), nullptr);
    EXPECT_NE(m_registry.FindBackClass("T"), nullptr);
}

TEST_F(ResourceClassTest, ObjectsFindClassesWrittenAboveThemAlsoFromIncludes) {
    // The included file brings its own class and uses it at once, so its classes must be known
    // before the including file has been read to the end.
    Write("Res\\Inc.txt", {"class Included { method Included() { } }", "object id = \"I\", class = @Included()"});
    ASSERT_EQ(Load({"class Sign { method Sign(string $text) { } }", "object id = \"S\", class = @Sign(text = \"a\")",
                    "#include \"Inc.txt\""},
                   EParser::kSprite),
              "ok");
    const auto* sign = static_cast<const CResourceObject*>(m_registry.FindSpriteClass("S"));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->Kind(), CResourceEntry::kObject);
    // The name is kept without the "@" that marks the call in the table.
    EXPECT_EQ(sign->classCommand.GetName(), "Sign");
    EXPECT_EQ(sign->ox.GetInt(), 0);
    EXPECT_NE(m_registry.FindSpriteClass("I"), nullptr);
    // Loading also leaves a program in the registry's table, filed under the path of the file that
    // declares the class.
    EXPECT_NE(m_registry.GetPrograms().Find(CPath("Res\\R.txt")), nullptr);
    // The same two parts in the reverse order fail: the object is handled before Later has been
    // read, and the code is the one for a class that does not exist at all. The id "S" can be used
    // again because Load empties the registry.
    EXPECT_EQ(Load({"object id = \"S\", class = @Later()", "class Later { method Later() { } }"}, EParser::kBack)
                  .substr(0, 9),
              "40187-829");
}

} // namespace
