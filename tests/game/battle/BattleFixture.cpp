/*
 * Builds a small game world in code and starts battles on it, with a scene that writes down each
 * call it gets. SetUp fills the definitions, copies the starting campaign states out of them and
 * fixes the random seed. A test may then change definitions or scene settings and calls
 * SetupBattle, which turns a formation into slots and hands play data, definitions and scene to
 * the battle. Definitions refer to one another by id, so the names used here and in the tests must
 * match exactly.
 */
#include "BattleFixture.h"

#include "core/Timing.h"

namespace {
// Makes a fresh object under the id and returns it for the caller to fill in. Adding an id again
// replaces the object, so a reference from the earlier call must not be used afterwards.
template <class T>
T& Add(CDefinitionTable<T>& table, const std::string& id) {
    auto& slot = table[id];
    slot = std::make_unique<T>();
    slot->id = id;
    return *slot;
}

// Points are offsets from the user's cell and are mirrored for the right side: {1, 0} from (2, 1)
// selects (3, 1) for the left side and (1, 1) for the right.
CRangeDiagram Relative(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    CRangeDiagram diagram;
    for (auto [x, y] : points) diagram.points.push_back({true, x, y});
    return diagram;
}

// Points are fixed field cells, wherever the user stands. For the right side the column is
// mirrored, so a selection of {4, 1} becomes (1, 1).
CRangeDiagram Absolute(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    CRangeDiagram diagram;
    for (auto [x, y] : points) diagram.points.push_back({false, x, y});
    return diagram;
}


// Each tech gets the effect side kSideAll and the same "Attack" effect, healing and moving
// included. Settings few techs need, such as charge and delay, are set through the returned
// reference.
CTechDefinition& AddTech(CDefinitionDatabase& database, const std::string& id, const std::string& kind,
                         int32_t brave, int32_t side, CRangeDiagram selection, CRangeDiagram effect, int32_t target,
                         const CCommand& rating) {
    CTechDefinition& tech = Add(database.techs, id);
    tech.name = id;
    tech.techKind = kind;
    tech.brave = brave;
    tech.selectionSide = side;
    tech.effectSide = kSideAll;
    tech.selectionRange = std::move(selection);
    tech.effectRange = std::move(effect);
    tech.target = target;
    tech.rating = rating;
    tech.effect = CCommand("Attack");
    return tech;
}
} // namespace

// Joins the calls since the last Take, one per line with no newline at the end, and forgets them.
// With no calls the text is empty. The chosen member is not reset.
std::string CRecordingScene::Take() {
    std::string text;
    for (const std::string& call : calls) text += (text.empty() ? "" : "\n") + call;
    calls.clear();
    return text;
}

CBattleStateDefinition& AddState(CDefinitionDatabase& database, const std::string& id, const CCommand& effect,
                                 const std::string& kind) {
    CBattleStateDefinition& state = Add(database.battleStates, id);
    state.kind = kind.empty() ? id : kind;
    state.effect = effect;
    return state;
}

CCommand StatusEffect(const std::string& kind, int32_t add, float ratePercent, const std::string& need) {
    CCommand effect("ステータス");
    effect.AddStringParam("kind", kind);
    effect.AddIntParam("add", add);
    effect.AddPercentParam("rate", ratePercent);
    // The parameter is left out altogether when no need is given, rather than stored as an empty
    // string.
    if (!need.empty()) effect.AddStringParam("need", need);
    return effect;
}

CCommand TraitEffect(const std::string& kind, bool isVolatile, const std::string& need) {
    CCommand effect("性質");
    effect.AddStringParam("kind", kind);
    effect.AddBoolParam("揮発", isVolatile);
    if (!need.empty()) effect.AddStringParam("need", need);
    return effect;
}

CCommand PreparationEffect(const std::string& kind, int32_t add) {
    CCommand effect("戦闘準備");
    effect.AddStringParam("kind", kind);
    effect.AddIntParam("add", add);
    return effect;
}

// Uses the same "add" parameter as PreparationEffect, but stores it as a percentage instead of a
// whole number.
CCommand PreparationPercent(const std::string& kind, float percent) {
    CCommand effect("戦闘準備");
    effect.AddStringParam("kind", kind);
    effect.AddPercentParam("add", percent);
    return effect;
}

