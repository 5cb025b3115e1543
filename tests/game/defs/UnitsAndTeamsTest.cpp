/*
 * Tests the readers of battle fields, countries, units, teams and battle sets, and the reload of
 * units into a running play state. Reset loads the basics, panels and battle backs, and Read then
 * passes test lines through one handler and gives the outcome as a code string. Besides single
 * faults, the tests check how records derive from a base or model, how loaded units share equal
 * values within a heap limit, and that a reload applies nothing until its whole file has passed.
 * The case loops reload their starting records, because a fault leaves earlier entries stored.
 */
#include "DefinitionTestSupport.h"

#include "core/ErrorBox.h"
#include "game/defs/CPlayDataLink.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/UnitReload.h"
#include "support/CountingNew.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {
class CUnitTest : public CDefinitionTest {
protected:
    void SetUp() override {
        CDefinitionTest::SetUp();
        WriteBasics();
        m_context.database = &m_database;
        // Panels, objects and walls share one file and one handler. Panel 林 names the state 毒 as
        // its effect, so this file can be read only after the basics.
        WriteDefine("BattlePanel.txt", {"panel id = \"草\"", "panel id = \"ｱ\"", "panel id = \"林\", 効果 = \"毒\"",
                                        "object id = \"岩\"", "wall id = \"柵\""});
        WriteDefine("BattleBack.txt", {"battle_back id = \"空\", 背景 = @Sky()"});
        Reset();
    }
    // Back to the basic records only: a case's records stay after its fault.
    void Reset() {
        m_database.Clear();
        // The basics go first because a panel effect must name a known state. A failure here ends
        // Reset but not the test that called it.
        ASSERT_EQ(Codes([&] {
                      LoadBasics(m_database);
                      ReadDefinitionFile(m_database, DefinePath("BattlePanel.txt"), m_context, OnBattlePanelEntry);
                      ReadDefinitionFile(m_database, DefinePath("BattleBack.txt"), m_context, OnBattleBackEntry);
                  }),
                  "ok");
    }
    std::string Read(const std::vector<std::string>& lines, DefinitionEntryHandler handler) {
        WriteDefine("Extra.txt", lines);
        return Codes([&] { ReadDefinitionFile(m_database, DefinePath("Extra.txt"), m_context, handler); });
    }
    // Puts the body between an opening brace on the head line and a closing one. Blocks inside the
    // body, such as "panel {", bring their own braces.
    static std::vector<std::string> Field(const std::string& head, const std::vector<std::string>& body) {
        std::vector<std::string> lines = {head + " {"};
        lines.insert(lines.end(), body.begin(), body.end());
        lines.push_back("}");
        return lines;
    }
};

// Two heads that differ in their id, so a faulty field "h" can be read while "f" is already
// loaded.
const std::string kField = "field id = \"f\", 背景 = \"空\", 基本パネル = \"草\"";
const std::string kCaseField = "field id = \"h\", 背景 = \"空\", 基本パネル = \"草\"";
// A complete unit, so that an attribute added behind it is what fails. Where the added one repeats
// a key, as with 属性 or 技, the added value is the one that gets checked.
const std::string kUnit = "unit id = \"u\", 所属 = \"赤\", 名前 = \"U\", コマ = @P(), 部隊 = @T(), AI = @AI(), 属性 = \"A\", 技 = \"斬\"";

