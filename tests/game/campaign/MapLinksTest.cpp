// The links between cities over shown routes and spots, the valid missions
// of a spot, and the map groups shown or hidden together, on random maps
// against a reference written from the rules.
#include "CampaignFixture.h"

#include "core/NativePath.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptEnvironment.h"
#include "support/ProgressFunctions.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// A random map: each city on a spot of its own, routes between random pairs
// (a pair may have several routes, a city a route to itself), spots and
// routes in two groups; countries of four relations to the player own the
// cities.
class CMapLinksTest : public ::testing::Test {
protected:
    static inline const char* const kCountries[] = {kPlayerCountry, "敵", "緊張", "盟"};

    void Build(std::mt19937& random, int cityCount, int routeCount) {
        m_database = std::make_unique<CDefinitionDatabase>();
        m_cities.clear();
        const int32_t relations[] = {1, 2, 3, 6};
        for (size_t i = 0; i < std::size(kCountries); ++i) {
            auto country = std::make_unique<CCountryDefinition>();
            country->id = kCountries[i];
            country->initialState.relation = relations[i];
            m_database->countries[country->id] = std::move(country);
        }
        for (int i = 0; i < cityCount; ++i) {
            const std::string id = "町" + std::to_string(i);
            auto spot = std::make_unique<CSpotDefinition>();
            spot->id = "地" + std::to_string(i);
            spot->city = id;
            spot->group = random() % 2 ? "東" : "西";
            auto city = std::make_unique<CCityDefinition>();
            city->id = id;
            city->spot = spot->id;
            m_database->spots[spot->id] = std::move(spot);
            m_database->cities[id] = std::move(city);
            m_cities.push_back(id);
        }
        for (int r = 0; r < routeCount; ++r) {
            auto route = std::make_unique<CRouteDefinition>();
            route->id = "道" + std::to_string(r);
            route->city1 = m_cities[random() % m_cities.size()];
            route->city2 = m_cities[random() % m_cities.size()];
            route->group = random() % 3 == 0 ? "東" : "";
            CCityDefinition& one = *m_database->cities[route->city1];
            CCityDefinition& two = *m_database->cities[route->city2];
            one.links.push_back({route.get(), &two});
            two.links.push_back({route.get(), &one});
            m_database->routes[route->id] = std::move(route);
        }
        m_share.definitions = m_database.get();
        m_play.NewGame(*m_database, m_share);
        for (auto& entry : m_play.spots) entry.second.visible = random() % 5 != 0;
        for (auto& entry : m_play.routes) entry.second.visible = random() % 4 != 0;
        for (const std::string& city : m_cities) m_play.SetCityCountry(city, kCountries[random() % 4]);
    }

    // The cities one shown link away: a route shown, the far city's spot shown.
    std::set<std::string> Neighbours(const std::string& city) {
        std::set<std::string> out;
        for (const auto& [id, route] : m_database->routes) {
            if (!m_play.routes.at(id).visible) continue;
            for (const auto& [from, to] : {std::pair(route->city1, route->city2), std::pair(route->city2, route->city1)}) {
                if (from == city && m_play.spots.at(m_database->cities.at(to)->spot).visible) out.insert(to);
            }
        }
        return out;
    }

    // Every city reached over one or more shown links, as a growing fixed point.
    std::set<std::string> Reached(const std::string& city) {
        std::set<std::string> reached = Neighbours(city);
        for (size_t before = 0; before != reached.size();) {
            before = reached.size();
            for (const std::string& id : std::set<std::string>(reached)) {
                for (const std::string& next : Neighbours(id)) reached.insert(next);
            }
        }
        return reached;
    }

