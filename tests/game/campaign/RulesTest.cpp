/*
 * Checks the campaign rules number by number: equipment bonuses, income, recovery, costs,
 * ownership of units, cities and items, likes, events and the start of a mission. Helpers at the
 * top build effect commands and hang them on items in the fixture's database, where the play state
 * finds them once a test equips or queries the item. The tests set fields directly, call the rules
 * and compare the resulting state. Refused calls run through BoxCodes, which gives the message box
 * code as text. Steps within a test often build on the state left by earlier ones, so their order
 * matters.
 */
#include "CampaignFixture.h"

#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Adds a battle state with `effect` and an item carrying it.
void AddEffectItem(CDefinitionDatabase& database, const std::string& item, const CCommand& effect) {
    // The effect is reached in two hops: the item holds a carrier command with a state id, and the
    // state under that id holds the effect. Both ids derive from the item name, so a second call
    // with the same name replaces both records.
    auto state = std::make_unique<CBattleStateDefinition>();
    state->id = item + "の状態";
    state->effect = effect;
    database.battleStates[state->id] = std::move(state);
    auto record = std::make_unique<CItemDefinition>();
    record->id = item;
    CCommand carrier("戦闘状態");
    carrier.AddStringParam("id", item + "の状態");
    record->effects.push_back(carrier);
    database.items[item] = std::move(record);
}

CCommand Status(const std::string& kind, const CVariant& add, float rate = 0, const std::string& need = "") {
    CCommand effect("ステータス");
    effect.AddStringParam("kind", kind);
    effect.AddParam("add", add);
    // A zero rate or an empty need leaves the parameter out, so the command lacks it instead of
    // carrying a neutral value.
    if (rate != 0) effect.AddPercentParam("rate", rate);
    if (!need.empty()) effect.AddStringParam("need", need);
    return effect;
}

CVariant Int(int32_t value) {
    CVariant v;
    v.SetInt(value);
    return v;
}
CVariant Text(const std::string& value) {
    CVariant v;
    v.SetString(value);
    return v;
}
// The value is in percent units: Percent(20) means 20 %, which ends up as a share of 0.2 in the
// modifiers.
CVariant Percent(float value) {
    CVariant v;
    v.SetPercent(value);
    return v;
}

TEST_F(CCampaignTest, EquipmentEffects) {
    AddEffectItem(m_database, "運の札", Status("運", Int(3)));
    AddEffectItem(m_database, "剛の札", Status("攻", Percent(20), 50));
    AddEffectItem(m_database, "重の札", Status("攻", Int(-10)));
    AddEffectItem(m_database, "弱の札", Status("攻", Percent(-10)));
    AddEffectItem(m_database, "危の札", Status("防", Int(7), 0, "兵５０％以下"));
    AddEffectItem(m_database, "槍の札", Status("速", Int(4), 0, "属性槍以外"));
    AddEffectItem(m_database, "前の札", Status("速", Int(2), 0, "前列"));
    struct Case {
        std::vector<std::string> items;
        int32_t powerNow;
        const char* attribute;
        int kind;
        int32_t base;
        int32_t want;
    };
    // 運の札 adds 3 to 運 and lifts the critical value from 10 to 25, so one point is worth five. The
    // condition of 危の札 includes its boundary: 60 of 100 power gives nothing, 50 of 100 adds 7. 槍の札
    // is refused to the attribute it excludes and granted to another one. 大鎧 takes 10 down to -40,
    // so the modifiers are not held at zero.
    const Case cases[] = {
        {{}, 100, "", kModAttack, 100, 100},
        {{"運の札"}, 100, "", kModCritical, 10, 25},
        {{"剛の札"}, 100, "", kModAttack, 100, 170},
        {{"重の札"}, 100, "", kModAttack, 100, 90},
        {{"重の札", "草鞋"}, 100, "", kModAttack, 100, 100}, // avoidance: flat -10 counts as 0
        {{"弱の札", "草鞋"}, 100, "", kModAttack, 100, 90},   // but not a percentage
        {{"危の札"}, 60, "", kModDefense, 10, 10},
        {{"危の札"}, 50, "", kModDefense, 10, 17},
        {{"槍の札"}, 100, "槍", kModSpeed, 10, 10},
        {{"槍の札"}, 100, "剣", kModSpeed, 10, 14},
        {{"前の札"}, 100, "", kModSpeed, 10, 12},
        {{"大鎧"}, 100, "", kModCritical, 10, -40},
    };
    for (const Case& c : cases) {
        // The unit is built by hand and stands outside the play state. With powerMax at 100,
        // powerNow reads directly as a percentage for the conditions on remaining power.
        CUnitState unit;
        unit.powerNow = c.powerNow;
        unit.powerMax = 100;
        unit.attribute = c.attribute;
        unit.slotNum = static_cast<int32_t>(c.items.size());
        unit.equips = c.items;
        CUnitParamModifiers block;
        // The block must start neutral. The first row, without items, pins that down: a base of
        // 100 has to come back as 100.
        CPlayData::InitParamModifiers(block);
        m_play.GetUnitEffectParam(unit, block);
        const CParamModifier& e = block.entry[c.kind];
        // Shares of the base are summed, not compounded. For 剛の札, 20 % and a rate of 50 give 100 +
        // 20 + 50 = 170, where multiplying them would give 180.
        EXPECT_EQ(static_cast<int32_t>(c.base * e.rate + c.base * e.baseRate + e.add), c.want) << c.items.size();
    }
    // A condition the rules do not accept and an amount given as text each raise a box of their
    // own, instead of being skipped or read as zero.
    AddEffectItem(m_database, "謎の札", Status("攻", Int(1), 0, "満月"));
    CUnitState unit;
    unit.slotNum = 1;
    unit.equips = {"謎の札"};
    CUnitParamModifiers block;
    EXPECT_EQ(BoxCodes([&] { m_play.GetUnitEffectParam(unit, block); }), "40041-216");
    AddEffectItem(m_database, "字の札", Status("攻", Text("x")));
    unit.equips = {"字の札"};
    EXPECT_EQ(BoxCodes([&] { m_play.GetUnitEffectParam(unit, block); }), "40041-118");
}

