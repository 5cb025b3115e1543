// The orders of the map's lists: one record per row with the values its
// keys need, computed once; the kind's comparator chain; the reversal of
// an odd repeat; the list's stable passes; the label.
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/Saturate.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/HeroName.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/map/CMapScene.h"
#include "game/scenes/map/MapLists.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <optional>
#include <tuple>
#include <utility>

namespace {

[[noreturn]] void ListFault(int file, int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(file, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// The kind chosen last by the Skill kind and the Need kind, for the run.
std::string g_unitSortSkill;
int32_t g_missionNeedMode = 0;
std::string g_missionNeedSkill;

const CDefinitionDatabase& Defs(CPlayData& play) { return *play.definitions; }

// The skill whose definition order is `ordinal`, or null.
const CSkillDefinition* SkillAt(const CDefinitionDatabase& defs, uint32_t ordinal) {
    for (const auto& [id, skill] : defs.skills) {
        if (skill && static_cast<uint32_t>(skill->ordinal) == ordinal) return skill.get();
    }
    return nullptr;
}

// ---- units

// The names are the definitions' and the play's own strings, read in
// place: a row copies no text. Only the values the kind's chain reads are
// filled in; the others keep their defaults.
struct UnitRow {
    const std::string& id;
    const std::string* name = nullptr;
    // The name's first eight bytes, high byte first (zeros past its end):
    // names that differ there compare as their keys do.
    uint64_t nameKey = 0;
    size_t nameSize = 0;
    int32_t ordinal = 0;
    int32_t attackIndex = -1;
    int32_t attack = 0, defense = 0, speed = 0, luck = 0;
    int32_t powerNow = 0, powerMax = 0;
    int32_t skillLevel = 0;
    int32_t favorite = 0;
    int32_t slotCount = 0;
    bool usable = false;
    const std::list<std::string>* techs = nullptr;
    const std::vector<std::string>* slots = nullptr;
    const std::string* abilityId = nullptr;
    const std::string* abilityName = nullptr;

    explicit UnitRow(const std::string& unit) : id(unit) {}
};

// What a kind's chain reads besides the favorite and usable flags.
enum : uint32_t {
    kNeedOrdinal = 1,
    kNeedName = 2,
    kNeedAttribute = 4,
    kNeedEffects = 8,
    kNeedSkill = 16,
    kNeedAbility = 32,
};

uint32_t UnitRowNeeds(int32_t kind, bool odd, bool skill) {
    switch (kind) {
    case 1: return kNeedOrdinal;
    case 2: return odd ? kNeedOrdinal : kNeedName;
    case 6: case 7: case 8: case 9: return kNeedName | kNeedAttribute | kNeedEffects;
    case 10: return skill ? kNeedName | kNeedAttribute | kNeedSkill : kNeedOrdinal;
    case 11: return 0;
    case 13: return kNeedAbility;
    case 14: return 0;
    default: return kNeedName | kNeedAttribute; // 3, 4, 5 and 12
    }
}

uint64_t NameKey(const std::string& name) {
    uint64_t key = 0;
    const size_t count = std::min<size_t>(name.size(), 8);
    for (size_t i = 0; i < 8; ++i) key = (key << 8) | (i < count ? static_cast<uint8_t>(name[i]) : 0U);
    return key;
}

bool NameLess(const UnitRow& a, const UnitRow& b) {
    if (a.nameKey != b.nameKey) return a.nameKey < b.nameKey;
    // Equal keys of names no longer than a key: one is the other with
    // zeros after it, and the shorter comes first.
    if (a.nameSize <= 8 && b.nameSize <= 8) return a.nameSize < b.nameSize;
    return NameCodeLess(*a.name, *b.name);
}

int32_t Effective(const CParamModifier& entry, int32_t base) {
    const double b = base;
    return SaturateToInt32(b * entry.baseRate + b * entry.rate + entry.add);
}

// Whether two texts hold the same bytes, for the short ids and names the
// rows compare: without the library call, which costs more than the bytes.
bool SameText(const std::string& a, const std::string& b) {
    const size_t size = a.size();
    if (size != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t u = 0, v = 0;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v) return false;
    }
    for (; i < size; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

// What one sort found for the few distinct ids of a kind (abilities,
// attributes), by their bytes: a roster names a handful, each looked up
// once. Past kSeen distinct ids the rest are looked up every time.
template <class Value>
struct CSeenIds {
    static constexpr size_t kSeen = 16;
    std::pair<const std::string*, Value> seen[kSeen];
    size_t count = 0;
    template <class Find>
    Value Of(const std::string& id, Find find) {
        for (size_t i = 0; i < count; ++i) {
            if (SameText(*seen[i].first, id)) return seen[i].second;
        }
        const Value value = find(id);
        if (count < kSeen) seen[count++] = {&id, value};
        return value;
    }
};

// The first ability's name.
struct CAbilityNames {
    const CDefinitionDatabase& defs;
    CSeenIds<const std::string*> names;
    const std::string* Of(const std::string& id) {
        return names.Of(id, [this](const std::string& ability) { return &defs.GetAbility(ability).name; });
    }
};

// The attribute's attack row.
struct CAttackRows {
    const CDefinitionDatabase& defs;
    CSeenIds<int32_t> rows;
    int32_t Of(const std::string& id) {
        return rows.Of(id, [this](const std::string& name) {
            const auto attribute = defs.attributes.find(name);
            return attribute != defs.attributes.end() && attribute->second ? attribute->second->attackRow : -1;
        });
    }
};

struct CUnitRowMaker {
    CPlayData& play;
    const std::string* skill;
    uint32_t needs;
    CAbilityNames abilities;
    CAttackRows attackRows;

    UnitRow Make(const std::string& id, bool hero, const CUnitDefinition& definition, const CUnitState& state) {
        UnitRow row(id);
        if (needs & kNeedName) {
            row.name = hero ? &play.player.name : &definition.name;
            row.nameKey = NameKey(*row.name);
            row.nameSize = row.name->size();
        }
        if (needs & kNeedOrdinal) row.ordinal = definition.ordinal;
        if (needs & kNeedAttribute) row.attackIndex = attackRows.Of(state.attribute);
        if (needs & kNeedEffects) {
            CUnitParamModifiers block;
            CPlayData::InitParamModifiers(block);
            play.GetUnitEffectParam(state, block);
            row.attack = Effective(block.entry[kModAttack], state.attack);
            row.defense = Effective(block.entry[kModDefense], state.defense);
            row.speed = Effective(block.entry[kModSpeed], state.speed);
            row.luck = Effective(block.entry[kModCritical], state.critical);
        }
        row.powerNow = state.powerNow;
        row.powerMax = state.powerMax;
        if ((needs & kNeedSkill) && skill) {
            const auto level = state.skills.find(*skill);
            row.skillLevel = level == state.skills.end() ? 0 : level->second;
        }
        row.favorite = state.favorite;
        row.slotCount = state.slotNum;
        row.usable = state.active && !state.used && state.powerNow > 0;
        row.techs = &state.techs;
        row.slots = &static_cast<const std::vector<std::string>&>(state.equips);
        if (needs & kNeedAbility) {
            const std::list<std::string>& list = definition.initialState.abilities;
            row.abilityId = list.empty() ? &EmptyText() : &list.front();
            row.abilityName = list.empty() ? &EmptyText() : abilities.Of(list.front());
        }
        return row;
    }
};

// Where the definition and the state of each unit of the list last sorted
// lie, in the list's order: a list sorted again (each of its kinds, each
// repeat) finds them here instead of walking both maps by id. Kept while
// the play's unit map keeps its version (no unit added or removed, no map
// copied in), the definitions are the same ones with as many units, and the
// list is the same; the definitions do not change during a play, as the
// play's own resolved item effects also take.
struct UnitPlace {
    const CUnitDefinition* definition;
    const CUnitState* state;
    bool hero; // the hero's name is the player's
};
struct CUnitPlaces {
    bool made = false;
    uint64_t mapVersion = 0;
    const CDefinitionDatabase* defs = nullptr;
    size_t unitDefinitions = 0;
    std::vector<std::string> ids;
    std::vector<UnitPlace> found;
};
CUnitPlaces g_unitPlaces;
bool g_keepUnitPlaces = true;

bool UnitPlacesHold(const CPlayData& play, const std::vector<std::string>& ids) {
    const CUnitPlaces& places = g_unitPlaces;
    return g_keepUnitPlaces && places.made && places.mapVersion == play.units.Version() &&
           places.defs == play.definitions && places.unitDefinitions == play.definitions->units.size() &&
           places.ids.size() == ids.size() &&
           std::equal(ids.begin(), ids.end(), places.ids.begin(), SameText);
}

// The definitions and the states are walked alongside the ids, each key
// compared once per step (below the id, past it, or it); an id the walk has
// passed (a list out of order) is looked up, a missing one being the
// lookup's own box. The walks only go forward, so a list in any order costs
// at most one pass over each table besides its lookups.
void FindUnitPlaces(CPlayData& play, const std::vector<std::string>& ids) {
    const CDefinitionDatabase& defs = Defs(play);
    CUnitPlaces& places = g_unitPlaces;
    places.made = false;
    places.found.clear();
    places.found.reserve(ids.size());
    auto definition = defs.units.begin();
    auto state = play.units.begin();
    const auto seek = [](auto& at, auto end, const std::string& wanted) {
        int order = 1;
        while (at != end && (order = at->first.compare(wanted)) < 0) ++at;
        return at != end && order == 0;
    };
    for (const std::string& id : ids) {
        const bool hasDefinition = seek(definition, defs.units.end(), id);
        const bool hasState = seek(state, play.units.end(), id);
        const CUnitDefinition& unit = hasDefinition && definition->second ? *definition->second : defs.GetUnit(id);
        const CUnitState& now = hasState ? state->second : play.GetUnitState(id);
        places.found.push_back(UnitPlace{&unit, &now, id == kHeroName});
    }
    if (!g_keepUnitPlaces) return;
    places.mapVersion = play.units.Version();
    places.defs = play.definitions;
    places.unitDefinitions = defs.units.size();
    places.ids = ids;
    places.made = true;
}

// The rows of `ids`, which the Init operation makes in ascending order.
void MakeUnitRows(CPlayData& play, const std::vector<std::string>& ids, const std::string* skill, uint32_t needs,
                  std::vector<UnitRow>& rows) {
    const CDefinitionDatabase& defs = Defs(play);
    CUnitRowMaker maker{play, skill, needs, CAbilityNames{defs}, CAttackRows{defs}};
    if (!UnitPlacesHold(play, ids)) FindUnitPlaces(play, ids);
    const std::vector<UnitPlace>& found = g_unitPlaces.found;
    // The rows are read a few behind fetches of the fields the kind reads:
    // they lie scattered over the heap, and waiting on each in turn is most
    // of a row's cost.
    constexpr size_t kAhead = 8;
    rows.reserve(ids.size());
    for (size_t i = 0; i < found.size(); ++i) {
        if (i + kAhead < found.size()) {
            const auto& [unit, now, hero] = found[i + kAhead];
            if (needs & kNeedName) __builtin_prefetch(&unit->name);
            if (needs & kNeedOrdinal) __builtin_prefetch(&unit->ordinal);
            if (needs & kNeedAbility) __builtin_prefetch(&unit->initialState.abilities);
            __builtin_prefetch(&now->favorite);
            __builtin_prefetch(&now->powerNow);
        }
        const UnitPlace& place = found[i];
        rows.push_back(maker.Make(ids[i], place.hero, *place.definition, *place.state));
    }
}

bool AttributeOrder(const UnitRow& a, const UnitRow& b) {
    if (a.attackIndex != b.attackIndex) return a.attackIndex < b.attackIndex;
    return NameLess(a, b);
}

// Keys that order as the values do (Low) or the other way (High).
uint32_t LowKey(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
uint32_t HighKey(int32_t v) { return ~LowKey(v); }

// The attribute order, and a value high to low before it, as keys: the
// pair orders rows as far as the numbers and the names' first bytes go,
// NameLess the rest.
using UnitKey = std::pair<uint64_t, uint64_t>;
UnitKey AttributeKey(const UnitRow& row) { return {LowKey(row.attackIndex), row.nameKey}; }
template <int32_t UnitRow::*Field>
UnitKey HighThenAttributeKey(const UnitRow& row) {
    return {uint64_t{HighKey(row.*Field)} << 32 | LowKey(row.attackIndex), row.nameKey};
}
bool NoTail(const UnitRow&, const UnitRow&) { return false; }

// Off, the tech, equip and ability kinds compare their rows' lists and
// texts at every step (tests compare the keyed passes with it).
bool g_unitSortKeys = true;

// The tech kind, longer lists of later techs first.
bool TechsFirst(const UnitRow& a, const UnitRow& b) { return IdListLess(*b.techs, *a.techs); }
// A tech as a word that orders as the texts do: its first seven bytes,
// high first, then its size plus one (eight past seven bytes); 0 is no
// tech, below every tech. Two techs of one word are the same text unless
// both run past seven bytes.
uint64_t TechWord(const std::string& tech) {
    uint64_t word = 0;
    const size_t count = std::min<size_t>(tech.size(), 7);
    for (size_t i = 0; i < 7; ++i) word = (word << 8) | (i < count ? static_cast<uint8_t>(tech[i]) : 0U);
    return word << 8 | (std::min<size_t>(tech.size(), 8) + 1);
}
// The tech kind's key: the words of the first two techs, inverted (later
// lists first). The second counts only where the first tech fits its word
// whole; where it does not, rows of equal first words key alike and go by
// TechsFirst, as do lists that agree in both words.
std::pair<uint64_t, uint64_t> TechKey(const UnitRow& row) {
    const std::list<std::string>& techs = *row.techs;
    if (techs.empty()) return {~uint64_t{0}, 0};
    const std::string& first = techs.front();
    if (first.size() > 7) return {~TechWord(first), 0};
    const auto second = std::next(techs.begin());
    return {~TechWord(first), second == techs.end() ? ~uint64_t{0} : ~TechWord(*second)};
}

// The equip kind: more slots first, then the slots' kinds high to low,
// then the attribute order.
bool EquipFirst(const UnitRow& a, const UnitRow& b) {
    if (a.slotCount != b.slotCount) return a.slotCount > b.slotCount;
    if (*a.slots == *b.slots) return AttributeOrder(a, b);
    return IdListLess(*b.slots, *a.slots);
}
// Whether the rows with as many slots hold the same kinds in them (as a
// roster without equipment has it): then the kinds never decide, and the
// equip kind orders as the slot count, high first, before the attribute
// order. Past a few distinct slot counts it answers no.
bool SlotsFollowTheirCount(const std::vector<UnitRow>& rows) {
    constexpr size_t kCounts = 16;
    std::pair<int32_t, const std::vector<std::string>*> seen[kCounts];
    size_t count = 0;
    for (const UnitRow& row : rows) {
        size_t i = 0;
        while (i < count && seen[i].first != row.slotCount) ++i;
        if (i == count) {
            if (count == kCounts) return false;
            seen[count++] = {row.slotCount, row.slots};
        } else if (*seen[i].second != *row.slots) {
            return false;
        }
    }
    return true;
}

// The ability kind: by the first ability's id, then its name.
bool AbilityFirst(const UnitRow& a, const UnitRow& b) {
    if (*a.abilityId != *b.abilityId) return *a.abilityId < *b.abilityId;
    return *a.abilityName < *b.abilityName;
}
// Each row's place among the few distinct (id, name) pairs of its first
// ability, which orders the rows as AbilityFirst does; false past a few
// distinct pairs.
bool RankAbilities(const std::vector<UnitRow>& rows, std::vector<uint32_t>& ranks) {
    constexpr size_t kPairs = 16;
    const UnitRow* seen[kPairs];
    size_t count = 0;
    std::vector<uint8_t> slot(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const UnitRow& row = rows[r];
        size_t i = 0;
        while (i < count && !(SameText(*seen[i]->abilityId, *row.abilityId) &&
                              SameText(*seen[i]->abilityName, *row.abilityName))) {
            ++i;
        }
        if (i == count) {
            if (count == kPairs) return false;
            seen[count++] = &row;
        }
        slot[r] = static_cast<uint8_t>(i);
    }
    uint32_t rankOf[kPairs];
    size_t byOrder[kPairs];
    for (size_t i = 0; i < count; ++i) byOrder[i] = i;
    std::sort(byOrder, byOrder + count, [&](size_t a, size_t b) { return AbilityFirst(*seen[a], *seen[b]); });
    for (size_t i = 0; i < count; ++i) rankOf[byOrder[i]] = static_cast<uint32_t>(i);
    ranks.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) ranks[r] = rankOf[slot[r]];
    return true;
}

// ---- items

struct ItemRow {
    std::string id;
    std::string name;
    std::string explanation;
    std::string equipper;
    int32_t number = 0;
    int32_t equipperKey = INT32_MAX;
    int32_t price = 0;
    bool owned = false;
    bool usable = false;
};

ItemRow MakeItemRow(CPlayData& play, const std::string& id) {
    const CDefinitionDatabase& defs = Defs(play);
    const CItemDefinition& item = defs.GetItem(id);
    ItemRow row;
    row.id = id;
    row.name = item.name;
    row.explanation = item.explanation;
    row.number = item.ordinal;
    row.price = item.price;
    row.owned = play.HasItem(id);
    int32_t slot = 0;
    const bool equipped = play.FindItemEquipper(id, row.equipper, slot);
    if (!equipped) row.equipper.clear();
    bool holderUsable = true;
    if (equipped) {
        if (play.HasUnit(row.equipper)) row.equipperKey = defs.GetUnit(row.equipper).ordinal;
        const CUnitState* holder = play.FindUnitState(row.equipper, false);
        holderUsable = holder && holder->active && !holder->used && holder->powerNow > 0;
    }
    row.usable = row.owned && holderUsable;
    return row;
}

bool ByNumber(const ItemRow& a, const ItemRow& b) { return a.number < b.number; }
bool ItemNameLess(const ItemRow& a, const ItemRow& b) { return NameCodeLess(a.name, b.name); }

// Items of one holder by number; holders by the place of their unit. Rows
// whose holders differ but rank alike (held by none of the player's units)
// go by holder id, so the chain stays an order.
bool ByEquipper(const ItemRow& a, const ItemRow& b) {
    if (a.equipper != b.equipper) {
        if (a.equipperKey != b.equipperKey) return a.equipperKey < b.equipperKey;
        return a.equipper < b.equipper;
    }
    return ByNumber(a, b);
}

// ---- cities

struct CityRow {
    std::string id;
    std::string name;
    int32_t spotOrder = 0;
    int32_t areaOrder = 0;
    int32_t ownerOrder = INT32_MAX;
    int32_t money = 0;
    int32_t missions = 0;
};

bool CityNameLess(const CityRow& a, const CityRow& b) { return NameCodeLess(a.name, b.name); }
bool CityAreaChain(const CityRow& a, const CityRow& b) {
    return std::tie(a.areaOrder, a.ownerOrder, a.name) < std::tie(b.areaOrder, b.ownerOrder, b.name);
}
bool CityCountryChain(const CityRow& a, const CityRow& b) {
    return std::tie(a.ownerOrder, a.areaOrder, a.name) < std::tie(b.ownerOrder, b.areaOrder, b.name);
}

int32_t CountryOrder(const CDefinitionDatabase& defs, const std::string& country) {
    return country.empty() ? INT32_MAX : defs.GetCountry(country).ordinal;
}

// ---- missions

struct MissionRow {
    std::string id;
    std::string name;
    std::string spot;
    int32_t kindOrder = 0;
    int32_t spotOrder = 0;
    int32_t areaOrder = 0;
    int32_t ownerKey = INT32_MAX;
    int32_t entryTurn = -1;
    bool battles = false;
    bool runnable = false;
    bool story = false;
    int32_t money = 0;
    int32_t needLevel = 0; // in the Need kind's skill
    int32_t heroes = 0;
    int32_t firstHero = 0;
    std::vector<std::string> heroIds;
    std::vector<std::pair<std::string, int32_t>> skills;
};

bool MissionNameLess(const MissionRow& a, const MissionRow& b) { return NameCodeLess(a.name, b.name); }

// The location chain: by spot (its id, or its place), kind, battles first,
// name.
template <bool ByPosition>
bool Location(const MissionRow& a, const MissionRow& b) {
    if (a.spot != b.spot) return ByPosition ? a.spotOrder < b.spotOrder : a.spot < b.spot;
    if (a.kindOrder != b.kindOrder) return a.kindOrder < b.kindOrder;
    if (a.battles != b.battles) return a.battles;
    return MissionNameLess(a, b);
}
bool MissionCountryChain(const MissionRow& a, const MissionRow& b) {
    if (a.spot != b.spot && a.ownerKey != b.ownerKey) return a.ownerKey < b.ownerKey;
    return Location<true>(a, b);
}
bool MissionAreaChain(const MissionRow& a, const MissionRow& b) {
    if (a.spot != b.spot && a.areaOrder != b.areaOrder) return a.areaOrder < b.areaOrder;
    return MissionCountryChain(a, b);
}
bool MissionKindChain(const MissionRow& a, const MissionRow& b) {
    if (a.kindOrder != b.kindOrder) return a.kindOrder < b.kindOrder;
    return MissionAreaChain(a, b);
}
bool MissionEntryChain(const MissionRow& a, const MissionRow& b) {
    if (a.entryTurn != b.entryTurn) return a.entryTurn > b.entryTurn;
    return MissionAreaChain(a, b);
}

bool NeedSkillOrder(const MissionRow& a, const MissionRow& b) {
    if (a.needLevel != b.needLevel) return a.needLevel > b.needLevel;
    return MissionAreaChain(a, b);
}
bool NeedHeroOrder(const MissionRow& a, const MissionRow& b) {
    if (a.heroes != b.heroes) return a.heroes > b.heroes;
    if (a.heroes != 0) {
        if (a.kindOrder != b.kindOrder) return a.kindOrder < b.kindOrder;
        if (a.firstHero != b.firstHero) return a.firstHero < b.firstHero;
    }
    return MissionAreaChain(a, b);
}
bool NeedMoneyOrder(const MissionRow& a, const MissionRow& b) { return a.money > b.money; }
bool NeedNoneOrder(const MissionRow& a, const MissionRow& b) {
    if (a.money != b.money) return a.money < b.money;
    if (a.heroIds != b.heroIds) return IdListLess(a.heroIds, b.heroIds);
    return IdListLess(a.skills, b.skills);
}

} // namespace

void SetUnitSortKeyed(bool on) { g_unitSortKeys = on; }

void SetUnitPlacesKept(bool on) {
    g_keepUnitPlaces = on;
    if (!on) g_unitPlaces = CUnitPlaces();
}

const std::string& GetUnitSortSkill() { return g_unitSortSkill; }
int32_t GetMissionNeedMode() { return g_missionNeedMode; }
const std::string& GetMissionNeedSkill() { return g_missionNeedSkill; }

int32_t UnitSortKindFromName(const std::string& name) {
    static const char* const kNames[] = {"Name", "Attribute", "PowerNow", "PowerMax", "Attack", "Defense", "Speed",
                                         "Critical", "Skill", "Tech", "Equip", "Ability", "Favorite"};
    for (int32_t i = 0; i < 13; ++i) {
        if (name == kNames[i]) return i + 2;
    }
    ListFault(kMapSceneFile, 1308, "the unit list has no sort key \"" + name + "\"");
}

int32_t ItemSortKindFromName(const std::string& name) {
    static const char* const kNames[] = {"Name", "Kind", "Effect", "Equip", "Price"};
    for (int32_t i = 0; i < 5; ++i) {
        if (name == kNames[i]) return i + 2;
    }
    ListFault(kMapSceneFile, 1587, "the item lists have no sort key \"" + name + "\"");
}

int32_t CitySortKindFromName(const std::string& name) {
    static const char* const kNames[] = {"Name", "Area", "Country", "Money", "Mission"};
    for (int32_t i = 0; i < 5; ++i) {
        if (name == kNames[i]) return i + 2;
    }
    ListFault(kMapSceneFile, 1867, "the city list has no sort key \"" + name + "\"");
}

int32_t MissionSortKindFromName(const std::string& name) {
    static const char* const kNames[] = {"Name", "Kind", "Spot", "Country", "Area", "Need", "Elapse"};
    for (int32_t i = 0; i < 7; ++i) {
        if (name == kNames[i]) return i + 1;
    }
    ListFault(kMapSceneFile, 2422, "the mission lists have no sort key \"" + name + "\"");
}

void SortUnitRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state,
                  SortCommandSink send) {
    const CDefinitionDatabase& defs = Defs(play);
    const int32_t kind = state.sortKind;
    if (kind < 1 || kind > 14) {
        ListFault(kMapSceneFile, 1225, "the unit list's sort kind " + std::to_string(kind) + " is none of 1 to 14");
    }
    const bool odd = IsSortOdd(state);
    // The Skill kind walks through the skills in definition order; without
    // skills it keeps the definition order.
    const CSkillDefinition* skill = nullptr;
    if (kind == 10 && !defs.skills.empty()) {
        skill = SkillAt(defs, SortRepeat(state) % static_cast<uint32_t>(defs.skills.size()));
        if (skill) g_unitSortSkill = skill->id;
    }
    std::vector<UnitRow> rows;
    MakeUnitRows(play, ids, skill ? &skill->id : nullptr, UnitRowNeeds(kind, odd, skill != nullptr), rows);
    CRowOrder<UnitRow> order(rows);
    const auto ordinalKey = [](const UnitRow& row) { return LowKey(row.ordinal); };
    bool reversible = true;
    std::string label;
    switch (kind) {
    case 1:
        order.SortKeyed(ordinalKey, NoTail);
        label = SortLabelText(odd ? ESortLabel::kClassReversed : ESortLabel::kClass);
        break;
    case 2:
        reversible = false;
        if (odd) order.SortKeyed(ordinalKey, NoTail);
        else order.SortKeyed([](const UnitRow& row) { return row.nameKey; }, NameLess);
        label = SortLabelText(odd ? ESortLabel::kClass : ESortLabel::kName);
        break;
    case 3:
        order.SortKeyed(AttributeKey, NameLess);
        label = SortLabelText(odd ? ESortLabel::kAttributeFar : ESortLabel::kAttributeNear);
        break;
    case 4:
        order.SortKeyed(HighThenAttributeKey<&UnitRow::powerNow>, NameLess);
        label = SortLabelText(odd ? ESortLabel::kPowerNowLowHigh : ESortLabel::kPowerNowHighLow);
        break;
    case 5:
        order.SortKeyed(HighThenAttributeKey<&UnitRow::powerMax>, NameLess);
        label = SortLabelText(odd ? ESortLabel::kPowerMaxLowHigh : ESortLabel::kPowerMaxHighLow);
        break;
    case 6:
        order.SortKeyed(HighThenAttributeKey<&UnitRow::attack>, NameLess);
        label = SortLabelText(odd ? ESortLabel::kAttackLowHigh : ESortLabel::kAttackHighLow);
        break;
    case 7:
        order.SortKeyed(HighThenAttributeKey<&UnitRow::defense>, NameLess);
        label = SortLabelText(odd ? ESortLabel::kDefenseLowHigh : ESortLabel::kDefenseHighLow);
        break;
    case 8:
        order.SortKeyed(HighThenAttributeKey<&UnitRow::speed>, NameLess);
        label = SortLabelText(odd ? ESortLabel::kSpeedLowHigh : ESortLabel::kSpeedHighLow);
        break;
    case 9:
        order.SortKeyed(HighThenAttributeKey<&UnitRow::luck>, NameLess);
        label = SortLabelText(odd ? ESortLabel::kLuckLowHigh : ESortLabel::kLuckHighLow);
        break;
    case 10:
        reversible = false;
        if (skill) {
            order.SortKeyed(HighThenAttributeKey<&UnitRow::skillLevel>, NameLess);
            label = SortLabelWith(ESortLabel::kSkillOf, skill->name);
        } else {
            order.SortKeyed(ordinalKey, NoTail);
            label = SortLabelText(ESortLabel::kSkill);
        }
        break;
    case 11:
        if (g_unitSortKeys) {
            order.SortKeyed(TechKey, [](const UnitRow& a, const UnitRow& b) { return TechsFirst(a, b); });
        } else {
            order.Sort(TechsFirst);
        }
        label = SortLabelText(odd ? ESortLabel::kTechReversed : ESortLabel::kTech);
        break;
    case 12:
        if (g_unitSortKeys && SlotsFollowTheirCount(rows)) {
            order.SortKeyed(HighThenAttributeKey<&UnitRow::slotCount>, NameLess);
        } else {
            order.Sort(EquipFirst);
        }
        label = SortLabelText(odd ? ESortLabel::kEquipReversed : ESortLabel::kEquip);
        break;
    case 13: {
        std::vector<uint32_t> ranks;
        if (g_unitSortKeys && RankAbilities(rows, ranks)) {
            const UnitRow* first = rows.data();
            order.SortKeyed([&](const UnitRow& row) { return ranks[static_cast<size_t>(&row - first)]; }, NoTail);
        } else {
            order.Sort(AbilityFirst);
        }
        label = SortLabelText(odd ? ESortLabel::kName : ESortLabel::kAbility);
        break;
    }
    default:
        order.SortKeyed([](const UnitRow& row) { return HighKey(row.favorite); }, NoTail);
        label = SortLabelText(odd ? ESortLabel::kFavoriteReversed : ESortLabel::kFavorite);
        break;
    }
    if (reversible && odd) order.Reverse();
    // The favorite pass, then the valid-first pass, as one stable pass:
    // usable units first (when on), a higher favorite first within.
    const bool validFirst = IsValidFirst(state);
    order.StableByKey([validFirst](const UnitRow& row) {
        return uint64_t{validFirst && !row.usable} << 32 | HighKey(row.favorite);
    });
    order.Send(send, label, IsValidFirst(state));
}

void SortItemRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state, EItemList list,
                  SortCommandSink send, std::optional<int32_t> money) {
    const int32_t kind = state.sortKind;
    const bool shop = list == EItemList::kShop || list == EItemList::kSell;
    const bool known = list == EItemList::kItems ? kind >= 1 && kind <= 5
                       : shop                    ? kind == 2 || kind == 4 || kind == 5 || kind == 6
                                                 : kind == 2 || kind == 4 || kind == 5;
    if (!known) {
        const std::string cause = "the sort kind " + std::to_string(kind) + " is not one of the ";
        if (list == EItemList::kItems) ListFault(kMapSceneFile, 1533, cause + "item list's 1 to 5");
        if (shop) ListFault(kMapTurnFile, 421, cause + "shop's 2, 4, 5 and 6");
        ListFault(kMapTurnFile, 847, cause + "item-mix list's 2, 4 and 5");
    }
    const bool odd = IsSortOdd(state);
    std::vector<ItemRow> rows;
    rows.reserve(ids.size());
    for (const std::string& id : ids) rows.push_back(MakeItemRow(play, id));
    CRowOrder<ItemRow> order(rows);
    // Stable, as the mission lists are: rows the order finds equal keep the
    // list's own order, so a row that leaves (an item bought or sold) moves
    // none of the others among its equals. A reversed kind reverses the
    // order, not the equals.
    const bool reversed = odd && kind != 2;
    ESortLabel label = ESortLabel::kClass;
    switch (kind) {
    case 1:
        order.StableBy(ByNumber, reversed);
        label = odd ? ESortLabel::kClassReversed : ESortLabel::kClass;
        break;
    case 2:
        if (odd) order.StableBy(ByNumber, reversed);
        else order.StableBy(ItemNameLess, reversed);
        label = odd ? ESortLabel::kNumber : ESortLabel::kName;
        break;
    case 3:
        order.StableBy(ByNumber, reversed);
        label = odd ? ESortLabel::kNumberReversed : ESortLabel::kNumber;
        break;
    case 4:
        order.StableBy([](const ItemRow& a, const ItemRow& b) { return a.explanation < b.explanation; }, reversed);
        label = odd ? ESortLabel::kEffectReversed : ESortLabel::kEffect;
        break;
    case 5:
        order.StableBy(ByEquipper, reversed);
        label = odd ? ESortLabel::kEquipReversed : ESortLabel::kEquip;
        break;
    default:
        order.StableBy([](const ItemRow& a, const ItemRow& b) { return a.price < b.price; }, reversed);
        label = odd ? ESortLabel::kPriceReversed : ESortLabel::kPrice;
        break;
    }
    if (IsValidFirst(state) && list != EItemList::kSell) {
        if (list == EItemList::kItems) {
            // Owned and usable, owned, then the rest.
            const auto rank = [](const ItemRow& row) { return row.usable ? 0 : row.owned ? 1 : 2; };
            order.StablePass([&](const ItemRow& a, const ItemRow& b) { return rank(a) < rank(b); });
        } else {
            const int32_t held = money.value_or(play.player.money);
            order.StablePass([held](const ItemRow& a, const ItemRow& b) {
                return held >= a.price && held < b.price;
            });
        }
    }
    order.Send(send, SortLabelText(label), IsValidFirst(state));
}

void SortCityRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state,
                  FunctionView<int32_t(const std::string& spot)> validMissions, SortCommandSink send) {
    const CDefinitionDatabase& defs = Defs(play);
    const int32_t kind = state.sortKind;
    if (kind < 1 || kind > 6) {
        ListFault(kMapSceneFile, 1817, "the city list's sort kind " + std::to_string(kind) + " is none of 1 to 6");
    }
    std::vector<CityRow> rows;
    rows.reserve(ids.size());
    for (const std::string& id : ids) {
        const CCityDefinition& city = defs.GetCity(id);
        const CSpotDefinition& spot = defs.GetSpot(city.spot);
        const CCityState& cityState = play.GetCityState(id);
        CityRow row;
        row.id = id;
        row.name = spot.name;
        row.spotOrder = spot.order;
        row.areaOrder = defs.GetSpotArea(spot.area).order;
        row.ownerOrder = CountryOrder(defs, cityState.country);
        row.money = cityState.productMoney;
        row.missions = validMissions(city.spot);
        rows.push_back(std::move(row));
    }
    CRowOrder<CityRow> order(rows);
    const bool odd = IsSortOdd(state);
    ESortLabel label = ESortLabel::kClass;
    switch (kind) {
    case 1:
        order.Sort([](const CityRow& a, const CityRow& b) { return a.spotOrder < b.spotOrder; });
        label = odd ? ESortLabel::kClassReversed : ESortLabel::kClass;
        break;
    case 2:
        order.Sort(CityNameLess);
        label = odd ? ESortLabel::kNameReversed : ESortLabel::kName;
        break;
    case 3:
        order.Sort(CityAreaChain);
        label = odd ? ESortLabel::kAreaReversed : ESortLabel::kArea;
        break;
    case 4:
        order.Sort(CityCountryChain);
        label = odd ? ESortLabel::kCountryReversed : ESortLabel::kCountry;
        break;
    case 5:
        order.Sort([](const CityRow& a, const CityRow& b) {
            if (a.money != b.money) return a.money > b.money;
            return CityCountryChain(a, b);
        });
        label = odd ? ESortLabel::kMoneyLessMore : ESortLabel::kMoneyMoreLess;
        break;
    default:
        order.Sort([](const CityRow& a, const CityRow& b) {
            if (a.missions != b.missions) return a.missions > b.missions;
            return CityCountryChain(a, b);
        });
        label = odd ? ESortLabel::kMissionsLessMore : ESortLabel::kMissionsMoreLess;
        break;
    }
    if (odd) order.Reverse();
    order.Send(send, SortLabelText(label), IsValidFirst(state));
}

