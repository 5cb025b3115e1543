/*
 * Builds a small definition database in memory and drives a map scene over it, frame by frame,
 * while the scene's trace is collected as text. The world has to be in place before a play is
 * started from it, and the script is packed before the scene goes to the stage manager. From there
 * an order is given straight to the scene, a frame lets it act, and the tests learn what happened
 * by filtering the one shared list of trace lines.
 */
#include "MapFixture.h"

#include "core/ArchiveReader.h"
#include "core/KeyState.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/StandInBattle.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptEnvironment.h"

#include <sstream>

namespace {

Lines g_mapTrace;
void RecordMapTrace(const std::string& line) { g_mapTrace.push_back(line); }

void AddCountry(CDefinitionDatabase& database, const std::string& id, int32_t relation, bool active) {
    auto country = std::make_unique<CCountryDefinition>();
    country->id = id;
    country->name = id;
    country->initialState.relation = relation;
    country->initialState.active = active;
    country->ordinal = static_cast<int32_t>(database.countryOrder.size());
    database.countryOrder.push_back(id);
    database.countries[id] = std::move(country);
}

// The owning country must be added first, because its start state is written through the pointer
// found under `owner`. City and spot name each other by id: 本城 lies on 本城の地 and is fought over on
// 本城の戦場.
void AddCity(CDefinitionDatabase& database, const std::string& id, const std::string& owner, int32_t wall) {
    CSpotDefinition& spot = AddMapRecord(database.spots, id + "の地");
    spot.city = id;
    spot.initialState.visible = true;
    CCityDefinition& city = AddMapRecord(database.cities, id);
    city.spot = spot.id;
    city.battleField = id + "の戦場";
    city.initialState.country = owner;
    city.initialState.wallMax = city.initialState.wallNow = wall;
    database.countries[owner]->initialState.cities.insert(id);
}

void AddRoute(CDefinitionDatabase& database, const std::string& one, const std::string& two) {
    CRouteDefinition& route = AddMapRecord(database.routes, one + "-" + two);
    route.city1 = one;
    route.city2 = two;
    route.initialState.visible = true;
    CCityDefinition& a = *database.cities[one];
    CCityDefinition& b = *database.cities[two];
    // Linked from both ends, so a neighbour can be found from either city. The links hold raw
    // pointers, which stay valid because the tables own their records through unique_ptr and
    // growing a table does not move them.
    a.links.push_back({&route, &b});
    b.links.push_back({&route, &a});
}

void AddUnit(CDefinitionDatabase& database, const std::string& id, const std::string& country, int32_t power) {
    CUnitDefinition& unit = AddMapRecord(database.units, id);
    unit.unitClass = kUnitMain;
    unit.name = id;
    unit.reinforcement = 1;
    CUnitStartState& state = unit.initialState;
    state.country = country;
    state.powerMax = state.powerNow = power;
    state.active = true;
    state.slotNum = 2;
    state.equips = std::vector<std::string>(2);
    database.countries[country]->initialState.units.insert(id);
}

CTeamDefinition& AddTeam(CDefinitionDatabase& database, const std::string& id, const CCommand& operation,
                         const std::string& unit) {
    CTeamDefinition& team = AddMapRecord(database.teams, id);
    team.ai = operation;
    team.battleKind = "防衛戦";
    auto form = std::make_unique<CFormation>();
    // Slot 0 is the first row's first column. The plain mark lets the unit be fielded even at play
    // mode 0.
    form->slots[0].unit = unit;
    form->slots[0].mark = kMarkPlain;
    team.formations["基本"] = std::move(form);
    CTeamState& state = database.countries[kMapEnemy]->initialState.teams[id];
    state.form = "基本";
    state.territories = {"*"};
    return team;
}

} // namespace

void BuildMapWorld(CDefinitionDatabase& database, const CCommand& attack) {
    // Countries come first, since cities, units and teams write into their start states. Relation
    // 2 is the one an invading country needs; the fallen country has it too, but is inactive and
    // gets no team.
    AddCountry(database, kMapNobody, 4, true);
    AddCountry(database, kMapPlayer, 1, true);
    AddCountry(database, kMapEnemy, 2, true);
    AddCountry(database, kMapFriend, 5, true);
    AddCountry(database, kMapFallen, 2, false);
    AddCity(database, "本城", kMapPlayer, 2);
    AddCity(database, "前線", kMapPlayer, 1);
    AddCity(database, "仙台", kMapPlayer, 0);
    AddCity(database, "敵城", kMapEnemy, 1);
    AddCity(database, "敵砦", kMapEnemy, 1);
    AddCity(database, "友城", kMapFriend, 1);
    AddCity(database, "廃城", kMapFallen, 0);
    AddRoute(database, "前線", "敵城");
    AddRoute(database, "仙台", "敵城");
    AddRoute(database, "本城", "敵砦");
    AddRoute(database, "本城", "前線");
    AddRoute(database, "友城", "本城");
    AddUnit(database, "主人公", kMapPlayer, 100);
    AddUnit(database, "家老", kMapPlayer, 50);
    AddUnit(database, "敵兵", kMapEnemy, 80);
    AddTeam(database, "攻撃隊", attack, "敵兵");
    AddTeam(database, "防衛隊", CCommand("防衛"), "敵兵");
}

