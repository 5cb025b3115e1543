// The strategy map's turn beside its peer, ratio read side by side:
//   BM_TurnChain: one whole turn from the strategy phase's end to the next
//     strategy phase (player turn end, the enemy turns with their event
//     checks and invasion decisions, the next turn's start, its mission
//     entries and event checks) over 20 countries, 300 cities, 500 missions
//     and 1,000 events whose conditions the definitions give, the map's
//     script functions without waits. Ours runs the map scene; the peer runs
//     the same steps in Lua 5.4, calling the same campaign rules, the same
//     compiled conditions and the same invasion decision.
//   BM_MissionStart: an Event mission from the spot menu to its report and
//     the mission entries after it, back in the strategy phase, over the
//     same world (500 missions whose conditions the definitions give, 1,000
//     events). Ours sends the map the panel's events; the peer runs the same
//     steps in Lua 5.4, calling the same campaign rules (selection, the
//     snapshot, the start's costs, the clear), the same compiled conditions
//     and the same script functions.
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/UserData.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/map/CMapScene.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/StageSubsystem.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Owners and event keys are computed from these counts. Index 0 owns nothing and index 1 is the
// player's, so 18 of the 20 countries act as enemies; kCountries has to stay above 2, or the
// modulo for the event keys would be by 0.
constexpr int kCountries = 20;
constexpr int kCities = 300;
constexpr int kMissions = 500;
constexpr int kEvents = 1000;

// Every function the turn passes through, without waits.
const char* const kScript =
    "method Main() { }\r\n"
    "method Action_MapBegin() { }\r\nmethod Action_TurnBegin() { }\r\nmethod Action_PlayerTurnBegin() { }\r\n"
    "method Action_PlayerSetupBegin() { }\r\nmethod Action_PlayerMissionCheckBegin() { }\r\n"
    "method Action_PlayerStrategyBegin() { }\r\nmethod Action_PlayerStrategyEnd() { }\r\n"
    "method Action_PlayerTurnEnd() { }\r\nmethod Action_EnemyTurnBegin(string $id) { }\r\n"
    "method Action_EnemySetupBegin() { }\r\nmethod Action_EnemyAdvanceBegin() { }\r\n"
    "method Action_EnemyTurnEnd() { }\r\nmethod Action_TurnEnd() { }\r\n";

// The table owns the object through the slot, so the returned reference stays good while further
// entries are added. An id used twice replaces the first object and destroys it.
template <class T>
T& Add(CDefinitionTable<T>& table, const std::string& id) {
    auto& slot = table[id];
    slot = std::make_unique<T>();
    slot->id = id;
    return *slot;
}