bool MissionStartsNow(CPlayData& play, const CMissionDefinition& mission) {
    if (mission.type == kMissionShop || mission.type == kMissionMix) return true;
    if (play.player.actionPointNow <= 0 || play.player.money < mission.needMoney) return false;
    const bool attack = mission.type == kMissionInvade || mission.type == kMissionEventInvade;
    if (attack && play.GetUsableUnitNum() == 0) return false;
    // A quest forms its team from the free units; any other needs only the
    // heroes and skills it names (its battle would be lost before a piece
    // could be placed).
    if (mission.type != kMissionQuest && mission.needUnits.empty() && mission.needSkills.empty()) return true;
    int32_t steps = 0;
    return play.IsMissionRunnable(mission.id, MissionNeeds(mission), steps);
}

void SortMissionRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state,
                     bool missionCheck, SortCommandSink send) {
    const CDefinitionDatabase& defs = Defs(play);
    const int32_t kind = state.sortKind;
    if (kind < 1 || kind > 7) {
        ListFault(kMapSceneFile, 2334, "the mission lists' sort kind " + std::to_string(kind) + " is none of 1 to 7");
    }
    const bool odd = IsSortOdd(state);
    const uint32_t repeat = SortRepeat(state);
    if (kind == 6) {
        // Each skill, then heroes, money and none, and over again.
        const uint32_t skills = static_cast<uint32_t>(defs.skills.size());
        const uint32_t i = repeat % (skills + 3u);
        if (i < skills) {
            g_missionNeedMode = 0;
            const CSkillDefinition* skill = SkillAt(defs, i);
            g_missionNeedSkill = skill ? skill->id : std::string();
        } else {
            g_missionNeedMode = static_cast<int32_t>(i - skills) + 1;
        }
    }
    const bool validFirst = IsValidFirst(state) && missionCheck;
    std::vector<MissionRow> rows;
    rows.reserve(ids.size());
    for (const std::string& id : ids) {
        const CMissionDefinition& mission = defs.GetMission(id);
        const CSpotDefinition& spot = defs.GetSpot(mission.spot);
        MissionRow row;
        row.id = id;
        row.name = mission.name;
        row.spot = mission.spot;
        row.kindOrder = defs.GetMissionKind(mission.kind).order;
        row.spotOrder = spot.order;
        row.areaOrder = defs.GetSpotArea(spot.area).order;
        if (!spot.city.empty()) row.ownerKey = CountryOrder(defs, play.GetCityState(spot.city).country);
        row.entryTurn = play.GetMissionEntryTurn(id);
        row.battles = mission.battleNum != 0;
        row.money = mission.needMoney;
        row.heroes = static_cast<int32_t>(mission.needUnits.size());
        row.heroIds.assign(mission.needUnits.begin(), mission.needUnits.end());
        if (!row.heroIds.empty()) row.firstHero = defs.GetUnit(row.heroIds.front()).ordinal;
        row.skills.assign(mission.needSkills.begin(), mission.needSkills.end());
        if (kind == 6 && g_missionNeedMode == 0) {
            const auto level = mission.needSkills.find(g_missionNeedSkill);
            row.needLevel = level == mission.needSkills.end() ? 0 : level->second;
        }
        row.story = mission.type == kMissionEvent || mission.type == kMissionEventInvade;
        // The row's own test, at the moment its mark is drawn: the order
        // and the "×" agree.
        if (validFirst) row.runnable = MissionStartsNow(play, mission);
        rows.push_back(std::move(row));
    }
    CRowOrder<MissionRow> order(rows);
    // Every pass is stable: rows the order finds equal keep the list's own
    // order (its ids'), so a mission keeps its place among its equals from
    // one opening to the next, whatever missions came or went meanwhile. A
    // reversed kind reverses the order, not the equals.
    const bool reversed = odd && kind != 1 && kind != 3 && kind != 6;
    std::string label;
    switch (kind) {
    case 1: {
        const uint32_t step = repeat % 3u;
        if (step == 0) order.StableBy(MissionNameLess, reversed);
        else if (step == 1) order.StableBy(MissionKindChain, reversed);
        else order.StableBy(MissionEntryChain, reversed);
        label = SortLabelText(step == 0 ? ESortLabel::kName : step == 1 ? ESortLabel::kKind : ESortLabel::kNewOld);
        break;
    }
    case 2:
        order.StableBy(MissionKindChain, reversed);
        label = SortLabelText(odd ? ESortLabel::kKindReversed : ESortLabel::kKind);
        break;
    case 3:
        if (odd) order.StableBy(Location<true>, reversed);
        else order.StableBy(Location<false>, reversed);
        label = SortLabelText(odd ? ESortLabel::kSpotByPosition : ESortLabel::kSpotByName);
        break;
    case 4:
        order.StableBy(MissionCountryChain, reversed);
        label = SortLabelText(odd ? ESortLabel::kCountryReversed : ESortLabel::kCountry);
        break;
    case 5:
        order.StableBy(MissionAreaChain, reversed);
        label = SortLabelText(odd ? ESortLabel::kAreaReversed : ESortLabel::kArea);
        break;
    case 6:
        switch (g_missionNeedMode) {
        case 0:
            order.StableBy(NeedSkillOrder, reversed);
            label = SortLabelWith(ESortLabel::kNeedOf,
                                  g_missionNeedSkill.empty() ? std::string() : defs.GetSkill(g_missionNeedSkill).name);
            break;
        case 1: order.StableBy(NeedHeroOrder, reversed); label = SortLabelText(ESortLabel::kNeedHero); break;
        case 2: order.StableBy(NeedMoneyOrder, reversed); label = SortLabelText(ESortLabel::kNeedMoney); break;
        default: order.StableBy(NeedNoneOrder, reversed); label = SortLabelText(ESortLabel::kNeedNone); break;
        }
        break;
    default:
        order.StableBy(MissionEntryChain, reversed);
        label = SortLabelText(odd ? ESortLabel::kElapseReversed : ESortLabel::kElapse);
        break;
    }
    // Usable first, as the label's check says, and the story's own
    // missions ahead of the rest on each side: they carry the play on.
    if (validFirst) {
        order.StablePass([](const MissionRow& a, const MissionRow& b) {
            return a.runnable != b.runnable ? a.runnable : a.story && !b.story;
        });
    }
    order.Send(send, label, IsValidFirst(state));
}