TEST_F(CUnitTest, FieldGrids) {
    // Half-width kana are characters of their own in a panel row.
    const std::vector<std::string> good = Field(kField, {"panel {", "□ｱ□□林□", "□□□□□□", "□□□□□□", "}",
                                  "effect 装飾 = \"岩\", 防壁 = \"柵\" {", "\"壁\", \"\", \"毒\", \"\", \"的\", \"\"",
                                  "\"\", \"\", \"\", \"\", \"\", \"\"", "\"\", \"\", \"\", \"\", \"\", \"\"", "}"});
    ASSERT_EQ(Read(good, OnBattleFieldEntry), "ok");
    const CBattleFieldDefinition& field = m_database.GetBattleField("f");
    // □ stands for the field's base panel, so the first row's four squares become 草, while ｱ and 林
    // keep their columns. A reader that joined the half-width kana to its neighbour would shift
    // the cells after it.
    EXPECT_EQ(field.panelGrid[0], (std::vector<std::string>{"草", "ｱ", "草", "草", "林", "草"}));
    // One effect grid feeds two result grids. 壁 puts the field's 防壁 name, 柵, into the wall grid;
    // the state 毒 shows as the 装飾 name, 岩, in the object grid; 的 goes into the object grid as
    // itself.
    EXPECT_EQ(field.wallGrid[0][0], "柵");
    EXPECT_EQ(field.objectGrid[0][2], "岩");
    EXPECT_EQ(field.objectGrid[0][4], "的");
    // Nothing but the 基本 is given, so the panel and wall grids must equal those of f.
    ASSERT_EQ(Read({"field id = \"g\", 基本 = \"f\""}, OnBattleFieldEntry), "ok");
    EXPECT_EQ(m_database.GetBattleField("g").panelGrid, field.panelGrid);
    EXPECT_EQ(m_database.GetBattleField("g").wallGrid, field.wallGrid);
    struct Case {
        std::vector<std::string> lines;
        const char* codes;
    };
    const std::string row6 = "□□□□□□";
    // A field with a base may not bring its own panel grid, which is the first case. Rows of five,
    // seven and eight cells have codes of their own, as does a row of 33. The bare heads lack the
    // battle back, the base panel or the panel grid in turn, and the two object cases miss a comma
    // and name an unknown object.
    const Case cases[] = {
        {{"field id = \"h\", 基本 = \"f\" {", "panel {", row6, row6, row6, "}", "}"}, "40058-397"},
        {Field(kCaseField, {"panel {", "□□□□□", row6, row6, "}"}), "40058-436"},
        {Field(kCaseField, {"panel {", "□□□□□□□", row6, row6, "}"}), "40058-438"},
        {Field(kCaseField, {"panel {", row6, "□□□□□□□□", row6, "}"}), "40058-444"},
        {Field(kCaseField, {"panel {", row6, row6, "□□□□□無", "}"}), "40058-422"},
        {Field(kCaseField, {"panel {", Repeat("□", 33), "}"}),
         "40058-414"},
        {Field(kCaseField, {"river {", "}"}), "40058-359"},
        {Field(kCaseField, {"3"}), "40058-368"},
        {{"field id = \"h\", 基本パネル = \"草\""}, "40058-375"},
        {{"field id = \"h\", 背景 = \"空\""}, "40058-377"},
        {{kCaseField}, "40058-379"},
        {{"field id = \"h\", 背景 = \"無\""}, "40058-315"},
        {{"field id = \"h\", 基本パネル = \"無\""}, "40058-323"},
        {Field(kCaseField, {"object {", "\"岩\" \"\"", "}"}), "40058-614"},
        {Field(kCaseField, {"object {", "\"無\", \"\", \"\", \"\", \"\", \"\"", "}"}), "40058-621"},
        {Field(kCaseField, {"effect {", "\"毒\", 3", "}"}), "40058-507"},
        {{"panel id = \"草\""}, "40058-166"},
        {{"panel id = \"新\", 効果 = \"無\""}, "40058-179"},
    };
    for (const Case& c : cases) {
        Reset();
        // Field f is loaded before each case so that 基本 = "f" resolves, and so that the first case
        // fails for its panel grid and not for a missing base.
        ASSERT_EQ(Read({kField + " {", "panel {", row6, row6, row6, "}", "}"}, OnBattleFieldEntry), "ok");
        // The first line alone decides: field cases contain "panel {" further down, but their
        // first line starts with "field".
        const bool panel = c.lines.front().rfind("panel", 0) == 0;
        EXPECT_EQ(Read(c.lines, panel ? OnBattlePanelEntry : OnBattleFieldEntry), c.codes) << c.lines.front();
    }
}