// One item carries two states with the same 10 % effect. A rate of 0.1 shows that one of them
// counted; adding both up would give 0.2.
TEST_F(CCampaignTest, StrategyEffectTakesTheFirstMatch) {
    CCommand first("戦略準備");
    first.AddStringParam("kind", "都市収入");
    first.AddPercentParam("add", 10);
    CCommand second = first;
    AddEffectItem(m_database, "二重算盤", first);
    auto state = std::make_unique<CBattleStateDefinition>();
    state->id = "second";
    state->effect = second;
    m_database.battleStates["second"] = std::move(state);
    CCommand carrier("戦闘状態");
    carrier.AddStringParam("id", "second");
    m_database.items["二重算盤"]->effects.push_back(carrier);
    CParamModifier entry;
    m_play.GetItemStrategyEffect("都市収入", "二重算盤", entry);
    EXPECT_DOUBLE_EQ(entry.rate, 0.1);
    EXPECT_DOUBLE_EQ(entry.baseRate, 0.0);
}

TEST_F(CCampaignTest, PlayerTurnPaysIncomeAndRecovers) {
    struct Case {
        int32_t need;
        int turns;
        int32_t paid; // per city per payment
        int32_t want;
    };
    // Two player cities paying 75 each; ProductNeed decides how often.
    const Case cases[] = {{1, 1, 75, 1150}, {0, 2, 75, 1300}, {-3, 1, 75, 1150}, {3, 2, 75, 1000}, {3, 3, 75, 1150}};
    for (const Case& c : cases) {
        m_play.player.money = 1000;
        for (const char* city : {"本城", "出城"}) {
            m_play.GetCityState(city).productMoney = c.paid;
            m_play.GetCityState(city).productNeed = c.need;
            // The elapsed count goes back to zero so that a row does not inherit waiting turns
            // from the row before it.
            m_play.GetCityState(city).productElapse = 0;
        }
        for (int i = 0; i < c.turns; ++i) m_play.BeginPlayerTurn();
        EXPECT_EQ(m_play.player.money, c.want) << c.need << " " << c.turns;
    }
    // Items adding 10 % of city income: 150 paid on 10 gives 175.
    m_play.player.money = 10;
    for (const char* city : {"本城", "出城"}) m_play.GetCityState(city).productNeed = 1;
    m_play.AddItem("算盤");
    m_play.EquipItem("家老", 0, "算盤");
    // This rate is set to be overwritten: the turn start works it out again from the equipped
    // items. 算盤 brings it to 1.1, so 150 becomes 165 and 10 becomes 175. Had the 2.0 survived, the
    // money would end higher.
    m_play.SetIncomeRate(2.0);
    m_play.BeginPlayerTurn();
    EXPECT_EQ(m_play.player.money, 175);
    EXPECT_DOUBLE_EQ(m_play.incomeRate, 1.1);
    EXPECT_EQ(m_play.player.actionPointNow, 2);
    // Money beyond the limit stays out of reach of int32 overflow.
    m_play.player.money = kIntMax - 10;
    m_play.BeginPlayerTurn();
    EXPECT_EQ(m_play.player.money, kIntMax);
}

