#include "CampaignFixture.h"

#include "core/TempFolder.h"
#include "game/defs/UnitReload.h"
#include "script/compiler/ScriptCompiler.h"

#include <gtest/gtest.h>

namespace {
// The unit-file reload applied through the play state's own rules.
class CReloadTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallScriptCompiler();
        BuildWorld(m_database);
        m_share.definitions = &m_database;
        m_play.NewGame(m_database, m_share);
    }
    CDefinitionDatabase m_database;
    CShareCollection m_share;
    CPlayData m_play;
};

TEST_F(CReloadTest, ReloadMovesEquipsAndTeaches) {
    m_play.AddItem("名刀");
    m_play.EquipItem("家老", 0, "名刀");
    WriteNative("ZELGame\\Define\\Re.txt", "unit id = \"家老\", 所属 = \"敵国\", 兵 = 50, 装備数 = 3, 装備 = \"草鞋\", "
                                            "スキル = \"剣術:2\", 技 = \"斬撃\"\r\n");
    ASSERT_EQ(BoxCodes([&] { ReloadUnitFile(m_database, m_play, "Re.txt"); }), "ok");
    const CUnitState& elder = m_play.GetUnitState("家老");
    EXPECT_EQ(elder.country, kEnemyCountry);
    EXPECT_TRUE(m_play.GetCountryState(kEnemyCountry).units.count("家老"));
    EXPECT_FALSE(m_play.GetPlayerCountryState().units.count("家老"));
    EXPECT_EQ(elder.powerMax, 50);
    EXPECT_EQ(elder.slotNum, 3);
    EXPECT_EQ(elder.equips, (std::vector<std::string>{"草鞋", "", ""}));
    EXPECT_EQ(elder.skills.at("剣術"), 2);
    EXPECT_EQ(elder.techs, (std::list<std::string>{"斬撃"}));
    // Leaving the player's country emptied its slots: the sword is free.
    std::string holder;
    int32_t slot = 0;
    EXPECT_FALSE(m_play.FindItemEquipper("名刀", holder, slot));
    // A unit without state is the play state's own box.
    WriteNative("ZELGame\\Define\\Re.txt", "unit id = \"傭兵\", 兵 = 5\r\n");
    EXPECT_NE(BoxCodes([&] { ReloadUnitFile(m_database, m_play, "Re.txt"); }).find("40041-4773"), std::string::npos);
}
} // namespace