    // Up to four missions on each spot and on a spot without a city, of
    // every type, spot condition and repeat flag, each valid by its own
    // condition while the event of its name is cleared; random entry and
    // clear turns around the current one.
    void AddMissions(std::mt19937& random) {
        auto empty = std::make_unique<CSpotDefinition>();
        empty->id = "野";
        m_database->spots[empty->id] = std::move(empty);
        m_play.spots["野"].visible = true;
        m_play.turn = 5;
        m_functions.clearedEvents.clear();
        int number = 0;
        for (auto& [spotId, spot] : m_database->spots) {
            for (int k = static_cast<int>(random() % 5); k > 0; --k) {
                auto mission = std::make_unique<CMissionDefinition>();
                mission->id = "任" + std::to_string(number++);
                mission->spot = spotId;
                mission->type = 1 + static_cast<int32_t>(random() % 6);
                // An invasion needs a city to invade.
                if (spot->city.empty() && mission->type == kMissionInvade) mission->type = kMissionQuest;
                mission->state = 1 + static_cast<int32_t>(random() % 6);
                mission->repeat = random() % 3 == 0;
                CScriptEnvironment environment(&m_functions, nullptr);
                mission->condition = CompileExpressionText(environment, "IsEventClear(\"" + mission->id + "\")", false);
                if (random() % 3 != 0) m_functions.clearedEvents[mission->id] = 0;
                if (const int entry = static_cast<int>(random() % 3); entry != 0) {
                    CMissionState& state = m_play.missions[mission->id];
                    state.entryTurn = entry == 1 ? m_play.turn : m_play.turn - 1;
                    state.clearTurn = random() % 3 == 0 ? m_play.turn - 1 : -1;
                }
                spot->missions.push_back(mission->id);
                m_database->missions[mission->id] = std::move(mission);
            }
        }
    }

    bool Own(const std::string& city) { return m_play.cities.at(city).country == kPlayerCountry; }
    int32_t Relation(const std::string& city) {
        return m_play.countries.at(m_play.cities.at(city).country).relation;
    }
    bool Hostile(const std::string& city) { return !Own(city) && Relation(city) == 2; }
    bool Adjacent(const std::string& city) {
        for (const std::string& next : Neighbours(city)) {
            if (Own(next)) return true;
        }
        return false;
    }
    // Hostile, and a city of the player lies next to it or to one of the
    // allied cities reached from it over allied cities alone.
    bool Invadable(const std::string& city) {
        if (!Hostile(city)) return false;
        std::set<std::string> allied;
        for (size_t before = 1; before != allied.size();) {
            before = allied.size();
            std::set<std::string> from = allied;
            from.insert(city);
            for (const std::string& id : from) {
                for (const std::string& next : Neighbours(id)) {
                    if (Own(next)) return true;
                    if (Relation(next) == 6) allied.insert(next);
                }
            }
        }
        return false;
    }
    // Everything but the mission's own condition.
    bool Gates(const CMissionDefinition& mission) {
        const std::string& city = m_database->spots.at(mission.spot)->city;
        const auto state = m_play.missions.find(mission.id);
        const bool cleared = state != m_play.missions.end() && state->second.clearTurn != -1;
        if (mission.type == kMissionInvade ? !Invadable(city) : !mission.repeat && cleared) return false;
        if (city.empty()) return true;
        switch (mission.state) {
        case 2: return Own(city);
        case 3: return !Own(city);
        case 4: return Hostile(city);
        case 5: return Adjacent(city);
        case 6: return Invadable(city);
        default: return true;
        }
    }
    bool New(const CMissionDefinition& mission) {
        const auto state = m_play.missions.find(mission.id);
        return mission.type != kMissionShop && mission.type != kMissionMix && state != m_play.missions.end() &&
               state->second.clearTurn == -1 && state->second.entryTurn == m_play.turn;
    }

    CProgressFunctions m_functions;
    std::unique_ptr<CDefinitionDatabase> m_database;
    CShareCollection m_share;
    CPlayData m_play;
    std::vector<std::string> m_cities;
};

TEST_F(CMapLinksTest, LinksAgainstAReference) {
    std::mt19937 random(4403);
    for (int round = 0; round < 60; ++round) {
        Build(random, 2 + static_cast<int>(random() % 14), static_cast<int>(random() % 30));
        for (const std::string& city : m_cities) {
            const std::set<std::string> near = Neighbours(city);
            std::set<std::string> links;
            m_play.CollectCityLinks(city, links, false);
            ASSERT_EQ(links, near) << "round " << round << " " << city;
            ASSERT_EQ(m_play.GetCityLinkNum(city), static_cast<int32_t>(near.size()));
            int32_t index = 0;
            for (const std::string& id : near) ASSERT_EQ(m_play.GetCityLinkId(city, index++), id);
            EXPECT_EQ(m_play.GetCityLinkId(city, index), "");
            EXPECT_EQ(m_play.GetCityLinkId(city, -1), "");
            std::set<std::string> all;
            m_play.CollectCityLinks(city, all, true);
            ASSERT_EQ(all, Reached(city)) << "round " << round << " " << city;
            // Cities already in the set are neither added again nor walked on from.
            std::set<std::string> seeded = {city};
            m_play.CollectCityLinks(city, seeded, true);
            std::set<std::string> want = {city};
            for (const std::string& id : Reached(city)) want.insert(id);
            ASSERT_EQ(seeded, want);
        }
    }
}

