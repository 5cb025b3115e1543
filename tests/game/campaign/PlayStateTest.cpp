/*
 * Checks how a CPlayData is filled, searched, copied and emptied. The fixture hands each
 * CCampaignTest an m_play already filled by a new game, so those tests start from its values and
 * change only what they need. Lookup failures are observed through the codes that BoxCodes
 * collects, and copies are compared through StoredBytes. The battle-pair test needs no play and
 * works on bare CBattleResult objects.
 */
#include "CampaignFixture.h"

#include <gtest/gtest.h>

namespace {
TEST_F(CCampaignTest, NewGameFillsEveryRecord) {
    EXPECT_EQ(m_play.turn, 1);
    EXPECT_EQ(m_play.player.money, 1000);
    EXPECT_EQ(m_play.player.actionPointMax, 2);
    EXPECT_EQ(m_play.player.country, kPlayerCountry);
    EXPECT_EQ(m_play.player.name, "千早");
    EXPECT_EQ(m_play.player.itemMixPage, 13);
    EXPECT_FLOAT_EQ(m_play.player.itemSellRate, 0.5F);
    // The loop is bounded by kListSortCount, not by this array, so the nine entries must keep pace
    // with that constant or the loop reads past the end.
    const uint16_t kinds[] = {3, 3, 3, 3, 2, 10, 2, 2, 2};
    for (int i = 0; i < kListSortCount; ++i) EXPECT_EQ(m_play.listSort[i].sortKind, kinds[i]) << i;
    EXPECT_TRUE(m_play.showMapSpotName && m_play.showMapSpotFlag && m_play.showMapSpotInfo && m_play.showMapMiniMap);
    EXPECT_EQ(m_play.mapPosX, 10000);
    // Every unit but the temporary one has its start state.
    EXPECT_EQ(m_play.units.size(), m_database.units.size() - 1);
    // This is the unit left out of the count above; passing false makes the search answer null
    // instead of reporting an error.
    EXPECT_EQ(m_play.FindUnitState("傭兵", false), nullptr);
    EXPECT_EQ(m_play.GetUnitState("主人公").skills, m_database.units["主人公"]->initialState.skills);
    EXPECT_EQ(m_play.countries.size(), 4u);
    EXPECT_EQ(m_play.GetCountryState(kEnemyCountry).teams.size(), 2u);
    EXPECT_TRUE(m_play.events.empty() && m_play.missions.empty() && m_play.bonuses.empty());
}

TEST_F(CCampaignTest, PlaySeedFollowsTheClock) {
    CPlayData other;
    other.NewGame(m_database, m_share);
    EXPECT_EQ(other.playSeed, m_play.playSeed);
    // Only the clock changes between the two NewGame calls on `other`, so a different seed has to
    // come from it.
    SetClockHooks([] { return uint32_t{999}; }, nullptr);
    other.NewGame(m_database, m_share);
    EXPECT_NE(other.playSeed, m_play.playSeed);
}

TEST_F(CCampaignTest, LookupsReportTheirLines) {
    struct Case {
        std::function<void()> action;
        const char* codes;
    };
    // The number after the dash tells which lookup failed. A missing country gives 4722 even
    // through GetTeamState, so the country is resolved before the team, while CountryAt reports
    // the number its caller passes, here 4781.
    const Case cases[] = {
        {[&] { m_play.GetUnitState("傭兵"); }, "40041-4708"},
        {[&] { m_play.GetCountryState("無い国"); }, "40041-4722"},
        {[&] { m_play.GetTeamState("無い国", "守備隊"); }, "40041-4722"},
        {[&] { m_play.GetTeamState(kEnemyCountry, "無い隊"); }, "40041-4731"},
        {[&] { m_play.GetCityState("無い町"); }, "40041-4739"},
        {[&] { m_play.GetSpotState("無い地"); }, "40041-4747"},
        {[&] { m_play.GetRouteState("無い道"); }, "40041-4755"},
        {[&] { m_play.FindUnitState("無い者", true); }, "40041-4773"},
        {[&] { m_play.CountryAt("無い国", 4781); }, "40041-4781"},
        {[&] { EXPECT_EQ(m_play.FindUnitState("無い者", false), nullptr); }, "ok"},
    };
    for (const Case& c : cases) EXPECT_NE(BoxCodes(c.action).find(c.codes), std::string::npos) << c.codes;
}

TEST_F(CCampaignTest, AssignCopiesAllButTheBattleCountry) {
    m_play.runningEvent = "開幕";
    m_play.selectSpot = "本城の地";
    m_play.selectMissionUnits = {"主人公", "家老"};
    m_play.SetEventClear("開幕");
    m_play.battleResult.side[0].startUnits.resize(3);
    m_play.runnableCache["初陣"].runnable = true;
    m_play.battleCountry = kEnemyCountry;
    CPlayData copy;
    // Set to a different country beforehand, so that the check below can tell a kept value from a
    // copied one.
    copy.battleCountry = kAllyCountry;
    copy.Assign(m_play);
    // The bytes agree although battleCountry and runnableCache differ between the two, so neither
    // counts towards StoredBytes and each needs its own check.
    EXPECT_EQ(StoredBytes(copy), StoredBytes(m_play));
    EXPECT_EQ(copy.battleCountry, kAllyCountry);
    EXPECT_TRUE(copy.runnableCache.empty());
    EXPECT_EQ(copy.battleResult.side[0].startUnits.size(), 3u);
}

TEST(CPlayDataBattle, CopyBattlePairReplacesTheLists) {
    CBattleResult source, destination;
    source.end = 1;
    source.side[0].startUnits.resize(3);
    source.side[1].endUnits.resize(2);
    source.side[1].endUnits[1].unit = "足軽";
    // Seven old entries against three new ones: appending would give 10 and overwriting in place
    // would leave 7, so only a true replacement yields 3.
    destination.side[0].startUnits.resize(7);
    CPlayData::CopyBattlePair(source, destination);
    EXPECT_EQ(destination.side[0].startUnits.size(), 3u);
    EXPECT_EQ(destination.side[1].endUnits.size(), 2u);
    EXPECT_EQ(destination.side[1].endUnits[1].unit, "足軽");
    // Copying onto itself must keep the lists; emptying the destination first would lose the three
    // units.
    CPlayData::CopyBattlePair(source, source);
    EXPECT_EQ(source.side[0].startUnits.size(), 3u);
    CPlayData::ResetBattleResult(destination);
    EXPECT_EQ(destination.end, 0);
    EXPECT_EQ(destination.spare, -1);
    EXPECT_TRUE(destination.side[0].startUnits.empty());
}

TEST_F(CCampaignTest, ClearUnlinksAndEmpties) {
    m_play.Clear();
    EXPECT_TRUE(m_play.units.empty() && m_play.countries.empty() && m_play.cities.empty());
    // Clear drops these pointers along with the records, so nothing may follow them afterwards.
    EXPECT_EQ(m_play.definitions, nullptr);
    EXPECT_EQ(m_play.shareCollection, nullptr);
    EXPECT_EQ(m_play.turn, 1); // other members stay
}
} // namespace