CCommand CategoryWeights(const std::vector<std::pair<const char*, float>>& weights, bool evaluateMax) {
    CCommand command("設定");
    command.AddStringParam("評価方式", evaluateMax ? "Max" : "Total");
    for (auto [name, value] : weights) command.AddFloatParam(name, value);
    return command;
}

// Puts one set of weights under all five categories, so the kind of tech makes no difference to
// which weights apply.
CCommand TotalAi(const std::string& mode, const CCommand& attack) {
    CCommand ai("Total");
    ai.AddStringParam("選択方式", mode);
    ai.AddCommandParam("攻撃", attack);
    ai.AddCommandParam("回復", attack);
    ai.AddCommandParam("支援", attack);
    ai.AddCommandParam("妨害", attack);
    ai.AddCommandParam("その他", attack);
    return ai;
}

// The country must have been added already, since the unit is entered in that country's starting
// unit set. Play data is not touched here: NewPlay copies it, so a player unit added after SetUp
// needs another NewPlay call to get a campaign state.
CUnitDefinition& AddUnit(CDefinitionDatabase& database, const std::string& id, const std::string& country,
                         int32_t power, const CCommand& ai) {
    CUnitDefinition& unit = Add(database.units, id);
    unit.name = id;
    unit.ai = ai;
    CUnitStartState& state = unit.initialState;
    state.country = country;
    state.powerMax = state.powerNow = power;
    state.attack = state.defense = 10;
    state.speed = 8;
    state.critical = 10;
    state.attribute = "火";
    state.techs = std::list<std::string>{"斬撃", "突き", "治癒", "移動"};
    database.countries[country]->initialState.units.insert(id);
    return unit;
}

void BuildBattleWorld(CDefinitionDatabase& database) {
    auto& fire = Add(database.attributes, "火");
    fire.attackRow = 0;
    fire.defenceColumn = 0;
    auto& water = Add(database.attributes, "水");
    water.attackRow = 1;
    water.defenceColumn = 1;
    // 鎧 gets a defence column but no attack row, which is why the counts below are 2 and 3. The
    // rate table needs 2 * 3 = 6 entries, so a new attribute means changing the counts and the
    // table together.
    Add(database.attributes, "鎧").defenceColumn = 2;
    database.attackAttributeCount = 2;
    database.defenceAttributeCount = 3;
    database.attributeRates = {1.0, 0.5, 0.8, 1.5, 1.0, 0.8};

    const struct {
        const char* id;
        int32_t category;
        const char* attribute;
    } kinds[] = {{"攻撃_剣", 1, "火"}, {"回復術", 2, ""}, {"支援術", 3, ""}, {"妨害術", 4, ""}, {"変身術", 5, ""}, {"移", 6, ""}};
    for (const auto& k : kinds) {
        auto& kind = Add(database.techKinds, k.id);
        kind.effectKind = k.category;
        kind.attribute = k.attribute;
    }
    CCommand standard("標準");
    standard.AddFloatParam("rate", 1.0F);
    AddTech(database, "斬撃", "攻撃_剣", 0, kSideEnemy, Relative({{1, 0}, {1, -1}, {1, 1}, {2, 0}}), Relative({{0, 0}}),
            kTargetEnemy, standard);
    CCommand wear("兵力損耗");
    wear.AddFloatParam("rate", 0.5F);
    AddTech(database, "突き", "攻撃_剣", 2, kSideEnemy, Relative({{1, 0}, {2, 0}, {3, 0}}), Relative({{0, 0}, {1, 0}}),
            kTargetEnemy, wear)
        .charge = 30;
    AddTech(database, "治癒", "回復術", 0, kSideFriend, Relative({{0, 0}, {0, 1}, {0, -1}, {-1, 0}}),
            Relative({{0, 0}}), kTargetFriend, standard);
    // The range rule treats the id 移動 specially and leaves out walls and occupied cells, so
    // renaming this tech would change what it can select.
    AddTech(database, "移動", "移", 0, kSideAll, Relative({{0, -1}, {0, 1}, {-1, 0}, {1, 0}}), Relative({{0, 0}}),
            kTargetUnExist, standard)
        .delay = 60;
    CCommand shortage("ブレイブ不足");
    shortage.AddIntParam("brave", 5);
    AddTech(database, "全体", "妨害術", 3, kSideEnemy, Absolute({{4, 1}}),
            Absolute({{3, 0}, {4, 0}, {5, 0}, {3, 1}, {4, 1}, {5, 1}, {3, 2}, {4, 2}, {5, 2}}), kTargetEnemy, shortage);

    // Countries come before the units, because AddUnit looks its country up.
    for (const char* id : {"自国", "敵国", "他国"}) {
        auto& country = Add(database.countries, id);
        country.name = id;
        database.countryOrder.push_back(id);
    }
    AddUnit(database, "剣士", "自国", 100).initialState.speed = 9;
    AddUnit(database, "弓兵", "自国", 60).initialState.attribute = "水";
    AddUnit(database, "騎兵", "自国", 80);
    CCommand weights = CategoryWeights({{"対象", 1.0F}, {"前列", 0.5F}, {"現在兵力", 1.0F}});
    AddUnit(database, "雑兵", "敵国", 40, TotalAi("Max", weights));
    AddUnit(database, "盗賊", "敵国", 50, CCommand("Random"));
    AddUnit(database, "鎧武者", "敵国", 120, TotalAi("Rate", weights)).initialState.attribute = "鎧";
    AddUnit(database, "旅人", "他国", 30);

    Add(database.battlePanels, "草");
    Add(database.battlePanels, "林").effect = "森";
    AddState(database, "森", StatusEffect("防", 2), "地形");
    CBattleFieldDefinition& field = Add(database.battleFields, "草原");
    field.basePanel = "草";
    // Ten columns against six shown give an offset of 2, so the grid columns written below are the
    // screen columns plus 2.
    field.panelGrid.assign(3, std::vector<std::string>(10, "草"));
    field.panelGrid[2][3] = "林"; // column 1 on screen
    field.wallGrid.assign(3, std::vector<std::string>(10));
    field.objectGrid.assign(3, std::vector<std::string>(10));
    field.effectGrid.assign(3, std::vector<std::string>(10));
    field.wallGrid[0][6] = "柵";   // column 4
    field.objectGrid[1][7] = "的"; // column 5
    field.effectGrid[1][7] = "的";
    AddState(database, "的", TraitEffect("的"), "地形");
}