// Counted: valid missions other than shops and mixes; listed: every valid
// one in the spot's order; new: those of the count that came up this turn,
// their conditions asked only for those.
TEST_F(CMapLinksTest, SpotMissionsAgainstAReference) {
    InstallScriptCompiler();
    std::mt19937 random(4405);
    int valid = 0, fresh = 0, listedOnly = 0;
    for (int round = 0; round < 60; ++round) {
        Build(random, 2 + static_cast<int>(random() % 14), static_cast<int>(random() % 30));
        AddMissions(random);
        CScriptEnvironment context(&m_functions, nullptr);
        for (const auto& [spotId, spot] : m_database->spots) {
            std::vector<std::string> list;
            int32_t count = 0, newCount = 0;
            int64_t newAsked = 0;
            for (const std::string& id : spot->missions) {
                const CMissionDefinition& mission = *m_database->missions.at(id);
                const bool gates = Gates(mission);
                const bool counted = mission.type != kMissionShop && mission.type != kMissionMix;
                if (gates && m_functions.clearedEvents.count(id)) {
                    list.push_back(id);
                    count += counted;
                    newCount += counted && New(mission);
                }
                newAsked += counted && New(mission) && gates;
            }
            const std::string where = "round " + std::to_string(round) + " " + EngineTextToNative(spotId);
            std::vector<std::string> got = {"stale"};
            m_play.GetSpotValidMissionList(spotId, context, got);
            ASSERT_EQ(got, list) << where;
            ASSERT_EQ(m_play.GetSpotValidMissionNum(spotId, context), count) << where;
            const int64_t before = m_functions.calls;
            ASSERT_EQ(m_play.GetSpotNewValidMissionNum(spotId, context), newCount) << where;
            ASSERT_EQ(m_functions.calls - before, newAsked) << where;
            valid += count;
            fresh += newCount;
            listedOnly += static_cast<int>(list.size()) - count;
        }
    }
    // Every kind of answer came up often enough to mean something.
    EXPECT_GT(valid, 40);
    EXPECT_GT(fresh, 10);
    EXPECT_GT(listedOnly, 20);
}

TEST_F(CMapLinksTest, GroupsShowAndHideTogether) {
    std::mt19937 random(4404);
    Build(random, 8, 12);
    for (const bool visible : {false, true, false}) {
        std::string firstRoute;
        for (const auto& [id, route] : m_database->routes) {
            if (route->group == "東" && firstRoute.empty()) firstRoute = id;
        }
        const auto spotsBefore = m_play.spots;
        const auto routesBefore = m_play.routes;
        EXPECT_EQ(m_play.ShowMapGroup("東", visible), firstRoute);
        for (const auto& [id, state] : m_play.spots) {
            const bool inGroup = m_database->spots.at(id)->group == "東";
            EXPECT_EQ(state.visible, inGroup ? visible : spotsBefore.at(id).visible) << id;
        }
        for (const auto& [id, state] : m_play.routes) {
            const bool inGroup = m_database->routes.at(id)->group == "東";
            EXPECT_EQ(state.visible, inGroup ? visible : routesBefore.at(id).visible) << id;
        }
    }
    // A group with spots and no routes: the spots change, no route is named.
    EXPECT_EQ(m_play.ShowMapGroup("西", false), "");
    for (const auto& [id, state] : m_play.spots) {
        if (m_database->spots.at(id)->group == "西") {
            EXPECT_FALSE(state.visible) << id;
        }
    }
    // A city that names no definition is the lookup's box.
    EXPECT_EQ(BoxCodes([&] { (void)m_play.GetCityLinkNum("幻の町"); }), "40055-622");
}
} // namespace