TEST_F(CCampaignTest, RecoveryPerTurn) {
    // The reference points into the play state, so the direct writes below are what the rules
    // read. Ten percent of 95 is 9.5, which takes 10 to 19.
    CUnitState& ninja = m_play.GetUnitState("忍");
    ninja.powerMax = 95;
    ninja.powerNow = 10;
    ninja.recover = 10;
    ninja.used = true;
    ninja.down = 2;
    m_play.RecoverUnitPowerTurn(ninja);
    EXPECT_EQ(ninja.powerNow, 19); // 9.5 truncated
    EXPECT_FALSE(ninja.used);
    EXPECT_EQ(ninja.down, 1);
    // At full power the turn adds nothing, yet it still clears used and counts down by one, here
    // from 1 to 0.
    ninja.powerNow = 95;
    ninja.used = true;
    m_play.RecoverUnitPowerTurn(ninja);
    EXPECT_EQ(ninja.powerNow, 95);
    EXPECT_FALSE(ninja.used);
    EXPECT_EQ(ninja.down, 0);
    m_play.AddItem("薬箱"); // recovery +10 points
    m_play.EquipItem("忍", 0, "薬箱");
    // The item's 10 points join the unit's own 10, and 20 % of 95 is exactly 19 from an empty
    // start.
    ninja.powerNow = 0;
    m_play.RecoverUnitPowerTurn(ninja);
    EXPECT_EQ(ninja.powerNow, 19);
}

TEST_F(CCampaignTest, RatesRescaleTheOtherCountries) {
    // The mode rate doubles 足軽 from 101 to 202 but leaves the player's 主人公 at 1000. Going back to
    // 1.0 must restore 101 exactly, so the rescaling may not pile up rounding.
    m_play.SetModeRate(2.0);
    EXPECT_EQ(m_play.GetUnitState("足軽").powerMax, 202);
    EXPECT_EQ(m_play.GetUnitState("主人公").powerMax, 1000);
    m_play.SetModeRate(1.0);
    EXPECT_EQ(m_play.GetUnitState("足軽").powerMax, 101);
    m_play.SetCountryPowerRate(kPlayerCountry, 0.5);
    EXPECT_EQ(m_play.GetUnitState("主人公").powerMax, 500);
    // Zero, negative, NaN and infinite rates are refused by the four setters, each with its own
    // code. The two checks after the loop show that a refused rate leaves the stored rate and the
    // unit powers as they were.
    const double bad[] = {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()};
    for (double rate : bad) {
        EXPECT_EQ(BoxCodes([&] { m_play.SetAllPowerRate(rate); }), "40041-1014") << rate;
        EXPECT_EQ(BoxCodes([&] { m_play.SetIncomeRate(rate); }), "40041-1093") << rate;
        EXPECT_EQ(BoxCodes([&] { m_play.SetModeRate(rate); }), "40041-943") << rate;
        EXPECT_EQ(BoxCodes([&] { m_play.SetCountryPowerRate(kEnemyCountry, rate); }), "40041-1527") << rate;
    }
    EXPECT_DOUBLE_EQ(m_play.allPowerRate, 1.0);
    EXPECT_EQ(m_play.GetUnitState("足軽").powerMax, 101);
    // A huge factor saturates instead of wrapping.
    m_play.SetAllPowerRate(1e300);
    EXPECT_EQ(m_play.GetUnitState("足軽").powerMax, kIntMax);
    // Too large and negative modes are told apart by different codes.
    EXPECT_EQ(BoxCodes([&] { m_play.SetPlayMode(4); }), "40041-973");
    EXPECT_EQ(BoxCodes([&] { m_play.SetPlayMode(-1); }), "40041-971");
}

TEST_F(CCampaignTest, NowCountry) {
    EXPECT_EQ(m_play.GetNowCountryId(), kPlayerCountry);
    // The turn number selects a country: 0 is the player's, 1 the enemy's. A number past the
    // countries in play raises a box instead of returning an empty id.
    m_play.countryTurn = 1;
    EXPECT_EQ(m_play.GetNowCountryId(), kEnemyCountry);
    m_play.countryTurn = 4;
    EXPECT_EQ(BoxCodes([&] { m_play.GetNowCountryId(); }), "40041-746");
}