// A field drawn from a base stands where its base stands: its fences are the
// base's, and a field that gives its own effect grid (over a base without
// one) is fenced by that grid alone.
TEST_F(CUnitTest, DerivedFieldsKeepFences) {
    const std::string row6 = "□□□□□□";
    const std::string bare = "\"\", \"\", \"\", \"\", \"\", \"\"";
    // The fences stand at row 0, column 2 and row 2, column 1, and the state at row 1, column 4.
    // The expected pairs below are these positions, counted from 0.
    const std::vector<std::string> fenced = Field(
        kField, {"panel {", row6, row6, row6, "}", "effect 装飾 = \"岩\", 防壁 = \"柵\" {",
                 "\"\", \"\", \"壁\", \"\", \"\", \"\"", "\"\", \"\", \"\", \"\", \"毒\", \"\"", "\"\", \"壁\", \"\", \"\", \"\", \"\"", "}"});
    ASSERT_EQ(Read(fenced, OnBattleFieldEntry), "ok");
    // b has no effect grid of its own, which is what allows k to bring one.
    ASSERT_EQ(Read(Field("field id = \"b\", 背景 = \"空\", 基本パネル = \"林\"", {"panel {", row6, row6, row6, "}"}),
                   OnBattleFieldEntry),
              "ok");
    // gg derives from g, which stands just before it in the same file, so the fences must pass
    // through two steps of derivation.
    ASSERT_EQ(Read({"field id = \"g\", 基本 = \"f\", 基本パネル = \"林\"", "field id = \"gg\", 基本 = \"g\"",
                    "field id = \"k\", 基本 = \"b\" {", "effect 装飾 = \"岩\", 防壁 = \"柵\" {", bare, bare,
                    "\"\", \"\", \"\", \"\", \"\", \"壁\"", "}", "}"},
                   OnBattleFieldEntry),
              "ok");
    struct Case {
        const char* id;
        std::vector<std::pair<size_t, size_t>> fences; // row, column
    };
    const Case cases[] = {
        {"f", {{0, 2}, {2, 1}}}, {"g", {{0, 2}, {2, 1}}}, {"gg", {{0, 2}, {2, 1}}}, {"b", {}}, {"k", {{2, 5}}}};
    for (const Case& c : cases) {
        const CBattleFieldDefinition& field = m_database.GetBattleField(c.id);
        std::vector<std::pair<size_t, size_t>> fences;
        // Collects the filled wall cells row by row, so the expected pairs have to be listed in
        // that order to compare equal.
        for (size_t r = 0; r < field.wallGrid.size(); ++r) {
            for (size_t col = 0; col < field.wallGrid[r].size(); ++col) {
                if (field.wallGrid[r][col].empty()) continue;
                EXPECT_EQ(field.wallGrid[r][col], "柵") << c.id;
                fences.emplace_back(r, col);
            }
        }
        EXPECT_EQ(fences, c.fences) << c.id;
    }
    // The derived field keeps its own base panel, and its base's rocks.
    EXPECT_EQ(m_database.GetBattleField("g").basePanel, "林");
    // The state at row 1, column 4 of f left a rock there, and it reaches gg by way of g.
    EXPECT_EQ(m_database.GetBattleField("gg").objectGrid.at(1).at(4), "岩");
    // Its effect grid is still given once: the base's counts.
    EXPECT_EQ(Read({"field id = \"h\", 基本 = \"f\" {", "effect {", bare, bare, bare, "}", "}"}, OnBattleFieldEntry),
              "40058-481");
}

TEST_F(CUnitTest, CountriesKeepFileOrder) {
    EXPECT_EQ(m_database.countryOrder, (std::vector<std::string>{"赤", "青"}));
    EXPECT_EQ(m_database.GetCountry("赤").initialState.relation, 2);
    // The two functions map between a relation's word and its number. An unknown word and a number
    // outside the table are both faults; neither falls back to a default relation.
    EXPECT_EQ(ParseCountryRelation("同盟"), 6);
    EXPECT_EQ(CountryRelationName(4), "平常");
    EXPECT_EQ(Codes([] { (void)ParseCountryRelation("仲良し"); }), "40059-1538");
    EXPECT_EQ(Codes([] { (void)CountryRelationName(9); }), "40059-1552");
    // The directive supplies 旗_詳細 for the country entries after it, so that one flag is found
    // although the entry does not name it.
    ASSERT_EQ(Read({"#base_instruction country 旗_詳細 = \"../../p.png\"",
                    "country id = \"緑\", 名前 = \"緑\", ルビ = \"(緑/みどり)\", 国ターン演出 = @T(), 戦闘 = \"野\", "
                    "レベル２ = \"IsInt(2)\""},
                   OnCountryEntry),
              "40047-105"); // the seven other flags name no file
}

