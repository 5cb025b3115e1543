/*
 * Checks the script built-ins for counters, map switches, money, action points and the result of
 * the last battle. Tests set fields of the play and shared data directly where they need a
 * starting value, then run rows in order, so that each getter sees what the setters before it
 * left. Calls handed on to the scene are collected in m_host.handed, which shows when the money
 * trophy is announced.
 */
#include "GameApiFixture.h"

namespace {

using CounterTest = CGameApiTest;

TEST_F(CounterTest, CountersAndSwitches) {
    m_share.destroyCount = 12;
    m_play.maxDamage = 345;
    // Selling 薬草 twice still counts 1, as different items are counted, not sales. The turn is
    // stored without a range check, and the player name comes back with an & before its
    // exclamation mark.
    Run({
        {"GetDestroyCount()", "12"},
        {"GetMaxDamage()", "345"},
        {"ItemMixCountAdd()", "void"},
        {"GetItemMixCount()", "1"},
        {"ItemSellCountAdd(\"薬草\")", "void"},
        {"ItemSellCountAdd(\"薬草\")", "void"},
        {"GetItemSellCount()", "1"},
        {"MVPCountAdd(\"主人公\")", "void"},
        {"GetMVPCount(\"主人公\")", "1"},
        {"GetItemCount() == GetCountryItemNum()", "true"},
        {"SetShowMapMiniMap(false)", "void"},
        {"IsShowMapMiniMap()", "false"},
        {"IsShowMapSpotName()", "true"},
        {"SetShowMapMiniMap(true)", "void"},
        {"IsShowMapMiniMap()", "true"},
        {"SetTurn(-3)", "void"},
        {"GetTurn()", "-3"},
        {"SetPlayerName(\"表!\")", "void"},
        {"GetPlayerName()", "\"表&!\""},
        {"GetSelectMissionUnitNum()", "0"},
        {"GetSelectMissionUnitKind(0)", "box 40041-4429"},
    });
}

TEST_F(CounterTest, MoneyAndActionPoints) {
    m_play.player.actionPointMax = 2;
    // Money is held to 0 through 99999999, current action points to 0 through the maximum, and the
    // maximum to 0 through 4. Lowering the maximum to 0 does not touch the current points, which
    // stay at 2.
    Run({
        {"MoneySet(-5)", "void"},
        {"GetMoney()", "0"},
        {"MoneySet(100000000)", "void"},
        {"GetMoney()", "99999999"},
        {"ActionPointNowSet(7)", "void"},
        {"GetActionPointNow()", "2"},
        {"ActionPointNowAdd(-9)", "void"},
        {"GetActionPointNow()", "0"},
        {"ActionPointNowSet(2)", "void"},
        {"ActionPointMaxAdd(10)", "void"},
        {"GetActionPointMax()", "4"},
        {"ActionPointMaxAdd(-10)", "void"},
        {"GetActionPointMax()", "0"},
        {"GetActionPointNow()", "2"},
    });
    EXPECT_TRUE(m_host.handed.empty());
    // Past a million the scene hears of it after every MoneyAdd, whatever
    // the sign; MoneySet never tells it.
    Run({{"MoneySet(999999)", "void"}, {"MoneyAdd(1)", "void"}});
    // 999999 + 1 reaches the limit exactly, so a million itself already counts.
    EXPECT_EQ(m_host.handed, std::vector<std::string>{"game_get_trophy 百万長者"});
    Run({{"MoneySet(1000001)", "void"}, {"MoneyAdd(-1)", "void"}, {"MoneyAdd(-1)", "void"}});
    // From 1000001 the first -1 leaves 1000000 and announces again, the second leaves 999999 and
    // does not.
    EXPECT_EQ(m_host.handed.size(), 2u);
    EXPECT_EQ(m_play.player.money, 999999);
}

TEST_F(CounterTest, TheLastBattlesResult) {
    CBattleResult& result = m_play.battleResult;
    // Side 0 is the one the script asks for with true, side 1 with false.
    result.side[0].country = "赤国";
    result.side[1].country = "青国";
    result.side[0].startUnits = {CBattleUnitEntry(), CBattleUnitEntry()};
    result.side[0].startUnits[0].unit = "主人公";
    // Two units at the largest int32 value make a plain sum overflow.
    result.side[0].startUnits[0].power = 2147483647;
    result.side[0].startUnits[1].unit = "家老";
    result.side[0].startUnits[1].power = 2147483647;
    // Only 家老 is left at the end, so the unit at start place 1 is at end place 0 and the two lists
    // cannot be confused.
    result.side[0].endUnits = {result.side[0].startUnits[1]};
    Run({
        {"GetBattleResultCountry(true)", "\"赤国\""},
        {"GetBattleResultCountry(false)", "\"青国\""},
        {"GetBattleResultStartUnitNum(true)", "2"},
        {"GetBattleResultStartUnitKind(true, 1)", "\"家老\""},
        {"GetBattleResultStartUnitPower(true, 0)", "2147483647"},
        // The sum saturates instead of overflowing.
        {"GetBattleResultStartUnitTotalPower(true)", "2147483647"},
        {"GetBattleResultStartUnitTotalPower(false)", "0"},
        {"GetBattleResultEndUnitNum(true)", "1"},
        {"GetBattleResultEndUnitKind(true, 0)", "\"家老\""},
        {"GetBattleResultStartUnitKind(true, 2)", "box 40218-4160"},
        {"GetBattleResultStartUnitPower(false, 0)", "box 40218-4168"},
        {"GetBattleResultEndUnitKind(true, -1)", "box 40218-4184"},
        {"GetBattleResultEndUnitPower(true, 1)", "box 40218-4192"},
        {"IsBattleResultWin()", "false"},
        {"GetBattleResultEnd()", "box 40218-4212"},
    });
    // Until here no valid ending was set, which gave a box for the ending but a plain false for
    // the win.
    result.end = 3;
    Run({{"GetBattleResultEnd()", "\"Escape\""}, {"IsBattleResultWin()", "false"}});
    result.end = 1;
    Run({{"GetBattleResultEnd()", "\"Win\""}, {"IsBattleResultWin()", "true"}});
}

} // namespace
