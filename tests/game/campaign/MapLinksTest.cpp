// The links between cities over shown routes and spots, and the map groups
// shown or hidden together, on random maps against a reference written
// from the rules.
#include "CampaignFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// A random map: each city on a spot of its own, routes between random pairs
// (a pair may have several routes, a city a route to itself), spots and
// routes in two groups.
class CMapLinksTest : public ::testing::Test {
protected:
    void Build(std::mt19937& random, int cityCount, int routeCount) {
        m_database = std::make_unique<CDefinitionDatabase>();
        m_cities.clear();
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
