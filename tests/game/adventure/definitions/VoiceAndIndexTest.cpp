/*
 * Checks the readers behind a story's index: the voice definitions, the table of definition files,
 * the data file that declares variables in three scopes, and the loading of the voices through the
 * index. The fault tests write one short text per case, load it into a fresh object and compare
 * the first box code. The other tests load a good file and look at the values, their order and
 * what an absent row leaves behind. In the last test one registry goes through several loads, so
 * that leftovers of an earlier one would show.
 */
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CVoiceDefinitions.h"
#include "game/adventure/definitions/StoryTestSupport.h"

#include <gtest/gtest.h>

namespace {

using VoiceDefinitionsTest = CStoryTest;

// One unit line per case: the reader's first box (or "ok").
TEST_F(VoiceDefinitionsTest, EachUnitFaultShowsItsBox) {
    struct CCase {
        std::string text;
        const char* first;
    };
    // The unit cases go along one row: id, group, volume, name, picture, sound and the last field,
    // with a wrong token or a left-out comma at successive places. "50.5%" and a bare "50" share a
    // code, since a volume is a whole number followed directly by "%". The names of groups and
    // types come from fixed sets, so "Boy" and "Foreground" are refused.
    const CCase cases[] = {
        {"unit { \"a\", \"Male\", 50%, \"A\", \"../Pic/A.png\", \"../Snd/a.wav\", true }", "ok"},
        {"unit { 5 }", "40064-294"},
        {"unit { \"a\" \"Male\" }", "40064-297"},
        {"unit { \"a\", 3 }", "40064-302"},
        {"unit { \"a\", \"Male\" 50% }", "40064-305"},
        {"unit { \"a\", \"Male\", \"x\" }", "40064-311"},
        {"unit { \"a\", \"Male\", 50.5%, }", "40064-313"},
        {"unit { \"a\", \"Male\", 50, }", "40064-313"},
        {"unit { \"a\", \"Male\", 50% \"A\" }", "40064-319"},
        {"unit { \"a\", \"Male\", 50%, 1 }", "40064-324"},
        {"unit { \"a\", \"Male\", 50%, \"A\", \"../Pic/A.png\", \"../Snd/a.wav\", maybe }", "40064-357"},
        {"unit { \"a\", \"Male\", 50%, \"A\", \"../Pic/A.png\", \"../Snd/a.wav\", 3 }", "40064-367"},
        {"unit { \"a\", \"Boy\", 50%, \"A\", \"../Pic/A.png\", \"../Snd/a.wav\", true }", "40064-427"},
        {"unit { \"a\", \"Male\", 5%, \"A\", \"../Pic/A.png\", \"../Snd/a.wav\", true } "
         "unit { \"a\", \"Male\", 5%, \"A\", \"../Pic/A.png\", \"../Snd/a.wav\", true }",
         "40064-372"},
        {"type { \"Foreground\", \"../Snd/a.wav\" }", "40064-413"},
        {"type { \"Background\", \"../Snd/a.wav\" \"Background\", \"../Snd/a.wav\" }", "40064-224"},
        {"group { \"Other\", \"../Snd/a.wav\" \"Other\", \"../Snd/b.ogg\" }", "40064-260"},
        {"type \"Background\"", "40064-129"},
        {"group 1", "40064-149"},
        {"unit", "40064-169"},
        {"voice { }", "40064-187"},
        {"#base \"x\"", "40047-174"},
        {"unit { \"a\", \"Male\", 5%, \"A\", \"../Pic/none.png\", \"../Snd/a.wav\", true }", "40047-105"},
        // A file ending inside an open block ends the reading.
        {"unit { \"a\", \"Male\", 5%, \"A\", \"../Pic/A.png\", \"../Snd/a.wav\", true", "ok"},
    };
    for (const CCase& c : cases) {
        Write("Voice\\V.txt", {c.text});
        // A new object for each case keeps the unit "a", which most cases use, from counting as a
        // duplicate.
        CVoiceDefinitions voices;
        const std::string codes = Codes([&] { voices.Load(CPath("Voice\\V.txt")); });
        EXPECT_EQ(codes.substr(0, codes.find(' ')), c.first) << c.text;
    }
}

TEST_F(VoiceDefinitionsTest, UnitsKeepFileOrderAndVolumesSaturate) {
    // The three rows of the block follow each other without a separator. The volumes test the
    // number reader: leading zeros must not count towards an overflow, so the long row of zeros
    // before 99 still gives 0.99, while 150 and the 40-digit number both end at 1.0. The
    // condition's inner quotes are escaped once for C++ and once for the file.
    Write("Voice\\V.txt",
          {"#base_path \"../Snd\"", "type { \"Background\", \"b.ogg\" }", "group { \"Female\", \"[ID].wav\" }",
           "unit {", " \"b\", \"Female\", 150%, \"[ID]さん\", \"../Pic/A.png\", \"a.wav\", \"IsUseGraphics(\\\"x\\\")\"",
           " \"a\", \"Male\", 0000000000000000000000000000000000000099%, \"A\", \"../Pic/A.png\", \"a.wav\", false",
           " \"c\", \"Female\", 1234567890123456789012345678901234567890%, \"C\", \"../Pic/B.png\", \"a.wav\", true",
           "}"});
    // The group row's "[ID]" becomes "Female", so this file has to exist before the load, or the
    // row would end in the box for a missing file.
    WriteNative("Snd\\Female.wav", "x");
    CVoiceDefinitions voices;
    ASSERT_EQ(Codes([&] { voices.Load(CPath("Voice\\V.txt")); }), "ok");
    // The order is that of the file and not alphabetical: "b" comes before "a".
    EXPECT_EQ(voices.allUnits, (std::vector<std::string>{"b", "a", "c"}));
    // Index 1 is the list of the Female units. It keeps the file's order too and leaves out "a",
    // which is Male.
    EXPECT_EQ(voices.groupUnits[1], (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(voices.FindUnit("b").volume, 1.0);
    EXPECT_EQ(voices.FindUnit("b").name, "bさん");
    // When the last field is a string, it is kept as the condition and visible stays false. The
    // plain false of "a" leaves the condition empty, so code that finds visible false has to look
    // at the condition as well.
    EXPECT_FALSE(voices.FindUnit("b").visible);
    EXPECT_EQ(voices.FindUnit("b").condition, "IsUseGraphics(\"x\")");
    // 0.99 has no exact binary form, so it is compared with a tolerance; 1.0 is exact and is
    // compared directly.
    EXPECT_DOUBLE_EQ(voices.FindUnit("a").volume, 0.99);
    EXPECT_TRUE(voices.FindUnit("a").condition.empty());
    EXPECT_EQ(voices.FindUnit("c").volume, 1.0);
    EXPECT_EQ(voices.FindGroup("Female").GetFileName(), "Female.wav");
    // "Male" is a proper group name without a row in this file, while "male" is no group name at
    // all, as case counts. The two situations have different codes.
    EXPECT_EQ(Codes([&] { (void)voices.FindGroup("Male"); }), "40064-83");
    EXPECT_EQ(Codes([&] { (void)voices.FindGroup("male"); }), "40064-427");
    EXPECT_EQ(Codes([&] { (void)voices.FindType("Front"); }), "40064-413");
    EXPECT_EQ(Codes([&] { (void)voices.FindUnit("z"); }), "40064-92");
}

TEST_F(VoiceDefinitionsTest, AHundredThousandUnitsLoad) {
    std::string text = "unit {\r\n";
    for (int i = 0; i < 100000; ++i) {
        // Each id is different, so no row is refused as a duplicate, and all rows share one
        // picture and one sound.
        text += "\"u" + std::to_string(i) + "\", \"Other\", 50%, \"U\", \"../Pic/A.png\", \"../Snd/a.wav\", true\r\n";
    }
    WriteNative("Voice\\V.txt", text + "}\r\n");
    CVoiceDefinitions voices;
    ASSERT_EQ(Codes([&] { voices.Load(CPath("Voice\\V.txt")); }), "ok");
    EXPECT_EQ(voices.allUnits.size(), 100000u);
}

using FilePathTest = CStoryTest;

TEST_F(FilePathTest, EachRowFaultShowsItsBox) {
    struct CCase {
        std::string text;
        const char* first;
    };
    // The id must be one of a fixed set of names, written exactly: "Chars" and "char" get the same
    // code. A name may have one row, so a second "Char" is refused even with the same path.
    const CCase cases[] = {
        {"\"Char\", \"../Pic/A.png\"", "ok"},
        {"Char, \"../Pic/A.png\"", "40051-77"},
        {"\"Char\" \"../Pic/A.png\"", "40051-80"},
        {"\"Char\", ../Pic", "40051-84"},
        {"\"Chars\", \"../Pic/A.png\"", "40051-108"},
        {"\"char\", \"../Pic/A.png\"", "40051-108"},
        {"\"Char\", \"../Pic/A.png\" \"Char\", \"../Pic/A.png\"", "40051-110"},
        {"\"Char\", \"../Pic/none.png\"", "40047-105"},
        {"#path \"x\"", "40047-174"},
        {"#base_path 1", "40047-169"},
    };
    for (const CCase& c : cases) {
        Write("Ev\\FilePath.txt", {c.text});
        CFileDefinitions files;
        const std::string codes = Codes([&] { files.Load(CPath("Ev\\FilePath.txt")); });
        EXPECT_EQ(codes.substr(0, codes.find(' ')), c.first) << c.text;
    }
    CFileDefinitions files;
    // An index that does not exist is a fault when it is loaded directly. LoadStoryVoices, tested
    // at the end, takes a missing index without a box.
    EXPECT_EQ(Codes([&] { files.Load(CPath("Ev\\None.txt")); }).substr(0, 9), "40051-126");
}

TEST_F(FilePathTest, RowsTakeTheirIdAndEachBasePathStartsBesideTheFile) {
    // "[ID].png" becomes "Char.png" for the row "Char", and that picture is not among those the
    // fixture writes.
    WriteNative("Pic\\Char.png", "x");
    // Char.png exists in Pic and not in Snd, so an "ok" proves that the second base path replaced
    // the first. Both kinds of comment are skipped, also in front of a row on the same line.
    Write("Ev\\FilePath.txt", {"// rows", "#base_path \"../Snd\"", "#base_path \"../Pic\"", "\"Char\", \"[ID].png\"",
                               "/* a comment */ \"Voice\", \"A.png\""});
    CFileDefinitions files;
    ASSERT_EQ(Codes([&] { files.Load(CPath("Ev\\FilePath.txt")); }), "ok");
    EXPECT_EQ(files.Get(CFileDefinitions::kChar).GetFileName(), "Char.png");
    EXPECT_EQ(files.Get(CFileDefinitions::kVoice).GetFileName(), "A.png");
    // A name without a row leaves an empty path and shows no box, so users of the table have to
    // test for it.
    EXPECT_TRUE(files.Get(CFileDefinitions::kStyle).IsEmpty());
}

TEST_F(FilePathTest, TheDataFileDeclaresTheThreeScopes) {
    struct CCase {
        std::string text;
        const char* first;
    };
    // A variable name must be unique over all three scopes, and the code tells which pair clashed:
    // share with share, play with temp, or share with play. The good case shows that a start value
    // may be left out, that a variant takes a string, and that an array can be declared.
    const CCase cases[] = {
        {"share int $a = 1; play string $b; temp variant $c = \"x\"; play int $v[2];", "ok"},
        {"5", "40049-177"},
        {"global int $a;", "40049-172"},
        {"share 5 $a;", "40049-196"},
        {"share int a;", "40049-199"},
        {"share int $;", "40049-201"},
        {"share int $a = 1", "40049-226"},
        {"share void $a;", "40049-232"},
        {"share int $a = \"x\";", "40049-236"},
        {"share int $a; share int $a;", "40049-239"},
        {"play int $a; temp int $a;", "40049-243"},
        {"share int $a; play int $a;", "40049-241"},
        {"\"open", "40049-151"},
    };
    for (const CCase& c : cases) {
        Write("Ev\\Data.txt", {c.text});
        // Declared names stay in the registry, and "$a" comes up in nearly all cases, so each case
        // needs a new one.
        CFilePathRegistry registry;
        const std::string codes = Codes([&] { LoadVariableScopes(registry, CPath("Ev\\Data.txt")); });
        EXPECT_EQ(codes.substr(0, codes.find(' ')), c.first) << c.text;
    }
    Write("Ev\\Data.txt", {"share int $a = 1; play string $b; temp int $c = 3;"});
    CFilePathRegistry registry;
    ASSERT_EQ(Codes([&] { LoadVariableScopes(registry, CPath("Ev\\Data.txt")); }), "ok");
    // Names are stored without their "$". The share and play variables sit together in scopes,
    // while the temp ones are a member of the registry itself.
    EXPECT_TRUE(registry.scopes.share.HasMember("a"));
    EXPECT_TRUE(registry.scopes.play.HasMember("b"));
    EXPECT_TRUE(registry.temp.HasMember("c"));
}

} // namespace

namespace {

using StoryVoicesTest = CStoryTest;

// The voices alone, for reading definitions without the story: nothing
// without an index, the units of the index's voice file, a fault of that
// file in its box, and a second load starting afresh.
TEST_F(StoryVoicesTest, TheIndexsVoiceFileAloneIsRead) {
    CFilePathRegistry story;
    // No index has been written yet, and this counts as a story without voices, not as a fault.
    ASSERT_EQ(Codes([&] { LoadStoryVoices(story); }), "ok");
    EXPECT_TRUE(story.voices.allUnits.empty());
    EXPECT_FALSE(story.voices.HasVoiceUnit("a"));

    // The character row names a file no reader would take.
    Write("ZELEvent\\Define\\FilePath.txt", {"\"Voice\", \"V.txt\"", "\"Char\", \"Broken.txt\""});
    // The content is broken on purpose: if the load opened this file as well, a box would show and
    // the "ok" below would fail.
    Write("ZELEvent\\Define\\Broken.txt", {"{ { {"});
    // Paths in the voice file start from its own folder, two levels below the temporary one, hence
    // the "../../".
    Write("ZELEvent\\Define\\V.txt",
          {"unit { \"a\", \"Male\", 50%, \"A\", \"../../Pic/A.png\", \"../../Snd/a.wav\", true }"});
    ASSERT_EQ(Codes([&] { LoadStoryVoices(story); }), "ok");
    EXPECT_EQ(story.voices.allUnits, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(story.voices.HasVoiceUnit("a"));
    // The whole index is read and its paths are kept, even though the voice file is the one that
    // is opened.
    EXPECT_EQ(story.files.Get(CFileDefinitions::kChar).GetFileName(), "Broken.txt");

    // There is no x.wav beside the file either, yet the first code is the one for the unknown
    // group "Boy".
    Write("ZELEvent\\Define\\V.txt", {"unit { \"b\", \"Boy\", 50%, \"B\", \"../../Pic/A.png\", \"x.wav\", true }"});
    const std::string codes = Codes([&] { LoadStoryVoices(story); });
    EXPECT_EQ(codes.substr(0, codes.find(' ')), "40064-427");

    Write("ZELEvent\\Define\\V.txt", {"unit { \"c\", \"Other\", 5%, \"C\", \"../../Pic/A.png\", \"../../Snd/b.ogg\", true }"});
    ASSERT_EQ(Codes([&] { LoadStoryVoices(story); }), "ok");
    // The exact list shows that nothing is left of "a" from the good load or of "b" from the
    // failed one, so a registry can be loaded again after a fault.
    EXPECT_EQ(story.voices.allUnits, (std::vector<std::string>{"c"}));
}

} // namespace
