/*
 * Drives the script built-ins for units and countries through expression text and compares the
 * text that comes back. Run checks a list of expressions against their expected results, while
 * Eval runs a single one, often just for its effect on the play. Some checks then read m_play
 * directly, which shows that a change reached the stored state and not just the script's answer.
 * The calls in a test share one play, so their order matters: later expectations build on earlier
 * changes.
 */
#include "GameApiFixture.h"

#include "script/runtime/CScriptEnvironment.h"

namespace {

using FamilyTest = CGameApiTest;

// Out-of-range indexes do not all answer alike. 主人公 has two skills, so index 2 and index -1 give a
// box, but an equip index of -1 gives an empty text and a search for a skill the unit lacks gives
// -1.
TEST_F(FamilyTest, UnitQueries) {
    Run({
        {"GetUnitName(\"\")", "\"\""},
        {"GetUnitNameRuby(\"\")", "box 40055-597"},
        {"GetUnitName(\"影\")", "\"シャドウ\""},
        {"GetUnitCountry(\"影\")", "\"青国\""},
        {"GetUnitPowerMax(\"主人公\")", "100"},
        {"GetUnitBaseAttack(\"主人公\")", "12"},
        {"GetUnitSkillNum(\"主人公\")", "2"},
        {"GetUnitSkillKind(\"主人公\", 0)", "\"弓術\""},
        {"GetUnitSkillLevel(\"主人公\", 1)", "3"},
        {"GetUnitSkillKind(\"主人公\", 2)", "box 40218-1825"},
        {"GetUnitSkillLevel(\"主人公\", -1)", "box 40218-1849"},
        {"GetUnitSkillIndex(\"主人公\", \"剣術\")", "1"},
        {"GetUnitSkillIndex(\"主人公\", \"槍術\")", "-1"},
        {"GetUnitTechKind(\"主人公\", 9)", "box 40218-1655"},
        {"GetUnitAbilityKind(\"主人公\", -1)", "box 40218-1721"},
        {"GetUnitEquipKind(\"主人公\", -1)", "\"\""},
        {"GetUnitEquipKind(\"主人公\", 0)", "\"薬草\""},
        {"GetUnitClearAction(\"主人公\", 99, 0)", "box 40218-1100"},
        {"GetUnitClearActionNum(\"主人公\", 99)", "0"},
        {"GetUnitLikeMax(\"主人公\")", "0"},
        {"IsUnitPurge(\"主人公\", true)", "false"},
        {"IsUnitPurge(\"主人公\", false)", "box 40055-597"},
        {"GetUnitPowerNow(\"誰\")", "box 40041-4708"},
    });
}

TEST_F(FamilyTest, UnitChangesReachThePlay) {
    // The add ends at the upper limit 99 and the subtraction below at 0, so both ends of the range
    // are held when the value is stored.
    Eval("UnitAttackAdd(\"主人公\", 200)");
    EXPECT_EQ(m_play.GetUnitState("主人公").attack, 99);
    Eval("UnitCriticalAdd(\"主人公\", -500)");
    EXPECT_EQ(m_play.GetUnitState("主人公").critical, 0);
    Eval("UnitPowerNowAdd(\"主人公\", -30)");
    EXPECT_EQ(m_play.GetUnitState("主人公").powerNow, 70);
    // True stores 2 and not 1, because the value counts turn starts; the next test steps it down.
    Eval("UnitStateDown(\"主人公\", true)");
    EXPECT_EQ(m_play.GetUnitState("主人公").down, 2);
    EXPECT_EQ(Eval("IsUnitDown(\"主人公\")"), "true");
    // Removing returns the name of the item taken and leaves the slot empty. A slot with nothing
    // to take, such as 7, gives an empty text and no box.
    EXPECT_EQ(Eval("GetUnitEquipRemove(\"主人公\", 0)"), "\"薬草\"");
    EXPECT_EQ(Eval("GetUnitEquipKind(\"主人公\", 0)"), "\"\"");
    EXPECT_EQ(Eval("GetUnitEquipRemove(\"主人公\", 7)"), "\"\"");
    // Favorite 6 is cut to 2 when it is stored, not when it is read: adding -3 then gives 2 - 3 =
    // -1, where a stored 6 would have given 3.
    Run({
        {"SetUnitFavorite(\"主人公\", 6)", "void"},
        {"GetUnitFavorite(\"主人公\")", "2"},
        {"UnitFavoriteAdd(\"主人公\", -3)", "void"},
        {"GetUnitFavorite(\"主人公\")", "-1"},
        {"UnitPowerMaxSet(\"主人公\", 20000)", "void"},
        {"GetUnitPowerMax(\"主人公\")", "20000"},
        {"UnitPowerRecoverFull(\"主人公\")", "void"},
        {"GetUnitPowerNow(\"主人公\")", "20000"},
        {"UnitSlotAdd(\"主人公\", 0)", "box 40041-2872"},
        {"GetSaveUnitLike(\"誰\")", "0"},
    });
    // In play mode 2 the same call is capped at 9999, though 20000 was accepted before. Lowering
    // the maximum leaves the current power alone, so it stays at 20000, above the new maximum.
    m_play.player.playMode = 2;
    Run({{"UnitPowerMaxSet(\"主人公\", 20000)", "void"}, {"GetUnitPowerMax(\"主人公\")", "9999"},
         {"GetUnitPowerNow(\"主人公\")", "20000"}});
}

// Down for true lasts through one turn start of the unit's country.
TEST_F(FamilyTest, ADownedUnitStandsUpAfterTwoTurnStarts) {
    // Recovery runs per country, so the unit has to belong to 青国 before the calls below can reach
    // it.
    Eval("CountryUnitAdd(\"青国\", \"弓兵\")");
    Eval("UnitStateDown(\"弓兵\", true)");
    m_play.RecoverCountryUnits(m_play.GetCountryState("青国"));
    EXPECT_EQ(Eval("IsUnitDown(\"弓兵\")"), "true");
    m_play.RecoverCountryUnits(m_play.GetCountryState("青国"));
    EXPECT_EQ(Eval("IsUnitDown(\"弓兵\")"), "false");
}

// Sums of unchecked counters and likes saturate instead of overflowing.
TEST_F(FamilyTest, CounterAndLikeSumsSaturate) {
    for (const char* name : {"UnitSortieAdd", "UnitDiedAdd", "UnitDestroyAdd", "UnitTouchAdd", "UnitLikeAdd"}) {
        const std::string unit = "(\"主人公\", 2147483647)";
        Eval(std::string(name) + unit);
        // The second call is the one that would pass the 32-bit limit, as the first can already
        // bring the counter to 2147483647.
        Eval(std::string(name) + unit);
    }
    const CUnitState& state = m_play.GetUnitState("主人公");
    for (int32_t value : {state.sortieCount, state.diedCount, state.destroyCount, state.touchCount, state.likeNow}) {
        EXPECT_EQ(value, 2147483647);
    }
    // One call is enough here, since 剣術 already stands at level 3 and 3 + 2147483647 is over the
    // limit.
    Eval("UnitSkillAdd(\"主人公\", \"剣術\", 2147483647)");
    EXPECT_EQ(m_play.GetUnitState("主人公").skills.at("剣術"), 2147483647);
}

TEST_F(FamilyTest, CountriesAndTeams) {
    Run({
        {"GetCountryName(\"赤国\")", "\"赤の国\""},
        {"GetCountryNameRuby(\"赤国\")", "\"(赤の国/あかのくに)\""},
        {"GetCountryFlag_Map(\"赤国\")", "path Image\\Title\\Star.png"},
        {"GetCountryFocusPosX(\"青国\")", "480"},
        {"GetCountryRelation(\"緑国\")", "\"友好\""},
        {"GetCountryUnitNum(\"青国\")", "1"},
        {"GetCountryUnitID(\"青国\", 0)", "\"影\""},
        {"GetCountryUnitID(\"青国\", 1)", "box 40218-262"},
        {"GetCountryCityID(\"青国\", 2)", "\"白浜\""},
        {"GetCountryCityID(\"青国\", 3)", "box 40218-263"},
        {"GetCountryCityNum(\"赤国\") == GetCityNum(\"赤国\")", "true"},
        {"IsCountryHaveUnit(\"青国\", \"影\")", "true"},
        {"GetCountryName(\"無い国\")", "box 40055-614"},
        {"CountryRelationSet(\"青国\", \"親友\")", "box 40059-1538"},
        {"CountryPowerRateSet(\"青国\", 0.0)", "box 40041-1527"},
    });
    Eval("CountryUnitAdd(\"赤国\", \"影\")");
    EXPECT_EQ(Eval("GetUnitCountry(\"影\")"), "\"赤国\"");
    EXPECT_EQ(Eval("IsHaveUnit(\"影\")"), "true");
    EXPECT_EQ(Eval("Share_IsMarkUnit(\"影\")"), "true");
    // The call names 緑国 although the unit is in 赤国, and the unit still ends up without a country.
    Eval("CountryUnitRemove(\"緑国\", \"影\")");
    EXPECT_EQ(Eval("GetUnitCountry(\"影\")"), "\"無所属\"");
    // The refused rate of 0.0 leaves the old 1.0 in place, which is why adding 1.0 gives exactly
    // 2.0.
    Run({
        {"CountryPowerRateSet(\"青国\", 0.0)", "box 40041-1527"},
        {"GetCountryPowerRate(\"青国\")", "float 1.000000"},
        {"CountryPowerRateAdd(\"青国\", 1.0)", "void"},
        {"GetCountryPowerRate(\"青国\")", "float 2.000000"},
        {"SetCountryMainCityID(\"赤国\", \"\")", "void"},
        {"GetCountryMainCityID(\"赤国\")", "\"\""},
        {"CountryActivate(\"青国\", false)", "void"},
        {"IsCountryActive(\"青国\")", "false"},
    });
}

// The level conditions run with the calling scene's built-ins: a level is
// taken when its condition gives true, in ascending order; a non-bool
// answer raises nothing.
TEST_F(FamilyTest, BattleLevelConditionsSeeTheScenesBuiltins) {
    CCountryDefinition& country = s_database->GetCountry("青国");
    // The country is a reference into the database, so the edits below change the definition
    // itself and must be undone at the end. The checks in between use EXPECT, which carries on
    // after a failure, so the restoring line is still reached.
    const auto saved = country.levelConditions;
    CScriptEnvironment environment(&m_host, &m_host);
    country.levelConditions.clear();
    country.levelConditions[2] = CompileExpressionText(environment, "GetMoney() >= 100", false);
    country.levelConditions[3] = CompileExpressionText(environment, "GetTurn() >= 5", false);
    country.levelConditions[4] = CompileExpressionText(environment, "7", false);
    // Each row pairs {money, turn} with {wanted level, unused 0}. With 0 money on turn 5 the
    // answer is 3 although the condition for level 2 fails, so a level does not depend on the one
    // below it. Level 4 is never wanted because its condition gives 7, not a bool.
    const std::pair<int32_t, int32_t> moneyTurn[][2] = {{{0, 1}, {1, 0}}, {{100, 1}, {2, 0}}, {{100, 5}, {3, 0}},
                                                        {{0, 5}, {3, 0}}};
    for (const auto& [given, want] : moneyTurn) {
        m_play.player.money = given.first;
        m_play.turn = given.second;
        EXPECT_EQ(Eval("GetCountryBattleLevel(\"青国\")"), std::to_string(want.first)) << given.first << " " << given.second;
    }
    country.levelConditions = saved;
    EXPECT_EQ(Eval("GetCountryBattleLevel(\"緑国\")"), "1");
}

} // namespace