// Ignores the drawn seed, so each battle in a test starts from the same random numbers.
uint32_t CBattleTest::FixedSeed(uint32_t) { return 20240601u; }

void CBattleTest::SetUp() {
    BuildBattleWorld(m_database);
    NewPlay();
    m_scene.setup.field = "草原";
    m_scene.setup.playerCountry = "自国";
    m_scene.setup.enemyCountry = "敵国";
    m_battle.SetSeedSource(&CBattleTest::FixedSeed);
}

void CBattleTest::TearDown() {}

// Starts the campaign again from the definitions, which stay unchanged. Only units of 自国 get a
// state of their own, while all countries do. SetupBattle does not call this, so a test that wants
// fresh units between two battles must.
void CBattleTest::NewPlay() {
    m_play.units.clear();
    m_play.countries.clear();
    m_play.definitions = &m_database;
    m_play.player.country = "自国";
    for (const auto& [id, country] : m_database.countries) m_play.countries[id] = country->initialState;
    for (const std::string& id : m_database.countries["自国"]->initialState.units) {
        m_play.units[id] = m_database.GetUnit(id).initialState;
    }
}

// Old slots are cleared first, so nothing of an earlier formation remains, but other scene
// settings such as fieldLength carry over. The column must be below kFieldColumns, or the index
// runs into the next row. If two entries share a cell, the later one wins.
void CBattleTest::SetupBattle(const std::vector<std::tuple<std::string, int32_t, int32_t, bool>>& formation) {
    for (FormationSlot& slot : m_scene.setup.slots) slot = FormationSlot{};
    for (const auto& [unit, column, row, temporary] : formation) {
        FormationSlot& slot = m_scene.setup.slots[static_cast<size_t>(row * kFieldColumns + column)];
        slot.unit = unit;
        slot.temporary = temporary;
    }
    m_battle.Setup(&m_play, &m_database, &m_scene);
}