// The world: "c0" owns nothing and never acts, the second is the player's; cities
// in a ring, each joined to the next; two attacking teams per country whose
// roll never passes; missions and events whose conditions never hold, so
// every turn asks them all.
class CMapWorld : public CGameDataStore {
public:
    CMapWorld() {
        for (int c = 0; c < kCountries; ++c) {
            // Only index 1 has an id of another form; the others are c0 and c2 to c19, which later
            // loops rely on when they build ids from the number.
            const std::string id = c == 1 ? std::string("ジパング_奥州") : "c" + std::to_string(c);
            CCountryDefinition& country = *(definitions.countries[id] = std::make_unique<CCountryDefinition>());
            country.id = id;
            country.initialState.active = true;
            country.initialState.relation = c == 1 ? 1 : 2;
            definitions.countryOrder.push_back(id);
        }
        for (int i = 0; i < kCities; ++i) {
            const std::string id = "city" + std::to_string(i);
            // Owners run through indices 1 to 19: city0 goes to index 1, city18 to 19 and city19
            // to 1 again. With 300 cities, indices 1 to 15 own 16 each and 16 to 19 own 15.
            const std::string owner = definitions.countryOrder[static_cast<size_t>(1 + i % (kCountries - 1))];
            CSpotDefinition& spot = Add(definitions.spots, "spot" + std::to_string(i));
            spot.city = id;
            spot.initialState.visible = true;
            CCityDefinition& city = Add(definitions.cities, id);
            city.spot = spot.id;
            city.initialState.country = owner;
            city.initialState.productMoney = 10;
            // Ownership is written on both sides, in the city's state and in the country's set,
            // and the two have to agree.
            definitions.countries[owner]->initialState.cities.insert(id);
        }
        // This is a second loop because a route links two cities that both have to exist already.
        // Route r299 joins city299 to city0, which closes the ring. Each city ends up with two
        // links, made of raw pointers to objects that the definitions own.
        for (int i = 0; i < kCities; ++i) {
            CRouteDefinition& route = Add(definitions.routes, "r" + std::to_string(i));
            route.city1 = "city" + std::to_string(i);
            route.city2 = "city" + std::to_string((i + 1) % kCities);
            route.initialState.visible = true;
            CCityDefinition& a = *definitions.cities[route.city1];
            CCityDefinition& b = *definitions.cities[route.city2];
            a.links.push_back({&route, &b});
            b.links.push_back({&route, &a});
        }
        // Starts at 2 to pass over the country without cities and the player's, which gives 18 x 2
        // = 36 teams.
        for (int c = 2; c < kCountries; ++c) {
            for (int t = 0; t < 2; ++t) {
                const std::string id = "t" + std::to_string(c) + "_" + std::to_string(t);
                CTeamDefinition& team = Add(definitions.teams, id);
                team.ai = CCommand("攻撃");
                team.ai.AddPercentParam("rate", 0.0F);
                team.formations["f"] = std::make_unique<CFormation>();
                CTeamState& state = definitions.countries["c" + std::to_string(c)]->initialState.teams[id];
                state.form = "f";
                state.territories = {"*"};
            }
        }
        for (int m = 0; m < kMissions; ++m) {
            CMissionDefinition& mission = Add(definitions.missions, "m" + std::to_string(1000 + m));
            // 500 missions over 300 spots: spot0 to spot199 get two each, spot0 for example m1000
            // and m1300, the rest one.
            mission.spot = "spot" + std::to_string(m % kCities);
            mission.type = 4;
            definitions.spots[mission.spot]->missions.push_back(mission.id);
        }
        // Each timing gets 200 events. Timings 203 and 204, which the mission script also asks
        // for, have none, so those scans walk the whole list and find nothing.
        const int32_t timings[] = {100, 101, 102, 200, 300};
        for (int e = 0; e < kEvents; ++e) {
            CEventDefinition& event = Add(definitions.events, "e" + std::to_string(1000 + e));
            event.timing = timings[e % 5];
            // An event with timing 300 belongs to one enemy country: e = 4 gets c6, e = 19 gets
            // c3. As 5 and 18 share no factor, all 18 enemies get some.
            if (event.timing == 300) event.key = "c" + std::to_string(2 + e % (kCountries - 2));
            event.priority = e % 7;
        }
        user.share.collection.definitions = &definitions;
        user.config.IsAutoSave = false;
    }
    // The conditions, compiled against the map's built-ins.
    void Compile(CGameScene& scene) {
        // The environment is built on the scene, so the scene has to exist first. The benchmarks
        // call this before they start the map, which then runs on to its strategy phase with the
        // conditions in place.
        CScriptEnvironment environment(&scene, &scene);
        // The counter runs on from missions to events, so no two conditions share a text: the
        // missions compare with 0 down to -499, the events with -500 down to -1499. They fail as
        // long as neither turn nor money is negative.
        int i = 0;
        for (auto& [id, mission] : definitions.missions) {
            mission->condition = CompileExpressionText(environment, "GetTurn() < " + std::to_string(-i++), false);
        }
        for (auto& [id, event] : definitions.events) {
            event->condition = CompileExpressionText(environment, "GetMoney() < " + std::to_string(-i++), false);
        }
    }
};

class CBenchMap : public CMapScene {
protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        (void)path;
        CCompileContext context(this, this, this, GetHostKind());
        CompileText(context, kScript, program);
    }
};

// The map keeps its state from pass to pass: each End has to bring it back to the strategy phase,
// where the next pass starts. The mode is checked right after the order, so the whole turn has to
// run before ExecuteSystemOrder returns.
void BM_TurnChain_ours(benchmark::State& state) {
    InstallStageSubsystem();
    CMapWorld world;
    SetGameDataContext(&world);
    CStageManager manager;
    auto* map = new CBenchMap();
    world.Compile(*map);
    manager.StartFirstStage(map);
    if (map->GetCurrentMode() != CMapScene::kStrategy) state.SkipWithError("the map did not reach its strategy phase");
    for (auto _ : state) {
        map->ExecuteSystemOrder(CCommand("End"));
        if (map->GetCurrentMode() != CMapScene::kStrategy) {
            state.SkipWithError("the turn did not come back to the strategy phase");
            break;
        }
    }
    // The turn number grows with the passes, so it shows that turns were played.
    state.counters["turn"] = world.GetPlay().turn;
    manager.Stop();
    SetGameDataContext(nullptr);
}