TEST_F(CUnitTest, UnitsModelsAndClearActions) {
    const std::vector<std::string> good = {"model id = \"M\", 属性 = \"C\", コマ = @P(), 部隊 = @T(), AI = @AI(x = 2), 技 = \"斬\", 特性 = \"守\"",
                    "unit id = \"主人公\", 分類 = \"Main\", 所属 = \"赤\", 名前 = \"レオン\", ルビ = \"れおん\", モデル = \"M\", "
                    "兵 = 100, 攻 = 10, 装備数 = 1, 装備 = \"薬\", スキル = \"剣:3\", "
                    "キャラクリ = \"{技:斬, 攻:2} {} {宝:剣, 装備枠:1, 兵:5, 剣:4}\"",
                    "unit id = \"影\", ベース = \"主人公\", 所属 = \"青\", ルビ = \"かげ\", キャラクリ完了 = true",
                    "unit id = \"素\", 所属 = \"赤\", 名前 = \"素\", コマ = @P(), 部隊 = @T(), AI = @AI(), 属性 = \"A\", "
                    "技 = \"斬\", 体力扱い = true"};
    // The model comes first and 影 stands after its base, since both kinds of reference must
    // already be loaded.
    ASSERT_EQ(Read(good, OnUnitEntry), "ok");
    const CUnitDefinition& hero = m_database.GetUnit("主人公");
    EXPECT_EQ(hero.reading, "(レオン/れおん)");
    EXPECT_EQ(hero.initialState.critical, 10); // the model's default
    // The model's @AI(x = 2) is laid over the command that AI stands for, so a=1 comes from AI and
    // x=2 from the model.
    EXPECT_EQ(hero.ai.Get().ToText(), "@Think(a=1, x=2)");
    // キャラクリ has three brace groups, numbered from 1. The empty second group is kept with no
    // actions, so the third keeps its number.
    EXPECT_EQ(hero.ClearActions().size(), 3u);
    EXPECT_EQ(hero.ClearActions().at(2)->actions.size(), 0u);
    EXPECT_EQ(hero.ClearActions().at(3)->actions.size(), 4u);
    const CUnitDefinition& shadow = m_database.GetUnit("影");
    // The base's name, not "(/かげ)"; its country and equipment stay behind.
    EXPECT_EQ(shadow.reading, "(レオン/かげ)");
    EXPECT_TRUE(shadow.initialState.equips.Get().empty());
    // キャラクリ完了 applies the base's groups at load time: attack 10 + 2 = 12, power 100 + 5 = 105,
    // slots 1 + 1 = 2, and the tech of group one joins the model's, which makes two. The unit then
    // has no clear actions left, so they cannot be applied twice.
    EXPECT_EQ(shadow.initialState.attack, 12);
    EXPECT_EQ(shadow.initialState.powerMax, 105);
    EXPECT_EQ(shadow.initialState.slotNum, 2);
    EXPECT_EQ(shadow.initialState.techs.Get().size(), 2u);
    EXPECT_TRUE(shadow.ClearActions().empty());
    // Without a model the critical value starts at 0, not at the model's 10.
    EXPECT_EQ(m_database.GetUnit("素").initialState.critical, 0);
    EXPECT_TRUE(m_database.GetUnit("素").powerAsHitPoints);
    // Reading a unit also enters it in its country's unit list.
    EXPECT_EQ(m_database.GetCountry("赤").initialState.units.count("主人公"), 1u);
    struct Case {
        std::string line;
        const char* codes;
    };
    // The short "x" lines fail one after another as attributes are added: no name, then no piece.
    // A Temp unit may not name a country. The キャラクリ cases pin its form: groups in braces, entries
    // of a name, a colon and a value, and commas between entries. A known tech is needed after 技
    // and a number after 攻.
    const Case cases[] = {
        {"unit id = \"主人公\"", "40059-299"},
        {"unit id = \"x\", ベース = \"無\"", "40059-316"},
        {"unit id = \"x\", モデル = \"無\"", "40059-358"},
        {"unit id = \"x\", 分類 = \"King\"", "40059-400"},
        {"unit id = \"x\", 分類 = \"Temp\", 所属 = \"赤\"", "40059-417"},
        {"unit id = \"x\", 所属 = \"無\"", "40059-426"},
        {"unit id = \"x\", 所属 = \"赤\"", "40059-444"},
        {"unit id = \"x\", 所属 = \"赤\", 名前 = \"x\"", "40059-493"},
        {kUnit + ", 装備数 = 1, 装備 = \"薬, 剣\"", "40059-670"},
        {kUnit + ", 装備 = \"無\"", "40059-669"},
        {kUnit + ", 体力扱い = 1", "40059-697"},
        {kUnit + ", 技 = \"無\"", "40059-606"},
        {kUnit + ", 属性 = \"B\"", "40059-587"},
        {kUnit + ", キャラクリ = \"技:斬\"", "40059-712"},
        {kUnit + ", キャラクリ = \"{3:斬}\"", "40059-733"},
        {kUnit + ", キャラクリ = \"{技 斬}\"", "40059-738"},
        {kUnit + ", キャラクリ = \"{技:無}\"", "40059-750"},
        {kUnit + ", キャラクリ = \"{攻:x}\"", "40059-804"},
        {kUnit + ", キャラクリ = \"{謎:1}\"", "40059-825"},
        {kUnit + ", キャラクリ = \"{攻:1 防:1}\"", "40059-832"},
        {kUnit + ", キャラクリ = \"{攻:1; 防:1}\"", "40059-836"},
    };
    for (const Case& c : cases) {
        Reset();
        // The good units are loaded again for each case; the first case needs 主人公 in place to be a
        // duplicate.
        ASSERT_EQ(Read(good, OnUnitEntry), "ok");
        EXPECT_EQ(Read({c.line}, OnUnitEntry), c.codes) << c.line;
    }
}

