/*
 * Builds the small world the campaign tests play in and turns a play into bytes and back.
 * BuildWorld fills the tables bottom up: battle states, the items whose effects name those states
 * by id, countries, teams, and then units, which register themselves with their country. That
 * order matters for countries and units, because AddUnit writes into a country record that must
 * already exist. StoredBytes and ReadStored are the two halves of a round trip and work on a play,
 * not on the definitions.
 */
#include "CampaignFixture.h"

#include "game/defs/BonusDefinition.h"
#include "script/value/CCommand.h"

namespace {
// Puts a fresh record under the id, replacing one already there. The table owns the record on the
// heap, so the returned reference stays good while other ids are added, but not after a second Add
// of the same id.
template <class T>
T& Add(CDefinitionTable<T>& table, const std::string& id) {
    auto& slot = table[id];
    slot = std::make_unique<T>();
    slot->id = id;
    return *slot;
}

// An item carries no numbers of its own: its effect only names a battle state, and the state holds
// the actual effect command.
CCommand StateEffect(const std::string& id) {
    CCommand effect("戦闘状態");
    effect.AddStringParam("id", id);
    return effect;
}

// The country must have been added before, since its record is dereferenced to list the unit. A
// unit of class kUnitTemp ignores the country passed in and is listed nowhere.
void AddUnit(CDefinitionDatabase& database, const std::string& id, const std::string& country, int32_t power,
             int32_t unitClass = kUnitMain) {
    CUnitDefinition& unit = Add(database.units, id);
    unit.unitClass = unitClass;
    unit.name = id;
    unit.reinforcement = 1;
    CUnitStartState& state = unit.initialState;
    // A temporary unit belongs to no country until a battle sets it up.
    state.country = unitClass == kUnitTemp ? std::string() : country;
    state.powerMax = state.powerNow = power;
    state.attack = state.defense = state.speed = 10;
    state.critical = state.recover = 10;
    state.slotNum = 2;
    // Two empty slots, matching slotNum above.
    state.equips = std::vector<std::string>(2);
    if (!state.country.Get().empty()) database.countries[country]->initialState.units.insert(id);
}
} // namespace

void BuildWorld(CDefinitionDatabase& database) {
    int32_t ordinal = 0;
    // Ordinals follow the list order, 0 for the first skill up to 4 for the last.
    for (const char* id : {"剣術", "弓術", "馬術", "交渉", "築城"}) Add(database.skills, id).ordinal = ordinal++;
    for (const char* id : {"斬撃", "連射", "突撃"}) Add(database.techs, id);
    for (const char* id : {"見切り", "鼓舞"}) Add(database.abilities, id);

    CCommand attack("ステータス");
    attack.AddStringParam("kind", "攻");
    attack.AddIntParam("add", 5);
    Add(database.battleStates, "攻撃上昇").effect = attack;
    CCommand weaken("ステータス");
    weaken.AddStringParam("kind", "全");
    weaken.AddIntParam("add", -10);
    Add(database.battleStates, "重装").effect = weaken;
    CCommand avoid("性質");
    avoid.AddStringParam("kind", "装備弱体回避");
    Add(database.battleStates, "軽装").effect = avoid;
    CCommand heal("ステータス");
    heal.AddStringParam("kind", "治");
    heal.AddIntParam("add", 10);
    Add(database.battleStates, "回復").effect = heal;
    CCommand income("戦略準備");
    income.AddStringParam("kind", "都市収入");
    income.AddPercentParam("add", 10.0F);
    Add(database.battleStates, "商才").effect = income;

    Add(database.items, "名刀").effects = {StateEffect("攻撃上昇")};
    Add(database.items, "大鎧").effects = {StateEffect("重装")};
    Add(database.items, "草鞋").effects = {StateEffect("軽装")};
    Add(database.items, "薬箱").effects = {StateEffect("回復")};
    Add(database.items, "算盤").effects = {StateEffect("商才")};
    Add(database.items, "茶碗");
    // The record is filled through the reference after its ownership has moved into the table; the
    // move leaves the object itself where it was.
    auto mixRecord = std::make_unique<CItemMixDefinition>();
    CItemMixDefinition& mix = *mixRecord;
    database.itemMixes["名刀"] = std::move(mixRecord);
    mix.mixed = "名刀";
    mix.materials[0] = "茶碗";
    mix.materials[1] = "草鞋";

    for (const char* id : {kPlayerCountry, kEnemyCountry, kAllyCountry, kNoCountry}) {
        CCountryDefinition& country = Add(database.countries, id);
        country.name = id;
        country.initialState.active = true;
        // The order list is kept beside the table, so a country added here needs an entry in both.
        database.countryOrder.push_back(id);
    }
    database.countries[kPlayerCountry]->initialState.relation = 1;
    database.countries[kAllyCountry]->initialState.relation = 6;
    CTeamDefinition& team = Add(database.teams, "守備隊");
    team.ai = CCommand("防衛");
    auto form = std::make_unique<CFormation>();
    form->slots[0].unit = "足軽";
    form->slots[0].mark = 1;
    form->slots[1].unit = "侍大将";
    form->slots[1].mark = 2;
    form->slots[3].unit = "弓兵"; // the fourth column never counts
    form->slots[3].mark = 1;
    team.formations["基本"] = std::move(form);
    CTeamDefinition& raiders = Add(database.teams, "遊撃隊");
    raiders.ai = CCommand("防衛");
    raiders.formations["基本"] = std::make_unique<CFormation>();
    for (const char* id : {"守備隊", "遊撃隊"}) {
        // Both teams start with the enemy country, and the form named must be a key of the team's
        // own formations; both define it above.
        CTeamState& state = database.countries[kEnemyCountry]->initialState.teams[id];
        state.form = "基本";
    }

    AddUnit(database, "主人公", kPlayerCountry, 1000);
    AddUnit(database, "家老", kPlayerCountry, 240);
    AddUnit(database, "忍", kPlayerCountry, 95);
    AddUnit(database, "足軽", kEnemyCountry, 101);
    AddUnit(database, "侍大将", kEnemyCountry, 500);
    AddUnit(database, "弓兵", kEnemyCountry, 300);
    AddUnit(database, "浪人", kNoCountry, 50, kUnitSub);
    AddUnit(database, "傭兵", kEnemyCountry, 10, kUnitTemp);
    database.units["忍"]->powerAsHitPoints = true;
    database.units["主人公"]->initialState.skills = std::map<std::string, int32_t>{{"剣術", 3}, {"交渉", 1}};

    for (const char* id : {"本城", "出城", "港町", "山城", "同盟城"}) Add(database.cities, id);
    for (const char* id : {"本城の地", "出城の地"}) Add(database.spots, id);
    Add(database.routes, "街道");
    for (const char* id : {"初陣", "買い物", "攻城"}) Add(database.missions, id);
    for (const char* id : {"開幕", "結末"}) Add(database.events, id);
    auto bonus = std::make_unique<CBonusDefinition>();
    bonus->id = "天佑";
    bonus->powerRateStep = 0.5;
    database.bonuses["天佑"] = std::move(bonus);
    Add(database.trophies, "百万長者");
}

std::vector<uint8_t> StoredBytes(CPlayData& play) { return StoredPlayBytes(play); }

// The stream wants a pointer to a mutable vector, so the const input is copied first. Both blocks
// come off one stream, each starting where the last stopped, so the summary has to be read before
// the state.
void ReadStored(const std::vector<uint8_t>& bytes, CPlayData& play) {
    std::vector<uint8_t> copy = bytes;
    CBinaryStream stream(false, &copy);
    SerializeSummary(stream, play);
    SerializeState(stream, play);
}