TEST_F(CCampaignTest, MoneyAndCosts) {
    m_play.player.money = 0;
    // Money is held between 0 and 99999999 here: a large gain stops at the top, and paying 5 out
    // of 3 leaves 0.
    m_play.AddMoney(200000000);
    EXPECT_EQ(m_play.player.money, 99999999);
    m_play.player.money = 3;
    m_play.AddMoney(-5);
    EXPECT_EQ(m_play.player.money, 0);
    CUnitState& elder = m_play.GetUnitState("家老");
    m_database.units["家老"]->reinforcement = 3;
    elder.powerNow = 240;
    elder.powerMax = 1000;
    // Recovery costs points times reinforcement, 100 * 3 = 300. A request beyond the maximum is
    // cut to what is missing: 1000 - 240 = 760 points, so 2280. A negative request costs nothing.
    EXPECT_EQ(m_play.GetRecoverCost(100, "家老"), 300);
    EXPECT_EQ(m_play.GetRecoverCost(2000, "家老"), 2280);
    EXPECT_EQ(m_play.GetRecoverCost(-5, "家老"), 0);
    m_database.units["家老"]->reinforcement = 1;
    elder.powerMax = 240;
    // Raising the maximum is priced point by point in bands of 250. From 240, ten points cost 1
    // each and the next ten cost 2, which makes 30.
    EXPECT_EQ(m_play.GetPowerMaxCost(20, "家老"), 30);
    elder.powerMax = 9900;
    // The range runs past 10000, where the last price of 400 goes on applying.
    EXPECT_EQ(m_play.GetPowerMaxCost(500, "家老"), 500 * 400);
    m_database.units["家老"]->reinforcement = kIntMax;
    // An extreme reinforcement makes the product exceed int32, and the cost then stays at the
    // maximum.
    EXPECT_EQ(m_play.GetPowerMaxCost(500, "家老"), kIntMax);
    // A unit whose power is its hit points costs nothing.
    EXPECT_EQ(m_play.GetRecoverCost(50, "忍"), 0);
    EXPECT_EQ(m_play.GetPowerMaxCost(50, "忍"), 0);
}

// The band sums against a sum over every single power value.
TEST(CPowerCost, BandSumsMatchPerPointSums) {
    std::mt19937 random(44);
    auto price = [](bool powerUp, int32_t p) {
        // Forty bands of 250 points each; the min keeps powers from 10000 up in the last one.
        // Without powerUp each point costs 1.
        static const int kUp[] = {1,  2,  3,  4,  6,  8,  12, 16, 24,  32,  35,  38,  40,  40,  40,  40,  40,  40,  40,  40,
                                  42, 45, 47, 50, 55, 60, 65, 70, 75,  80,  90,  100, 125, 150, 175, 200, 250, 300, 350, 400};
        return powerUp ? kUp[std::min(p / 250, 39)] : 1;
    };
    for (int i = 0; i < 300; ++i) {
        const bool powerUp = i % 2 == 0;
        // Values up to 11999 reach beyond the last band. When from is not below to, the loop adds
        // nothing and the expected sum is 0.
        const int32_t from = static_cast<int32_t>(random() % 12000);
        const int32_t to = static_cast<int32_t>(random() % 12000);
        double want = 0;
        for (int32_t p = from; p < to; ++p) want += price(powerUp, p);
        // Exact comparison of doubles holds here because the sums are whole numbers far below the
        // range where a double loses units.
        EXPECT_EQ(PowerCostBandSum(powerUp, from, to), want) << from << ".." << to;
    }
}

TEST_F(CCampaignTest, RecoveryOfTheWholeCountry) {
    // One unit is ready and 100 short, one is used, and one is the 忍 whose recovery is free. Hence
    // two usable units and a total cost of 100.
    m_play.GetUnitState("主人公").powerNow = 900;
    m_play.GetUnitState("家老").powerNow = 200;
    m_play.GetUnitState("家老").used = true;
    m_play.GetUnitState("忍").powerNow = 5;
    EXPECT_EQ(m_play.GetUsableUnitNum(), 2);
    EXPECT_EQ(m_play.GetRecoverCostAll(), 100);
    // This refills 主人公 but skips the used 家老 and leaves 忍 at 5. RecoverAll below is the call that
    // fills 忍 to 95 as well.
    m_play.RecoverAllUsable();
    EXPECT_EQ(m_play.GetUnitState("主人公").powerNow, 1000);
    EXPECT_EQ(m_play.GetUnitState("家老").powerNow, 200);
    EXPECT_EQ(m_play.GetUnitState("忍").powerNow, 5);
    m_play.RecoverAll();
    EXPECT_EQ(m_play.GetUnitState("忍").powerNow, 95);
    m_play.ResetUnitStates();
    EXPECT_FALSE(m_play.GetUnitState("家老").used);
}

TEST_F(CCampaignTest, UnitMoves) {
    m_play.AddItem("名刀");
    m_play.EquipItem("家老", 0, "名刀");
    // Moving within the player's country empties the slots and adds nothing back.
    m_play.SetUnitCountry("家老", kPlayerCountry);
    EXPECT_EQ(m_play.GetUnitState("家老").equips[0], "");
    // A unit joining brings its items and is marked.
    m_play.GetUnitState("侍大将").equips[1] = "茶碗";
    m_play.GetUnitState("侍大将").active = false;
    m_play.GetUnitState("侍大将").powerNow = 3;
    m_play.SetUnitCountry("侍大将", kPlayerCountry);
    EXPECT_TRUE(m_play.HasItem("茶碗"));
    EXPECT_TRUE(m_play.GetUnitState("侍大将").active);
    EXPECT_EQ(m_play.GetUnitState("侍大将").powerNow, 500);
    EXPECT_TRUE(m_share.IsUnitMarked("侍大将"));
    EXPECT_FALSE(m_play.GetCountryState(kEnemyCountry).units.count("侍大将"));
    m_play.ReleaseUnit("侍大将");
    EXPECT_EQ(m_play.GetUnitState("侍大将").country, kNoCountry);
    EXPECT_TRUE(m_play.GetCountryState(kNoCountry).units.count("侍大将"));
}