// The same steps in Lua: the turn's order, the lazy counts, the enemy loop,
// the mission scan and the event choice are the script's; the campaign
// rules, the conditions and the invasion decision are the C ones.
const char* const kLua = R"(
function check_events(timing, key, exact)
    local best = math.mininteger
    local list = {}
    for i = 1, #events do
        local e = events[i]
        if e.timing == timing and (e.rep or not cleared(e.id)) and e.priority >= best
                and not ((exact or e.key ~= "") and e.key ~= key) and condition(e.index) then
            if e.priority > best then best = e.priority; list = {} end
            list[#list + 1] = e
        end
    end
    return #list > 0
end

function turn()
    action("Action_PlayerStrategyEnd")
    set_phase(0)
    if check_events(102, "", false) then return end
    action("Action_PlayerTurnEnd")
    local play = play_state()
    if play.point_now == play.point_max then lazy(true) else lazy(false) end
    for index = 1, #countries - 1 do
        local c = countries[index + 1]
        set_country(index)
        if c ~= player then
            begin_country_turn()
            action("Action_EnemyTurnBegin", c)
            action("Action_EnemySetupBegin")
            action("Action_EnemyAdvanceBegin")
            if not check_events(300, c, false) then
                local teams = country_teams(c)
                for position = 1, #teams do
                    if decide(c, teams[position], position) then break end
                end
                action("Action_EnemyTurnEnd")
            end
        end
    end
    set_country(#countries)
    action("Action_TurnEnd")
    next_turn()
    action("Action_TurnBegin")
    clear_cache()
    begin_player_turn()
    action("Action_PlayerTurnBegin")
    action("Action_PlayerSetupBegin")
    if check_events(101, "", false) then return end
    action("Action_PlayerMissionCheckBegin")
    for i = 1, #missions do
        local m = missions[i]
        if not mission_entry(m) and mission_valid(m) then return end
    end
    if check_events(200, "", true) then return end
    clear_cache()
    action("Action_PlayerStrategyBegin")
    set_phase(1)
    checkpoint()
end
)";

// The C functions get only a lua_State, so world, scene and events reach them through these.
// CLuaMapRun sets the two pointers, which allows one such run at a time; SetLuaTables fills
// g_events, whose pointers belong to the world's definitions.
CMapWorld* g_world = nullptr;
CMapScene* g_scene = nullptr;
std::vector<const CEventDefinition*> g_events;

CPlayData& LuaPlay() { return g_world->GetPlay(); }

int LuaAction(lua_State* lua) {
    // The script's function, as the map calls it between the steps.
    CCommand call(luaL_checkstring(lua, 1));
    // The one extra argument goes under the name id, the parameter of Action_EnemyTurnBegin. The
    // result of the call below is not passed on to Lua.
    if (lua_gettop(lua) > 1) call.AddStringParam("id", luaL_checkstring(lua, 2));
    (void)g_scene->CallSceneFunctionNow(call);
    return 0;
}
int LuaSetPhase(lua_State* lua) {
    // The phase is kept as the play's resume point: 0 once the strategy phase has ended, 1 when it
    // is reached again.
    LuaPlay().resumePoint = static_cast<int32_t>(luaL_checkinteger(lua, 1));
    return 0;
}
int LuaCondition(lua_State* lua) {
    // The index counts from 0 and has to come from an entry of the events table, as it is not
    // checked against the size. The script asks the condition last, after timing, clear state,
    // priority and key, so an event that fails a cheaper test costs no call.
    lua_pushboolean(lua, ConditionHolds(*g_scene, g_events[static_cast<size_t>(luaL_checkinteger(lua, 1))]->condition));
    return 1;
}
int LuaCleared(lua_State* lua) {
    lua_pushboolean(lua, LuaPlay().IsEventClear(luaL_checkstring(lua, 1)));
    return 1;
}
int LuaPlayState(lua_State* lua) {
    lua_newtable(lua);
    lua_pushinteger(lua, LuaPlay().player.actionPointNow);
    lua_setfield(lua, -2, "point_now");
    lua_pushinteger(lua, LuaPlay().player.actionPointMax);
    lua_setfield(lua, -2, "point_max");
    return 1;
}
int LuaLazy(lua_State* lua) {
    CPlayData& play = LuaPlay();
    // The turn script passes true when the action points are still at their maximum. False ends
    // the run of such turns: both counts go to 0, and continueActionCount is left as it is.
    if (lua_toboolean(lua, 1)) {
        ++play.lazyCount;
        ++play.minLazyCount;
        play.continueActionCount = 0;
    } else {
        play.lazyCount = play.minLazyCount = 0;
    }
    return 0;
}
int LuaSetCountry(lua_State* lua) {
    // The script passes its loop index, which counts from 0 like countryOrder; after the last
    // country it passes 20, one past the end, and next_turn sets it back to 0.
    LuaPlay().countryTurn = static_cast<int32_t>(luaL_checkinteger(lua, 1));
    return 0;
}
int LuaBeginCountryTurn(lua_State*) {
    LuaPlay().BeginCountryTurn();
    return 0;
}
int LuaCountryTeams(lua_State* lua) {
    lua_newtable(lua);
    int n = 0;
    for (const auto& [id, team] : LuaPlay().GetCountryState(luaL_checkstring(lua, 1)).teams) {
        lua_pushstring(lua, id.c_str());
        lua_rawseti(lua, -2, ++n);
    }
    return 1;
}
int LuaDecide(lua_State* lua) {
    // The rules are taken from the scene at the first call and kept for the rest of the process,
    // so later calls do not pay for them again.
    static const CInvasionRules rules = SceneInvasionRules(*g_scene);
    const CInvasionChoice choice = DecideEnemyInvasion(LuaPlay(), luaL_checkstring(lua, 1), luaL_checkstring(lua, 2),
                                                       static_cast<int32_t>(luaL_checkinteger(lua, 3)), rules);
    // Only the yes or no goes back. On yes the script stops asking the country's other teams; here
    // the answer stays no, so all 36 teams are asked in a turn.
    lua_pushboolean(lua, choice.invade);
    return 1;
}
int LuaNextTurn(lua_State*) {
    CPlayData& play = LuaPlay();
    // At INT32_MAX the turn stays where it is, since one more would overflow.
    if (play.turn < INT32_MAX) ++play.turn;
    play.countryTurn = 0;
    return 0;
}
int LuaClearCache(lua_State*) {
    LuaPlay().ClearRunnableCache();
    return 0;
}
int LuaBeginPlayerTurn(lua_State*) {
    LuaPlay().BeginPlayerTurn();
    return 0;
}
int LuaMissionEntry(lua_State* lua) {
    lua_pushboolean(lua, LuaPlay().IsMissionEntry(luaL_checkstring(lua, 1)));
    return 1;
}
int LuaMissionValid(lua_State* lua) {
    // An environment on the scene is made for each call and handed to the mission check. The
    // scripts reach this only for missions without an entry, as they test mission_entry first.
    CScriptEnvironment environment(g_scene, g_scene);
    lua_pushboolean(lua, LuaPlay().IsMissionValid(luaL_checkstring(lua, 1), environment));
    return 1;
}
int LuaCheckpoint(lua_State*) {
    g_world->user.current.TakeCheckpoint();
    return 0;
}

// The definitions the scripts scan: events, missions, countries, the player.
void SetLuaTables(lua_State* lua, CMapWorld& world) {
    // Pointers left from an earlier run belong to that run's world, so the list starts empty.
    g_events.clear();
    lua_newtable(lua);
    for (const auto& [id, event] : world.definitions.events) {
        lua_newtable(lua);
        lua_pushinteger(lua, event->timing);
        lua_setfield(lua, -2, "timing");
        lua_pushstring(lua, event->key.c_str());
        lua_setfield(lua, -2, "key");
        lua_pushinteger(lua, event->priority);
        lua_setfield(lua, -2, "priority");
        lua_pushboolean(lua, event->repeat);
        lua_setfield(lua, -2, "rep");
        lua_pushstring(lua, id.c_str());
        lua_setfield(lua, -2, "id");
        // The size is read before the push for the C index and after it for the Lua slot: the
        // first event has index 0 and lies in slot 1.
        lua_pushinteger(lua, static_cast<lua_Integer>(g_events.size()));
        lua_setfield(lua, -2, "index");
        g_events.push_back(event.get());
        lua_rawseti(lua, -2, static_cast<lua_Integer>(g_events.size()));
    }
    lua_setglobal(lua, "events");
    lua_newtable(lua);
    int n = 0;
    for (const auto& [id, mission] : world.definitions.missions) {
        lua_pushstring(lua, id.c_str());
        lua_rawseti(lua, -2, ++n);
    }
    lua_setglobal(lua, "missions");
    lua_newtable(lua);
    n = 0;
    for (const std::string& id : world.definitions.countryOrder) {
        lua_pushstring(lua, id.c_str());
        lua_rawseti(lua, -2, ++n);
    }
    lua_setglobal(lua, "countries");
    // The player's country comes from the play, not the definitions, so the tables are set after
    // the map has started.
    lua_pushstring(lua, world.GetPlay().player.country.c_str());
    lua_setglobal(lua, "player");
}

// The same steps in Lua: the mode chain and the event and mission scans are
// the script's; the rules, the conditions and the script functions are the
// C ones the map calls.
const char* const kMissionLua = R"(
function start_mission(spot, id)
    select_spot(spot)
    action("Action_SpotMenuBegin", spot)
    select_mission(id)
    if mission_form(id) ~= 4 then error("not an event mission") end
    if play_state().point_now == 0 then action("Action_Mission_EventStartError") return end
    action("Action_Mission_EventStartBegin")
    commit_start()
    action("Action_Mission_EventStartOK")
    if check_events(203, id, false) then return end
    clear_mission(id)
    action("Action_MissionReportBegin")
    if check_events(204, id, false) then return end
    clear_selection()
    action("Action_MissionReportEnd", spot)
    for i = 1, #missions do
        local m = missions[i]
        if not mission_entry(m) and mission_valid(m) then return end
    end
    if check_events(200, "", true) then return end
    clear_cache()
    action("Action_PlayerStrategyBegin")
    set_phase(1)
    checkpoint()
end
)";

