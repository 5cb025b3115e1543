/*
 * Writes small definition texts into a test data tree, runs the map entry handlers over them, and
 * compares the code string that Codes returns and the records left in m_database. The fixture
 * first loads what the map files refer to; ReadMap then goes through spots, fields, cities and
 * routes, because a later kind names records of an earlier one. A fault does not roll the database
 * back, so the case loops clear the maps they fill again. The last test drives ReloadCityFile
 * against a recording play object, where the order or absence of calls is the result.
 */
#include "DefinitionTestSupport.h"

#include "game/defs/CityReload.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"

#include <gtest/gtest.h>

namespace {
// The map files over the basic records: a battle background and field, two
// areas, a kind, a spot background and a map group.
class CMapTest : public CDefinitionTest {
protected:
    // The context holds its own database pointer beside the reference that ReadDefinitionFile is
    // given, so it is set before the first Read. A fatal failure in SetUp makes gtest skip the
    // test body, so no test runs on a half-loaded database.
    void SetUp() override {
        CDefinitionTest::SetUp();
        WriteBasics();
        m_context.database = &m_database;
        WriteDefine("BattlePanel.txt", {"panel id = \"草\""});
        WriteDefine("BattleBack.txt", {"battle_back id = \"空\", 背景 = @Sky()"});
        // The fields are written here but read later, by ReadMap. 原 is three rows of six cells; 林
        // gives nothing but its 基本, so the rest comes from 原.
        WriteDefine("BattleField.txt", {"field id = \"原\", 背景 = \"空\", 基本パネル = \"草\" {", "panel {", "□□□□□□",
                                        "□□□□□□", "□□□□□□", "}", "}",
                                        "field id = \"林\", 基本 = \"原\""});
        // [ID] becomes the entry's own id, so 南 asks for 南.png, and that picture must exist before
        // the read. The base path makes picture names count from the folder where WriteFile puts
        // them.
        WriteDefine("SpotArea.txt", {"#base_path \"../../\"", "spot_area id = \"北\", アイコン = \"p.png\"",
                                     "spot_area id = \"南\", アイコン = \"[ID].png\""});
        WriteFile("南.png", {""});
        WriteDefine("SpotKind.txt", {"spot_kind id = \"城\""});
        WriteDefine("SpotBack.txt", {"#base_path \"../../\"",
                                     "spot_back id = \"野\", ウィンドウ = @W(a = 1), ミッション = \"p.png\", 戦闘 = \"空\""});
        // The order matters: spot back 野 names the battle back 空, and a name that is not loaded
        // yet is a fault, not a forward reference.
        ASSERT_EQ(Codes([&] {
                      LoadBasics(m_database);
                      Read("BattlePanel.txt", OnBattlePanelEntry);
                      Read("BattleBack.txt", OnBattleBackEntry);
                      Read("SpotArea.txt", OnSpotAreaEntry);
                      Read("SpotKind.txt", OnSpotKindEntry);
                      Read("SpotBack.txt", OnSpotBackEntry);
                  }),
                  "ok");
    }
    // A fault is not turned into text here; callers wrap Read in Codes to get the string they
    // compare.
    void Read(const std::string& name, DefinitionEntryHandler handler) {
        ReadDefinitionFile(m_database, DefinePath(name), m_context, handler);
    }
    // The written file stays on disk, so a test can change its surroundings and Read the same
    // lines again, as the route test does with Route.txt.
    std::string ReadLines(const std::string& name, const std::vector<std::string>& lines, DefinitionEntryHandler handler) {
        WriteDefine(name, lines);
        return Codes([&] { Read(name, handler); });
    }
    // Spots "a" to "d", the fields, then `cities` and `routes`.
    std::string ReadMap(const std::vector<std::string>& cities, const std::vector<std::string>& routes) {
        // The result is that of the first step that is not "ok", and the later files are then not
        // read. What the earlier steps stored stays in the database, so a second call needs the
        // spots, groups, fields, cities and routes cleared first or it meets duplicate ids.
        std::vector<std::string> spots = {"map_group id = \"G\""};
        for (const char* id : {"a", "b", "c", "d"})
            spots.push_back(std::string("spot id = \"") + id + "\", 名前 = \"[ID]\", 地域 = \"北\", 種類 = \"城\", 背景 = \"野\"");
        std::string codes = ReadLines("Spot.txt", spots, OnSpotEntry);
        if (codes != "ok") return codes;
        // Fields come before the cities because a city's 戦場 must name a loaded field.
        codes = Codes([&] { Read("BattleField.txt", OnBattleFieldEntry); });
        if (codes != "ok") return codes;
        codes = ReadLines("City.txt", cities, OnCityEntry);
        if (codes != "ok") return codes;
        return ReadLines("Route.txt", routes, OnRouteEntry);
    }
};

// The three references a spot needs, naming records that SetUp has loaded. Cases that test one of
// them spell the references out instead.
const std::string kSpotTail = "地域 = \"北\", 種類 = \"城\", 背景 = \"野\"";

TEST_F(CMapTest, SpotsTakeTheirRubyAreaKindBackAndGroup) {
    ASSERT_EQ(ReadLines("Spot.txt",
                        {"map_group id = \"西\"",
                         "spot id = \"s1\", 名前 = \"[ID]\", " + kSpotTail,
                         "spot id = \"s2\", 名前 = \"港\", ルビ = \"みなと\", x = 5, y = -7, 可視 = true, グループ = \"西\", "
                         "シンボル = @Port(size = 2), " + kSpotTail,
                         "spot id = \"s3\", 名前 = \"村\", ルビ = \"(村/むら)\", " + kSpotTail},
                        OnSpotEntry),
              "ok");
    // Without a ルビ the ruby falls back to the name, which is itself the expanded [ID]; position,
    // visibility and group keep their defaults.
    const CSpotDefinition& first = m_database.GetSpot("s1");
    EXPECT_EQ(first.name, "s1");
    EXPECT_EQ(first.ruby, "s1");
    EXPECT_EQ(first.x, 0);
    EXPECT_FALSE(first.initialState.visible);
    EXPECT_EQ(first.group, "");
    const CSpotDefinition& port = m_database.GetSpot("s2");
    // A plain reading is joined to the name: 港 and みなと give "(港/みなと)". A ルビ already in that form,
    // as for s3, is kept and not wrapped again.
    EXPECT_EQ(port.ruby, "(港/みなと)");
    // ToText writes a command in one normal form, so the blanks around "=" in the source line are
    // gone.
    EXPECT_EQ(port.symbol.ToText(), "@Port(size=2)");
    EXPECT_EQ(port.y, -7);
    EXPECT_TRUE(port.initialState.visible);
    EXPECT_EQ(port.group, "西");
    // The order counts spots from 0 in reading order. The map_group line ahead of them takes no
    // number, so the second spot has 1.
    EXPECT_EQ(port.order, 1);
    EXPECT_EQ(m_database.GetSpot("s3").ruby, "(村/むら)");
    EXPECT_EQ(m_database.spotAreas.at("南")->icon.GetRelativeString(), "南.png");
    EXPECT_EQ(m_database.spotAreas.at("南")->order, 1);
    EXPECT_EQ(m_database.GetSpotBack("野").window.ToText(), "@W(a=1)");
    EXPECT_EQ(m_database.GetSpotBack("野").battle, "空");
}

TEST_F(CMapTest, EachMapFaultHasItsLine) {
    struct Case {
        const char* file;
        std::vector<std::string> lines;
        DefinitionEntryHandler handler;
        const char* codes;
    };
    // The first three cases are duplicates of records that SetUp loaded, which is why one line is
    // enough. The others break one attribute or reference of a new entry at a time, so that no
    // earlier check can answer first.
    const Case cases[] = {
        {"SpotArea.txt", {"spot_area id = \"北\""}, OnSpotAreaEntry, "40063-49"},
        {"SpotKind.txt", {"spot_kind id = \"城\""}, OnSpotKindEntry, "40063-96"},
        {"SpotBack.txt", {"spot_back id = \"野\", 戦闘 = \"空\""}, OnSpotBackEntry, "40063-146"},
        {"SpotBack.txt", {"spot_back id = \"森\", 戦闘 = \"海\""}, OnSpotBackEntry, "40063-161"},
        {"Spot.txt", {"spot id = \"x\", 名前 = \"x\", " + kSpotTail, "spot id = \"x\", 名前 = \"y\", " + kSpotTail},
         OnSpotEntry, "40063-224"},
        {"Spot.txt", {"spot id = \"x\", " + kSpotTail}, OnSpotEntry, "40063-239"},
        {"Spot.txt", {"spot id = \"x\", 名前 = \"x\", 地域 = \"東\", 種類 = \"城\", 背景 = \"野\""}, OnSpotEntry, "40063-265"},
        {"Spot.txt", {"spot id = \"x\", 名前 = \"x\", 地域 = \"北\", 種類 = \"村\", 背景 = \"野\""}, OnSpotEntry, "40063-270"},
        {"Spot.txt", {"spot id = \"x\", 名前 = \"x\", 地域 = \"北\", 種類 = \"城\", 背景 = \"海\""}, OnSpotEntry, "40063-275"},
        // A map group must come before the spot that names it.
        {"Spot.txt", {"spot id = \"x\", 名前 = \"x\", グループ = \"後\", " + kSpotTail, "map_group id = \"後\""},
         OnSpotEntry, "40063-289"},
        {"Spot.txt", {"map_group id = \"g\"", "map_group id = \"g\""}, OnSpotEntry, "40063-310"},
        {"Spot.txt", {"town id = \"x\""}, OnSpotEntry, "40055-1163"},
    };
    for (const Case& c : cases) {
        // The cases reuse the ids "x" and "g"; a record left by an earlier case would turn the
        // next one into a duplicate fault. Areas, kinds and spot backs are kept, since the
        // duplicate and reference cases need them.
        m_database.spots.clear();
        m_database.mapGroups.clear();
        EXPECT_EQ(ReadLines(c.file, c.lines, c.handler), c.codes) << c.lines.front();
        // Besides the code, the message shown must name the file that was being read.
        EXPECT_NE(LastBoxText().find(c.file), std::string::npos) << c.lines.front();
    }
}

TEST_F(CMapTest, CitiesStandOnTheirSpotsAndRoutesLinkThem) {
    // This read is meant to stop at the last route, whose picture is missing. By then the spots,
    // fields, cities and the first two routes are stored, and Route.txt stays on disk for the
    // second try.
    ASSERT_EQ(ReadMap({"city id = \"a\", スポット = \"[ID]\", 所属 = \"赤\", 資金 = 50, 防壁 = 30, 戦場 = \"原\"",
                       "city id = \"b\", スポット = \"b\", 所属 = \"青\", ターン = 3, 戦場 = \"林\"",
                       "city id = \"c\", スポット = \"c\", 所属 = \"青\", 戦場 = \"原\""},
                      {"#base_path \"../../\"",
                       "route １ = \"a\", ２ = \"b\", 可視 = true, グループ = \"G\"",
                       "route id = \"back\", １ = \"b\", ２ = \"a\", 画像 = @Bridge(), x = 1, y = 2, z = 3",
                       "route １ = \"b\", ２ = \"c\", 画像 = \"[ID].png\""}),
              "40047-105");
    // The generated id names the picture: "b_c.png" is not there yet. (The
    // folder listings are read once per load: forget them.)
    WriteFile("b_c.png", {""});
    ClearDefinitionPathCache();
    // The same cities and routes are read again, so the stored ones have to go first. The links
    // sit in the city records and go with them.
    m_database.routes.clear();
    m_database.cities.clear();
    // The spots stay, but each remembers the city standing on it. With the old mark in place, the
    // new city would be refused because its spot is taken.
    for (auto& [id, spot] : m_database.spots) spot->city.clear();
    ASSERT_EQ(ReadLines("City.txt", {"city id = \"a\", スポット = \"[ID]\", 所属 = \"赤\", 資金 = 50, 防壁 = 30, 戦場 = \"原\"",
                                     "city id = \"b\", スポット = \"b\", 所属 = \"青\", ターン = 3, 戦場 = \"林\"",
                                     "city id = \"c\", スポット = \"c\", 所属 = \"青\", 戦場 = \"原\""},
                        OnCityEntry),
              "ok");
    // Route.txt still holds the lines that ReadMap wrote.
    ASSERT_EQ(Codes([&] { Read("Route.txt", OnRouteEntry); }), "ok");
    const CCityDefinition& a = static_cast<const CCityDefinition&>(m_database.GetCity("a"));
    EXPECT_EQ(a.spot, "a");
    EXPECT_EQ(m_database.GetSpot("a").city, "a");
    EXPECT_EQ(m_database.GetSpot("d").city, "");
    EXPECT_EQ(a.initialState.country, "赤");
    EXPECT_EQ(a.initialState.productMoney, 50);
    // City a gives no ターン and gets 1; city b gives 3 and keeps it.
    EXPECT_EQ(a.initialState.productNeed, 1);
    // One 防壁 value fills both the maximum and the current wall.
    EXPECT_EQ(a.initialState.wallMax, 30);
    EXPECT_EQ(a.initialState.wallNow, 30);
    EXPECT_EQ(a.initialState.hadTurn, -1);
    EXPECT_EQ(a.battleField, "原");
    EXPECT_EQ(m_database.cities.at("b")->initialState.productNeed, 3);
    // Both cities were read twice while the country stayed loaded; its city list is a set, so each
    // id is still there once.
    EXPECT_EQ(m_database.GetCountry("青").initialState.cities, (std::set<std::string>{"b", "c"}));
    // Links in reading order of the routes, both ends.
    auto links = [&](const std::string& city) {
        // A link is written as route id, ">", and the city at the other end. Route "back" runs
        // from b to a, yet city a lists it as "back>b", because both ends hold a link that points
        // away from themselves.
        std::vector<std::string> text;
        for (const CRouteLink& link : m_database.cities.at(city)->links) text.push_back(link.route->id + ">" + link.neighbour->id);
        return text;
    };
    EXPECT_EQ(links("a"), (std::vector<std::string>{"a_b>b", "back>b"}));
    EXPECT_EQ(links("b"), (std::vector<std::string>{"a_b>a", "back>a", "b_c>c"}));
    const CRouteDefinition& plain = static_cast<const CRouteDefinition&>(m_database.GetRoute("a_b"));
    // A route without 画像 has the boolean false as its symbol. A command stays a command and a
    // quoted name becomes a path, so code that reads the symbol must look at its type first.
    EXPECT_TRUE(plain.symbol.GetCode() == kTypeBool && !plain.symbol.GetBool());
    EXPECT_TRUE(plain.initialState.visible);
    EXPECT_EQ(plain.group, "G");
    const CRouteDefinition& bridge = *m_database.routes.at("back");
    EXPECT_EQ(bridge.symbol.ToText(), "@Bridge()");
    EXPECT_EQ(bridge.z, 3);
    EXPECT_EQ(m_database.routes.at("b_c")->symbol.GetCode(), kTypePath);
}

TEST_F(CMapTest, CityAndRouteFaultsHaveTheirLines) {
    const std::string a = "city id = \"a\", スポット = \"a\", 所属 = \"赤\", 戦場 = \"原\"";
    const std::string b = "city id = \"b\", スポット = \"b\", 所属 = \"赤\", 戦場 = \"原\"";
    struct Case {
        std::vector<std::string> cities;
        std::vector<std::string> routes;
        const char* codes;
    };
    // Two routes without ids between a and b clash even when written in opposite directions,
    // although their generated ids would be a_b and b_a. With its own id a second route between
    // the pair is accepted, unless that id is taken, and a generated a_b counts as taken too.
    const Case cases[] = {
        {{a, a}, {}, "40063-362"},
        {{"city id = \"x\", スポット = \"z\", 所属 = \"赤\", 戦場 = \"原\""}, {}, "40063-378"},
        {{a, "city id = \"x\", スポット = \"a\", 所属 = \"赤\", 戦場 = \"原\""}, {}, "40063-380"},
        {{"city id = \"a\", スポット = \"a\", 所属 = \"黒\", 戦場 = \"原\""}, {}, "40063-387"},
        {{"city id = \"a\", スポット = \"a\", 所属 = \"赤\", 戦場 = \"海\""}, {}, "40063-405"},
        {{a}, {"route １ = \"a\", ２ = \"a\""}, "40063-531"},
        {{a, b}, {"route １ = \"a\", ２ = \"b\"", "route １ = \"b\", ２ = \"a\""}, "40063-539"},
        {{a, b}, {"route id = \"r\", １ = \"a\", ２ = \"b\"", "route id = \"r\", １ = \"b\", ２ = \"a\""}, "40063-547"},
        {{a, b}, {"route １ = \"a\", ２ = \"b\"", "route id = \"a_b\", １ = \"b\", ２ = \"a\""}, "40063-547"},
        {{a, b}, {"route １ = \"x\", ２ = \"b\""}, "40063-561"},
        {{a, b}, {"route １ = \"a\", ２ = \"x\""}, "40063-567"},
        {{a, b}, {"route １ = \"a\", ２ = \"b\", 画像 = 5"}, "40063-585"},
        {{a, b}, {"route １ = \"a\", ２ = \"b\", グループ = \"H\""}, "40063-602"},
    };
    for (const Case& c : cases) {
        // ReadMap loads these five maps from the start, so all of them are emptied; the areas,
        // kinds and backs from SetUp stay.
        m_database.spots.clear();
        m_database.mapGroups.clear();
        m_database.cities.clear();
        m_database.routes.clear();
        m_database.battleFields.clear();
        // The failure text takes the last city line, so a case needs at least one city, while its
        // routes may be empty.
        EXPECT_EQ(ReadMap(c.cities, c.routes), c.codes) << c.cities.back() << " / " << (c.routes.empty() ? "" : c.routes.back());
    }
}

// A reload checks every entry first: a fault changes nothing. The field goes
// to the city's play state; the definition keeps the one read at start-up.
TEST_F(CMapTest, CityReloadChecksEverythingThenApplies) {
    const std::string a = "city id = \"a\", スポット = \"a\", 所属 = \"赤\", 資金 = 5, 戦場 = \"原\"";
    const std::string b = "city id = \"b\", スポット = \"b\", 所属 = \"青\", 戦場 = \"原\"";
    ASSERT_EQ(ReadMap({a, b}, {}), "ok");
    CRecordingPlay play;
    // The fault is in the second entry: [ID] expands to "a", which is no battle field. The first
    // entry is valid and must still cause no call.
    WriteDefine("Re.txt", {"city id = \"b\", スポット = \"[ID]\", 所属 = \"赤\", 資金 = 9, 防壁 = -3, 戦場 = \"林\", ターン = 7",
                           "city id = \"a\", スポット = \"d\", 所属 = \"青\", 戦場 = \"[ID]\""});
    EXPECT_EQ(Codes([&] { ReloadCityFile(m_database, play, "Re.txt"); }), "40063-469");
    EXPECT_TRUE(play.calls.empty());
    WriteDefine("Re.txt", {"city id = \"b\", スポット = \"[ID]\", 所属 = \"赤\", 資金 = 9, 防壁 = -3, 戦場 = \"林\", ターン = 7",
                           "city id = \"a\", スポット = \"d\", 所属 = \"青\", 戦場 = \"原\""});
    ASSERT_EQ(Codes([&] { ReloadCityFile(m_database, play, "Re.txt"); }), "ok");
    // The calls follow the file, b before a, with country, money, wall and field for each city. A
    // missing 資金 or 防壁 is sent as 0, the -3 goes through unchanged, and neither スポット nor ターン leads
    // to a call.
    EXPECT_EQ(play.calls, (std::vector<std::string>{"city country b 赤", "city money b 9", "city wall b -3",
                                                    "city field b 林", "city country a 青", "city money a 0",
                                                    "city wall a 0", "city field a 原"}));
    // The definition still has the start-up field, spot and turn count, although the reloaded line
    // gave 林 and 7. Spot d gains no city either.
    const CCityDefinition& city = *m_database.cities.at("b");
    EXPECT_EQ(city.battleField, "原");
    EXPECT_EQ(city.spot, "b");
    EXPECT_EQ(city.initialState.productNeed, 1);
    EXPECT_EQ(m_database.GetSpot("d").city, "");
    struct Case {
        const char* line;
        const char* codes;
    };
    // A reload works on known cities only, so the new id "x" is a fault here, while the start-up
    // reader would accept it. The spot is checked although it is never applied.
    const Case cases[] = {
        {"city id = \"a\", スポット = \"z\", 所属 = \"赤\", 戦場 = \"原\"", "40063-461"},
        {"city id = \"a\", スポット = \"a\", 所属 = \"黒\", 戦場 = \"原\"", "40063-465"},
        {"city id = \"x\", スポット = \"a\", 所属 = \"赤\", 戦場 = \"原\"", "40055-622"},
        {"town id = \"a\"", "40055-1163"},
    };
    for (const Case& c : cases) {
        play.calls.clear();
        // The valid line for b goes first, so an empty call list shows that nothing is applied
        // before the whole file is checked.
        WriteDefine("Re.txt", {b, c.line});
        EXPECT_EQ(Codes([&] { ReloadCityFile(m_database, play, "Re.txt"); }), c.codes) << c.line;
        EXPECT_TRUE(play.calls.empty()) << c.line;
    }
    // The name stays inside the data folders.
    EXPECT_EQ(Codes([&] { ReloadCityFile(m_database, play, "..\\..\\..\\..\\Re.txt"); }), "40055-1011");
}
} // namespace