TEST_F(CCampaignTest, PlayerCountryChanges) {
    // To itself: nothing is emptied.
    m_play.SetPlayerCountry(kPlayerCountry);
    EXPECT_EQ(m_play.GetPlayerCountryState().units.size(), 3u);
    EXPECT_EQ(m_play.GetPlayerCountryState().cities.size(), 2u);
    // To another: everything moves.
    m_play.SetPlayerCountry(kAllyCountry);
    EXPECT_EQ(m_play.GetCountryState(kAllyCountry).units.size(), 3u);
    EXPECT_EQ(m_play.GetCountryState(kAllyCountry).cities.size(), 3u);
    EXPECT_TRUE(m_play.GetCountryState(kPlayerCountry).units.empty());
    EXPECT_EQ(m_play.GetUnitState("主人公").country, kAllyCountry);
    // From a country without state: only the id changes.
    m_play.player.country = "幻の国";
    m_play.SetPlayerCountry(kEnemyCountry);
    EXPECT_EQ(m_play.player.country, kEnemyCountry);
    EXPECT_EQ(m_play.GetCountryState(kAllyCountry).units.size(), 3u);
    // The battle country moves nothing.
    m_play.SetBattleCountry(kAllyCountry);
    EXPECT_EQ(m_play.GetBattleCountry(), kAllyCountry);
    EXPECT_EQ(m_play.GetCountryState(kEnemyCountry).units.size(), 3u);
}

TEST_F(CCampaignTest, CitiesHoldThenChangeHands) {
    // A wall of 2 holds off two captures and the third succeeds, so taking a city needs one
    // attempt more than its wall.
    m_play.SetCityWall("港町", 2);
    m_play.turn = 5;
    EXPECT_FALSE(m_play.CaptureCity("港町", kPlayerCountry));
    EXPECT_FALSE(m_play.CaptureCity("港町", kPlayerCountry));
    EXPECT_EQ(m_play.GetCityState("港町").country, kEnemyCountry);
    EXPECT_TRUE(m_play.CaptureCity("港町", kPlayerCountry));
    EXPECT_EQ(m_play.GetCityState("港町").hadTurn, 5);
    // The city is lost and won back on turn 9, but hadTurn keeps 5, the turn of the first gain.
    m_play.SetCityCountry("港町", kEnemyCountry);
    m_play.turn = 9;
    m_play.SetCityCountry("港町", kPlayerCountry);
    EXPECT_EQ(m_play.GetCityState("港町").hadTurn, 5);
    m_play.SetCityMoney("港町", kIntMax);
    m_play.AddCityMoney("港町", 10);
    EXPECT_EQ(m_play.GetCityState("港町").productMoney, kIntMax);
    m_play.SubCityWall("山城", 5);
    EXPECT_EQ(m_play.GetCityState("山城").wallNow, 0);
    // 本城 belongs to the player, so it cannot become the enemy's main city. The same call for its
    // owner goes through.
    EXPECT_EQ(BoxCodes([&] { m_play.SetCountryMainCity(kEnemyCountry, "本城"); }), "40041-1516");
    m_play.SetCountryMainCity(kPlayerCountry, "本城");
    EXPECT_EQ(m_play.GetPlayerCountryState().mainCity, "本城");
}

TEST_F(CCampaignTest, OwnershipQueries) {
    // An empty list is fulfilled, and blanks after a comma are ignored. An unknown id raises a
    // box, unlike a known unit of another country, which just gives false.
    EXPECT_TRUE(m_play.HasAllUnits(""));
    EXPECT_TRUE(m_play.HasAllUnits("主人公, 家老"));
    EXPECT_FALSE(m_play.HasAllUnits("主人公,足軽"));
    EXPECT_EQ(BoxCodes([&] { m_play.HasAllUnits("主人公,幻"); }), "40055-597");
    EXPECT_TRUE(m_play.CountryHasCity("同盟城", kAllyCountry));
    int32_t now = 0, max = 0;
    m_play.GetCountryPowerTotal(kEnemyCountry, now, max);
    EXPECT_EQ(max, 901);
    // One unit at the maximum plus the others would pass int32, so the total has to saturate.
    m_play.GetUnitState("足軽").powerMax = kIntMax;
    m_play.GetCountryPowerTotal(kEnemyCountry, now, max);
    EXPECT_EQ(max, kIntMax);
}