int LuaSelectSpot(lua_State* lua) {
    LuaPlay().SetSelectSpot(luaL_checkstring(lua, 1));
    return 0;
}
int LuaSelectMission(lua_State* lua) {
    LuaPlay().SetSelectMission(luaL_checkstring(lua, 1));
    return 0;
}
int LuaMissionForm(lua_State* lua) {
    lua_pushinteger(lua, g_world->definitions.GetMission(luaL_checkstring(lua, 1)).type);
    return 1;
}
int LuaCommitStart(lua_State*) {
    CUserData& user = g_world->user;
    // The snapshot is taken before StartSelectMission charges the costs, so it holds the play as
    // it was before the start. The selected mission and units are then removed from the copy only:
    // clearing them before Assign would be undone by it, and clearing them in the current play
    // would leave StartSelectMission without its mission.
    user.snapshot.Assign(user.current);
    user.snapshot.play.selectMission.clear();
    user.snapshot.play.selectMissionUnits.clear();
    user.current.backlog.Clear();
    CPlayData& play = user.current.play;
    play.StartSelectMission(MissionNeeds(g_world->definitions.GetMission(play.selectMission)));
    return 0;
}
int LuaClearMission(lua_State* lua) {
    g_scene->ApplyMissionClear(luaL_checkstring(lua, 1));
    return 0;
}
int LuaClearSelection(lua_State*) {
    CPlayData& play = LuaPlay();
    play.selectSpot.clear();
    play.selectMission.clear();
    play.selectMissionUnits.clear();
    return 0;
}