// Units written as a large game writes them: each on a model or on the unit
// before it, with its own name, numbers and now and then its own AI, skills
// or slots.
std::vector<std::string> ManyUnits(int count) {
    std::vector<std::string> lines;
    // The ten models go first because the units name them. Their pieces differ in n, so a unit's
    // piece can be traced to its model.
    for (int m = 0; m < 10; ++m) {
        lines.push_back("model id = \"M" + std::to_string(m) + "\", 属性 = \"A\", コマ = @Piece(n = " + std::to_string(m) +
                        "), 部隊 = @Troop(), AI = @AI(), 技 = \"斬\"");
    }
    auto id = [](int i) {
        // Pads the number to seven digits, so 42 gives u0000042. The number may have at most seven
        // digits, because the subtraction is unsigned and would wrap.
        std::string digits = std::to_string(i);
        return "u" + std::string(7 - digits.size(), '0') + digits;
    };
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // The model repeats every ten units and the shape of the line every four. Units 3 and 7
        // thus have the same shape but models M3 and M7.
        const std::string model = "M" + std::to_string(i % 10);
        switch (i % 4) {
        case 0:
            lines.push_back("unit id = \"" + id(i) + "\", 所属 = \"赤\", 名前 = \"兵" + n + "\", モデル = \"" + model +
                            "\", 兵 = 60, 攻 = 9, 防 = 6, 速 = 11, スキル = \"弓:2\"");
            break;
        case 1:
            // The base is the unit just before, which is always one of the case 0 units and
            // already read: u0000001 builds on u0000000.
            lines.push_back("unit id = \"" + id(i) + "\", 所属 = \"青\", ベース = \"" + id(i - 1) +
                            "\", ルビ = \"へい\", 体力扱い = true");
            break;
        case 2:
            lines.push_back("unit id = \"" + id(i) + "\", 所属 = \"赤\", 名前 = \"将" + n + "\", モデル = \"" + model +
                            "\", 兵 = 240, 技 = \"斬\", スキル = \"弓:2, 剣:1\", 装備数 = 2");
            break;
        default:
            // The range has three values, so equal AI commands turn up in units on different
            // models: units 3 and 15 both get 0, unit 7 gets 1.
            lines.push_back("unit id = \"" + id(i) + "\", 所属 = \"青\", 名前 = \"鬼" + n + "\", モデル = \"" + model +
                            "\", 兵 = 300, 攻 = 20, AI = @AI(range = " + std::to_string(i % 3) + ")");
        }
    }
    return lines;
}

