#include "GameApiFixture.h"

#include "core/NativePath.h"
#include "game/campaign/PlayProgress.h"
#include "game/defs/CampaignDefinitions.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"
#include "support/ProgressFunctions.h"

#include <climits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The sample story over a new play of the player's country "赤国": its
// events, missions, episodes and map.
class ProgressTest : public CGameApiTest {
protected:
    void TearDown() override {
        for (const std::string& id : m_added) s_database->missions.erase(id);
        CGameApiTest::TearDown();
    }

    // A mission of the test's own, gone again after the test.
    CMissionDefinition& AddMission(int32_t type, const std::string& spot, const std::string& condition,
                                   const std::string& id = "臨時") {
        auto mission = std::make_unique<CMissionDefinition>();
        mission->id = id;
        m_added.push_back(id);
        mission->type = type;
        mission->spot = spot;
        CScriptEnvironment environment(&m_host, &m_host);
        mission->condition = CompileExpressionText(environment, condition, false);
        CMissionDefinition& added = *mission;
        s_database->missions[id] = std::move(mission);
        return added;
    }

    std::vector<std::string> m_added;

    // The sample's missions (other tests add bare records of their own).
    static std::vector<std::string> SampleMissions() {
        return {"古戦場_探索", "山村_救援", "青港_市", "青港_討伐", "緑村_探索", "緑都_行商", "緑都_調合"};
    }

    std::vector<std::string> Cities() const {
        std::vector<std::string> ids;
        for (const auto& [id, city] : s_database->cities) ids.push_back(id);
        return ids;
    }
};

TEST_F(ProgressTest, EventClearAndElapse) {
    m_play.turn = 3;
    Run({
        {"IsEventClear(\"開幕\")", "false"},
        {"IsEventClearElapse(\"開幕\", -1)", "true"},
        {"IsEventClearElapse(\"開幕\", 0)", "false"},
        {"IsEventClear(\"無い事件\")", "box 40055-735"},
        {"IsEventClearElapse(\"無い事件\", 0)", "box 40055-735"},
    });
    m_play.SetEventClear("開幕");
    Run({
        {"IsEventClear(\"開幕\")", "true"},
        {"IsEventClear(\"同盟\")", "false"},
        {"IsEventClearElapse(\"開幕\", 0)", "true"},
        {"IsEventClearElapse(\"開幕\", 1)", "false"},
    });
    m_play.turn = 5;
    Run({
        {"IsEventClearElapse(\"開幕\", 2)", "true"},
        {"IsEventClearElapse(\"開幕\", 3)", "false"},
    });
    m_play.CancelEventClear("開幕");
    Run({
        {"IsEventClear(\"開幕\")", "false"},
        {"IsEventClearElapse(\"開幕\", -1)", "true"},
        {"IsEventClearElapse(\"開幕\", 0)", "false"},
    });
    // Turns far apart: the difference saturates instead of wrapping.
    m_play.turn = INT32_MAX;
    m_play.events["開幕"].clearTurn = INT32_MIN;
    Run({{"IsEventClearElapse(\"開幕\", 2147483647)", "true"}, {"IsEventClearElapse(\"開幕\", -2147483647)", "true"}});
}

// The sample's missions through a short story: each type's rule, the spot
// condition of the mission's city, and the conditions the episode built,
// one of which asks the validity of another mission.
TEST_F(ProgressTest, MissionValidityThroughAStory) {
    const char* const missions[] = {"古戦場_探索", "青港_市", "山村_救援", "緑都_行商", "青港_討伐", "緑都_調合"};
    const auto expect = [&](const std::string& step, const std::vector<bool>& want) {
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(Eval(std::string("IsMissionValid(\"") + missions[i] + "\")"), want[i] ? "true" : "false")
                << step << ": " << EngineTextToNative(missions[i]);
        }
    };
    // 緑都_調合 alone: the city of another country, its condition waits
    // for 同盟; the village is no city of the player's.
    expect("new play", {false, false, false, false, false, false});
    m_play.SetEventClear("開幕");
    m_play.SetEventClear("同盟");
    expect("opening", {false, true, false, false, false, false});
    m_play.turn = 2;
    expect("a turn later", {false, true, false, false, false, false});
    m_play.turn = 3;
    expect("two turns later", {false, true, false, false, false, true});
    // Cleared once and not repeated; the shop is repeated. The workshop
    // done, the pirates wait, and while they do the peddler's trade, which
    // asks whether they are valid, stays shut even after the rescue.
    m_play.SetMissionClear("緑都_調合");
    m_play.SetMissionClear("青港_市");
    expect("mixed", {false, true, false, false, true, false});
    m_play.SetMissionClear("山村_救援");
    expect("rescued", {false, true, false, false, true, false});
    // The pirates beaten end the rescue's branch: the trade stays shut.
    m_play.SetMissionClear("青港_討伐");
    expect("harbour done", {false, true, false, false, false, false});
    // 影's coming opens the ruins until they are searched.
    m_play.SetEventClear("影の来訪");
    expect("shadow came", {true, true, false, false, false, false});
    m_play.SetMissionClear("古戦場_探索");
    expect("ruins explored", {false, true, false, false, false, false});
    Run({{"IsMissionValid(\"無い任務\")", "box 40055-726"}});
}

