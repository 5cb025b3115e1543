/*
 * These tests write small definition files into a temporary folder, read them, and compare the
 * codes of the boxes shown with the expected ones. Most go through Read, which rewrites Test.txt
 * and passes each entry to Record, so the text of accepted entries ends up in g_entries for
 * comparison. The later tests give the reader handlers that fill the database or ask for keys, or
 * call the list, path, condition and parameter helpers directly. The recorded entries and unread
 * keys live in globals that the handlers append to, so they have to be cleared before a read whose
 * result is compared.
 */
#include "DefinitionTestSupport.h"

#include "core/ErrorCause.h"

#include "game/defs/CDefinitionFunctionHost.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"

#include <gtest/gtest.h>

namespace {
// Every entry read, as "name(params)".
std::vector<std::string> g_entries;

// The return value tells the reader whether the entry was taken. A 0 for the name "refused" gives
// the tests a way to provoke the 40055-1163 box, and such an entry leaves no trace in g_entries.
// Defaults need no work here, because the entry already carries them when it arrives.
int Record(CDefinitionDatabase&, CCommand& entry, const std::string&, DefinitionLoadContext&, CTextLexer&,
           const CDefaultsTable&) {
    if (entry.GetName() == "refused") return 0;
    g_entries.push_back(entry.ToText());
    return 1;
}

class CReaderTest : public CDefinitionTest {
protected:
    // The file is always Test.txt, and the cycle tests rely on that name when they include it.
    // Clearing g_entries first means that what it holds afterwards comes from this read alone,
    // even when the read stopped at a fault halfway. The database and the context are shared by
    // all reads of one test.
    std::string Read(const std::vector<std::string>& lines) {
        WriteDefine("Test.txt", lines);
        g_entries.clear();
        return Codes([&] { ReadDefinitionFile(m_database, DefinePath("Test.txt"), m_context, Record); });
    }
};

TEST_F(CReaderTest, GrammarFaultsGiveTheirLine) {
    struct Case {
        std::vector<std::string> lines;
        const char* codes;
    };
    // A row passes only if the codes match exactly, so a fault reported under a neighbouring code
    // fails too. A new check in the reader that fires earlier than an existing one can therefore
    // change the code a row gets.
    const Case cases[] = {
        {{}, "ok"},
        {{"// only a comment", "/* and a block */"}, "ok"},
        {{"a x = 1, y = \"s\","}, "ok"},
        {{"a", "b x = 1"}, "40055-1214"},          // the second name is the first key
        {{"a x 1"}, "40055-1214"},                 // no "="
        {{"a x = 1, 2"}, "40055-1202"},            // a key must be a name
        {{"a x = (1 +"}, "20584-382"},             // the literal reader's own box
        {{"a x = Unknown(3)"}, "40055-1222"},      // the value does not compile
        {{"= 3"}, "40055-1168"},                   // a symbol other than "#"
        {{"\"text\""}, "40055-1168"},
        {{"12"}, "40055-1168"},
        {{"# 3"}, "40055-1135"},
        {{"#base_path 3"}, "40055-1042"},
        {{"#base_instruction \"a\""}, "40055-1051"},
        {{"#include 3"}, "40055-1069"},
        {{"#define_value X(a = 1), $a"}, "40055-1077"},
        {{"#define_value @(a = 1), $a"}, "40055-1083"},
        {{"#define_value @X(a = 1), $a", "#define_value @X(a = 1), $a"}, "40055-1088"},
        {{"#define_value @X a = 1), $a"}, "40055-1095"},
        {{"#define_value @X(a = 1 a"}, "40055-1113"},
        {{"#define_value @X(a = 1) $a"}, "40055-1116"},
        {{"#define_value @X(a = 1), Unknown($a)"}, "40055-1125"},
        {{"#pragma"}, "40055-1130"},
        {{"refused x = 1"}, "40055-1163"},
        {{"a x = Value(@Missing())"}, "40062-178"},
        {{"#include \"Missing.txt\""}, "40055-1011"},
        {{"#include \"../../../../../../etc/passwd\""}, "40055-1011"},
    };
    // The first line of a row labels its failure. The first row has no lines, and front() on an
    // empty vector is undefined, hence the test before it.
    for (const Case& c : cases) EXPECT_EQ(Read(c.lines), c.codes) << (c.lines.empty() ? "" : c.lines.front());
}

// Each fault's cause line says in words what is wrong: the key, the token
// found, the name that is not known and the nearest known ones.
TEST_F(CReaderTest, FaultsSayWhy) {
    // Turns on the "[cause] " text on stderr that the loop below searches for. The box codes alone
    // do not carry these words.
    InstallErrorCauseReporting();
    struct Case {
        std::vector<std::string> lines;
        const char* codes;
        const char* cause;
    };
    // A cause here may be just a fragment, such as "not the text "text"", since it is searched for
    // inside the output and not compared whole.
    const Case cases[] = {
        {{"a x 1"}, "40055-1214", "\"=\" was expected after the key x, not \"1\""},
        {{"a", "b x = 1"}, "40055-1214", "\"=\" was expected after the key b, not \"x\""},
        {{"a x = 1, 2"}, "40055-1202", "a key name was expected, not \"2\""},
        {{"= 3"}, "40055-1168", "an entry begins with its name, or a directive with \"#\", not \"=\""},
        {{"\"text\""}, "40055-1168", "not the text \"text\""},
        {{"refused x = 1"}, "40055-1163", "\"refused\" is no entry this file takes"},
        {{"#define_value @X(a = 1), $a", "#define_value @X(a = 1), $a"}, "40055-1088",
         "the value template @X is defined twice"},
        {{"#include \"Test.txt\""}, "40055-1070", "Test.txt includes itself"},
    };
    for (const Case& c : cases) {
        // gtest allows one stderr capture at a time. GetCapturedStderr ends it before the first
        // assertion, so a failing row cannot leave a capture open for the next one.
        testing::internal::CaptureStderr();
        const std::string codes = Read(c.lines);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(codes, c.codes) << c.lines.front();
        // The search for the cause starts at this marker, so the same words printed earlier on
        // stderr do not count.
        const size_t line = errors.find("[cause] ");
        ASSERT_NE(line, std::string::npos) << errors;
        EXPECT_NE(errors.find(c.cause, line), std::string::npos) << errors;
    }
}

TEST_F(CReaderTest, FaultBoxNamesTheFileAndLine) {
    // The fault stands on the third line, after an empty one, so the box shows (3) only if empty
    // lines are counted.
    EXPECT_EQ(Read({"a x = 1", "", "b y 2"}), "40055-1214");
    EXPECT_NE(LastBoxText().find("Test.txt (3)"), std::string::npos) << LastBoxText();
}

TEST_F(CReaderTest, EntriesKeepOrderAndDefaultsApplyAfterTheirDirective) {
    // The first skill precedes any directive and gets nothing, and the second gets 画像 "p". The
    // second directive replaces that value by "q" but keeps its place, so 画像 still comes before
    // アイコン. The third skill has its own 画像 and gains only アイコン. A key given twice stays twice, and
    // "last" gets nothing because defaults belong to one entry name.
    EXPECT_EQ(Read({"skill id = \"a\"", "#base_instruction skill 画像 = \"p\"", "skill id = \"b\"",
                    "#base_instruction skill アイコン = \"i\", 画像 = \"q\"", "skill id = \"c\", 画像 = \"own\"",
                    "skill x = 1, x = 2", "last"}),
              "ok");
    const std::vector<std::string> want = {
        "@skill(id=\"a\")",
        "@skill(id=\"b\", 画像=\"p\")",
        "@skill(id=\"c\", 画像=\"own\", アイコン=\"i\")",
        "@skill(x=1, x=2, 画像=\"q\", アイコン=\"i\")",
        "@last()",
    };
    EXPECT_EQ(g_entries, want);
}

TEST_F(CReaderTest, IncludedFilesKeepTheirOwnStateAndFolder) {
    // Inner.txt names Deeper.txt without a folder, so the include is found only if it is looked up
    // beside the including file.
    WriteDefine("Sub\\Inner.txt", {"#base_instruction a x = 9", "a", "#include \"Deeper.txt\""});
    WriteDefine("Sub\\Deeper.txt", {"a y = 3"});
    EXPECT_EQ(Read({"#base_instruction a x = 1", "#include \"Sub/Inner.txt\"", "a"}), "ok");
    // Defaults pass neither down nor up: Deeper's entry lacks the x=9 of the file including it,
    // and the outer entry after the include still gets x=1.
    const std::vector<std::string> want = {"@a(x=9)", "@a(y=3)", "@a(x=1)"};
    EXPECT_EQ(g_entries, want);
}

TEST_F(CReaderTest, IncludeCyclesAndDeepChainsStopWithOneBox) {
    WriteDefine("Loop.txt", {"a", "#include \"Test.txt\""});
    EXPECT_EQ(Read({"#include \"Loop.txt\""}), "40055-1070");
    EXPECT_EQ(Read({"#include \"Test.txt\""}), "40055-1070");
    // No file repeats in this chain, so the cycle check cannot end it and the limit on depth has
    // to. The last file names Chain1000.txt, which does not exist; getting 40055-1072 and not the
    // 40055-1011 of a missing file shows that the limit comes first.
    for (int i = 0; i < 1000; ++i) WriteDefine("Chain" + std::to_string(i) + ".txt",
                                                {"#include \"Chain" + std::to_string(i + 1) + ".txt\""});
    EXPECT_EQ(Read({"#include \"Chain0.txt\""}), "40055-1072");
    EXPECT_EQ(g_entries.size(), 0u);
}

TEST_F(CReaderTest, ValueTemplatesAndPaths) {
    // One empty line gives a file of just CR LF. That is enough, as the paths here need only a
    // file that exists.
    WriteFile("Image\\p.png", {""});
    WriteFile("Image\\hero.png", {""});
    // The base path counts from the folder of the definition file: two levels up from
    // ZELGame\Define is the test's base folder, where Image stands.
    EXPECT_EQ(Read({"#base_path \"../../Image\"",
                    "#define_value @Sum(a = 1, b = 2), $a * 10 + $b",
                    "#define_value @Picture(name = \"p\"), Path(\"[name].png\")",
                    "v one = Value(@Sum()), two = Value(@Sum(b = 5)), three = Value(@Sum(a = 3, c = 1)), four = Value(@Sum())",
                    "v id = \"hero\", p = Path(\"[ID].png\"), q = Value(@Picture(name = \"p\")), r = Value(@Picture(name = \"hero\"))",
                    "v id = 3, s = Skill(\"nothing\")"}),
              "ok");
    ASSERT_EQ(g_entries.size(), 3u);
    // With a = 1 and b = 2 the template gives 1 * 10 + 2 = 12; b = 5 gives 15; a = 3 gives 32, and
    // the undeclared c is ignored. The last call is 12 again, so arguments do not linger from one
    // use to the next.
    EXPECT_EQ(g_entries[0], "@v(one=12, two=15, three=32, four=12)");
    EXPECT_NE(g_entries[1].find("p=" ), std::string::npos);
    // "[ID]" is filled from the entry's own id key, despite the different case, and gives
    // hero.png.
    EXPECT_NE(g_entries[1].find("hero.png"), std::string::npos) << g_entries[1];
    // No skill is loaded in this test, yet Skill("nothing") yields its name as plain text, so the
    // read does not check that the skill exists.
    EXPECT_EQ(g_entries[2], "@v(id=3, s=\"nothing\")");
    // Only the parameters given reach "Path": a default's "[name]" stays.
    EXPECT_EQ(Read({"#define_value @Picture(name = \"p\"), Path(\"[name].png\")", "v q = Value(@Picture())"}),
              "40047-105");
    // A name that is no file of the data is the path's Load Error.
    EXPECT_EQ(Read({"v p = Path(\"none.png\")"}), "40047-105");
    // A template reaching itself nests without end: the file's fault.
    EXPECT_EQ(Read({"#define_value @Self(a = 1), Value(@Self())", "v x = Value(@Self())"}), "40062-180");
    // A parameter of another type than its default reaches an expression
    // typed for the default: evaluated for the type it has ("ab" * 2 is an
    // operation fault), never read as the other type.
    g_entries.clear();
    EXPECT_EQ(Read({"#define_value @Twice(n = 1), $n * 2", "v a = Value(@Twice(n = \"ab\")), b = Value(@Twice(n = 2.5))"}),
              "40055-1175");
}

TEST_F(CReaderTest, DeepValuesEndInABox) {
    // The braces balance, so a missing bracket cannot be what stops the read. The code is left
    // open; what matters is that 10000 levels end in a box and not in an exhausted stack.
    const std::string deep = std::string(10000, '{') + "1" + std::string(10000, '}');
    const std::string codes = Read({"a x = " + deep});
    EXPECT_NE(codes, "ok");
}

TEST_F(CDefinitionTest, SkillLevelLists) {
    WriteFile("p.png", {""});
    WriteDefine("Skill.txt", {"skill id = \"a\", 名前 = \"A\", 画像 = \"../../p.png\", アイコン = \"../../p.png\"",
                              "skill id = \"b\", 名前 = \"B\", 画像 = \"../../p.png\", アイコン = \"../../p.png\""});
    // The lists below are checked against the skills in the database. Without a and b nearly every
    // row would fail for the wrong reason, so the test stops here.
    ASSERT_EQ(Codes([&] { ReadDefinitionFile(m_database, DefinePath("Skill.txt"), m_context, OnSkillEntry); }), "ok");
    struct Case {
        const char* text;
        const char* codes;
        const char* levels;
    };
    // An empty text is a valid list with no skills. A trailing comma gives the same code as "3:1",
    // because in both a skill name was due and something else came.
    const Case cases[] = {
        {"", "ok", ""},
        {"b:1, a:3", "ok", "a3b1"},
        {"a:1, a:2", "40055-928", ""},
        {"a 1", "40055-917", ""},
        {"a", "40055-917", ""},
        {"a:1,", "40055-909", ""},
        {"3:1", "40055-909", ""},
        {"c:1", "40055-912", ""},
        {"a:x", "40055-922", ""},
        {"a:1 b:2", "40055-936", ""},
    };
    InstallErrorCauseReporting();
    for (const Case& c : cases) {
        // A new map for each row, so the "listed twice" fault can only come from the row's own
        // text.
        std::map<std::string, int32_t> levels;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Codes([&] { ParseSkillLevelList(m_database, c.text, levels); }), c.codes) << c.text;
        const std::string errors = testing::internal::GetCapturedStderr();
        if (std::string(c.text) == "c:1") {
            EXPECT_NE(errors.find("no skill c (nearest: a, b) in \"c:1\""), std::string::npos) << errors;
        } else if (std::string(c.text) == "a:1, a:2") {
            EXPECT_NE(errors.find("the skill a is listed twice"), std::string::npos) << errors;
        }
        std::string got;
        // The map is ordered by id, so "b:1, a:3" comes out as "a3b1" whatever the order in the
        // text.
        for (const auto& [id, level] : levels) got += id + std::to_string(level);
        // The levels count only for a list that was read to its end; after a fault the map may
        // hold anything.
        if (std::string(c.codes) == "ok") {
            EXPECT_EQ(got, c.levels) << c.text;
        }
    }
}

