/*
 * Runs script expressions for cities, spots, routes, missions and skill totals against one play
 * and compares each printed answer or error box. SetUp puts bare records into the shared
 * definitions and matching states into m_play. The rows of a Run table share that play and go from
 * top to bottom, so a setter's row changes what later rows read. Between tables the tests change
 * m_play directly, mostly to move the turn or record progress.
 */
#include "GameApiFixture.h"

#include <memory>

namespace {

// The sample data has no map yet: two cities on three spots with one
// route, and two missions, added to the definitions with their states.
class PlaceMissionTest : public CGameApiTest {
protected:
    template <class Record>
    static void Define(CDefinitionTable<Record>& table, const std::string& id) {
        // Indexing inserts an empty slot for a new id, and only an empty slot gets a record. An id
        // already in the shared table keeps its record, so repeating SetUp for each test replaces
        // nothing. A new record has only its id set.
        std::unique_ptr<Record>& slot = table[id];
        if (!slot) slot = std::make_unique<Record>();
        slot->id = id;
    }

    void SetUp() override {
        CGameApiTest::SetUp();
        for (const char* city : {"赤都", "青都"}) Define(s_database->cities, city);
        for (const char* spot : {"s1", "s2", "s3"}) Define(s_database->spots, spot);
        Define(s_database->routes, "r1");
        for (const char* mission : {"m1", "m2"}) Define(s_database->missions, mission);
        CCityState red;
        red.productMoney = 300;
        red.productNeed = 2;
        red.wallMax = 50;
        red.wallNow = 10;
        // The whole state is assigned before SetCityCountry, because assigning it afterwards would
        // overwrite the owner.
        m_play.cities["赤都"] = red;
        m_play.cities["青都"] = CCityState();
        m_play.SetCityCountry("赤都", "青国");
        m_play.SetCityCountry("青都", "青国");
        // The second character decides: "s2" starts hidden, "s1" and "s3" visible.
        for (const char* spot : {"s1", "s2", "s3"}) m_play.spots[spot].visible = spot[1] != '2';
        m_play.routes["r1"].visible = false;
    }
};

TEST_F(PlaceMissionTest, CityStatesAndTheirChanges) {
    // Both cities start with 青国, so once 赤都 goes to the player's 赤国 the count of 3 is 青都 plus two
    // sample cities, and index 3 is the first out of range. Money saturates at 2147483647 but may
    // go negative: two subtractions of 2147483647 lead through 0 to -2147483647. The wall stops at
    // 0 (10 - 11), yet a negative subtraction raises it past wallMax 50. An unknown city gives
    // different boxes for reading and for changing.
    Run({
        {"GetCityCountry(\"赤都\")", "\"青国\""},
        {"GetCityProductMoney(\"赤都\")", "300"},
        {"GetCityProductNeed(\"赤都\")", "2"},
        {"GetCityProductElapse(\"赤都\")", "0"},
        {"GetCityWallMax(\"赤都\")", "50"},
        {"GetCityWallNow(\"赤都\")", "10"},
        {"IsHadCity(\"赤都\")", "false"},
        {"GetCityCountry(\"黄都\")", "box 40041-4739"},
        {"CityCountrySet(\"赤都\", \"赤国\")", "void"},
        {"GetCityCountry(\"赤都\")", "\"赤国\""},
        {"IsHadCity(\"赤都\")", "true"},
        {"IsHaveCity(\"赤都\")", "true"},
        {"GetCountryCityNum(\"青国\")", "3"},
        {"GetCountryCityID(\"青国\", 0)", "\"青港\""},
        {"GetCountryCityID(\"青国\", 1)", "\"青都\""},
        {"GetCountryCityID(\"青国\", 2)", "\"白浜\""},
        {"GetCountryCityID(\"青国\", 3)", "box 40218-263"},
        {"CityMoneySet(\"赤都\", 2147483600)", "void"},
        {"CityMoneyAdd(\"赤都\", 2147483647)", "void"},
        {"GetCityProductMoney(\"赤都\")", "2147483647"},
        {"CityMoneyAdd(\"赤都\", -2147483647)", "void"},
        {"CityMoneyAdd(\"赤都\", -2147483647)", "void"},
        {"GetCityProductMoney(\"赤都\")", "-2147483647"},
        {"CityWallSub(\"赤都\", 11)", "void"},
        {"GetCityWallNow(\"赤都\")", "0"},
        {"CityWallSub(\"赤都\", -2147483647)", "void"},
        {"CityWallSub(\"赤都\", -2147483647)", "void"},
        {"GetCityWallNow(\"赤都\")", "2147483647"},
        {"CityMoneySet(\"黄都\", 1)", "box 40055-622"},
    });
}

// The field changes the city's play state, never the shared definition,
// so a new play starts from the definition again.
TEST_F(PlaceMissionTest, ABattleFieldChangeStaysInThePlay) {
    Run({{"CityBattleFieldChange(\"赤都\", \"山道\")", "void"}, {"CityBattleFieldChange(\"黄都\", \"山道\")", "box 40055-622"}});
    EXPECT_EQ(m_play.GetCityState("赤都").battleField, "山道");
    // The other city keeps its empty field, so the change reaches only the named one.
    EXPECT_EQ(m_play.GetCityState("青都").battleField, "");
}

TEST_F(PlaceMissionTest, SpotAndRouteVisibility) {
    // Each flag is read before and after its change, in both directions. Unknown spots and routes
    // end in boxes with different codes.
    Run({
        {"IsSpotVisible(\"s1\")", "true"},
        {"IsSpotVisible(\"s2\")", "false"},
        {"MapSpotShow(\"s1\", false)", "void"},
        {"IsSpotVisible(\"s1\")", "false"},
        {"IsRouteVisible(\"r1\")", "false"},
        {"MapRouteShow(\"r1\", true)", "void"},
        {"IsRouteVisible(\"r1\")", "true"},
        {"IsSpotVisible(\"s9\")", "box 40041-4747"},
        {"MapRouteShow(\"r9\", true)", "box 40041-4755"},
    });
}

TEST_F(PlaceMissionTest, MissionProgress) {
    // The entry records the current turn, still 1 in a new play, so it must come before the turn
    // moves to 4; the elapse is then 4 - 1 = 3.
    m_play.SetMissionEntry("m1");
    m_play.turn = 4;
    // A mission not entered or not cleared has elapse -1, which passes a test for -1 but not for
    // 0. In the id lists a repeated id counts once and a space after the comma is ignored. The
    // clear counter accepts an id without a definition, starting at 0, while IsMissionEntry gives
    // a box for one.
    Run({
        {"IsMissionEntry(\"m1\")", "true"},
        {"IsMissionEntry(\"m2\")", "false"},
        {"GetMissionEntryTurn(\"m1\")", "1"},
        {"GetMissionEntryElapse(\"m1\")", "3"},
        {"GetMissionEntryElapse(\"m2\")", "-1"},
        {"GetMissionEntryCount(\"\")", "0"},
        {"GetMissionEntryCount(\"m1,m2\")", "1"},
        {"GetMissionEntryCount(\"m1, m1\")", "1"},
        {"IsMissionClear(\"m1\")", "false"},
        {"GetMissionClearTurn(\"m1\")", "-1"},
        {"GetMissionClearElapse(\"m1\")", "-1"},
        {"IsMissionClearElapse(\"m1\", -1)", "true"},
        {"IsMissionClearElapse(\"m1\", 0)", "false"},
        {"IsMissionEntry(\"m9\")", "box 40055-726"},
        {"GetMissionClear(\"誰も知らない\")", "0"},
        {"MissionClearAdd(\"誰も知らない\")", "void"},
        {"GetMissionClear(\"誰も知らない\")", "1"},
    });
    // Clearing at turn 4 and then moving to 6 gives elapse 2; in the other order the clear turn
    // would be 6.
    m_play.SetMissionClear("m1");
    m_play.turn = 6;
    Run({
        {"GetMissionClearTurn(\"m1\")", "4"},
        {"GetMissionClearElapse(\"m1\")", "2"},
        {"IsMissionClearElapse(\"m1\", 2)", "true"},
        {"IsMissionClearElapse(\"m1\", 3)", "false"},
        {"GetMissionClearCount(\"m2,m1\")", "1"},
    });
}

// The totals of the chosen units, per skill, ordered by skill id.
TEST_F(PlaceMissionTest, SelectionAndSkillTotals) {
    // With nothing selected, the empty id matches as the selected mission and index 0 is already
    // out of range.
    Run({{"GetTotalSkillNum()", "0"}, {"GetTotalSkillKind(0)", "box 40218-3370"}, {"IsSelectMission(\"\")", "true"}});
    m_play.SetSelectMission("m1");
    m_play.AddMissionMember("主人公");
    m_play.AddMissionMember("家老");
    // The two members give three skills, so valid indexes are 0 to 2; both 3 and -1 end in a box.
    // Asking by kind for a skill neither member has gives 0 instead.
    Run({
        {"IsSelectMission(\"m1\")", "true"},
        {"IsSelectMission(\"m2\")", "false"},
        {"IsSelectMissionUnit(\"家老\")", "true"},
        {"IsSelectMissionUnit(\"影\")", "false"},
        {"GetTotalSkillNum()", "3"},
        {"GetTotalSkillKind(0)", "\"弓術\""},
        {"GetTotalSkillLevel(0)", "3"},
        {"GetTotalSkillKind(1)", "\"剣術\""},
        {"GetTotalSkillLevel(1)", "3"},
        {"GetTotalSkillKind(2)", "\"魔導\""},
        {"GetTotalSkillLevel(2)", "1"},
        {"GetTotalSkillKind(3)", "box 40218-3370"},
        {"GetTotalSkillLevel(-1)", "box 40218-3394"},
        {"GetTotalSkillLevelByKind(\"魔導\")", "1"},
        {"GetTotalSkillLevelByKind(\"槍術\")", "0"},
    });
}

} // namespace
