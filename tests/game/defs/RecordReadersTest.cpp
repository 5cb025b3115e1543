/*
 * Tests the readers of the records that the rest of the data builds on: skills, attributes with
 * their rate table, techs, items, battle states and AI commands. SetUp writes the basic files
 * once, and Reset empties the database and loads them again, so a case starts from known records.
 * Test lines then go through an entry handler, the tech reader or the table reader, and Codes
 * turns the outcome into a string to compare. Tests that do not call Reset between reads build on
 * what the earlier reads stored.
 */
#include "DefinitionTestSupport.h"

#include "game/defs/DefinitionHandlers.h"

#include <gtest/gtest.h>

namespace {
class CRecordTest : public CDefinitionTest {
protected:
    // The files are written once and the database is filled in Reset, so the case loops can reload
    // without writing the basics again.
    void SetUp() override {
        CDefinitionTest::SetUp();
        WriteBasics();
        m_context.database = &m_database;
        Reset();
    }
    // Back to the basic records only: a case's records stay after its fault.
    void Reset() {
        // Clearing comes first because loading the basics over themselves would meet duplicate
        // ids. The ASSERT leaves only this helper, so a loop that calls Reset goes on to its next
        // statement even after a failure.
        m_database.Clear();
        ASSERT_EQ(Codes([&] { LoadBasics(m_database); }), "ok");
    }
    std::string ReadWith(const std::vector<std::string>& lines, DefinitionEntryHandler handler) {
        WriteDefine("Extra.txt", lines);
        return Codes([&] { ReadDefinitionFile(m_database, DefinePath("Extra.txt"), m_context, handler); });
    }
    // Tech entries carry diagram lines after their header, so they go through ReadTechFile instead
    // of an entry handler. It writes the same Extra.txt as ReadWith, and the later call replaces
    // the lines of the earlier one.
    std::string ReadTech(const std::vector<std::string>& lines) {
        WriteDefine("Extra.txt", lines);
        return Codes([&] { ReadTechFile(m_database, DefinePath("Extra.txt"), m_context); });
    }
};

TEST_F(CRecordTest, SkillsAttributesAndRates) {
    EXPECT_EQ(m_database.GetSkill("剣").ordinal, 0);
    EXPECT_EQ(m_database.GetSkill("弓").ordinal, 1);
    // A Both, B Attack, C Defense, D Both: rows A0 B1 D2, columns A0 C1 D2.
    EXPECT_EQ(m_database.GetAttribute("B").attackRow, 1);
    EXPECT_EQ(m_database.GetAttribute("D").attackRow, 2);
    EXPECT_EQ(m_database.GetAttribute("C").defenceColumn, 1);
    // An attribute that cannot defend has the column -1, so the index must be checked before it is
    // used in the table.
    EXPECT_EQ(m_database.GetAttribute("B").defenceColumn, -1);
    // The first argument is the attacker and picks the row, the second is the defender and picks
    // the column: B on A reads row 1, column 0, and D on D reads row 2, column 2. B has no column
    // and C has no row, so the two calls after these fail with different codes.
    EXPECT_DOUBLE_EQ(m_database.GetAttributeRate("B", "A"), 1.5);
    EXPECT_DOUBLE_EQ(m_database.GetAttributeRate("D", "D"), 0.9);
    EXPECT_EQ(Codes([&] { (void)m_database.GetAttributeRate("A", "B"); }), "40055-508");
    EXPECT_EQ(Codes([&] { (void)m_database.GetAttributeRate("C", "A"); }), "40055-506");
    EXPECT_EQ(Codes([&] { (void)m_database.GetSkill("無"); }), "40055-517");
    // An unknown unit gives an empty display name, while an unknown skill is a fault.
    EXPECT_EQ(m_database.GetUnitDisplayName("無"), "");
    struct Case {
        std::vector<std::string> lines;
        DefinitionEntryHandler handler;
        const char* codes;
    };
    // The 種類 word must match in letter case: "both" is refused, while "Both" passes and that entry
    // then fails for its missing name. An id has to be text, so the number 3 is refused as well.
    const Case cases[] = {
        {{"skill id = \"剣\", 名前 = \"x\""}, OnSkillEntry, "40057-59"},
        {{"skill id = \"新\", 名前 = \"\""}, OnSkillEntry, "40057-68"},
        {{"skill id = \"新2\", 名前 = \"[ID]\", 画像 = \"nothing.png\""}, OnSkillEntry, "40047-105"},
        {{"attribute id = \"A\""}, OnAttributeEntry, "40057-127"},
        {{"attribute id = \"E\", 種類 = \"both\", 名前 = \"E\""}, OnAttributeEntry, "40057-151"},
        {{"attribute id = \"F\", 種類 = \"Both\""}, OnAttributeEntry, "40057-157"},
        {{"skill id = 3"}, OnSkillEntry, "20680-611"},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(ReadWith(c.lines, c.handler), c.codes) << c.lines.front();
    }
}

TEST_F(CRecordTest, AttributeTableFaults) {
    struct Case {
        std::vector<std::string> lines;
        const char* codes;
    };
    // Three attributes can attack and three can defend, so the table must be exactly three rows of
    // three percentages. The cases are a short row, a cell without its "%", a row too few, a row
    // too many and an unknown directive.
    const Case cases[] = {
        {{"100%, 50%", "1%,2%,3%", "1%,2%,3%"}, "40057-231"},
        {{"100%, 50%, 20", "1%,2%,3%", "1%,2%,3%"}, "40057-223"},
        {{"1%,2%,3%", "1%,2%,3%"}, "40057-204"},
        {{"1%,2%,3%", "1%,2%,3%", "1%,2%,3%", "1%,2%,3%"}, "40057-215"},
        {{"#other", "1%,2%,3%"}, "40047-157"},
    };
    for (const Case& c : cases) {
        WriteDefine("Table.txt", c.lines);
        EXPECT_EQ(Codes([&] { ReadAttributeTable(m_database, DefinePath("Table.txt"), m_context); }), c.codes)
            << c.lines.front();
    }
    // Table.txt still holds the "#other" lines of the last case, yet the code differs: a database
    // without attributes is refused before the directive is reached.
    CDefinitionDatabase empty;
    EXPECT_EQ(Codes([&] { ReadAttributeTable(empty, DefinePath("Table.txt"), m_context); }), "40057-185");
}

TEST_F(CRecordTest, TechKindsTechsAndDiagrams) {
    const CTechDefinition& tech = m_database.GetTech("斬");
    // The origin is column 1 of a three-wide diagram, and a relative point counts from it: x = -1
    // is the cell in column 0.
    EXPECT_EQ(tech.selectionRange.width, 3);
    EXPECT_EQ(tech.selectionRange.originX, 1);
    ASSERT_EQ(tech.selectionRange.points.size(), 2u);
    EXPECT_TRUE(tech.selectionRange.points[0].relative);
    EXPECT_EQ(tech.selectionRange.points[0].x, -1);
    EXPECT_EQ(tech.effectRange.cells, std::vector<int32_t>{3});
    EXPECT_EQ(m_database.GetAbility("守").effectRange.points.size(), 1u);
    // A complete header, so that only the diagrams below it can fail. The "\\" entries are one
    // backslash in the file, on a line of its own; the first closes the selection diagram and the
    // second closes the effect diagram.
    const std::string head = "tech id = \"t\", 名前 = \"t\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\", 評価 = @標準(), "
                             "選択範囲 = \"Enemy\", 効果範囲 = \"Enemy\", 効果対象 = \"Enemy\"";
    struct Case {
        std::vector<std::string> lines;
        const char* codes;
    };
    // The diagram cases break the drawing: rows of unequal length, no rows, a wrong mark, a
    // missing end line. The "u" cases lengthen the header one attribute at a time, so each gets
    // past the check before it: name, kind, effect, 演出, then 評価. Move is refused for kind 剣 but
    // accepted for 他, where the next fault is the selection range.
    const Case cases[] = {
        {{head, "■■", "■", "\\", "●", "\\"}, "40057-804"},
        {{head, "\\", "●", "\\"}, "40057-811"},
        {{head, "○●", "\\", "●", "\\"}, "40057-793"},
        {{head, "■x", "\\", "●", "\\"}, "40057-780"},
        {{head, "■=", "\\", "●", "\\"}, "40057-787"},
        {{head, "■"}, "40057-755"},
        {{head, Repeat("■", 17), "\\", "●", "\\"}, "40057-776"},
        {{"tech id = \"斬\""}, "40057-392"},
        {{"tech id = \"u\", 名前 = \"\""}, "40057-407"},
        {{"tech id = \"u\", 名前 = \"u\", 種類 = \"無\""}, "40055-525"},
        {{"tech id = \"u\", 名前 = \"u\", 種類 = \"剣\", 効果 = @Move()"}, "40057-447"},
        {{"tech id = \"u\", 名前 = \"u\", 種類 = \"剣\", 効果 = @Jump()"}, "40057-450"},
        {{"tech id = \"u\", 名前 = \"u\", 種類 = \"剣\", 効果 = @Attack()"}, "40057-459"},
        {{"tech id = \"u\", 名前 = \"u\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\", 評価 = @状態なし(id = \"無\")"},
         "40055-694"},
        {{"tech id = \"u\", 名前 = \"u\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\""}, "40057-708"},
        {{"tech id = \"u\", 名前 = \"u\", 種類 = \"他\", 効果 = @Move(), 演出 = \"\", 選択範囲 = \"None\", "
          "効果範囲 = \"All\", 効果対象 = \"All\"", "■", "\\", "●", "\\"},
         "40057-520"},
        {{"tech_kind id = \"癒\", 系統 = \"回復\", 属性 = \"A\""}, "40057-295"},
        {{"tech_kind id = \"攻\", 系統 = \"攻撃\", 属性 = \"C\""}, "40057-301"},
        {{"tech_kind id = \"攻\", 系統 = \"\""}, "40057-696"},
    };
    for (const Case& c : cases) {
        Reset();
        // rfind with position 0 tests for a prefix. A tech_kind line needs the entry handler, a
        // tech line the tech reader.
        const bool kind = c.lines.front().rfind("tech_kind", 0) == 0;
        EXPECT_EQ(kind ? ReadWith(c.lines, OnTechKindEntry) : ReadTech(c.lines), c.codes) << c.lines.front();
    }
    // A diagram row of 17 cells and a diagram of 17 rows are refused.
    std::vector<std::string> tall = {head};
    // The rows are valid and equally wide, so only their number can be at fault. The last case
    // above was a tech_kind, so the id "t" is still free.
    for (int i = 0; i < 17; ++i) tall.push_back("■");
    tall.push_back("\\");
    EXPECT_EQ(ReadTech(tall), "40057-763");
}

TEST_F(CRecordTest, ItemsTakeWhatTheyLeaveEmptyFromTheirBase) {
    ASSERT_EQ(ReadWith({"#base_path \"../../\"",
                        "item id = \"上\", 元 = \"薬\", 価格 = 99",
                        "item id = \"偽\", 元 = \"薬\", 効果２ = @Other()",
                        "item id = \"素\", 名前 = \"素\", アイコン = \"p.png\", 画像 = \"p.png\", 中画像 = \"p.png\", "
                        "大画像 = \"p.png\", シルエット = \"p.png\", 効果 = @A(), 効果１ = @B()",
                        "itemmix id1 = \"薬\", id2 = \"無\", mixed = \"上\", 資金 = 5",
                        "itemmix id1 = \"剣\", id2 = \"剣\", mixed = \"上\", 資金 = 7"},
                       [](CDefinitionDatabase& d, CCommand& e, const std::string& b, DefinitionLoadContext& c,
                          CTextLexer& t, const CDefaultsTable& f) {
                           // A file is read with one handler, so this one passes entries on by
                           // name. Anything that is not "item" goes to the mix handler.
                           return e.GetName() == "item" ? OnItemEntry(d, e, b, c, t, f) : OnItemMixEntry(d, e, b, c, t, f);
                       }),
              "ok");
    // 上 gives only its price: 99 replaces the 10 of 薬, while name, ruby and effects come from the
    // base.
    const CItemDefinition& variant = m_database.GetItem("上");
    EXPECT_EQ(variant.name, "薬");
    EXPECT_EQ(variant.ruby, "薬");
    EXPECT_EQ(variant.price, 99);
    EXPECT_EQ(variant.base, "薬");
    EXPECT_EQ(m_database.GetItem("素").base, "");
    EXPECT_EQ(variant.effects.size(), 1u);
    // Giving 効果２ does not push out the base's first effect, so Heal stays in front.
    EXPECT_EQ(m_database.GetItem("偽").effects.front().GetName(), "Heal");
    EXPECT_EQ(m_database.GetItem("偽").price, 10);
    // With neither a price nor a base the price is -1, which is different from a price of 0.
    EXPECT_EQ(m_database.GetItem("素").price, -1);
    // 素 gives both 効果 and 効果１; the numbered one takes the first place.
    EXPECT_EQ(m_database.GetItem("素").effects.front().GetName(), "B");
    // Mixes are kept by their product. Both lines make 上, so there is one record and the later
    // line, with money 7, replaces the earlier.
    ASSERT_EQ(m_database.itemMixes.size(), 1u);
    EXPECT_EQ(m_database.itemMixes.at("上")->money, 7);
    // A base must already be loaded, so an item has to stand after the one it builds on.
    EXPECT_EQ(ReadWith({"item id = \"後\", 元 = \"未\""}, OnItemEntry), "40057-927");
    EXPECT_EQ(ReadWith({"itemmix id1 = \"薬\", id2 = \"薬\", mixed = \"無\""}, OnItemMixEntry), "40057-1173");
    EXPECT_EQ(ReadWith({"itemmix id1 = \"薬\", id2 = \"薬\""}, OnItemMixEntry), "40057-1169");
}

TEST_F(CRecordTest, StatesAndAIChains) {
    EXPECT_EQ(m_database.GetBattleState("毒").kind, "毒");
    EXPECT_EQ(m_database.GetBattleState("毒").stack, 1);
    ASSERT_EQ(ReadWith({"battle_AI id = \"B\", 思考 = @AI(b = 2)", "battle_AI id = \"C\", 思考 = @B(a = 5, c = 3)",
                        "battle_AI id = \"D\", 思考 = @Plain()"},
                       OnBattleAIEntry),
              "ok");
    // C builds on B and B on AI, each step laying its arguments over those below: a=1 from AI, b=2
    // from B, then a=5 and c=3 from C. The substr(0, 0) part is always empty, so it adds nothing
    // to the expected text and only needs AI to exist.
    EXPECT_EQ(m_database.battleAIs.at("C")->think.ToText(), m_database.battleAIs.at("AI")->think.ToText().substr(0, 0) +
                                                                "@Think(a=5, b=2, c=3)");
    // B keeps a=1 although C, which builds on it, sets a=5: the override goes into C's own
    // command.
    EXPECT_EQ(m_database.battleAIs.at("B")->think.ToText(), "@Think(a=1, b=2)");
    EXPECT_EQ(ReadWith({"battle_AI id = \"B\""}, OnBattleAIEntry), "40058-792");
    EXPECT_EQ(ReadWith({"state id = \"新\""}, OnBattleStateEntry), "40058-723");
    EXPECT_EQ(ReadWith({"state id = \"毒\", 種別 = \"x\""}, OnBattleStateEntry), "40058-714");
}
} // namespace