TEST_F(CDefinitionTest, PathHelpers) {
    WriteFile("Loose\\a.png", {""});
    // The inner expectation runs only if the path resolves, since a box ends the action early. The
    // outer "ok" proves that it was reached.
    EXPECT_EQ(Codes([&] { EXPECT_FALSE(ResolveDefinitionPath(Base() + "Loose\\", "a.png").IsEmpty()); }), "ok");
    // Loose or packed: a folder without its archive that lacks the file.
    EXPECT_EQ(Codes([&] { (void)ResolveDefinitionPath(Base() + "Loose\\", "b.png"); }), "40047-105");
    // "1 + 1" is a sound expression but no condition, so it gets another code than the empty text
    // below.
    EXPECT_EQ(Codes([&] { (void)CompileDefinitionCondition(nullptr, nullptr, "1 + 1"); }), "40047-120");
    EXPECT_EQ(Codes([&] { (void)CompileDefinitionCondition(nullptr, nullptr, ""); }), "40047-114");
    EXPECT_EQ(Codes([&] { EXPECT_FALSE(CompileDefinitionCondition(nullptr, nullptr, "IsInt(1)").IsEmpty()); }), "ok");
    CCommand command;
    // Parameters here follow each other without commas, unlike the keys of an entry. The comma two
    // checks below is a fault for that reason.
    EXPECT_EQ(Codes([&] { ParseParamText("size = 3 color = \"red\"", command); }), "ok");
    EXPECT_EQ(command.ToText(), "@(size=3, color=\"red\")");
    EXPECT_EQ(Codes([&] { ParseParamText("size = 3, color = 1", command); }), "40047-194");
    EXPECT_EQ(Codes([&] { ParseParamText("size 3", command); }), "40047-206");
}
} // namespace

