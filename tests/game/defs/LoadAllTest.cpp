/*
 * Writes small definition files to disk, loads them together through LoadAll and compares the
 * outcome with expected box codes, database contents and text on stderr. The fixture first lays
 * down a set of files that loads without a box. A test then changes a file or two, calls Load and
 * looks at the result, so a failure points at that change. Files stay on disk between the loads of
 * one test, which is why several tests remove or rewrite a file before loading again. The last
 * test goes one step further and turns the loaded database into the roster page.
 */
#include "DefinitionTestSupport.h"

#include "core/ErrorCause.h"
#include "game/defs/RosterPage.h"
#include "platform/PlatformText.h"

#include <map>

#include <gtest/gtest.h>

namespace {
class CLoadAllTest : public CDefinitionTest {
protected:
    void SetUp() override {
        CDefinitionTest::SetUp();
        // The basics supply the records that the unit below refers to, such as the country 青 and
        // the tech 斬.
        WriteBasics();
        // A file holding just a comment is present but adds no record. The names need to exist
        // because a missing file ends the load with a box, as AMissingFileIsItsReadersLoadError
        // shows for two files.
        for (const char* name : {"ItemMix.txt", "BattleBack.txt", "BattlePanel.txt", "BattleField.txt", "Team.txt",
                                 "BattleSet.txt", "SpotArea.txt", "SpotKind.txt", "SpotBack.txt", "Spot.txt", "City.txt",
                                 "Route.txt", "Trophy.txt", "Voice.txt", "MissionKind.txt", "Mission.txt",
                                 "Event.txt", "Episode.txt", "Medal.txt", "Succession.txt", "BGM.txt"}) {
            WriteDefine(name, {"// nothing yet"});
        }
        // The unit u is relied on by later tests: as the ベース of v, as the id defined twice and as
        // the one unit on the roster page.
        WriteDefine("Unit.txt", {"unit id = \"u\", 所属 = \"青\", 名前 = \"U\", コマ = @P(), 部隊 = @T(), AI = @AI(), "
                                 "属性 = \"A\", 技 = \"斬\""});
    }
    // Returns the box codes of a full load, or "ok". It may be called repeatedly in one test: u is
    // read again each time and is still no duplicate, so records from an earlier load don't count
    // against the next one.
    std::string Load() {
        return Codes([&] { EXPECT_EQ(m_database.LoadAll(0, nullptr, nullptr), 0); });
    }
};

TEST_F(CLoadAllTest, ReadsTheFilesInOrderAndTheSecondFolder) {
    ASSERT_EQ(Load(), "ok");
    EXPECT_EQ(m_database.units.size(), 1u);
    // A country read first is first in the order, whatever its id.
    EXPECT_EQ(m_database.countryOrder, (std::vector<std::string>{"赤", "青"}));
    // The entry for v gives no 属性. The "A" expected below can only come from u, so the second
    // folder's units are read while the first folder's are already in the table.
    WriteFile("ZELTolvane\\Define\\Unit.txt",
              {"unit id = \"v\", ベース = \"u\", 所属 = \"赤\", 名前 = \"V\""});
    ASSERT_EQ(Load(), "ok");
    EXPECT_EQ(m_database.GetUnit("v").initialState.attribute, "A");
    // An id the first folder defined meets the duplicate check.
    WriteFile("ZELTolvane\\Define\\Tech.txt",
              {"tech id = \"斬\", 名前 = \"斬\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\", 評価 = @標準(), "
               "選択範囲 = \"Enemy\", 効果範囲 = \"Enemy\", 効果対象 = \"Enemy\"", "■", "\\", "●", "\\"});
    EXPECT_EQ(Load(), "40057-392");
    // Left in place, this file would stop the next load at the same duplicate.
    std::filesystem::remove(Native("ZELTolvane\\Define\\Tech.txt"));
    // The second folder's episode file replaces the first's.
    WriteDefine("Episode.txt", {"episode id = \"一\" {", "}"});
    // Unlike units and techs, episodes are not added up over the folders: with both files read the
    // count below would be 2.
    WriteFile("ZELTolvane\\Define\\Episode.txt", {"episode id = \"二\" {", "}"});
    ASSERT_EQ(Load(), "ok");
    EXPECT_EQ(m_database.episodes.size(), 1u);
    EXPECT_EQ(m_database.episodes.count("二"), 1u);
}

TEST_F(CLoadAllTest, AMissingFileIsItsReadersLoadError) {
    std::filesystem::remove(Native("ZELGame\\Define\\BattleAI.txt"));
    EXPECT_EQ(Load(), "40055-1011");
    EXPECT_NE(LastBoxText().find("BattleAI.txt"), std::string::npos);
    // The good file has to be back before the next fault, or the load would stop at BattleAI.txt
    // again and never show what a missing Episode.txt gives.
    WriteDefine("BattleAI.txt", {"battle_AI id = \"AI\", 思考 = @Think(a = 1)"});
    std::filesystem::remove(Native("ZELGame\\Define\\Episode.txt"));
    EXPECT_EQ(Load(), "40060-64");
}

TEST_F(CLoadAllTest, LookupsOfUnknownIdsAreInternalErrors) {
    ASSERT_EQ(Load(), "ok");
    struct Case {
        std::function<void()> lookup;
        const char* codes;
    };
    // The lambdas capture this reference, so the lookups go through the const side of the database
    // and cannot add a record for "x".
    const CDefinitionDatabase& d = m_database;
    const Case cases[] = {
        {[&] { (void)d.GetAttribute("x"); }, "40055-496"}, {[&] { (void)d.GetTechKind("x"); }, "40055-525"},
        {[&] { (void)d.GetTech("x"); }, "40055-533"},      {[&] { (void)d.GetAbility("x"); }, "40055-541"},
        {[&] { (void)d.GetItem("x"); }, "40055-549"},      {[&] { (void)d.GetSpot("x"); }, "40055-581"},
        {[&] { (void)d.GetUnit("x"); }, "40055-597"},      {[&] { (void)d.GetCountry("x"); }, "40055-614"},
        {[&] { (void)d.GetCity("x"); }, "40055-622"},      {[&] { (void)d.GetTeam("x"); }, "40055-630"},
        {[&] { (void)d.GetBattleSet("x"); }, "40055-638"}, {[&] { (void)d.GetBattleField("x"); }, "40055-686"},
        {[&] { (void)d.GetBonus("x"); }, "40055-743"},     {[&] { (void)d.GetVoiceSet("x"); }, "40055-790"},
        {[&] { (void)d.GetEpisode("x"); }, "40055-710"},   {[&] { (void)d.GetMissionKind("x"); }, "40055-718"},
        {[&] { (void)d.GetMission("x"); }, "40055-726"},   {[&] { (void)d.GetEvent("x"); }, "40055-735"},
        {[&] { (void)d.GetTrophy("x"); }, "40055-751"},
    };
    // The expected codes differ from one lookup to the next, so a getter that reported another
    // table's error would be noticed.
    for (const Case& c : cases) EXPECT_EQ(Codes(c.lookup), c.codes);
    // The display name is the exception among the lookups: an unknown id gives an empty text and
    // no box.
    EXPECT_EQ(d.GetUnitDisplayName("x"), "");
    EXPECT_EQ(d.GetUnitDisplayName("u"), "U");
}
// One line added to a good set of files, and the cause line the fault's box
// is followed by: the key, the value and, for an unknown id, the entry it
// was in. Each case starts from the good files.
TEST_F(CLoadAllTest, OneLineFaultsSayWhy) {
    InstallErrorCauseReporting();
    // The two bases lack one key each: unit has no 属性 and bare has no 技. A case appends the
    // missing key with a good or a bad value, or leaves it out to get the "needs" error.
    const std::string unit = "unit id = \"w\", 所属 = \"青\", 名前 = \"W\", コマ = @P(), 部隊 = @T(), AI = @AI(), 技 = \"斬\"";
    const std::string bare = "unit id = \"w\", 所属 = \"青\", 名前 = \"W\", コマ = @P(), 部隊 = @T(), AI = @AI(), 属性 = \"A\"";
    struct Case {
        // The cause is a part of the expected text, not the whole line. An empty cause means that
        // the codes alone are compared.
        const char* file;
        std::string line;
        const char* codes;
        const char* cause;
    };
    // The case with 緑 gives 所属 twice, first 青 and then 緑. Its cause names 緑, so the later value is
    // the one looked up.
    const Case cases[] = {
        {"Unit.txt", unit + ", 属性 = \"A\"", "ok", ""},
        {"Unit.txt", "unit id = \"u\", 名前 = \"U\"", "40059-299", "the unit u is defined twice (in the entry unit id = \"u\")"},
        {"Unit.txt", unit + ", 属性 = \"無\"", "40059-585", "(in the entry unit id = \"w\")"},
        {"Unit.txt", unit + ", 属性 = \"A\", 所属x = \"緑\", 所属 = \"緑\"", "40059-426", "no country 緑"},
        {"Unit.txt", unit + ", 属性 = \"A\", 運 = \"多い\"", "20680-583", "the key 運 takes a whole number, not \"多い\""},
        {"Unit.txt", "unit id = \"x\", 所属 = \"青\", 属性 = \"A\"", "40059-444",
         "the unit x needs a 名前 (or a ベース or モデル with one) (in the entry unit id = \"x\")"},
        {"Unit.txt", bare + ", 技 = \"斬,無\"", "40059-606", "no tech 無 (nearest: 斬)"},
        {"Unit.txt", bare + ", 技 = \"斬\", 特性 = \"無\"", "40059-626", "no ability 無"},
        {"Unit.txt", bare + ", 技 = \"斬\", 装備 = \"無\"", "40059-669", "no item 無"},
        {"Unit.txt", bare + ", 技 = \"斬\", 分類 = \"Boss\"", "40059-400", "分類 is Main, Sub or Temp, not Boss"},
        {"Unit.txt", bare, "40059-611", "the unit w needs a 技"},
        {"Unit.txt", bare + ", 技 = \"斬, 運 = 3", "20584-22", "is not closed before the end of its line"},
        {"Event.txt", "event id = \"e\", タイミング = \"EnemyTurn\", 基本条件 = \"青\", 条件 = \"1 + 2\"", "40047-120",
         "the condition \"1 + 2\" gives int, not bool (in the entry event id = \"e\")"},
        {"Event.txt", "event id = \"e\", タイミング = \"EnemyTurn\", 基本条件 = \"青\", 条件 = \"$nope\"", "40047-114",
         "the condition \"$nope\" does not compile: no variable named $nope"},
        {"Item.txt", "item id = \"薬\", 名前 = \"薬\", 価格 = 1", "40057-909", "the item 薬 is defined twice"},
        {"Item.txt", "item id = \"毒薬\", 名前 = \"毒\", 効果 = @戦闘状態(id = \"毒x\"), 価格 = 1", "40057-960",
         "no battle state 毒x (nearest: 毒, 的) (in the entry item id = \"毒薬\")"},
        {"Item.txt", "item id = \"毒薬\", 名前 = \"毒\", 効果 = @戦闘状態(id = \"毒\"), 価格 = 1", "ok", ""},
        {"Item.txt", "item id = \"袋\", 名前 = \"袋\", アイコン = \"\", 価格 = 1", "40047-105",
         "a file is needed here and none is named"},
        {"Item.txt", "item id = \"袋\", 名前 = \"袋\", アイコン = \"q.png\", 価格 = 1", "40047-105",
         "the file q.png is not there (looked for as q.png)"},
    };
    // A file named in a case must be listed here. Otherwise kept[c.file] would yield an empty
    // text, and the file would be written with the case's line alone and not be restored
    // afterwards.
    const std::vector<std::string> originals = {"Unit.txt", "Item.txt", "Event.txt"};
    std::map<std::string, std::string> kept;
    for (const std::string& name : originals) kept[name] = ReadNative("ZELGame\\Define\\" + name);
    for (const Case& c : cases) {
        for (const auto& [name, text] : kept) WriteNative("ZELGame\\Define\\" + name, text);
        // The line is appended to the good text, so that text must end with a line break. The CR
        // LF matters too, since a bare LF is refused with a box of its own.
        WriteNative(std::string("ZELGame\\Define\\") + c.file, kept[c.file] + c.line + "\r\n");
        testing::internal::CaptureStderr();
        const std::string codes = Load();
        // The capture is ended for "ok" cases as well, before the continue below, because
        // googletest allows one stderr capture at a time.
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(codes, c.codes) << c.line;
        if (*c.cause == 0) continue;
        const size_t line = errors.find("[cause] ");
        ASSERT_NE(line, std::string::npos) << errors;
        // The search starts at the first cause marker, so the same words printed earlier don't
        // count. The literals are in code page 932 while stderr carries UTF-8, hence the
        // conversion.
        EXPECT_NE(errors.find(Cp932ToUtf8(c.cause), line), std::string::npos) << errors;
    }
}

// A file saved with LF-only lines is refused by its own name; read as one
// line, its first comment would hide every record and the next file would
// be blamed for what is missing.
TEST_F(CLoadAllTest, AFileWithLfOnlyLinesIsNamedItself) {
    InstallErrorCauseReporting();
    WriteNative("ZELGame\\Define\\Skill.txt", "// skills\nskill id = \"剣\", 名前 = \"剣\"\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(), "40055-1013");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("ZELGame/Define/Skill.txt ends its lines with LF only (first at line 1)"), std::string::npos)
        << errors;
    EXPECT_NE(LastBoxText().find("Skill.txt (1)"), std::string::npos) << LastBoxText();
    // A file with CR LF lines and one bare LF names that line.
    WriteNative("ZELGame\\Define\\Skill.txt", "// skills\r\nskill id = \"剣\", 名前 = \"剣\"\n");
    EXPECT_EQ(Load(), "40055-1013");
    EXPECT_NE(LastBoxText().find("Skill.txt (2)"), std::string::npos) << LastBoxText();
}

// The roster page quotes every text as a script string (a trail byte 0x5C
// of "ソ" is no escape), lists the parallel arrays in id order and names
// each variant's base; the rate grid has a heading row of the defenders.
TEST_F(CLoadAllTest, TheRosterPageQuotesItsTextsAndNamesTheBases) {
    WriteDefine("Item.txt", {"#base_path \"../../\"",
                             "#base_instruction item アイコン = \"p.png\", 画像 = \"p.png\", 中画像 = \"p.png\", "
                             "大画像 = \"p.png\", シルエット = \"p.png\"",
                             "item id = \"1\", 名前 = \"ソ\", 価格 = 10",
                             "item id = \"2\", 元 = \"1\", 名前 = \"引\\\"用\\\\\"",
                             "item id = \"3\", 名前 = \"無価\""});
    ASSERT_EQ(Load(), "ok");
    const std::string page = MakeRosterPage(m_database);
    // Cuts out the lines between an array's heading and its closing brace. An absent array gives
    // "missing", which makes the failed comparison readable.
    auto array = [&](const std::string& name) {
        const size_t begin = page.find("string $" + name + "[] = {\r\n");
        if (begin == std::string::npos) return std::string("missing");
        const size_t body = page.find('\n', begin) + 1;
        return page.substr(body, page.find("};\r\n", body) - body);
    };
    EXPECT_EQ(array("g_rosterItems"), "    \"ソ\",\r\n    \"引\\\"用\\\\\",\r\n    \"無価\"\r\n");
    // The base is given by its name ソ, not by its id 1, and an item without a base keeps an empty
    // entry so that the arrays stay parallel.
    EXPECT_EQ(array("g_rosterItemBases"), "    \"\",\r\n    \"ソ\",\r\n    \"\"\r\n");
    // Item 2 shows the inherited 10, and the absent price of item 3 becomes "-".
    EXPECT_EQ(array("g_rosterItemPrices"), "    \"10\",\r\n    \"10\",\r\n    \"-\"\r\n");
    EXPECT_EQ(array("g_rosterItemIcons"), "    \"p.png\",\r\n    \"p.png\",\r\n    \"p.png\"\r\n");
    EXPECT_EQ(array("g_rosterUnits"), "    \"U\"\r\n");
    EXPECT_EQ(array("g_rosterUnitCountries"), "    \"青\"\r\n");
    EXPECT_EQ(array("g_rosterTechChoices"), "    \"■○■\"\r\n");
    // Rows and columns need not list the same attributes: the rows are A, B and D, the columns A,
    // C and D. Row B under C therefore reads 0%.
    EXPECT_EQ(array("g_rosterRates"), "    \"・ A C D\",\r\n    \"A 100% 50% 20%\",\r\n    \"B 150% 0% 30%\",\r\n"
                                      "    \"D 70% 80% 90%\"\r\n");
    // The first LF must directly follow a CR. A page without any line break fails as well, since
    // npos + 1 wraps to 0.
    EXPECT_EQ(page.find('\n'), page.find("\r\n") + 1);
}

} // namespace