// Before the pirates wait, the rescued village trades with the allied
// capital's peddler.
TEST_F(ProgressTest, ThePeddlersTradeBeforeThePirates) {
    m_play.SetEventClear("開幕");
    m_play.SetMissionClear("山村_救援");
    Run({{"IsMissionValid(\"緑都_行商\")", "true"}, {"IsMissionValid(\"青港_討伐\")", "false"}});
}

TEST_F(ProgressTest, MissionValidityFaults) {
    AddMission(MissionType::kInvade, "古戦場", "true");
    Run({{"IsMissionValid(\"臨時\")", "box 40041-3804"}});
    // A condition that asks about its own mission ends in the depth box,
    // never in the native stack.
    AddMission(MissionType::kQuest, "古戦場", "IsMissionValid(\"臨時\")");
    Run({{"IsMissionValid(\"臨時\")", "box 20576-300"}});
    // Each condition asks twice about the next mission of a chain of 40:
    // the tests would double at every step; they end in the same box.
    AddMission(MissionType::kQuest, "古戦場", "false", "連鎖40");
    for (int i = 39; i >= 0; --i) {
        const std::string next = "IsMissionValid(\"連鎖" + std::to_string(i + 1) + "\")";
        AddMission(MissionType::kQuest, "古戦場", next + " || " + next, "連鎖" + std::to_string(i));
    }
    Run({{"IsMissionValid(\"連鎖0\")", "box 20576-300"}, {"IsMissionValid(\"連鎖30\")", "false"}});
    // A spot condition code outside 1 to 6.
    AddMission(MissionType::kQuest, "青港", "true").state = 7;
    Run({{"IsMissionValid(\"臨時\")", "box 40041-2247"}});
    // Any other type than bool counts as invalid.
    AddMission(MissionType::kQuest, "青港", "3");
    Run({{"IsMissionValid(\"臨時\")", "false"}});
    AddMission(MissionType::kQuest, "青港", "true");
    Run({{"IsMissionValid(\"臨時\")", "true"}});
}

// The spot conditions over random owners, relations and visibility of the
// sample map against a reference written from the rules: the walk to a
// player's city through allied cities becomes a fixed point.
TEST_F(ProgressTest, SpotConditionsAgainstAReference) {
    const std::vector<std::string> cities = Cities();
    const std::vector<std::string> countries = {"赤国", "青国", "緑国", "無所属"};
    std::mt19937 random(20261214);
    int invadable = 0, adjacent = 0;
    for (int trial = 0; trial < 300; ++trial) {
        for (const std::string& city : cities) m_play.SetCityCountry(city, countries[random() % countries.size()]);
        for (size_t i = 1; i < countries.size(); ++i) {
            m_play.GetCountryState(countries[i]).relation = static_cast<int32_t>(2 + random() % 5);
        }
        for (auto& [id, spot] : m_play.spots) spot.visible = random() % 5 != 0;
        for (auto& [id, route] : m_play.routes) route.visible = random() % 5 != 0;

        const auto own = [&](const std::string& city) { return m_play.GetCityState(city).country == "赤国"; };
        const auto relation = [&](const std::string& city) {
            return m_play.GetCountryState(m_play.GetCityState(city).country).relation;
        };
        const auto open = [&](const CRouteLink& link) {
            return m_play.routes[link.route->id].visible && m_play.spots[link.neighbour->spot].visible;
        };
        const auto hostile = [&](const std::string& city) { return !own(city) && relation(city) == 2; };
        // Allied cities from which a city of the player is reached.
        std::set<std::string> leads;
        for (bool grew = true; grew;) {
            grew = false;
            for (const std::string& city : cities) {
                if (own(city) || relation(city) != 6 || leads.count(city)) continue;
                for (const CRouteLink& link : s_database->GetCity(city).links) {
                    if (open(link) && (own(link.neighbour->id) || leads.count(link.neighbour->id))) {
                        grew = leads.insert(city).second;
                        break;
                    }
                }
            }
        }
        for (const std::string& city : cities) {
            bool near = false, reached = false;
            for (const CRouteLink& link : s_database->GetCity(city).links) {
                if (!open(link)) continue;
                near = near || own(link.neighbour->id);
                reached = reached || own(link.neighbour->id) || leads.count(link.neighbour->id);
            }
            const bool want[] = {true, own(city), !own(city), hostile(city), near, hostile(city) && reached};
            for (int code = 1; code <= 6; ++code) {
                ASSERT_EQ(m_play.TestSpotCondition(city, code), want[code - 1])
                    << "trial " << trial << " city " << EngineTextToNative(city) << " code " << code;
            }
            invadable += want[5] ? 1 : 0;
            adjacent += want[4] ? 1 : 0;
        }
    }
    // Both answers occur for the walks.
    EXPECT_GT(invadable, 50);
    EXPECT_GT(adjacent, 100);
    EXPECT_LT(invadable, 300 * static_cast<int>(cities.size()) / 2);
}

