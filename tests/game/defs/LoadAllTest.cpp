#include "DefinitionTestSupport.h"

#include <gtest/gtest.h>

namespace {
class CLoadAllTest : public CDefinitionTest {
protected:
    void SetUp() override {
        CDefinitionTest::SetUp();
        WriteBasics();
        for (const char* name : {"ItemMix.txt", "BattleBack.txt", "BattlePanel.txt", "BattleField.txt", "Team.txt",
                                 "BattleSet.txt"}) {
            WriteDefine(name, {"// nothing yet"});
        }
        WriteDefine("Unit.txt", {"unit id = \"u\", 所属 = \"青\", 名前 = \"U\", コマ = @P(), 部隊 = @T(), AI = @AI(), "
                                 "属性 = \"A\", 技 = \"斬\""});
    }
    std::string Load() {
        return Codes([&] { EXPECT_EQ(m_database.LoadAll(0, nullptr, nullptr), 0); });
    }
};

TEST_F(CLoadAllTest, ReadsTheFilesInOrderAndTheSecondFolder) {
    ASSERT_EQ(Load(), "ok");
    EXPECT_EQ(m_database.units.size(), 1u);
    // A country read first is first in the order, whatever its id.
    EXPECT_EQ(m_database.countryOrder, (std::vector<std::string>{"赤", "青"}));
    WriteFile("ZELTolvane\\Define\\Unit.txt",
              {"unit id = \"v\", ベース = \"u\", 所属 = \"赤\", 名前 = \"V\""});
    ASSERT_EQ(Load(), "ok");
    EXPECT_EQ(m_database.GetUnit("v").initialState.attribute, "A");
    // An id the first folder defined meets the duplicate check.
    WriteFile("ZELTolvane\\Define\\Tech.txt",
              {"tech id = \"斬\", 名前 = \"斬\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\", 評価 = @標準(), "
               "選択範囲 = \"Enemy\", 効果範囲 = \"Enemy\", 効果対象 = \"Enemy\"", "■", "\\", "●", "\\"});
    EXPECT_EQ(Load(), "40057-392");
}

TEST_F(CLoadAllTest, AMissingFileIsItsReadersLoadError) {
    std::filesystem::remove(Native("ZELGame\\Define\\BattleAI.txt"));
    EXPECT_EQ(Load(), "40055-1011");
    EXPECT_NE(LastBoxText().find("BattleAI.txt"), std::string::npos);
}

TEST_F(CLoadAllTest, LookupsOfUnknownIdsAreInternalErrors) {
    ASSERT_EQ(Load(), "ok");
    struct Case {
        std::function<void()> lookup;
        const char* codes;
    };
    const CDefinitionDatabase& d = m_database;
    const Case cases[] = {
        {[&] { (void)d.GetAttribute("x"); }, "40055-496"}, {[&] { (void)d.GetTechKind("x"); }, "40055-525"},
        {[&] { (void)d.GetTech("x"); }, "40055-533"},      {[&] { (void)d.GetAbility("x"); }, "40055-541"},
        {[&] { (void)d.GetItem("x"); }, "40055-549"},      {[&] { (void)d.GetSpot("x"); }, "40055-581"},
        {[&] { (void)d.GetUnit("x"); }, "40055-597"},      {[&] { (void)d.GetCountry("x"); }, "40055-614"},
        {[&] { (void)d.GetCity("x"); }, "40055-622"},      {[&] { (void)d.GetTeam("x"); }, "40055-630"},
        {[&] { (void)d.GetBattleSet("x"); }, "40055-638"}, {[&] { (void)d.GetBattleField("x"); }, "40055-686"},
        {[&] { (void)d.GetBonus("x"); }, "40055-743"},     {[&] { (void)d.GetVoiceSet("x"); }, "40055-790"},
    };
    for (const Case& c : cases) EXPECT_EQ(Codes(c.lookup), c.codes);
    EXPECT_EQ(d.GetUnitDisplayName("x"), "");
    EXPECT_EQ(d.GetUnitDisplayName("u"), "U");
}
} // namespace
