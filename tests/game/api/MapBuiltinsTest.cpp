#include "GameApiFixture.h"

#include "decor/CDecorNode.h"
#include "script/value/CFunctionRef.h"

#include <memory>

namespace {

// The sample map: six cities on eight spots in the groups 西方 and 東方, and
// eight routes (ids from their ends, one named 帰り船; 青都_緑都 hidden).
using MapTest = CGameApiTest;

TEST_F(MapTest, CitiesReadTheirSpotsAndDefinitions) {
    Run({
        {"GetCitySpot(\"青港\")", "\"青港\""},
        {"GetCitySpot(\"赤砦\")", "\"赤砦\""},
        {"GetCityBattleField(\"赤砦\")", "\"森林\""},
        {"GetCityName(\"赤砦\")", "\"赤の砦\""},
        {"GetCityName(\"青港\")", "\"青の港\""},
        {"GetCityIcon(\"赤都\")", "path "},
        {"GetCityImage(\"山村\")", "@Window"},
        {"String(GetCityImage(\"山村\"))", "\"@Window(frame=\"forest\")\""},
        {"GetCitySymbol(\"青港\")", "@Port"},
        {"GetCityPosX(\"緑都\")", "640"},
        {"GetCityPosY(\"緑都\")", "420"},
        {"IsCityVisible(\"緑都\")", "true"},
        {"IsCityInvadable(\"緑都\")", "true"},
        {"GetCitySpot(\"黄都\")", "box 40055-622"},
        {"GetCityName(\"黄都\")", "box 40055-622"},
        {"GetCityBattleField(\"黄都\")", "box 40055-622"},
        {"IsCityVisible(\"黄都\")", "box 40055-622"},
    });
}

// The field a script gives the city is the one read back; the next play
// starts from the definition's again.
TEST_F(MapTest, ABattleFieldChangeIsReadBackFromThePlay) {
    Run({
        {"GetCityBattleField(\"赤都\")", "\"草原\""},
        {"CityBattleFieldChange(\"赤都\", \"森林\")", "void"},
        {"GetCityBattleField(\"赤都\")", "\"森林\""},
        {"GetCityBattleField(\"青都\")", "\"草原\""},
    });
    EXPECT_EQ(s_database->GetCity("赤都").battleField, "草原");
    m_play.NewGame(*s_database, m_share);
    Run({{"GetCityBattleField(\"赤都\")", "\"草原\""}});
}

// Invadable and visible answer alike for every city, whatever its spot shows.
TEST_F(MapTest, InvadableIsVisible) {
    for (bool shown : {true, false}) {
        for (const auto& [id, city] : s_database->cities) {
            m_play.GetSpotState(city->spot).visible = shown;
            const std::string call = "(\"" + id + "\")";
            const char* want = shown ? "true" : "false";
            Run({{("IsCityVisible" + call).c_str(), want}, {("IsCityInvadable" + call).c_str(), want}});
        }
    }
}

// Direct neighbours over visible routes whose far city's spot is visible,
// each once, ordered by id (bytes: 山 before 赤, 青 before 緑).
TEST_F(MapTest, LinkedCities) {
    Run({
        {"GetCityLinkNum(\"赤都\")", "3"},
        {"GetCityLinkID(\"赤都\", 0)", "\"黒森\""},
        {"GetCityLinkID(\"赤都\", 1)", "\"山村\""},
        {"GetCityLinkID(\"赤都\", 2)", "\"赤砦\""},
        {"GetCityLinkID(\"赤都\", 3)", "box 40218-2480"},
        {"GetCityLinkID(\"赤都\", -1)", "box 40218-2480"},
        // 青港 is reached twice (青都_青港 and 帰り船); 青都_緑都 is hidden.
        {"GetCityLinkNum(\"青都\")", "2"},
        {"GetCityLinkID(\"青都\", 0)", "\"山村\""},
        {"GetCityLinkID(\"青都\", 1)", "\"青港\""},
        {"MapRouteShow(\"青都_緑都\", true)", "void"},
        {"GetCityLinkNum(\"青都\")", "3"},
        {"GetCityLinkID(\"青都\", 2)", "\"緑都\""},
        // A hidden spot hides its city from its neighbours.
        {"MapSpotShow(\"山村\", false)", "void"},
        {"GetCityLinkNum(\"赤都\")", "2"},
        {"GetCityLinkID(\"赤都\", 0)", "\"黒森\""},
        {"GetCityLinkID(\"赤都\", 1)", "\"赤砦\""},
        {"GetCityLinkNum(\"山村\")", "3"},
        {"GetCityLinkNum(\"黄都\")", "box 40055-622"},
    });
}

TEST_F(MapTest, SpotsReadTheirDefinitions) {
    Run({
        {"GetSpotName(\"古戦場\")", "\"古戦場\""},
        {"GetSpotName(\"赤都\")", "\"赤都\""},
        {"GetSpotNameRuby(\"赤砦\")", "\"(赤の砦/あかのとりで)\""},
        {"GetSpotNameRuby(\"緑村\")", "\"緑の村\""},
        {"GetSpotLogo(\"赤都\")", "path "},
        {"GetSpotIcon(\"赤都\")", "path "},
        {"GetSpotAreaIcon(\"青都\")", "path Image\\Title\\Star.png"},
        {"GetSpotAreaIcon(\"赤都\")", "path Image\\Title\\Ball.png"},
        {"GetSpotImage(\"山村\")", "@Window"},
        {"GetSpotMissionImage(\"山村\")", "path Image\\Title\\Half.png"},
        {"GetSpotMissionImage(\"赤都\")", "path Image\\Title\\Card.png"},
        {"GetSpotSymbol(\"古戦場\")", "@Ruin"},
        {"GetSpotPosX(\"緑村\")", "820"},
        {"GetSpotPosY(\"緑村\")", "360"},
        {"GetSpotCity(\"赤都\")", "\"赤都\""},
        {"GetSpotCity(\"古戦場\")", "\"\""},
        {"IsSpotVisible(\"古戦場\")", "false"},
        {"GetSpotName(\"黄村\")", "box 40055-581"},
        {"GetSpotCity(\"黄村\")", "box 40055-581"},
    });
}

TEST_F(MapTest, RoutesReadTheirDefinitions) {
    Run({
        {"GetRouteCity1(\"帰り船\")", "\"青港\""},
        {"GetRouteCity2(\"帰り船\")", "\"青都\""},
        {"GetRouteCity1(\"赤都_赤砦\")", "\"赤都\""},
        {"GetRouteSymbol(\"赤都_赤砦\")", "false"},
        {"GetRouteSymbol(\"赤都_山村\")", "path Image\\Title\\Star.png"},
        {"GetRouteSymbol(\"山村_青都\")", "@Bridge"},
        {"GetRoutePosX(\"赤都_山村\")", "210"},
        {"GetRoutePosY(\"赤都_山村\")", "225"},
        {"GetRouteDepth(\"山村_青都\")", "1"},
        {"GetRouteDepth(\"赤都_山村\")", "0"},
        {"IsRouteVisible(\"青都_緑都\")", "false"},
        {"GetRouteCity1(\"赤都_緑都\")", "box 40055-589"},
    });
}

// Every spot and route of the group changes; the answer is the first city
// of the group's first route in id order (帰り船 before the 青… routes).
TEST_F(MapTest, MapGroupShowChangesTheGroupOnly) {
    Run({
        {"MapGroupShow(\"西方\", false)", "\"黒森\""},
        {"IsSpotVisible(\"赤都\")", "false"},
        {"IsSpotVisible(\"山村\")", "false"},
        {"IsSpotVisible(\"青都\")", "true"},
        {"IsRouteVisible(\"赤都_山村\")", "false"},
        {"IsRouteVisible(\"山村_青都\")", "true"},
        {"MapGroupShow(\"東方\", true)", "\"青港\""},
        {"IsRouteVisible(\"青都_緑都\")", "true"},
        // Spots and routes of no group form the group "".
        {"MapGroupShow(\"\", true)", "\"山村\""},
        {"IsSpotVisible(\"古戦場\")", "true"},
        {"IsSpotVisible(\"赤砦\")", "false"},
    });
}

// A group without routes changes its spots and answers "" (it used to end
// the game in the route lookup); a group of nothing changes nothing.
TEST_F(MapTest, AGroupWithoutRoutesAnswersEmpty) {
    auto island = std::make_unique<CSpotDefinition>();
    island->id = "孤島";
    island->group = "離島";
    s_database->spots["孤島"] = std::move(island);
    m_play.spots["孤島"].visible = false;
    const std::map<std::string, CRouteState> routes = m_play.routes;
    Run({
        {"MapGroupShow(\"離島\", true)", "\"\""},
        {"IsSpotVisible(\"孤島\")", "true"},
        {"MapGroupShow(\"北方\", false)", "\"\""},
        {"IsSpotVisible(\"孤島\")", "true"},
        {"IsSpotVisible(\"赤都\")", "true"},
    });
    for (const auto& [id, state] : routes) EXPECT_EQ(m_play.routes[id].visible, state.visible);
    s_database->spots.erase("孤島");
    m_play.spots.erase("孤島");
}

// The reload reads a file of the definitions folder into the play; a name
// that leads outside the data folder is a load error and changes nothing.
// 山村 came to 赤国 with the player's other cities when the fixture made it
// the player's country.
TEST_F(MapTest, ReLoadCityFile) {
    Run({
        {"GetCityCountry(\"山村\")", "\"赤国\""},
        {"GetCityProductMoney(\"山村\")", "10"},
        {"ReLoadCityFile(\"..\\\\..\\\\..\\\\City.txt\")", "box 40055-1011"},
        {"ReLoadCityFile(\"NoSuch.txt\")", "box 40055-1011"},
        {"GetCityCountry(\"山村\")", "\"赤国\""},
        {"GetCityProductMoney(\"山村\")", "10"},
        {"ReLoadCityFile(\"CityReload.txt\")", "void"},
        {"GetCityCountry(\"山村\")", "\"赤国\""},
        {"GetCityProductMoney(\"山村\")", "30"},
        {"GetCityWallMax(\"山村\")", "50"},
    });
}

// A decor that keeps the commands sent to it.
class CCommandLog : public CDecorNode {
public:
    explicit CCommandLog(std::vector<std::string>& log) : m_log(log) {}
    void Command(const CCommand& command) override {
        const CCommandParam* city = command.FindParam("city");
        m_log.push_back(command.GetName() + " " + (city ? city->GetValue()->GetString() : std::string()));
    }

private:
    std::vector<std::string>& m_log;
};

class CRootHost : public CGameTestHost {
public:
    CDecor* GetRootDecor() override { return &root; }
    CDecorNode root;
};

// Each visible spot but the named one, in id order, gets "UpdateFlag" with
// its id; a hidden spot named sends to every visible one.
TEST_F(MapTest, UpdateCitySpotTellsTheFlags) {
    CRootHost host;
    std::vector<std::string> log;
    host.root.AddChild("map", new CDecorNode());
    host.root.AddChild("map/flags", new CCommandLog(log));
    const auto update = [&](const char* spot) {
        log.clear();
        (void)CallGameBuiltin(host, "UpdateCitySpot", {MakeStringVariant("map/flags"), MakeStringVariant(spot)});
        return log;
    };
    std::vector<std::string> all;
    for (const auto& [id, spot] : s_database->spots) {
        if (m_play.GetSpotState(id).visible) all.push_back("UpdateFlag " + id);
    }
    ASSERT_EQ(all.size(), 9u); // 古戦場 is hidden
    EXPECT_EQ(update("古戦場"), all);
    std::vector<std::string> allButRed = all;
    std::erase(allButRed, "UpdateFlag 赤都");
    EXPECT_EQ(update("赤都"), allButRed);
    m_play.GetSpotState("緑村").visible = false;
    std::erase(allButRed, "UpdateFlag 緑村");
    EXPECT_EQ(update("赤都"), allButRed);
    Run({{"UpdateCitySpot(\"map\", \"赤都\")", "box 40218-2750"}});
}

} // namespace