TEST_F(CCampaignTest, TeamTerritories) {
    // The plus sign covers cities that no team names: 守備隊 gets 港町 but not 山城, which 遊撃隊 names
    // itself. The star added further down covers 港町 too, without ending the hold of the plus team
    // there.
    m_play.AddTeamTerritory("+", kEnemyCountry, "守備隊");
    m_play.AddTeamTerritory("山城", kEnemyCountry, "遊撃隊");
    std::set<std::string> named;
    m_play.CollectTeamTerritories(kEnemyCountry, "防衛", named);
    EXPECT_EQ(named, (std::set<std::string>{"山城"}));
    std::set<std::string> covering;
    m_play.CollectTeamsCoveringCity("港町", "防衛", covering);
    EXPECT_EQ(covering, (std::set<std::string>{"守備隊"}));
    // The collectors add to the set they are given, so it is cleared between queries to keep
    // earlier teams out.
    covering.clear();
    m_play.CollectTeamsCoveringCity("山城", "防衛", covering);
    EXPECT_EQ(covering, (std::set<std::string>{"遊撃隊"}));
    m_play.AddTeamTerritory("*", kEnemyCountry, "遊撃隊");
    covering.clear();
    m_play.CollectTeamsCoveringCity("港町", "防衛", covering);
    EXPECT_EQ(covering, (std::set<std::string>{"守備隊", "遊撃隊"}));
    EXPECT_EQ(m_play.GetTeamCountryId("守備隊"), kEnemyCountry);
    EXPECT_EQ(BoxCodes([&] { m_play.SetTeamForm(kEnemyCountry, "守備隊", "幻"); }), "40041-1631");
    // Written directly into the state, the bad form slips past the check in SetTeamForm, and
    // CheckCountryTeamForms has to find it.
    m_play.GetTeamState(kEnemyCountry, "遊撃隊").form = "幻";
    EXPECT_EQ(BoxCodes([&] { m_play.CheckCountryTeamForms(kEnemyCountry); }), "40041-869");
}

TEST_F(CCampaignTest, ItemsAndLineUp) {
    m_play.AddItem("名刀");
    // Removing an item from the player does not touch the slots of units in other countries, so 足軽
    // goes on wearing the sword.
    m_play.EquipItem("足軽", 0, "名刀"); // another country's unit
    m_play.RemoveItem("名刀");
    EXPECT_FALSE(m_play.HasItem("名刀"));
    EXPECT_EQ(m_play.GetUnitState("足軽").equips[0], "名刀");
    m_play.AddItem("草鞋");
    // Once in the line-up, 草鞋 no longer counts as owned. AddAllCollectedItems does not bring it
    // back, although the share has it marked.
    m_play.AddLineUpItem("草鞋");
    m_share.MarkItem("草鞋");
    m_play.AddAllCollectedItems();
    EXPECT_FALSE(m_play.HasItem("草鞋"));
    m_play.AddItem("茶碗");
    m_play.AddLineUpItem("茶碗");
    // Owned items and the line-up are saved apart: 茶碗 is stored as owned and not as line-up, while
    // 草鞋 is stored as line-up.
    m_play.SaveOwnedItems();
    EXPECT_TRUE(m_share.savedItems.count("茶碗"));
    EXPECT_FALSE(m_share.savedLineUpItems.count("茶碗"));
    EXPECT_TRUE(m_share.savedLineUpItems.count("草鞋"));
    // Loading the owned items also empties slots, even those of a unit outside the player's
    // country.
    m_play.LoadOwnedItems();
    EXPECT_EQ(m_play.GetUnitState("足軽").equips[0], "");
    m_play.LoadLineUpItems();
    EXPECT_EQ(m_play.player.lineUpItems, (std::set<std::string>{"草鞋"}));
}