TEST_F(CUnitTest, ManyUnitsTakeAFewTimesTheirFileAndShareWhatTheyHoldAlike) {
#if defined(__SANITIZE_ADDRESS__)
    const int count = 10000; // the sanitizers' heap is slow; the cost per unit is the same
#else
    const int count = 100000;
#endif
    // The vector of lines is a temporary and is freed when this statement ends, before the heap is
    // watched, so it does not count towards the peak.
    WriteDefine("Extra.txt", ManyUnits(count));
    const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(Native("ZELGame\\Define\\Extra.txt")));
    int64_t peak = 0;
    {
        // The watch covers the load alone. The peak is copied out before the scope ends, so the
        // checks that follow do not add to it.
        CHeapPeak watch;
        ASSERT_EQ(Codes([&] { ReadDefinitionFile(m_database, DefinePath("Extra.txt"), m_context, OnUnitEntry); }), "ok");
        peak = watch.PeakBytes();
    }
    ASSERT_EQ(m_database.units.size(), static_cast<size_t>(count));
    // Each unit costs its map entry, its record, its place in its country's
    // list and its line of text while the file is read (about five times its
    // line); what it shares with its model or base is kept once. Records that
    // copied their model's commands and lists took near twenty times.
    EXPECT_LE(peak, 6 * fileBytes) << peak << " bytes at most for a file of " << fileBytes;

    // Unit 0 stands on a model, unit 1 on unit 0, and units 3 and 7 are of the kind that adds its
    // own AI.
    const CUnitDefinition& first = m_database.GetUnit("u0000000");
    const CUnitDefinition& based = m_database.GetUnit("u0000001");
    const CUnitDefinition& own = m_database.GetUnit("u0000003");
    const CUnitDefinition& other = m_database.GetUnit("u0000007");
    const CModelDefinition& model = *m_database.models.at("M3");
    // Values alike are one value: the model's commands and lists, a base's
    // state, equal AI overlays and skill lists of units far apart.
    EXPECT_TRUE(own.piece.SameAs(model.piece));
    EXPECT_TRUE(own.initialState.techs.SameAs(model.techs));
    EXPECT_TRUE(based.initialState.skills.SameAs(first.initialState.skills));
    // Unit 4 has another model and no base in common with unit 0, but both lines say 弓:2. Sharing
    // therefore goes by equal value, not by descent alone.
    EXPECT_TRUE(m_database.GetUnit("u0000004").initialState.skills.SameAs(first.initialState.skills));
    // The added range makes this command differ from the model's, so the two cannot be one value.
    EXPECT_FALSE(own.ai.SameAs(model.ai));
    EXPECT_EQ(own.ai.Get().ToText(), "@Think(a=1, range=0)");
    // 15 % 3 and 3 % 3 are both 0, so the commands are equal although unit 15 stands on M5 and
    // unit 3 on M3.
    EXPECT_TRUE(own.ai.SameAs(m_database.GetUnit("u0000015").ai));
    EXPECT_FALSE(own.ai.SameAs(other.ai));
    EXPECT_EQ(other.ai.Get().ToText(), "@Think(a=1, range=1)");
    // A derived unit keeps its own country, name reading and flags.
    EXPECT_EQ(based.name, "兵0");
    EXPECT_EQ(based.reading, "(兵0/へい)");
    EXPECT_TRUE(based.powerAsHitPoints);
    // Turns the stored form into a plain CUnitState, so what is kept in the base and what is the
    // unit's own are checked together.
    const CUnitState state = based.initialState;
    EXPECT_EQ(state.country, "青");
    EXPECT_EQ(state.powerMax, 60);
    EXPECT_EQ(state.attack, 9);
    EXPECT_EQ(state.skills, (std::map<std::string, int32_t>{{"弓", 2}}));
    EXPECT_TRUE(state.active);

    // Changing one unit's value leaves every other holder's alone.
    CUnitDefinition& changed = m_database.GetUnit("u0000003");
    // `changed` is the same record as `own` above, so the sharing checks must come before this
    // edit. Edit has to give the unit its own list before the push, or the model and the other
    // units on it would gain the second tech too.
    changed.initialState.techs.Edit().push_back("斬");
    // Assigning puts a new command in this unit and must not write through to the one that unit 15
    // still holds.
    changed.ai = CCommand("Other");
    EXPECT_EQ(changed.initialState.techs.Get().size(), 2u);
    EXPECT_EQ(model.techs.Get().size(), 1u);
    EXPECT_EQ(m_database.GetUnit("u0000007").initialState.techs.Get().size(), 1u);
    EXPECT_EQ(m_database.GetUnit("u0000015").ai.Get().ToText(), "@Think(a=1, range=0)");
}