// A Lua state over a map scene of the bench world, with every C function
// the scripts call, both scripts and the definitions' tables.
class CLuaMapRun {
public:
    // The steps build on each other: the context is set before the scene is made, the conditions
    // are compiled on the scene, the map starts with them in place, and the tables read the
    // player's country from the started play. All of it runs before the timed loop.
    explicit CLuaMapRun(benchmark::State& state) {
        InstallStageSubsystem();
        g_world = &world;
        SetGameDataContext(&world);
        map = new CBenchMap();
        g_scene = map;
        world.Compile(*map);
        manager.StartFirstStage(map);
        lua = luaL_newstate();
        luaL_openlibs(lua);
        const struct {
            const char* name;
            lua_CFunction function;
        } functions[] = {{"action", LuaAction},           {"set_phase", LuaSetPhase},
                         {"condition", LuaCondition},     {"cleared", LuaCleared},
                         {"play_state", LuaPlayState},    {"lazy", LuaLazy},
                         {"set_country", LuaSetCountry},  {"begin_country_turn", LuaBeginCountryTurn},
                         {"country_teams", LuaCountryTeams}, {"decide", LuaDecide},
                         {"next_turn", LuaNextTurn},      {"clear_cache", LuaClearCache},
                         {"begin_player_turn", LuaBeginPlayerTurn}, {"mission_entry", LuaMissionEntry},
                         {"mission_valid", LuaMissionValid}, {"checkpoint", LuaCheckpoint},
                         {"select_spot", LuaSelectSpot},  {"select_mission", LuaSelectMission},
                         {"mission_form", LuaMissionForm}, {"commit_start", LuaCommitStart},
                         {"clear_mission", LuaClearMission}, {"clear_selection", LuaClearSelection}};
        for (const auto& entry : functions) lua_register(lua, entry.name, entry.function);
        // The second script calls check_events from the first, so both have to load into one
        // state. The test stops at the first failure, which leaves its message on top of the
        // stack.
        if (luaL_dostring(lua, kLua) != 0 || luaL_dostring(lua, kMissionLua) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
        }
        SetLuaTables(lua, world);
    }
    ~CLuaMapRun() {
        // Lua is closed and the scene stopped while the context and the globals still point at the
        // world; only then are they cleared.
        lua_close(lua);
        manager.Stop();
        SetGameDataContext(nullptr);
        g_scene = nullptr;
        g_world = nullptr;
    }
    // A copy would close the same Lua state twice.
    CLuaMapRun(const CLuaMapRun&) = delete;
    CLuaMapRun& operator=(const CLuaMapRun&) = delete;