TEST_F(CCampaignTest, GrowthLimits) {
    // The play mode decides the ceiling: mode 2 stops at 9999, mode 0 lets 50000 stand. The floor
    // is 0.
    m_play.SetPlayMode(2);
    m_play.SetUnitPowerMax("家老", 50000);
    EXPECT_EQ(m_play.GetUnitState("家老").powerMax, 9999);
    m_play.SetPlayMode(0);
    m_play.SetUnitPowerMax("家老", 50000);
    EXPECT_EQ(m_play.GetUnitState("家老").powerMax, 50000);
    m_play.SetUnitPowerMax("家老", -4);
    EXPECT_EQ(m_play.GetUnitState("家老").powerMax, 0);
    // The favourite value has uneven limits: adding 5 stops at 1, and setting -6 stops at -2.
    m_play.AddUnitFavorite("家老", 5);
    EXPECT_EQ(m_play.GetUnitState("家老").favorite, 1);
    m_play.SetUnitFavorite("家老", -6);
    EXPECT_EQ(m_play.GetUnitState("家老").favorite, -2);
    m_play.AddUnitSkill("家老", "剣術", kIntMax);
    m_play.AddUnitSkill("家老", "剣術", kIntMax);
    EXPECT_EQ(m_play.GetUnitState("家老").skills["剣術"], kIntMax);
    m_play.AddUnitCounter("家老", CPlayData::ECounter::kSortie, kIntMax);
    m_play.AddUnitCounter("家老", CPlayData::ECounter::kSortie, 1);
    EXPECT_EQ(m_play.GetUnitState("家老").sortieCount, kIntMax);
    m_play.AddUnitTech("家老", "斬撃");
    m_play.AddUnitTech("家老", "斬撃");
    EXPECT_EQ(m_play.GetUnitState("家老").techs.size(), 1u);
    // Removing a technique the unit does not know is quietly accepted, while slot changes of 0 or
    // to a negative number raise a box.
    m_play.RemoveUnitTech("家老", "連射");
    EXPECT_EQ(BoxCodes([&] { m_play.AddUnitSlot("家老", 0); }), "40041-2872");
    EXPECT_EQ(BoxCodes([&] { m_play.SetUnitSlotNum("家老", -1); }), "40041-2883");
    m_play.AddItem("名刀");
    m_play.EquipItem("家老", 1, "名刀");
    // The unit has two slots, 0 and 1. Equipping the worn item again and naming slot 2 give
    // different codes, whereas taking from slot 2 just returns an empty string.
    EXPECT_EQ(BoxCodes([&] { m_play.EquipItem("家老", 1, "名刀"); }), "40041-2902");
    EXPECT_EQ(BoxCodes([&] { m_play.EquipItem("家老", 2, "茶碗"); }), "40041-2939");
    EXPECT_EQ(m_play.TakeUnitEquip("家老", 2), "");
    EXPECT_EQ(m_play.TakeUnitEquip("家老", 1), "名刀");
    m_play.SetUnitSlotNum("家老", 0);
    EXPECT_TRUE(m_play.GetUnitState("家老").equips.empty());
    m_play.AddUnitSlot("家老", kIntMax);
    EXPECT_EQ(m_play.GetUnitState("家老").slotNum, kMaxUnitSlots);
    m_play.AddSoldItem("茶碗");
    m_play.AddSoldItem("名刀");
    // The repeated sale is not listed again, so the two different items give a size of 2.
    m_play.AddSoldItem("茶碗");
    EXPECT_EQ(m_play.soldItems.size(), 2u);
    m_play.AddItem("名刀");
    EXPECT_EQ(m_play.GetItemMixedCount(), 1);
}

TEST_F(CCampaignTest, LikesApplyTheRewardGroupsInRange) {
    CUnitDefinition& hero = *m_database.units["主人公"];
    auto group = [&](int32_t level, const CCommand& reward) {
        auto actions = std::make_unique<CClearActionGroup>();
        actions->actions.push_back(reward);
        // Assigning by level replaces the group, so the later call for level 4 swaps its Skill
        // reward for the Param one.
        hero.EditClearActions()[level] = std::move(actions);
    };
    CCommand skill("Skill");
    skill.AddStringParam("id", "弓術");
    skill.AddIntParam("value", 1);
    for (int32_t level : {1, 2, 3, 4, 5, 6}) group(level, skill);
    CCommand param("Param");
    param.AddStringParam("kind", "Attack");
    param.AddIntParam("value", 200);
    group(4, param);
    // The stored 3 is added to the current 2, giving 5. Groups above 2 and up to 5 apply; group 2
    // itself is not granted again. The attack reward of 200 at level 4 stops at 99.
    m_play.GetUnitState("主人公").likeNow = 2;
    m_share.unitLikes["主人公"] = 3;
    m_play.LoadUnitLike();
    EXPECT_EQ(m_play.GetUnitState("主人公").likeNow, 5);
    EXPECT_EQ(m_play.GetUnitState("主人公").skills["弓術"], 2); // groups 3 and 5 (4 is the Param)
    EXPECT_EQ(m_play.GetUnitState("主人公").attack, 99);
    // A huge like from a file visits the few groups, not every level.
    m_share.unitLikes["主人公"] = kIntMax;
    m_play.LoadUnitLike();
    EXPECT_EQ(m_play.GetUnitState("主人公").likeNow, kIntMax);
    EXPECT_EQ(m_play.GetUnitState("主人公").skills["弓術"], 3);
    m_play.SaveUnitLike();
    EXPECT_EQ(m_share.GetUnitLike("家老"), 0);
    EXPECT_EQ(m_share.GetUnitLike("主人公"), kIntMax);
}