TEST_F(CUnitTest, TeamsFormationsAndBattleSets) {
    // The order follows the references: unit 兵, team T, field f, then the battle sets that name
    // them. A unit inside a team or battle block belongs to that block. The team's 兵 has the same
    // id as the unit outside it, to show which of the two a formation cell picks.
    const std::vector<std::string> good = {"unit id = \"兵\", 所属 = \"赤\", 名前 = \"兵\", コマ = @P(), 部隊 = @T(), AI = @AI(), 属性 = \"A\", 技 = \"斬\"",
                    "team id = \"T\", 所属 = \"赤\", 管轄 = \"*\", 条件 = \"IsInt(1)\", AI = @攻撃() {",
                    "unit id = \"兵\", 所属 = \"赤\", 名前 = \"内\", コマ = @P(), 部隊 = @T(), AI = @AI(), 属性 = \"A\", 技 = \"斬\"",
                    "form {", "\"★★兵\", \"×\", \"\" [IsInt(1)]", "\"\", \"\", \"\"", "\"\", \"\", \"\"", "}", "}",
                    kField + " {", "panel {", "□□□□□□", "□□□□□□", "□□□□□□", "}", "}",
                    "battle id = \"B\", 種類 = \"野\", 国 = \"青\", 戦場 = \"f\", ターン = \"無限\" {",
                    "unit id = \"雑\", 名前 = \"雑\", コマ = @P(), 部隊 = @T(), AI = @AI(), 属性 = \"A\", 技 = \"斬\"",
                    "form {", "\"雑\", \"\", \"\"", "\"\", \"\", \"\"", "\"\", \"\", \"\"", "}",
                    "object {", "\"岩\", \"\", \"\", \"\", \"\", \"\"", "\"\", \"\", \"\", \"\", \"\", \"\"",
                    "\"\", \"\", \"\", \"\", \"\", \"\"", "}", "}",
                    "battle id = \"C\", 種類 = \"野\", 軍団 = \"T\", 戦場 = \"f\""};
    // Fields need their own handler; units, teams and battle sets go to OnTeamEntry together.
    const DefinitionEntryHandler both = [](CDefinitionDatabase& d, CCommand& e, const std::string& b, DefinitionLoadContext& c, CTextLexer& t,
                      const CDefaultsTable& f) {
        return e.GetName() == "field" ? OnBattleFieldEntry(d, e, b, c, t, f) : OnTeamEntry(d, e, b, c, t, f);
    };
    ASSERT_EQ(Read(good, both), "ok");
    const CFormation& form = *m_database.GetTeam("T").formations.at("Default");
    // A unit inside a team is stored as team id, "＠" and its own id. The cell's 兵 finds the team's
    // own unit before the outer one of the same id.
    EXPECT_EQ(form.slots[0].unit, "T＠兵");
    EXPECT_EQ(form.slots[0].mark, kMarkTwoStars);
    // "×" closes a slot and leaves no unit name. The third cell is empty as well, but keeps the
    // condition written in brackets behind it.
    EXPECT_EQ(form.slots[1].unit, "");
    EXPECT_FALSE(form.slots[2].condition.IsEmpty());
    // A form block without an id is called Default, and the country's state notes it as the team's
    // form.
    EXPECT_EQ(m_database.GetCountry("赤").initialState.teams.at("T").form, "Default");
    const CBattleSetDefinition& set = m_database.GetBattleSet("B");
    // "無限" is stored as -1, so a turn limit must be tested for that value before it is counted
    // down.
    EXPECT_EQ(set.turnLimit, -1);
    EXPECT_EQ(set.ownFormation.slots[0].unit, "B＠雑");
    // A unit of a battle set is a Temp unit, which is why it gives no 所属.
    EXPECT_EQ(m_database.GetUnit("B＠雑").unitClass, kUnitTemp);
    // The override exists because B gives its own object grid on top of field f.
    ASSERT_TRUE(set.fieldOverride);
    EXPECT_EQ(set.fieldOverride->objectGrid[0][0], "岩");
    // C names a team but no 陣形, so it takes the team's Default form.
    EXPECT_EQ(m_database.GetBattleSet("C").formationId, "Default");
    struct Case {
        std::vector<std::string> lines;
        const char* codes;
    };
    const std::string team = "team id = \"U\", 所属 = \"赤\", AI = @防衛() {";
    // Team U has no units of its own, so 兵 here is the one outside the teams. A unit may stand in
    // a form once, and a star before its name does not make it another unit. "×" takes no
    // condition, two cells are too few, and the Repeat case has 65 cells in one row, one plus 64.
    const Case cases[] = {
        {{team, "}"}, "40059-1769"},
        {{"team id = \"U\", 所属 = \"赤\", AI = @休み() {", "}"}, "40059-1701"},
        {{"team id = \"U\", 所属 = \"無\""}, "40059-1648"},
        {{team, "form {", "\"兵\", \"兵\", \"\"", "}", "}"}, "40059-1843"},
        {{team, "form {", "\"★兵\", \"兵\", \"\"", "}", "}"}, "40059-1843"},
        {{team, "form {", "\"無\", \"\", \"\"", "}", "}"}, "40059-1854"},
        {{team, "form {", "\"兵\", \"\"", "}", "}"}, "40059-1884"},
        {{team, "form {", "\"×\" [IsInt(1)], \"\", \"\"", "}", "}"}, "40059-1801"},
        {{team, "form {", "\"\" [1 + 1], \"\", \"\"", "}", "}"}, "40047-120"},
        {{team, "form {", "\"\"" + Repeat(", \"\"", 64), "}", "}"}, "40059-1797"},
        {{team, "form {", "\"\", 3, \"\"", "}", "}"}, "40059-1806"},
        {{team, "river", "}"}, "40059-1753"},
        {{"battle id = \"B\""}, "40058-912"},
        {{"battle id = \"D\", 種類 = \"無\""}, "40058-940"},
        {{"battle id = \"D\", 種類 = \"野\", 陣形 = \"x\""}, "40058-977"},
        {{"battle id = \"D\", 種類 = \"野\", 軍団 = \"T\", 陣形 = \"x\""}, "40058-970"},
        {{"battle id = \"D\", 種類 = \"野\", 戦場 = \"f\", ターン = 1.5"}, "40058-992"},
        {{"battle id = \"D\", 種類 = \"野\", 戦場 = \"f\", 兵力 = \"最強\""}, "40058-1014"},
        {{"battle id = \"D\", 種類 = \"野\", 戦場 = \"f\""}, "40058-1027"},
        {{"battle id = \"D\", 種類 = \"野\", 国 = \"青\", 戦場 = \"f\" {", "unit id = \"x\", 所属 = \"赤\"", "}"}, "40059-413"},
        {{"battle id = \"D\", 種類 = \"野\", 国 = \"青\", 戦場 = \"f\" {", "rest", "}"}, "40058-1098"},
    };
    for (const Case& c : cases) {
        Reset();
        ASSERT_EQ(Read(good, both), "ok");
        EXPECT_EQ(Read(c.lines, OnTeamEntry), c.codes) << c.lines.front();
    }
}