// Every condition the sample's story built, over random progress: the game
// module over the play against the test's model of the five built-ins
// over sets of cleared ids and elapsed turns, and against the campaign's
// own answers over the play (what the campaign tool runs with).
TEST_F(ProgressTest, StoryConditionsAgainstTheModel) {
    std::vector<const CExpression*> conditions;
    for (const std::string& id : SampleMissions()) conditions.push_back(&s_database->GetMission(id).condition);
    // An event chosen during battles asks the battle too: it is evaluated
    // in the battle, not on the campaign's turns.
    for (const auto& [id, event] : s_database->events) {
        if (!EventTiming::IsBattle(event->timing)) conditions.push_back(&event->condition);
    }
    for (const auto& [id, episode] : s_database->episodes) {
        conditions.push_back(&episode->startCondition);
        conditions.push_back(&episode->clearCondition);
    }
    std::mt19937 random(42);
    std::map<bool, int> seen;
    for (int trial = 0; trial < 200; ++trial) {
        m_play.NewGame(*s_database, m_share);
        m_play.SetPlayerCountry("赤国");
        m_play.turn = static_cast<int32_t>(random() % 6);
        CProgressFunctions model;
        for (const auto& [id, event] : s_database->events) {
            if (random() % 2) continue;
            const int32_t at = static_cast<int32_t>(random() % (m_play.turn + 1));
            m_play.events[id].clearTurn = at;
            model.clearedEvents[id] = m_play.turn - at;
        }
        for (const std::string& id : SampleMissions()) {
            if (random() % 2) continue;
            const int32_t at = static_cast<int32_t>(random() % (m_play.turn + 1));
            m_play.missions[id].clearTurn = at;
            model.clearedMissions[id] = m_play.turn - at;
        }
        CScriptEnvironment game(&m_host, &m_host);
        CPlayProgressFunctions campaign(m_play);
        CScriptEnvironment tool(&campaign, nullptr);
        for (const std::string& id : SampleMissions()) {
            const bool valid = m_play.IsMissionValid(id, game);
            ASSERT_EQ(m_play.IsMissionValid(id, tool), valid) << EngineTextToNative(id);
            if (valid) model.validMissions.insert(id);
        }
        CScriptEnvironment reference(&model, nullptr);
        for (const CExpression* condition : conditions) {
            CVariant got, want, own;
            condition->Evaluate(got, game);
            condition->Evaluate(want, reference);
            condition->Evaluate(own, tool);
            ASSERT_EQ(own.GetCode(), kTypeBool);
            ASSERT_EQ(own.GetBool(), got.GetBool()) << EngineTextToNative(condition->ToText());
            ASSERT_EQ(got.GetCode(), kTypeBool) << EngineTextToNative(condition->ToText());
            ASSERT_EQ(want.GetCode(), kTypeBool);
            ASSERT_EQ(got.GetBool(), want.GetBool()) << "trial " << trial << ": " << EngineTextToNative(condition->ToText());
            ++seen[got.GetBool()];
        }
    }
    EXPECT_GT(seen[true], 500);
    EXPECT_GT(seen[false], 500);
}

} // namespace