TEST_F(CCampaignTest, EventBonusAndMissionProgress) {
    m_play.SetEventClear("開幕");
    m_play.turn = 3;
    // A repeated event clear reports turn 3, the turn of the repeat. Missions below differ: 初陣
    // cleared on turn 3 and again on turn 4 keeps 3, and the repeat leaves lastClearMission alone.
    m_play.SetEventClear("開幕");
    EXPECT_EQ(m_play.GetEventClearTurn("開幕"), 3);
    m_play.CancelEventClear("結末");
    EXPECT_FALSE(m_play.IsEventClear("結末"));
    EXPECT_EQ(m_play.GetEventClearCount(""), 0);
    // The list counts cleared events once each, so the doubled id adds 1 and the uncleared 結末 adds
    // none.
    EXPECT_EQ(m_play.GetEventClearCount("開幕,開幕,結末"), 1);
    EXPECT_TRUE(m_share.IsEventMarked("開幕"));
    m_play.SetMissionClear("初陣");
    m_play.turn = 4;
    m_play.SetMissionClear("初陣");
    m_play.lastClearMission = "x";
    m_play.SetMissionClear("初陣");
    EXPECT_EQ(m_play.GetMissionClearTurn("初陣"), 3);
    EXPECT_EQ(m_play.lastClearMission, "x");
    // A mission is new during the turn of its entry and just for its own type; on turn 5 the mark
    // is gone.
    m_play.SetMissionEntry("攻城");
    EXPECT_TRUE(m_play.IsMissionNew("攻城", kMissionQuest));
    EXPECT_FALSE(m_play.IsMissionNew("攻城", kMissionShop));
    m_play.turn = 5;
    EXPECT_FALSE(m_play.IsMissionNew("攻城", kMissionQuest));
    m_play.SetBonusClear("天佑", true);
    EXPECT_DOUBLE_EQ(m_play.allPowerRate, 1.5);
    // Taking the bonus back clears its flag but does not undo the power rate it granted.
    m_play.SetBonusClear("天佑", false);
    EXPECT_FALSE(m_play.IsBonusGet("天佑"));
    EXPECT_DOUBLE_EQ(m_play.allPowerRate, 1.5);
    EXPECT_EQ(BoxCodes([&] { m_play.SetEventClear("幻"); }).substr(0, 5), "40055");
}

TEST_F(CCampaignTest, SelectionAndStart) {
    m_play.SetSelectMission("初陣");
    m_play.AddMissionMember("主人公");
    m_play.AddMissionMember("家老");
    // Members are unique, and removing an absent one is an error as well. With one member left,
    // index 1 is already out of range.
    EXPECT_EQ(BoxCodes([&] { m_play.AddMissionMember("家老"); }), "40041-4382");
    m_play.RemoveMissionMember("家老");
    EXPECT_EQ(BoxCodes([&] { m_play.RemoveMissionMember("家老"); }), "40041-4405");
    EXPECT_EQ(BoxCodes([&] { m_play.GetSelectMissionUnitKind(1); }), "40041-4429");
    m_play.AddMissionMember("家老");
    m_play.GetUnitState("家老").skills = {{"剣術", 2}};
    std::map<std::string, int32_t> totals;
    m_play.GetTotalSkill(totals);
    // Skills add up over the members: 2 from 家老 and 3 from 主人公 meet a need of exactly 5.
    EXPECT_EQ(totals["剣術"], 5);
    CMissionNeeds needs;
    needs.needSkills = {{"剣術", 5}};
    needs.needUnits = {"家老"};
    m_play.player.money = 0;
    EXPECT_TRUE(m_play.IsSelectMissionRunnable(needs));
    needs.needSkills["築城"] = 1;
    EXPECT_FALSE(m_play.IsSelectMissionRunnable(needs));
    m_play.player.actionPointNow = 1;
    needs.type = kMissionEvent;
    // The needs still ask for 築城, which made the runnable check fail, yet the start goes through:
    // callers have to ask IsSelectMissionRunnable first. An event mission leaves its members
    // unused. The second start fails because the single action point is spent.
    m_play.StartSelectMission(needs);
    EXPECT_FALSE(m_play.GetUnitState("家老").used);
    EXPECT_EQ(BoxCodes([&] { m_play.StartSelectMission(needs); }), "40041-4592");
    m_play.player.actionPointNow = 1;
    needs.type = kMissionQuest;
    needs.needMoney = 10;
    // The missing money is reported after the members are marked used, as the next line shows, so
    // a box here does not mean an untouched state.
    EXPECT_EQ(BoxCodes([&] { m_play.StartSelectMission(needs); }), "40041-4613");
    EXPECT_TRUE(m_play.GetUnitState("家老").used);
    EXPECT_EQ(BoxCodes([&] { m_play.AddMissionMember("家老"); }), "40041-4380");
    // Selecting a mission, even the same one again, starts with an empty member list.
    m_play.SetSelectMission("初陣");
    EXPECT_TRUE(m_play.selectMissionUnits.empty());
}
} // namespace