void AddMapMission(CDefinitionDatabase& database, const std::string& id, const std::string& spot) {
    CMissionDefinition& mission = AddMapRecord(database.missions, id);
    mission.spot = spot;
    mission.type = 4;
    mission.name = id;
    database.spots[spot]->missions.push_back(id);
}

CEventDefinition& AddMapEvent(CDefinitionDatabase& database, const std::string& id, int32_t timing,
                              const std::string& key, const std::string& script) {
    CEventDefinition& event = AddMapRecord(database.events, id);
    event.timing = timing;
    event.key = key;
    if (!script.empty()) event.script = CPath(script);
    return event;
}

// A word joins the upper halves of two successive seeds. Seed 0 gives 0 as the first word (seeds 0
// and 1) and 0x11C59 as the second (seeds 69070 and 475628535). The unsigned products wrap at 32
// bits.
std::mt19937 LoadedGenerator(uint32_t seed) {
    std::ostringstream state;
    for (int i = 0; i < 624; ++i) {
        uint32_t word = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        word |= seed >> 16;
        seed = 69069u * seed + 1u;
        state << word << ' ';
    }
    // The read position follows the 624 words. At 624 the words count as used up, so the first
    // draw regenerates the state before it gives a number.
    state << 624;
    std::mt19937 generator;
    std::istringstream in(state.str());
    in >> generator;
    return generator;
}

void MapSceneTest::SetUp() {
    GameSceneTest::SetUp();
    SetMainWindowLink(&window);
    g_mapTrace.clear();
    SetSceneTraceSink(RecordMapTrace);
    ClearStandInBattles();
    InstallStandInBattleIfNone();
    data.user.share.collection.definitions = &data.definitions;
    data.user.config.IsAutoSave = false;
    WriteMapScript();
}

void MapSceneTest::TearDown() {
    manager.Stop();
    // A scene made only to compile conditions was never handed over.
    if (!m_started) delete m_map;
    SetSceneTraceSink(nullptr);
    SetAsyncKeyDown(17, false);
    SetMainWindowLink(nullptr);
    ClearStandInBattles();
    GameSceneTest::TearDown();
}

void MapSceneTest::WriteMapScript(const std::string& functions) { m_functions = functions; }

void MapSceneTest::SetCondition(CExpression& expression, const std::string& text) {
    // The scene is made early because the text is compiled against it; StartMap later hands over
    // this same scene.
    if (!m_map) m_map = new CMapScene();
    CScriptEnvironment environment(m_map, m_map);
    expression = CompileExpressionText(environment, text, false);
    ASSERT_FALSE(expression.IsEmpty()) << text;
}

CMapScene* MapSceneTest::StartMap() {
    StartMapScriptOnly();
    m_started = true;
    // A scene already in m_map is handed over again. A test that wants a new one stops the manager
    // and sets m_map to null first.
    if (!m_map) m_map = new CMapScene();
    manager.StartFirstStage(m_map);
    return m_map;
}

void MapSceneTest::StartMapScriptOnly() {
    // The script goes into its archive once: an archive is read once.
    if (!m_packed) {
        // Set on the first call, so functions given to WriteMapScript after that do not reach the
        // archive.
        m_packed = true;
        // Archives of an earlier test's folder are not looked into.
        ForgetArchives();
        WriteNative("ZELSysGame\\Script\\Map.txt", WithCrLf("method Main() { }\n" + m_functions));
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELSysGame/Script").string(), error)) << error;
    }
    // A script of an earlier test is not taken for this one.
    SharedCachePurge();
}

void MapSceneTest::Frames(int count, uint32_t ms) {
    for (int i = 0; i < count; ++i) {
        manager.DestroyPending();
        // Asked for anew in each frame, since the frame before may have changed the stage. With no
        // stage left the remaining frames are dropped.
        CStageBase* stage = manager.GetCurrentStage();
        if (!stage) return;
        stage->PreUpdate();
        stage->UpdateFrame(ms);
    }
}

void MapSceneTest::Send(const CCommand& order) {
    m_map->ExecuteSystemOrder(order);
    Frames(1);
}

Lines MapSceneTest::Modes() const {
    Lines modes;
    for (const std::string& line : g_mapTrace) {
        // The prefix has 9 characters, so "Map mode 115 -> 116 @F()" is kept as "115 -> 116 @F()".
        if (line.rfind("Map mode ", 0) == 0) modes.push_back(line.substr(9));
    }
    return modes;
}

bool MapSceneTest::Traced(const std::string& line) const {
    for (const std::string& traced : g_mapTrace) {
        if (traced == line) return true;
    }
    return false;
}

Lines MapSceneTest::Sent(const std::string& path) const {
    // The space after the path keeps a longer path with the same beginning from matching.
    const std::string prefix = "Map send " + path + " ";
    Lines sent;
    for (const std::string& line : g_mapTrace) {
        if (line.rfind(prefix, 0) == 0) sent.push_back(line.substr(prefix.size()));
    }
    return sent;
}

void MapSceneTest::ClearTrace() { g_mapTrace.clear(); }