    // The world is declared first and so destroyed last, after the manager whose scene uses it.
    CMapWorld world;
    CStageManager manager;
    CBenchMap* map = nullptr;
    lua_State* lua = nullptr;
};


void BM_TurnChain_lua(benchmark::State& state) {
    CLuaMapRun run(state);
    lua_State* lua = run.lua;
    for (auto _ : state) {
        lua_getglobal(lua, "turn");
        if (lua_pcall(lua, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    state.counters["turn"] = run.world.GetPlay().turn;
}


// The mission started in each pass: an Event mission at "spot0".
const char* const kBenchMission = "m1000";

// Makes the mission startable again: an action point and no clear.
void RearmMission(CPlayData& play) {
    // With 0 points the Lua script would stop at Action_Mission_EventStartError, and with the
    // clear of the last pass still in place the check after the pass would prove nothing.
    play.player.actionPointNow = 1;
    play.missions[kBenchMission].clearTurn = -1;
}

void BM_MissionStart_ours(benchmark::State& state) {
    InstallStageSubsystem();
    CMapWorld world;
    SetGameDataContext(&world);
    CStageManager manager;
    auto* map = new CBenchMap();
    world.Compile(*map);
    manager.StartFirstStage(map);
    if (map->GetCurrentMode() != CMapScene::kStrategy) state.SkipWithError("the map did not reach its strategy phase");
    CCommand spot("Spot");
    spot.AddStringParam("id", "spot0");
    CCommand item("SelectSpotMenuItem");
    item.AddIntParam("index", 0);
    const CCommand yes("Yes");
    CPlayData& play = world.GetPlay();
    for (auto _ : state) {
        RearmMission(play);
        map->ExecuteSystemOrder(spot);
        // The menu's list is replaced by the one mission, so index 0 is m1000 although its
        // condition never holds and spot0 also has m1300.
        map->SetSpotMenuMissions({kBenchMission});
        map->ExecuteSystemOrder(item);
        map->ExecuteSystemOrder(yes);
        // The mode alone would not do: a start that was refused could also leave the map in the
        // strategy phase, so the clear is checked as well.
        if (map->GetCurrentMode() != CMapScene::kStrategy || !play.IsMissionClear(kBenchMission)) {
            state.SkipWithError("the mission did not come back to the strategy phase cleared");
            break;
        }
    }
    manager.Stop();
    SetGameDataContext(nullptr);
}

void BM_MissionStart_lua(benchmark::State& state) {
    CLuaMapRun run(state);
    lua_State* lua = run.lua;
    CPlayData& play = run.world.GetPlay();
    for (auto _ : state) {
        RearmMission(play);
        lua_getglobal(lua, "start_mission");
        lua_pushstring(lua, "spot0");
        lua_pushstring(lua, kBenchMission);
        if (lua_pcall(lua, 2, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        // start_mission can return early without a Lua error, for example when the check at timing
        // 203 finds an event, so the clear is tested on its own.
        if (!play.IsMissionClear(kBenchMission)) {
            state.SkipWithError("the mission was not cleared");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_TurnChain_ours)->Name("BM_TurnChain/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnChain_lua)->Name("BM_TurnChain/lua")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissionStart_ours)->Name("BM_MissionStart/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissionStart_lua)->Name("BM_MissionStart/lua")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