namespace {
std::vector<std::string> g_unreadKeys;

// Asking for a key through GetParams is what makes it known, so for the unread-key report this
// handler knows exactly id and 攻. The values read are dropped.
int ReadTwoKeys(CDefinitionDatabase&, CCommand& entry, const std::string&, DefinitionLoadContext&, CTextLexer&,
                const CDefaultsTable&) {
    std::string id;
    int32_t attack = 0;
    GetParams(entry, {ParamString("id", id), ParamInt("攻", attack)});
    return 1;
}
} // namespace

// The author's check names each key no reader asked for, with the file, the
// line and the keys the reader knows nearest to it; the game reads on.
TEST_F(CReaderTest, KeysNoReaderAsksForAreReportedWithTheNearestKnown) {
    WriteDefine("Keys.txt", {"unit id = \"a\", 攻 = 3", "unit id = \"b\",", "    攻撃 = 3, 色 = 1"});
    g_unreadKeys.clear();
    SetUnreadKeyReport([](const std::string& text) { g_unreadKeys.push_back(text); });
    const std::string codes = Codes([&] { ReadDefinitionFile(m_database, DefinePath("Keys.txt"), m_context, ReadTwoKeys); });
    // The report is not tied to this fixture, so it would stay set for later reads. It is removed
    // before the ASSERT below, which may leave the test early.
    SetUnreadKeyReport(nullptr);
    EXPECT_EQ(codes, "ok");
    ASSERT_EQ(g_unreadKeys.size(), 2u);
    // Keys are reported in the order they stand in the entry: 攻撃 first, then 色.
    EXPECT_NE(g_unreadKeys[0].find("Keys.txt (3): no key of the unit entry is named 攻撃 (nearest: 攻)"), std::string::npos)
        << g_unreadKeys[0];
    EXPECT_NE(g_unreadKeys[1].find("named 色"), std::string::npos) << g_unreadKeys[1];

    // Without a report nothing is collected.
    g_unreadKeys.clear();
    EXPECT_EQ(Codes([&] { ReadDefinitionFile(m_database, DefinePath("Keys.txt"), m_context, ReadTwoKeys); }), "ok");
    EXPECT_TRUE(g_unreadKeys.empty());
}