// Records every change the reload asks for, over one unit state per unit.

TEST_F(CUnitTest, ReloadChecksEverythingBeforeApplying) {
    ASSERT_EQ(Read({kUnit, "unit id = \"v\", 所属 = \"赤\", 名前 = \"V\", コマ = @P(), 部隊 = @T(), AI = @AI(), "
                           "属性 = \"A\", 技 = \"斬\""},
                   OnUnitEntry),
              "ok");
    CRecordingPlay play;
    // The state starts with values that differ from the results, so a field the reload did not
    // touch would show. The lookup of "v" alone creates its entry with default values.
    play.units["u"].purge = true;
    play.units["u"].attack = 7;
    play.units["v"];
    WriteDefine("Re.txt", {"unit id = \"u\", 攻 = -5, 防 = 150, 運 = 150, 技 = \"斬\", 装備数 = 2, 装備 = \"薬, 剣\", "
                           "スキル = \"剣:2\", 所属 = \"青\", 兵 = 50",
                           "unit id = \"v\", 攻 = -1, パージ = true"});
    ASSERT_EQ(Codes([&] { ReloadUnitFile(m_database, play, "Re.txt"); }), "ok");
    // The order of the calls is fixed and not that of the line, where 技 comes before 所属. The slots
    // are set and the old equipment is taken off before the new items go in, so two items fit the
    // two slots. Unit v gives none of these attributes and causes no call.
    const std::vector<std::string> want = {"country u 青", "power u 50", "tech u 斬", "skill u 剣 2", "slots u 2",
                                           "unequip u", "equip u 0 薬", "equip u 1 剣"};
    EXPECT_EQ(play.calls, want);
    // The numbers are held to their ranges and written straight into the state, so they do not
    // appear among the calls: -5 becomes 0, a 防 of 150 becomes 99 and a 運 of 150 becomes 100.
    EXPECT_EQ(play.units["u"].attack, 0);
    EXPECT_EQ(play.units["u"].defense, 99);
    EXPECT_EQ(play.units["u"].critical, 100);
    // The line for u does not mention パージ, and the flag that was set before is cleared: a missing
    // value means false, not unchanged.
    EXPECT_FALSE(play.units["u"].purge);
    EXPECT_EQ(play.units["v"].attack, 0);
    EXPECT_TRUE(play.units["v"].purge);
    // A fault in a later entry leaves everything as it was.
    struct Case {
        std::vector<std::string> lines;
        const char* codes;
    };
    // The first entry is valid and would set the attack to 50; the second one holds the fault. A
    // reload knows existing units only, so "w" is refused, and so is a model entry.
    const Case cases[] = {
        {{"unit id = \"u\", 攻 = 50", "unit id = \"v\", 技 = \"無\""}, "40059-996"},
        {{"unit id = \"u\", 攻 = 50", "unit id = \"v\", 装備 = \"無\""}, "40059-1063"},
        {{"unit id = \"u\", 攻 = 50", "unit id = \"v\", 装備数 = 0, 装備 = \"薬\""}, "40059-1064"},
        {{"unit id = \"u\", 攻 = 50", "unit id = \"w\""}, "40055-597"},
        {{"unit id = \"u\", 攻 = 50", "unit id = \"v\", キャラクリ = \"{謎:1}\""}, "40059-1196"},
        {{"unit id = \"u\", 攻 = 50", "model id = \"m\""}, "40055-1163"},
    };
    for (const Case& c : cases) {
        WriteDefine("Re.txt", c.lines);
        play.calls.clear();
        EXPECT_EQ(Codes([&] { ReloadUnitFile(m_database, play, "Re.txt"); }), c.codes) << c.lines.back();
        EXPECT_TRUE(play.calls.empty());
        // The attack is still the 0 of the good reload. A 50 would mean that the first entry was
        // applied before the second was checked, and the call list would not show it, as the
        // attack is no call.
        EXPECT_EQ(play.units["u"].attack, 0);
    }
}
} // namespace
