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

// Every entry is checked against the play before any applies: a refused file
// leaves the stored play byte for byte as it was, and names the entry's line.
TEST_F(CReloadTest, RefusedFileChangesNothing) {
    m_play.AddItem("名刀");
    m_play.EquipItem("家老", 0, "名刀");
    const std::string first = "unit id = \"主人公\", 攻 = 77, 所属 = \"敵国\", 装備数 = 4\r\n";
    struct Case {
        const char* entry;
        const char* code;
    };
    const Case cases[] = {
        {"unit id = \"忍\", 所属 = \"幻国\"", "40059-990"},             // no such country
        {"unit id = \"忍\", 装備数 = 2, 装備 = \"名刀\"", "40059-1065"},    // another unit wears it
        {"unit id = \"忍\", 装備数 = 2, 装備 = \"草鞋,草鞋\"", "40059-1065"}, // worn twice
        {"unit id = \"忍\", 装備数 = -3", "40059-1066"},
        {"unit id = \"忍\", 装備数 = 1, 装備 = \"草鞋,茶碗\"", "40059-1064"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> before = StoredBytes(m_play);
        WriteNative("ZELGame\\Define\\Re.txt", first + c.entry + "\r\n");
        CMessageBoxScript boxes;
        try {
            ReloadUnitFile(m_database, m_play, "Re.txt");
        } catch (const CException_Abort&) {
        }
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.entry;
        const std::string text = boxes.Shown()[0].text;
        EXPECT_EQ(boxes.TakeCodes(), c.code) << c.entry;
        EXPECT_NE(text.find("Re.txt (2)"), std::string::npos) << text;
        EXPECT_EQ(StoredBytes(m_play), before) << c.entry;
    }
    // What an earlier entry takes off, a later one may wear: the checks follow
    // the entries in order, as the play applies them.
    WriteNative("ZELGame\\Define\\Re.txt", "unit id = \"家老\", 装備 = \"草鞋\"\r\n"
                                            "unit id = \"忍\", 装備数 = 2, 装備 = \"名刀\"\r\n");
    ASSERT_EQ(BoxCodes([&] { ReloadUnitFile(m_database, m_play, "Re.txt"); }), "ok");
    EXPECT_EQ(m_play.GetUnitState("忍").equips, (std::vector<std::string>{"名刀", ""}));
    // Leaving the player's country empties the slots, so the item is free
    // for the next entry.
    WriteNative("ZELGame\\Define\\Re.txt", "unit id = \"忍\", 所属 = \"敵国\"\r\n"
                                            "unit id = \"主人公\", 装備数 = 1, 装備 = \"名刀\"\r\n");
    ASSERT_EQ(BoxCodes([&] { ReloadUnitFile(m_database, m_play, "Re.txt"); }), "ok");
    EXPECT_EQ(m_play.GetUnitState("主人公").equips, (std::vector<std::string>{"名刀"}));
}
} // namespace
