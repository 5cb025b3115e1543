// The orders of the map's lists over a play: random plays sorted by every
// kind and repeat count against comparator chains written as tuples, and
// the edge cases of each list as tables.
#include "core/Timing.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/ListSort.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/map/MapLists.h"
#include "script/value/CCommand.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const kSortPlayer = "自国";

template <class T>
T& Put(CDefinitionTable<T>& table, const std::string& id) {
    auto& slot = table[id];
    slot = std::make_unique<T>();
    slot->id = id;
    return *slot;
}

// What a panel was told: the label, the valid-first flag, the ids in
// display order, and whether the commands came in their order.
struct CPanelOrder {
    std::string label;
    bool sortValid = false;
    std::vector<std::string> ids;
    bool wellFormed = true;
};

struct CPanelRecorder {
    CPanelOrder order;
    int stage = 0; // 0 before "SortBegin", 1 items, 2 after "SortEnd"
    void operator()(const CCommand& command) {
        const std::string& name = command.GetName();
        if (name == "SortBegin") {
            order.wellFormed &= stage == 0;
            stage = 1;
            GetParams(command, {ParamString("name", order.label), ParamBool("sort_valid", order.sortValid), ParamEnd()});
        } else if (name == "SortItem") {
            std::string id;
            int32_t index = -1;
            GetParams(command, {ParamString("id", id), ParamInt("index", index), ParamEnd()});
            order.wellFormed &= stage == 1 && index == static_cast<int32_t>(order.ids.size());
            order.ids.push_back(id);
        } else if (name == "SortEnd") {
            order.wellFormed &= stage == 1;
            stage = 2;
        } else {
            order.wellFormed = false;
        }
    }
};

// A random world: attributes, skills, abilities, techs, countries, areas,
// spots with cities, mission kinds, units, items and missions.
class ListSortTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockHooks([] { return uint32_t{4711}; }, nullptr); }
    void TearDown() override { SetClockHooks(nullptr, nullptr); }

    void Build(uint32_t seed, int units, int items, int spots, int missions, int skills = 3) {
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        // Few distinct values, so that ties are many.
        const auto small = [&] { return pick(4); };
        const char* const attributes[] = {"剣", "弓", "盾"};
        for (int i = 0; i < 3; ++i) {
            CAttributeDefinition& attribute = Put(m_defs.attributes, attributes[i]);
            attribute.attackRow = i < 2 ? 1 - i : -1;
        }
        for (int i = 0; i < skills; ++i) {
            CSkillDefinition& skill = Put(m_defs.skills, "skill" + std::to_string(skills - i));
            skill.name = "才" + std::to_string(i);
            skill.ordinal = i;
        }
        for (const char* ability : {"a", "b"}) Put(m_defs.abilities, ability).name = std::string("特") + ability;
        for (const char* country : {kSortPlayer, "敵", "他"}) {
            auto definition = std::make_unique<CCountryDefinition>();
            definition->id = country;
            definition->ordinal = static_cast<int32_t>(m_defs.countryOrder.size());
            m_defs.countryOrder.push_back(country);
            m_defs.countries[country] = std::move(definition);
        }
        for (int i = 0; i < 3; ++i) Put(m_defs.spotAreas, "area" + std::to_string(i)).order = 2 - i;
        for (int i = 0; i < 3; ++i) Put(m_defs.missionKinds, "kind" + std::to_string(i)).order = (i + 1) % 3;
        for (int i = 0; i < spots; ++i) {
            const std::string id = "spot" + std::to_string(i);
            CSpotDefinition& spot = Put(m_defs.spots, id);
            spot.name = "地" + std::to_string(small());
            spot.area = "area" + std::to_string(pick(3));
            spot.order = (i * 7) % spots;
            spot.initialState.visible = true;
            // Most spots hold a city.
            if (pick(4) == 0) continue;
            const std::string city = "city" + std::to_string(i);
            spot.city = city;
            CCityDefinition& definition = Put(m_defs.cities, city);
            definition.spot = id;
            definition.initialState.country = m_defs.countryOrder[static_cast<size_t>(pick(3))];
            definition.initialState.productMoney = small() * 100;
        }
        for (int i = 0; i < units; ++i) {
            const std::string id = i == 0 ? "主人公" : "unit" + std::to_string(1000 + i * 37 % 1000);
            CUnitDefinition& unit = Put(m_defs.units, id);
            unit.name = "名" + std::to_string(small());
            unit.ordinal = i;
            if (pick(3) != 0) unit.initialState.abilities = std::list<std::string>{pick(2) ? "a" : "b"};
            CUnitStartState& state = unit.initialState;
            state.country = pick(8) == 0 ? "敵" : kSortPlayer;
            state.attribute = attributes[pick(3)];
            state.attack = small();
            state.defense = small();
            state.speed = small();
            state.critical = small();
            state.powerMax = 10 * small();
            state.powerNow = std::min(state.powerMax, 10 * small());
            state.active = pick(5) != 0;
            state.used = pick(5) == 0;
            state.favorite = pick(3);
            state.slotNum = pick(3);
            for (int s = 0; s < skills; ++s) {
                if (pick(2)) state.skills.Edit()["skill" + std::to_string(s + 1)] = small();
            }
            for (int t = pick(3); t > 0; --t) state.techs.Edit().push_back("tech" + std::to_string(small()));
            m_defs.countries[state.country]->initialState.units.insert(id);
        }
        for (int i = 0; i < items; ++i) {
            CItemDefinition& item = Put(m_defs.items, "item" + std::to_string(100 + i * 13 % 100));
            item.name = "品" + std::to_string(small());
            item.explanation = "説" + std::to_string(small());
            item.price = 50 * small();
            item.ordinal = i;
        }
        for (int i = 0; i < missions; ++i) {
            CMissionDefinition& mission = Put(m_defs.missions, "mission" + std::to_string(i * 17 % 100));
            mission.name = "任" + std::to_string(small());
            mission.spot = "spot" + std::to_string(pick(spots));
            mission.kind = "kind" + std::to_string(pick(3));
            // Every form a usable row is judged by (quests, attacks, story
            // missions, shops and workshops), kept out of the draws so the
            // worlds stay.
            mission.type = kMissionQuest + static_cast<int32_t>((seed + static_cast<uint32_t>(i)) % 6u);
            mission.battleNum = pick(2);
            mission.needMoney = 100 * pick(3);
            mission.order = i;
            for (int s = 0; s < skills; ++s) {
                if (pick(3) == 0) {
                    mission.needSkills["skill" + std::to_string(s + 1)] = 1 + pick(3);
                    mission.needSkillKinds.push_back("skill" + std::to_string(s + 1));
                }
            }
            if (pick(2)) mission.needUnits.insert(m_defs.units.begin()->first);
            if (pick(3) == 0) mission.needUnits.insert(std::next(m_defs.units.begin(), pick(units))->first);
        }
        m_share.definitions = &m_defs;
        m_play.NewGame(m_defs, m_share);
        m_play.player.country = kSortPlayer;
        m_play.player.name = "勇者" + std::to_string(small());
        m_play.player.money = 50 * pick(5);
        // Countries start at war, and their cities turn all but attacks
        // away; in half the worlds 他 is at peace.
        if (seed % 2u == 0) m_play.GetCountryState("他").relation = 1;
        // No action point left in a third of the worlds: only the shops
        // and workshops can start then.
        m_play.player.actionPointNow = seed % 3u == 0 ? 0 : 1;
        // Equipment and ownership after the start.
        for (const auto& [id, item] : m_defs.items) {
            if (pick(3) != 0) m_play.player.items.insert(id);
        }
        for (auto& [id, state] : m_play.units) {
            std::vector<std::string> slots(static_cast<size_t>(state.slotNum));
            for (std::string& slot : slots) {
                if (pick(2)) slot = std::next(m_defs.items.begin(), pick(items))->first;
            }
            state.equips = slots;
        }
        for (const auto& [id, mission] : m_defs.missions) {
            if (pick(2)) m_play.missions[id].entryTurn = small();
        }
    }

    std::vector<std::string> Units() { return UnitListRows(m_play); }
    std::vector<std::string> Items() { return ItemListRows(m_play); }
    std::vector<std::string> Cities() {
        std::vector<std::string> ids;
        for (const auto& entry : m_defs.cities) ids.push_back(entry.first);
        return ids;
    }
    std::vector<std::string> Missions() {
        std::vector<std::string> ids;
        for (const auto& entry : m_defs.missions) ids.push_back(entry.first);
        return ids;
    }

    static CListSortState State(int32_t kind, int32_t repeat, bool validFirst) {
        CListSortState state;
        state.sortKind = static_cast<uint16_t>(kind);
        state.repeatCount = repeat;
        state.sortToggle = !validFirst;
        return state;
    }

    // `order` holds each id of `ids` once and never puts a row before one
    // that `before` (the whole chain with its passes) puts first.
    template <class Before>
    static void ExpectOrdered(const CPanelOrder& order, std::vector<std::string> ids, Before before,
                              const std::string& what) {
        EXPECT_TRUE(order.wellFormed) << what;
        std::vector<std::string> got = order.ids;
        std::sort(got.begin(), got.end());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(got, ids) << what;
        for (size_t i = 1; i < order.ids.size(); ++i) {
            EXPECT_FALSE(before(order.ids[i], order.ids[i - 1]))
                << what << ": " << order.ids[i] << " belongs before " << order.ids[i - 1];
        }
    }

    CDefinitionDatabase m_defs;
    CShareCollection m_share;
    CPlayData m_play;
};

CPanelOrder SortedUnits(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state) {
    CPanelRecorder recorder;
    SortUnitRows(play, ids, state, recorder);
    return recorder.order;
}

CPanelOrder SortedItems(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state,
                        EItemList list) {
    CPanelRecorder recorder;
    SortItemRows(play, ids, state, list, recorder);
    return recorder.order;
}

// `ids` ordered by `before` with equal rows in their given order: the one
// order a stable sort may give.
template <class Before>
std::vector<std::string> StableOrder(std::vector<std::string> ids, Before before) {
    std::stable_sort(ids.begin(), ids.end(), before);
    return ids;
}

// ---- The reference: each key of a row as the rules name it, then each
// kind's chain as a tuple.

struct RefUnit {
    int32_t ordinal, attackIndex, powerNow, powerMax, attack, defense, speed, luck, skill, favorite, slots;
    std::string name, ability, abilityName;
    std::vector<std::string> techs, slotKinds;
    bool usable;
};

RefUnit ReferenceUnit(CPlayData& play, const std::string& id, const std::string& skill) {
    const CDefinitionDatabase& defs = *play.definitions;
    const CUnitDefinition& definition = defs.GetUnit(id);
    const CUnitState& state = play.GetUnitState(id);
    RefUnit row{};
    row.ordinal = definition.ordinal;
    row.name = id == "主人公" ? play.player.name : definition.name;
    row.attackIndex = defs.GetAttribute(state.attribute).attackRow;
    row.powerNow = state.powerNow;
    row.powerMax = state.powerMax;
    // No item carries an effect: the effective values are the base ones.
    row.attack = state.attack;
    row.defense = state.defense;
    row.speed = state.speed;
    row.luck = state.critical;
    row.skill = state.skills.count(skill) ? state.skills.at(skill) : 0;
    row.favorite = state.favorite;
    row.slots = state.slotNum;
    row.slotKinds.assign(state.equips.begin(), state.equips.end());
    row.techs.assign(state.techs.begin(), state.techs.end());
    if (!definition.initialState.abilities.Get().empty()) {
        row.ability = definition.initialState.abilities.Get().front();
        row.abilityName = defs.GetAbility(row.ability).name;
    }
    row.usable = state.active && !state.used && state.powerNow >= 1;
    return row;
}

// The first pass of unit kind `kind`: true when a comes first.
bool UnitFirstPass(int32_t kind, bool odd, const RefUnit& a, const RefUnit& b) {
    const auto attribute = [](const RefUnit& r) { return std::make_tuple(r.attackIndex, r.name); };
    switch (kind) {
    case 1: return a.ordinal < b.ordinal;
    case 2: return odd ? a.ordinal < b.ordinal : a.name < b.name;
    case 3: return attribute(a) < attribute(b);
    case 4: return std::tuple_cat(std::make_tuple(-a.powerNow), attribute(a)) < std::tuple_cat(std::make_tuple(-b.powerNow), attribute(b));
    case 5: return std::tuple_cat(std::make_tuple(-a.powerMax), attribute(a)) < std::tuple_cat(std::make_tuple(-b.powerMax), attribute(b));
    case 6: return std::tuple_cat(std::make_tuple(-a.attack), attribute(a)) < std::tuple_cat(std::make_tuple(-b.attack), attribute(b));
    case 7: return std::tuple_cat(std::make_tuple(-a.defense), attribute(a)) < std::tuple_cat(std::make_tuple(-b.defense), attribute(b));
    case 8: return std::tuple_cat(std::make_tuple(-a.speed), attribute(a)) < std::tuple_cat(std::make_tuple(-b.speed), attribute(b));
    case 9: return std::tuple_cat(std::make_tuple(-a.luck), attribute(a)) < std::tuple_cat(std::make_tuple(-b.luck), attribute(b));
    case 10: return std::tuple_cat(std::make_tuple(-a.skill), attribute(a)) < std::tuple_cat(std::make_tuple(-b.skill), attribute(b));
    case 11: return b.techs < a.techs;
    case 12: {
        // Slot count, then slot kinds, both high to low, then attribute.
        if (a.slots != b.slots) return a.slots > b.slots;
        if (a.slotKinds != b.slotKinds) return b.slotKinds < a.slotKinds;
        return attribute(a) < attribute(b);
    }
    case 13: return std::tie(a.ability, a.abilityName) < std::tie(b.ability, b.abilityName);
    default: return a.favorite > b.favorite;
    }
}

TEST_F(ListSortTest, UnitsFollowEveryKindAndRepeatLikeTheReference) {
    const char* const evenLabels[] = {"分類順", "名前順", "属性順(近接優先)", "現在兵力順(高-低)",
                                      "最大兵力順(高-低)", "攻撃順(高-低)", "防御順(高-低)", "速さ順(高-低)",
                                      "運順(高-低)", "", "技能順", "装備順", "特性順", "好み順"};
    const char* const oddLabels[] = {"分類順(逆)", "分類順", "属性順(遠隔優先)", "現在兵力順(低-高)",
                                     "最大兵力順(低-高)", "攻撃順(低-高)", "防御順(低-高)", "速さ順(低-高)",
                                     "運順(低-高)", "", "技能順(逆)", "装備順(逆)", "名前順", "好み順(逆)"};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed, 8 + static_cast<int>(seed * 5 % 40), 6, 5, 4);
        const std::vector<std::string> ids = Units();
        for (int32_t kind = 1; kind <= 14; ++kind) {
            for (int32_t repeat = 0; repeat < 4; ++repeat) {
                for (const bool validFirst : {true, false}) {
                    const CPanelOrder order = SortedUnits(m_play, ids, State(kind, repeat, validFirst));
                    const bool odd = (repeat & 1) != 0;
                    std::string skill;
                    std::string label = odd ? oddLabels[kind - 1] : evenLabels[kind - 1];
                    if (kind == 10) {
                        for (const auto& [id, definition] : m_defs.skills) {
                            if (definition->ordinal == repeat % 3) skill = id, label = "才能順: " + definition->name;
                        }
                    }
                    std::map<std::string, RefUnit> rows;
                    for (const std::string& id : ids) rows.emplace(id, ReferenceUnit(m_play, id, skill));
                    const bool reversed = odd && kind != 2 && kind != 10;
                    const auto before = [&](const std::string& x, const std::string& y) {
                        const RefUnit& a = rows.at(x);
                        const RefUnit& b = rows.at(y);
                        if (validFirst && a.usable != b.usable) return a.usable;
                        if (a.favorite != b.favorite) return a.favorite > b.favorite;
                        return reversed ? UnitFirstPass(kind, odd, b, a) : UnitFirstPass(kind, odd, a, b);
                    };
                    const std::string what = "seed " + std::to_string(seed) + " kind " + std::to_string(kind) +
                                             " repeat " + std::to_string(repeat);
                    ExpectOrdered(order, ids, before, what);
                    EXPECT_EQ(order.label, label) << what;
                    EXPECT_EQ(order.sortValid, validFirst) << what;
                    if (kind == 10) {
                        EXPECT_EQ(GetUnitSortSkill(), skill) << what;
                    }
                }
            }
        }
    }
}

struct RefItem {
    int32_t number, price, equipperKey;
    std::string name, explanation, equipper;
    bool owned, usable;
};

RefItem ReferenceItem(CPlayData& play, const std::string& id) {
    const CItemDefinition& item = play.definitions->GetItem(id);
    RefItem row{item.ordinal, item.price, INT32_MAX, item.name, item.explanation, "", false, false};
    row.owned = play.player.items.count(id) != 0;
    bool holderUsable = true;
    for (const auto& [unit, state] : play.units) {
        if (std::find(state.equips.begin(), state.equips.end(), id) == state.equips.end()) continue;
        row.equipper = unit;
        if (play.GetPlayerCountryState().units.count(unit)) row.equipperKey = play.definitions->GetUnit(unit).ordinal;
        holderUsable = state.active && !state.used && state.powerNow >= 1;
        break;
    }
    row.usable = row.owned && holderUsable;
    return row;
}

bool ItemFirstPass(int32_t kind, bool odd, const RefItem& a, const RefItem& b) {
    switch (kind) {
    case 2: return odd ? a.number < b.number : a.name < b.name;
    case 4: return a.explanation < b.explanation;
    case 5:
        // Items of one holder by number; holders by their unit's place,
        // holders of one place (none of the player's) by id.
        if (a.equipper == b.equipper) return a.number < b.number;
        if (a.equipperKey != b.equipperKey) return a.equipperKey < b.equipperKey;
        return a.equipper < b.equipper;
    case 6: return a.price < b.price;
    default: return a.number < b.number;
    }
}

TEST_F(ListSortTest, ItemsShopAndMixFollowTheirKindsLikeTheReference) {
    struct Case {
        EItemList list;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {{EItemList::kItems, {1, 2, 3, 4, 5}}, {EItemList::kShop, {2, 4, 5, 6}},
                          {EItemList::kSell, {2, 4, 5, 6}}, {EItemList::kMix, {2, 4, 5}}};
    const std::map<int32_t, std::pair<const char*, const char*>> labels = {
        {1, {"分類順", "分類順(逆)"}}, {2, {"名前順", "番号順"}}, {3, {"番号順", "番号順(逆)"}},
        {4, {"効果順", "効果順(逆)"}}, {5, {"装備順", "装備順(逆)"}}, {6, {"価格順", "価格順(逆)"}}};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed * 31, 12, 10 + static_cast<int>(seed * 3 % 30), 4, 3);
        const std::vector<std::string> ids = Items();
        std::map<std::string, RefItem> rows;
        for (const std::string& id : ids) rows.emplace(id, ReferenceItem(m_play, id));
        for (const Case& c : cases) {
            for (const int32_t kind : c.kinds) {
                for (int32_t repeat = 0; repeat < 3; ++repeat) {
                    for (const bool validFirst : {true, false}) {
                        const bool odd = (repeat & 1) != 0;
                        const bool reversed = odd && kind != 2;
                        const int32_t money = m_play.player.money;
                        const auto rank = [&](const RefItem& r) {
                            // A sale asks no money: every row of it is usable.
                            if (!validFirst || c.list == EItemList::kSell) return 0;
                            if (c.list != EItemList::kItems) return r.price <= money ? 0 : 1;
                            return r.usable ? 0 : r.owned ? 1 : 2;
                        };
                        const auto before = [&](const std::string& x, const std::string& y) {
                            const RefItem& a = rows.at(x);
                            const RefItem& b = rows.at(y);
                            if (rank(a) != rank(b)) return rank(a) < rank(b);
                            return reversed ? ItemFirstPass(kind, odd, b, a) : ItemFirstPass(kind, odd, a, b);
                        };
                        const std::string what = "seed " + std::to_string(seed) + " list " +
                                                 std::to_string(static_cast<int>(c.list)) + " kind " +
                                                 std::to_string(kind) + " repeat " + std::to_string(repeat);
                        const CPanelOrder order = SortedItems(m_play, ids, State(kind, repeat, validFirst), c.list);
                        ExpectOrdered(order, ids, before, what);
                        EXPECT_EQ(order.ids, StableOrder(ids, before)) << what;
                        EXPECT_EQ(order.label, odd ? labels.at(kind).second : labels.at(kind).first) << what;
                        EXPECT_EQ(order.sortValid, validFirst) << what;
                    }
                }
            }
        }
    }
}

struct RefCity {
    int32_t spotOrder, areaOrder, ownerOrder, money, missions;
    std::string name;
};

TEST_F(ListSortTest, CitiesFollowTheirChainsLikeTheReference) {
    const char* const labels[][2] = {{"分類順", "分類順(逆)"},   {"名前順", "名称順(逆)"},
                                     {"地域順", "地域順(逆)"},   {"所属国順", "所属国順(逆)"},
                                     {"提供資金順(多-少)", "提供資金順(少-多)"}, {"任務数順(多-少)", "任務数順(少-多)"}};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed * 7, 4, 3, 6 + static_cast<int>(seed * 11 % 30), 3);
        const std::vector<std::string> ids = Cities();
        const auto missions = [](const std::string& spot) { return static_cast<int32_t>(spot.size() % 3); };
        std::map<std::string, RefCity> rows;
        for (const std::string& id : ids) {
            const CCityDefinition& city = m_defs.GetCity(id);
            const CSpotDefinition& spot = m_defs.GetSpot(city.spot);
            const CCityState& state = m_play.GetCityState(id);
            rows[id] = {spot.order, m_defs.GetSpotArea(spot.area).order, m_defs.GetCountry(state.country).ordinal,
                        state.productMoney, missions(city.spot), spot.name};
        }
        const auto area = [](const RefCity& r) { return std::make_tuple(r.areaOrder, r.ownerOrder, r.name); };
        const auto country = [](const RefCity& r) { return std::make_tuple(r.ownerOrder, r.areaOrder, r.name); };
        for (int32_t kind = 1; kind <= 6; ++kind) {
            for (int32_t repeat = 0; repeat < 2; ++repeat) {
                const auto first = [&](const RefCity& a, const RefCity& b) {
                    switch (kind) {
                    case 1: return a.spotOrder < b.spotOrder;
                    case 2: return a.name < b.name;
                    case 3: return area(a) < area(b);
                    case 4: return country(a) < country(b);
                    case 5: return std::tuple_cat(std::make_tuple(-a.money), country(a)) < std::tuple_cat(std::make_tuple(-b.money), country(b));
                    default: return std::tuple_cat(std::make_tuple(-a.missions), country(a)) < std::tuple_cat(std::make_tuple(-b.missions), country(b));
                    }
                };
                const auto before = [&](const std::string& x, const std::string& y) {
                    return repeat ? first(rows.at(y), rows.at(x)) : first(rows.at(x), rows.at(y));
                };
                CPanelRecorder recorder;
                // The city list has no valid-first pass; the flag is still told.
                SortCityRows(m_play, ids, State(kind, repeat, false), missions, recorder);
                const std::string what = "seed " + std::to_string(seed) + " kind " + std::to_string(kind);
                ExpectOrdered(recorder.order, ids, before, what);
                EXPECT_EQ(recorder.order.label, labels[kind - 1][repeat]) << what;
                EXPECT_FALSE(recorder.order.sortValid);
            }
        }
    }
}

struct RefMission {
    std::string name, spot;
    int32_t kindOrder, spotOrder, areaOrder, ownerKey, entryTurn, money;
    bool battles, runnable, story;
    std::vector<std::string> heroes;
    std::vector<std::pair<std::string, int32_t>> skills;
    std::map<std::string, int32_t> skillMap;
    int32_t firstHero;
};

TEST_F(ListSortTest, MissionsFollowTheirChainsAndNeedModesLikeTheReference) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed * 13, 10, 3, 5, 8 + static_cast<int>(seed * 7 % 30));
        const std::vector<std::string> ids = Missions();
        std::map<std::string, RefMission> rows;
        for (const std::string& id : ids) {
            const CMissionDefinition& mission = m_defs.GetMission(id);
            const CSpotDefinition& spot = m_defs.GetSpot(mission.spot);
            RefMission row{};
            row.name = mission.name;
            row.spot = mission.spot;
            row.kindOrder = m_defs.GetMissionKind(mission.kind).order;
            row.spotOrder = spot.order;
            row.areaOrder = m_defs.GetSpotArea(spot.area).order;
            row.ownerKey = spot.city.empty() ? INT32_MAX
                                             : m_defs.GetCountry(m_play.GetCityState(spot.city).country).ordinal;
            row.entryTurn = m_play.missions.count(id) ? m_play.missions[id].entryTurn : -1;
            row.money = mission.needMoney;
            row.battles = mission.battleNum != 0;
            row.heroes.assign(mission.needUnits.begin(), mission.needUnits.end());
            row.skills.assign(mission.needSkills.begin(), mission.needSkills.end());
            row.skillMap = mission.needSkills;
            row.firstHero = row.heroes.empty() ? 0 : m_defs.GetUnit(row.heroes.front()).ordinal;
            // Usable as a click on the row finds it: a shop or a workshop
            // always; else an action point and the money at hand, a free
            // unit for an attack, and a team for a search or the named
            // heroes and skills for the rest.
            int32_t steps = 0;
            const bool attack = mission.type == kMissionInvade || mission.type == kMissionEventInvade;
            const bool named = !mission.needUnits.empty() || !mission.needSkills.empty();
            row.runnable = mission.type == kMissionShop || mission.type == kMissionMix ||
                           (m_play.player.actionPointNow > 0 && m_play.player.money >= mission.needMoney &&
                            (!attack || m_play.GetUsableUnitNum() != 0) &&
                            ((mission.type != kMissionQuest && !named) ||
                             m_play.IsMissionRunnable(id, MissionNeeds(mission), steps)));
            row.story = mission.type == kMissionEvent || mission.type == kMissionEventInvade;
            rows[id] = row;
        }
        using Less = std::function<bool(const RefMission&, const RefMission&)>;
        const auto location = [](bool position) {
            return [position](const RefMission& r) {
                return std::make_tuple(position ? std::string() : r.spot, position ? r.spotOrder : 0, r.kindOrder,
                                       !r.battles, r.name);
            };
        };
        const auto areaKey = [&](const RefMission& r) {
            return std::tuple_cat(std::make_tuple(r.areaOrder, r.ownerKey), location(true)(r));
        };
        const Less area = [&](const RefMission& a, const RefMission& b) { return areaKey(a) < areaKey(b); };
        const Less country = [&](const RefMission& a, const RefMission& b) {
            return std::tuple_cat(std::make_tuple(a.ownerKey), location(true)(a)) <
                   std::tuple_cat(std::make_tuple(b.ownerKey), location(true)(b));
        };
        const Less kindChain = [&](const RefMission& a, const RefMission& b) {
            return std::tuple_cat(std::make_tuple(a.kindOrder), areaKey(a)) <
                   std::tuple_cat(std::make_tuple(b.kindOrder), areaKey(b));
        };
        const Less entry = [&](const RefMission& a, const RefMission& b) {
            return std::tuple_cat(std::make_tuple(-a.entryTurn), areaKey(a)) <
                   std::tuple_cat(std::make_tuple(-b.entryTurn), areaKey(b));
        };
        const Less byName = [](const RefMission& a, const RefMission& b) { return a.name < b.name; };
        const auto skillOf = [&](uint32_t ordinal) {
            for (const auto& [id, skill] : m_defs.skills) {
                if (static_cast<uint32_t>(skill->ordinal) == ordinal) return id;
            }
            return std::string();
        };
        for (int32_t kind = 1; kind <= 7; ++kind) {
            for (int32_t repeat = 0; repeat < 7; ++repeat) {
                for (const bool check : {true, false}) {
                    const bool odd = (repeat & 1) != 0;
                    Less first;
                    std::string label;
                    bool reversed = odd;
                    switch (kind) {
                    case 1:
                        reversed = false;
                        first = repeat % 3 == 0 ? byName : repeat % 3 == 1 ? kindChain : entry;
                        label = repeat % 3 == 0 ? "名前順" : repeat % 3 == 1 ? "種類順" : "新旧順";
                        break;
                    case 2: first = kindChain; label = odd ? "種類順(逆)" : "種類順"; break;
                    case 3: {
                        reversed = false;
                        const auto key = location(odd);
                        first = [key](const RefMission& a, const RefMission& b) { return key(a) < key(b); };
                        label = odd ? "地点順(位置)" : "地点順(名称)";
                        break;
                    }
                    case 4: first = country; label = odd ? "所属国順(逆)" : "所属国順"; break;
                    case 5: first = area; label = odd ? "地域順(逆)" : "地域順"; break;
                    case 6: {
                        reversed = false;
                        const int32_t i = repeat % 6;
                        if (i < 3) {
                            const std::string skill = skillOf(static_cast<uint32_t>(i));
                            first = [skill, area](const RefMission& a, const RefMission& b) {
                                const int32_t x = a.skillMap.count(skill) ? a.skillMap.at(skill) : 0;
                                const int32_t y = b.skillMap.count(skill) ? b.skillMap.at(skill) : 0;
                                return x != y ? x > y : area(a, b);
                            };
                            label = "必要条件順: " + m_defs.GetSkill(skill).name;
                        } else if (i == 3) {
                            first = [area](const RefMission& a, const RefMission& b) {
                                const auto h = [](const RefMission& r) { return static_cast<int32_t>(r.heroes.size()); };
                                if (h(a) != h(b)) return h(a) > h(b);
                                if (h(a) != 0 && a.kindOrder != b.kindOrder) return a.kindOrder < b.kindOrder;
                                if (h(a) != 0 && a.firstHero != b.firstHero) return a.firstHero < b.firstHero;
                                return area(a, b);
                            };
                            label = "必要条件順: 英雄";
                        } else if (i == 4) {
                            first = [](const RefMission& a, const RefMission& b) { return a.money > b.money; };
                            label = "必要条件順: 資金";
                        } else {
                            first = [](const RefMission& a, const RefMission& b) {
                                return std::tie(a.money, a.heroes, a.skills) < std::tie(b.money, b.heroes, b.skills);
                            };
                            label = "必要条件順: なし";
                        }
                        break;
                    }
                    default: first = entry; label = odd ? "発生順(逆)" : "発生順"; break;
                    }
                    const bool validFirst = check && repeat % 3 != 2;
                    const CListSortState state = State(kind, repeat, repeat % 3 != 2);
                    const auto before = [&](const std::string& x, const std::string& y) {
                        const RefMission& a = rows.at(x);
                        const RefMission& b = rows.at(y);
                        if (validFirst && a.runnable != b.runnable) return a.runnable;
                        if (validFirst && a.story != b.story) return a.story;
                        return reversed ? first(b, a) : first(a, b);
                    };
                    CPanelRecorder recorder;
                    SortMissionRows(m_play, ids, state, check, recorder);
                    const std::string what = "seed " + std::to_string(seed) + " kind " + std::to_string(kind) +
                                             " repeat " + std::to_string(repeat);
                    ExpectOrdered(recorder.order, ids, before, what);
                    EXPECT_EQ(recorder.order.ids, StableOrder(ids, before)) << what;
                    EXPECT_EQ(recorder.order.label, label) << what;
                    // The flag is told whatever the configuration says.
                    EXPECT_EQ(recorder.order.sortValid, repeat % 3 != 2) << what;
                }
            }
        }
    }
}

// ---- Edge cases

TEST_F(ListSortTest, RepeatedChoicesWalkTheKindsVariants) {
    Build(5, 12, 4, 4, 6);
    const std::vector<std::string> units = Units();
    struct Step {
        const char* key;
        const char* label;
    };
    // "Attack" twice turns the order, thrice turns it back; "Name" twice is
    // the definition order; "Skill" walks the three skills and starts over.
    const Step steps[] = {{"Attack", "攻撃順(高-低)"}, {"Attack", "攻撃順(低-高)"}, {"Attack", "攻撃順(高-低)"},
                          {"Name", "名前順"},          {"Name", "分類順"},          {"Skill", "才能順: 才0"},
                          {"Skill", "才能順: 才1"},    {"Skill", "才能順: 才2"},    {"Skill", "才能順: 才0"},
                          {"Favorite", "好み順"},      {"Favorite", "好み順(逆)"}};
    CListSortState state = State(3, 0, true);
    for (const Step& step : steps) {
        SelectSortKind(state, static_cast<uint16_t>(UnitSortKindFromName(step.key)));
        EXPECT_EQ(SortedUnits(m_play, units, state).label, step.label) << step.key;
    }
    // Name twice: exactly the definition order among equal favorites and
    // usability.
    CListSortState byClass = State(2, 1, false);
    const CPanelOrder order = SortedUnits(m_play, units, byClass);
    for (size_t i = 1; i < order.ids.size(); ++i) {
        const CUnitState& a = m_play.GetUnitState(order.ids[i - 1]);
        const CUnitState& b = m_play.GetUnitState(order.ids[i]);
        if (a.favorite == b.favorite) {
            EXPECT_LT(m_defs.GetUnit(order.ids[i - 1]).ordinal, m_defs.GetUnit(order.ids[i]).ordinal);
        }
    }
    // An empty row list still sends the order's frame.
    const CPanelOrder empty = SortedUnits(m_play, {}, state);
    EXPECT_TRUE(empty.wellFormed);
    EXPECT_TRUE(empty.ids.empty());
    EXPECT_EQ(empty.label, "好み順(逆)");
}

TEST_F(ListSortTest, TheSkillKindWithoutSkillsKeepsTheDefinitionOrder) {
    Build(9, 10, 3, 3, 3, 0);
    const std::vector<std::string> units = Units();
    for (int32_t repeat : {0, 1, 5}) {
        const CPanelOrder order = SortedUnits(m_play, units, State(10, repeat, false));
        EXPECT_EQ(order.label, "才能順");
        for (size_t i = 1; i < order.ids.size(); ++i) {
            const CUnitState& a = m_play.GetUnitState(order.ids[i - 1]);
            const CUnitState& b = m_play.GetUnitState(order.ids[i]);
            if (a.favorite == b.favorite) {
                EXPECT_LT(m_defs.GetUnit(order.ids[i - 1]).ordinal, m_defs.GetUnit(order.ids[i]).ordinal);
            }
        }
    }
    // The Need kind without skills: hero, money, none, hero ...
    const std::vector<std::string> missions = Missions();
    const char* const needs[] = {"必要条件順: 英雄", "必要条件順: 資金", "必要条件順: なし", "必要条件順: 英雄"};
    for (int32_t repeat = 0; repeat < 4; ++repeat) {
        CPanelRecorder recorder;
        SortMissionRows(m_play, missions, State(6, repeat, true), true, recorder);
        EXPECT_EQ(recorder.order.label, needs[repeat]);
    }
}

// Opened again in the same turn, a mission list keeps the order its first
// opening made though what can start has changed since (a battle took the
// unit), so a row stays under the pointer; a sort the player asks for, and
// the next turn's first opening, order by what can start now.
// The usable-first order is the rows' own test at each sort, whatever an
// earlier sort of the turn found: no row the test refuses (its "×") stands
// above one it lets start.
TEST_F(ListSortTest, TheUsableFirstOrderIsTheRowsTestAtEachSort) {
    int changed = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed * 7, 10, 3, 5, 12 + static_cast<int>(seed % 9));
        const std::vector<std::string> ids = Missions();
        const auto sorted = [&] {
            CPanelRecorder recorder;
            SortMissionRows(m_play, ids, State(7, 0, true), true, recorder);
            EXPECT_TRUE(recorder.order.wellFormed);
            // The rows that start now, then those that do not.
            bool refused = false;
            for (const std::string& id : recorder.order.ids) {
                const bool starts = MissionStartsNow(m_play, m_defs.GetMission(id));
                EXPECT_FALSE(refused && starts) << "seed " << seed << ": " << id << " starts below a refused row";
                refused |= !starts;
            }
            return recorder.order.ids;
        };
        m_play.player.actionPointNow = 1;
        const std::vector<std::string> first = sorted();
        // No action point: only the shops and workshops start now.
        m_play.player.actionPointNow = 0;
        const std::vector<std::string> now = sorted();
        m_play.player.actionPointNow = 1;
        EXPECT_EQ(sorted(), first) << "seed " << seed;
        changed += first != now ? 1 : 0;
    }
    // The cases differ, or the test at the sort would go untried.
    EXPECT_GT(changed, 3);
}

// A mission keeps its place among the rest when others come or go (a
// clear, a new turn's openings): the order of any part of the list is the
// whole list's order of those rows, in every kind, both ways round, with
// the check on and off.
TEST_F(ListSortTest, MissionsKeepTheirPlacesWhenOthersComeAndGo) {
    std::mt19937 random(95);
    int ties = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        // Many rows of few distinct names and spots: ties abound, past the
        // size where an unstable sort starts to move them.
        Build(seed * 19, 10, 3, 3, 40 + static_cast<int>(seed * 5));
        const std::vector<std::string> ids = Missions();
        for (int32_t kind = 1; kind <= 7; ++kind) {
            for (int32_t repeat = 0; repeat < 4; ++repeat) {
                for (const bool check : {true, false}) {
                    const CListSortState state = State(kind, repeat, check);
                    CPanelRecorder whole;
                    SortMissionRows(m_play, ids, state, true, whole);
                    std::vector<std::string> part;
                    for (const std::string& id : ids) {
                        if (random() % 3 != 0) part.push_back(id);
                    }
                    CPanelRecorder some;
                    SortMissionRows(m_play, part, state, true, some);
                    std::vector<std::string> expected;
                    for (const std::string& id : whole.order.ids) {
                        if (std::find(part.begin(), part.end(), id) != part.end()) expected.push_back(id);
                    }
                    EXPECT_EQ(some.order.ids, expected)
                        << "seed " << seed << " kind " << kind << " repeat " << repeat << " check " << check;
                    for (size_t i = 1; i < whole.order.ids.size(); ++i) {
                        ties += m_defs.GetMission(whole.order.ids[i]).name ==
                                m_defs.GetMission(whole.order.ids[i - 1]).name;
                    }
                }
            }
        }
    }
    EXPECT_GT(ties, 100);
}

// The shop weighs its rows against the money it opened with: a purchase
// (less money, the bought row gone) leaves every other row where it stood,
// and a sort with the money now puts what it still buys first.
TEST_F(ListSortTest, TheShopKeepsItsOrderThroughAPurchase) {
    int moved = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed * 23, 6, 12 + static_cast<int>(seed % 7), 3, 3);
        m_play.player.money = 100;
        const std::vector<std::string> ids = Items();
        for (const int32_t kind : {2, 4, 5, 6}) {
            const CListSortState state = State(kind, 0, true);
            const auto sorted = [&](const std::vector<std::string>& rows, std::optional<int32_t> money) {
                CPanelRecorder recorder;
                SortItemRows(m_play, rows, state, EItemList::kShop, recorder, money);
                return recorder.order.ids;
            };
            const std::vector<std::string> opened = sorted(ids, 100);
            // The first row it can buy is bought: the money falls by its price.
            std::string bought;
            for (const std::string& id : opened) {
                if (m_defs.GetItem(id).price <= 100 && m_defs.GetItem(id).price > 0) {
                    bought = id;
                    break;
                }
            }
            if (bought.empty()) continue;
            m_play.player.money = 100 - m_defs.GetItem(bought).price;
            std::vector<std::string> rest = ids;
            rest.erase(std::find(rest.begin(), rest.end(), bought));
            std::vector<std::string> expected = opened;
            expected.erase(std::find(expected.begin(), expected.end(), bought));
            EXPECT_EQ(sorted(rest, 100), expected) << "seed " << seed << " kind " << kind;
            // Sorted anew with the money now, what it buys stands first.
            const std::vector<std::string> anew = sorted(rest, std::nullopt);
            moved += anew != expected ? 1 : 0;
            bool dear = false;
            for (const std::string& id : anew) {
                const bool buys = m_defs.GetItem(id).price <= m_play.player.money;
                EXPECT_FALSE(dear && buys) << "seed " << seed << " kind " << kind << ": " << id;
                dear |= !buys;
            }
            m_play.player.money = 100;
        }
    }
    // A purchase would have moved rows in some of the cases.
    EXPECT_GT(moved, 3);
}

// The item lists' name order, as its label says, by the names' character
// codes: kana before kanji, hiragana before katakana, common kanji by one
// reading of the first character and the rarer after them all, whatever
// their reading (韋駄天, read い, last). The names are the stored text.
TEST_F(ListSortTest, ItemNamesOrderByTheirCharacterCodes) {
    // In the order the list shows them.
    const char* const names[] = {
        "\x82\xA0\x82\xDF",         // あめ
        "\x82\xE2\x82\xE8",         // やり
        "\x83\x4A\x83\x5E\x83\x69", // カタナ
        "\x8E\x5A\x94\xD5",         // 算盤
        "\x91\x90\xE8\xDC",         // 草鞋
        "\x91\xE5\x8A\x5A",         // 大鎧
        "\x93\xBA\x8C\x95",         // 銅剣
        "\x96\xEC\x91\x90",         // 野草
        "\x96\xF2\x91\x90",         // 薬草
        "\x97\xEC\x96\xF2",         // 霊薬
        "\xE8\xE8\x91\xCA\x93\x56", // 韋駄天
    };
    Build(5, 4, 1, 2, 1);
    std::vector<std::string> ids;
    std::vector<std::string> shown;
    // Defined in an order of their own: the ids run backwards.
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string id = "item" + std::to_string(99 - i);
        CItemDefinition& item = Put(m_defs.items, id);
        item.name = names[i];
        item.ordinal = static_cast<int32_t>(i % 3);
        ids.insert(ids.begin(), id);
        shown.push_back(id);
    }
    for (const EItemList list : {EItemList::kItems, EItemList::kShop, EItemList::kSell, EItemList::kMix}) {
        const CPanelOrder order = SortedItems(m_play, ids, State(2, 0, false), list);
        EXPECT_EQ(order.ids, shown) << static_cast<int>(list);
        EXPECT_EQ(order.label, "名前順");
    }
}

// The name order of every list is one comparison, the names' CP932 bytes
// as unsigned values: a table of names (the shop's 算盤 and 草鞋 among them,
// kana, half-width kana, ASCII, names that begin others) and random byte
// strings, compared with a reference that reads the bytes as unsigned char;
// then the unit, item, shop, sell, mix, city and mission lists sorted by
// name over names drawn from both, each against that reference.
TEST_F(ListSortTest, EveryNameOrderIsTheNamesCodeOrder) {
    const auto reference = [](const std::string& a, const std::string& b) {
        const std::vector<unsigned char> x(a.begin(), a.end()), y(b.begin(), b.end());
        return x < y;
    };
    const std::string table[] = {
        "",
        "A",
        "a",
        "\x82\xA0",                 // あ
        "\x83\x41",                 // ア
        "\xB1",                      // ｱ (one byte, above every lead byte but 0xE0..)
        "\x8E\x5A\x94\xD5",         // 算盤
        "\x8E\x5A",                 // 算
        "\x91\x90\xE8\xDC",         // 草鞋
        "\x91\x90",                 // 草
        "\xE8\xE8\x91\xCA\x93\x56", // 韋駄天
        std::string("\x91\x90\0", 3),
        "\x7F",
        "\x80",
    };
    std::mt19937 random(2718);
    const auto randomName = [&] {
        if (random() % 3 == 0) return table[random() % std::size(table)];
        std::string name;
        for (size_t n = random() % 6; n > 0; --n) name += static_cast<char>(random() % 256);
        return name;
    };
    // The comparison itself, both ways round, over the table and random pairs.
    for (const std::string& a : table) {
        for (const std::string& b : table) EXPECT_EQ(NameCodeLess(a, b), reference(a, b));
    }
    for (int i = 0; i < 20000; ++i) {
        const std::string a = randomName();
        const std::string b = random() % 4 == 0 ? a + randomName() : randomName();
        ASSERT_EQ(NameCodeLess(a, b), reference(a, b)) << i;
        ASSERT_EQ(NameCodeLess(b, a), reference(b, a)) << i;
    }
    EXPECT_TRUE(NameCodeLess(table[6], table[8])); // 算盤 before 草鞋, in every list below

    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed * 11, 20, 24, 12, 20);
        for (auto& [id, unit] : m_defs.units) unit->name = randomName();
        for (auto& [id, item] : m_defs.items) item->name = randomName();
        for (auto& [id, spot] : m_defs.spots) spot->name = randomName();
        for (auto& [id, mission] : m_defs.missions) mission->name = randomName();
        m_play.player.name = randomName();
        for (auto& [id, state] : m_play.units) state.favorite = 0;
        const std::string what = "seed " + std::to_string(seed);
        // Off, the valid-first pass leaves the name order alone.
        const CListSortState byName = State(2, 0, false);
        const std::vector<std::string> units = Units();
        const auto unitName = [&](const std::string& id) {
            return id == "主人公" ? m_play.player.name : m_defs.units.at(id)->name;
        };
        ExpectOrdered(SortedUnits(m_play, units, byName), units,
                      [&](const std::string& a, const std::string& b) { return reference(unitName(a), unitName(b)); },
                      what + " units");
        // The item lists keep the list's own order among equal names.
        const std::vector<std::string> items = Items();
        const auto itemBefore = [&](const std::string& a, const std::string& b) {
            return reference(m_defs.GetItem(a).name, m_defs.GetItem(b).name);
        };
        for (const EItemList list : {EItemList::kItems, EItemList::kShop, EItemList::kSell, EItemList::kMix}) {
            EXPECT_EQ(SortedItems(m_play, items, byName, list).ids, StableOrder(items, itemBefore))
                << what << " items " << static_cast<int>(list);
        }
        const std::vector<std::string> cities = Cities();
        CPanelRecorder cityOrder;
        SortCityRows(m_play, cities, byName, [](const std::string&) { return 0; }, cityOrder);
        ExpectOrdered(cityOrder.order, cities,
                      [&](const std::string& a, const std::string& b) {
                          return reference(m_defs.GetSpot(m_defs.GetCity(a).spot).name,
                                           m_defs.GetSpot(m_defs.GetCity(b).spot).name);
                      },
                      what + " cities");
        const std::vector<std::string> missions = Missions();
        CPanelRecorder missionOrder;
        SortMissionRows(m_play, missions, State(1, 0, false), true, missionOrder);
        EXPECT_EQ(missionOrder.order.ids, StableOrder(missions, [&](const std::string& a, const std::string& b) {
                      return reference(m_defs.GetMission(a).name, m_defs.GetMission(b).name);
                  })) << what << " missions";
    }
}

// What moved 草鞋 above 算盤 in one shop and not in another: with the
// valid-first pass on, the buy list puts what the money buys first, and
// the money differed (350 buys 算盤, 200 only 草鞋). The sell list asks no
// money: its rows keep the name order whatever the money.
TEST_F(ListSortTest, TheShopPutsWhatTheMoneyBuysFirstAndTheSaleNothing) {
    Build(7, 4, 1, 2, 1);
    const auto put = [&](const std::string& id, int32_t price, int32_t ordinal) {
        CItemDefinition& item = Put(m_defs.items, id);
        item.name = id;
        item.price = price;
        item.ordinal = ordinal;
    };
    put("\x8E\x5A\x94\xD5", 350, 7); // 算盤
    put("\x91\x90\xE8\xDC", 150, 5); // 草鞋
    put("\x96\xEC\x91\x90", 30, 8);  // 野草
    const std::vector<std::string> ids = {"\x91\x90\xE8\xDC", "\x96\xEC\x91\x90", "\x8E\x5A\x94\xD5"};
    const std::vector<std::string> byName = {"\x8E\x5A\x94\xD5", "\x91\x90\xE8\xDC", "\x96\xEC\x91\x90"};
    struct Case {
        EItemList list;
        bool validFirst;
        int32_t money;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {EItemList::kShop, true, 1000, byName},
        {EItemList::kShop, true, 200, {byName[1], byName[2], byName[0]}},
        {EItemList::kShop, true, 100, {byName[2], byName[0], byName[1]}},
        {EItemList::kShop, false, 200, byName},
        {EItemList::kSell, true, 200, byName},
        {EItemList::kSell, true, 0, byName},
        {EItemList::kSell, false, 0, byName},
    };
    for (const Case& c : cases) {
        CPanelRecorder recorder;
        SortItemRows(m_play, ids, State(2, 0, c.validFirst), c.list, recorder, c.money);
        EXPECT_EQ(recorder.order.ids, c.shown) << static_cast<int>(c.list) << " " << c.validFirst << " " << c.money;
        EXPECT_EQ(recorder.order.label, "名前順");
        EXPECT_EQ(recorder.order.sortValid, c.validFirst);
    }
}

TEST_F(ListSortTest, TheHeroSortsByThePlayersName) {
    Build(3, 6, 2, 2, 2);
    m_play.player.name = "";
    for (auto& [id, state] : m_play.units) state.favorite = 0;
    const CPanelOrder order = SortedUnits(m_play, Units(), State(2, 0, false));
    // An empty name is the smallest.
    ASSERT_FALSE(order.ids.empty());
    EXPECT_EQ(order.ids.front(), "主人公");
    m_play.player.name = "\xFF\xFF";
    EXPECT_EQ(SortedUnits(m_play, Units(), State(2, 0, false)).ids.back(), "主人公");
}

// Names that agree in their first eight bytes, that begin one another, that
// hold zero bytes or bytes above 0x7F, short and long, drawn at random: the
// Name and Attribute kinds order them as whole strings compare, whether the
// list comes in its own order or shuffled.
TEST_F(ListSortTest, NamesOrderAsWholeStringsWhateverTheirBytes) {
    const std::string table[] = {"", "a", std::string("a\0", 2), std::string("a\0\0", 3), "abcdefg", "abcdefg\x01",
                                 "abcdefgh", std::string("abcdefgh\0", 9), "abcdefgha", "abcdefghi", "abcdefgg\xFF",
                                 "\xFF", "\x80" "abc", "名前名前名前名前", "名前名前名前名前X", "名前名前名前名"};
    const char alphabet[] = {'\0', 'a', 'b', '\x80', '\xFF'};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        m_defs.Clear();
        m_play.Clear();
        Build(seed, 60, 4, 3, 2);
        std::mt19937 random(seed);
        for (auto& [id, unit] : m_defs.units) {
            std::string name;
            if (random() % 2) {
                name = table[random() % std::size(table)];
            } else {
                name = random() % 2 ? "abcdefgh" : "";
                for (size_t n = random() % 7; n > 0; --n) name += alphabet[random() % std::size(alphabet)];
            }
            unit->name = name;
        }
        m_play.player.name = table[random() % std::size(table)];
        for (auto& [id, state] : m_play.units) state.favorite = 0;
        const auto name = [&](const std::string& id) {
            return id == "主人公" ? m_play.player.name : m_defs.units.at(id)->name;
        };
        const auto attack = [&](const std::string& id) {
            return m_defs.attributes.at(m_play.units.at(id).attribute)->attackRow;
        };
        // The list as the Init operation makes it, and shuffled.
        std::vector<std::string> ids = Units();
        for (const bool shuffled : {false, true}) {
            if (shuffled) std::shuffle(ids.begin(), ids.end(), random);
            const std::string what = "seed " + std::to_string(seed) + (shuffled ? " shuffled" : "");
            ExpectOrdered(SortedUnits(m_play, ids, State(2, 0, false)), ids,
                          [&](const std::string& a, const std::string& b) { return name(a) < name(b); },
                          what + " Name");
            ExpectOrdered(SortedUnits(m_play, ids, State(3, 0, false)), ids,
                          [&](const std::string& a, const std::string& b) {
                              return std::make_tuple(attack(a), name(a)) < std::make_tuple(attack(b), name(b));
                          },
                          what + " Attribute");
        }
    }
}

TEST_F(ListSortTest, KindsOutsideTheTablesAreRefusedWithTheirLines) {
    Build(4, 4, 3, 2, 2);
    struct Refusal {
        std::function<void()> run;
        const char* line;
    };
    const auto none = [](const CCommand&) {};
    const Refusal refusals[] = {
        {[&] { SortUnitRows(m_play, Units(), State(15, 0, true), none); }, "40224-1225"},
        {[&] { SortUnitRows(m_play, Units(), State(0, 0, true), none); }, "40224-1225"},
        {[&] { SortItemRows(m_play, Items(), State(6, 0, true), EItemList::kItems, none); }, "40224-1533"},
        {[&] { SortItemRows(m_play, Items(), State(3, 0, true), EItemList::kShop, none); }, "40227-421"},
        {[&] { SortItemRows(m_play, Items(), State(6, 0, true), EItemList::kMix, none); }, "40227-847"},
        {[&] { SortCityRows(m_play, Cities(), State(7, 0, true), [](const std::string&) { return 0; }, none); }, "40224-1817"},
        {[&] { SortMissionRows(m_play, Missions(), State(8, 0, true), true, none); }, "40224-2334"},
        {[] { (void)UnitSortKindFromName("name"); }, "40224-1308"},
        {[] { (void)ItemSortKindFromName("Attack"); }, "40224-1587"},
        {[] { (void)CitySortKindFromName("Kind"); }, "40224-1867"},
        {[] { (void)MissionSortKindFromName("Price"); }, "40224-2422"},
    };
    for (const Refusal& refusal : refusals) EXPECT_EQ(BoxCodes(refusal.run), refusal.line);
    // The names the panels send.
    EXPECT_EQ(UnitSortKindFromName("Favorite"), 14);
    EXPECT_EQ(ItemSortKindFromName("Price"), 6);
    EXPECT_EQ(CitySortKindFromName("Mission"), 6);
    EXPECT_EQ(MissionSortKindFromName("Elapse"), 7);
}

// Random worlds whose units change between sorts (values, the hero's name,
// a state taken out and put back, ids dropped from the list, new units):
// every kind sorted while the list keeps where its units lie gives the
// orders of the sort that finds them afresh each time.
TEST_F(ListSortTest, KeptUnitPlacesSortAsFreshLookups) {
    const char* const attributes[] = {"剣", "弓", "盾"};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed, 10 + static_cast<int>(seed * 7), 6, 5, 4);
        std::mt19937 random(seed * 31);
        const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        std::vector<std::string> ids = Units();
        const auto sortAll = [&](bool kept) {
            SetUnitPlacesKept(kept);
            std::vector<CPanelOrder> orders;
            for (int32_t kind = 1; kind <= 14; ++kind) {
                for (int32_t repeat = 0; repeat < 2; ++repeat) {
                    for (const bool validFirst : {true, false})
                        orders.push_back(SortedUnits(m_play, ids, State(kind, repeat, validFirst)));
                }
            }
            return orders;
        };
        int added = 0;
        for (int step = 0; step < 14 && !ids.empty(); ++step) {
            const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            const std::vector<CPanelOrder> kept = sortAll(true);
            const std::vector<CPanelOrder> fresh = sortAll(false);
            (void)sortAll(true);
            ASSERT_EQ(kept.size(), fresh.size()) << what;
            for (size_t i = 0; i < kept.size(); ++i) {
                EXPECT_EQ(kept[i].ids, fresh[i].ids) << what << " sort " << i;
                EXPECT_EQ(kept[i].label, fresh[i].label) << what << " sort " << i;
            }
            // The places kept again, then something changes: the next
            // step's first sorts start from them.
            const std::string& id = ids[pick(ids.size())];
            switch (step % 5) {
            case 0: {
                CUnitState& state = m_play.units.at(id);
                state.powerNow = static_cast<int32_t>(pick(40));
                state.favorite = static_cast<int32_t>(pick(3));
                state.attack = static_cast<int32_t>(pick(5));
                state.active = !state.active;
                state.attribute = attributes[pick(3)];
                break;
            }
            case 1: m_play.player.name = "勇者" + std::to_string(pick(10)); break;
            case 2: {
                // The same state again in a new place of the map.
                const CUnitState copy = m_play.units.at(id);
                m_play.units.erase(id);
                m_play.units.emplace(id, copy);
                break;
            }
            case 3: ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(pick(ids.size()))); break;
            default: {
                const std::string unit = "unit9" + std::to_string(added++);
                CUnitDefinition& definition = Put(m_defs.units, unit);
                definition.name = "名" + std::to_string(pick(4));
                definition.ordinal = 500 + added;
                CUnitState state = m_play.units.at(id);
                state.favorite = static_cast<int32_t>(pick(3));
                m_play.units.emplace(unit, state);
                ids.insert(std::upper_bound(ids.begin(), ids.end(), unit), unit);
                break;
            }
            }
        }
    }
    SetUnitPlacesKept(true);
}

// The tech, equip and ability kinds sorted by their keys give the order
// the comparisons at every step give, ties and all: worlds with and without
// equipment, tech names that share their first bytes or hold zeros, few
// and many abilities, lists in order and shuffled.
TEST_F(ListSortTest, KeyedUnitKindsSortExactlyAsTheComparisons) {
    const std::string techs[] = {"", "t", std::string("t\0", 2), "techniqueA", "techniqueB", "techniqu",
                                 "\xFF" "x", "tech1", "tech12"};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SetUp();
        m_defs.Clear();
        m_play.Clear();
        Build(seed, 30 + static_cast<int>(seed * 11 % 50), 6, 5, 4);
        std::mt19937 random(seed * 97);
        const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        // Many abilities in half the worlds (more than the ranks hold in
        // some), their ids sharing long beginnings.
        const size_t abilities = seed % 2 ? 3 : 10 + seed * 2;
        for (size_t i = 0; i < abilities; ++i) {
            Put(m_defs.abilities, "ability-long-" + std::to_string(i)).name = "特" + std::to_string(i % 3);
        }
        for (auto& [id, unit] : m_defs.units) {
            if (pick(4) != 0) {
                unit->initialState.abilities =
                    std::list<std::string>{"ability-long-" + std::to_string(pick(abilities))};
            }
        }
        for (auto& [id, state] : m_play.units) {
            std::list<std::string> list;
            for (size_t t = pick(4); t > 0; --t) list.push_back(techs[pick(std::size(techs))]);
            state.techs = list;
            // Empty slots only in half the worlds, as NewGame leaves them.
            if (seed % 4 < 2) state.equips = std::vector<std::string>(static_cast<size_t>(state.slotNum));
            if (seed == 8) state.slotNum = static_cast<int32_t>(pick(20)); // more counts than are kept
        }
        std::vector<std::string> ids = Units();
        for (const bool shuffled : {false, true}) {
            if (shuffled) std::shuffle(ids.begin(), ids.end(), random);
            for (int32_t kind = 11; kind <= 13; ++kind) {
                for (int32_t repeat = 0; repeat < 2; ++repeat) {
                    for (const bool validFirst : {true, false}) {
                        const std::string what = "seed " + std::to_string(seed) + " kind " + std::to_string(kind) +
                                                 " repeat " + std::to_string(repeat) + (shuffled ? " shuffled" : "");
                        SetUnitSortKeyed(false);
                        const CPanelOrder compared = SortedUnits(m_play, ids, State(kind, repeat, validFirst));
                        SetUnitSortKeyed(true);
                        const CPanelOrder keyed = SortedUnits(m_play, ids, State(kind, repeat, validFirst));
                        EXPECT_EQ(keyed.ids, compared.ids) << what;
                        EXPECT_EQ(keyed.label, compared.label) << what;
                    }
                }
            }
        }
    }
    SetUnitSortKeyed(true);
}

TEST(ListSortStateTest, SelectKindCountsRepeatsAndTheStatesKeepTwelveBytesEach) {
    CListSortState state;
    state.position = 9;
    SelectSortKind(state, 6);
    SelectSortKind(state, 6);
    SelectSortKind(state, 6);
    EXPECT_EQ(state.sortKind, 6);
    EXPECT_EQ(state.repeatCount, 2);
    SelectSortKind(state, 4);
    EXPECT_EQ(state.repeatCount, 0);
    EXPECT_EQ(state.position, 9);
    state.repeatCount = -1; // the counter wraps as unsigned
    SelectSortKind(state, 4);
    EXPECT_EQ(state.repeatCount, 0);
    EXPECT_TRUE(IsValidFirst(state));
    ToggleSortFlag(state);
    EXPECT_FALSE(IsValidFirst(state));
    // Every label is written.
    for (int i = 0; i < static_cast<int>(ESortLabel::kCount); ++i) {
        EXPECT_STRNE(SortLabelText(static_cast<ESortLabel>(i)), "") << i;
    }
}

// The keyed passes against the comparator passes over random rows full of
// ties: the first pass ends in the very order Sort gives (ties included),
// the stable pass in the order StablePass gives.
TEST(RowOrderTest, KeyedPassesEqualTheComparatorPasses) {
    struct Row {
        std::string id;
        int32_t a = 0, b = 0;
    };
    const auto low = [](int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; };
    std::mt19937 random(96);
    for (int round = 0; round < 300; ++round) {
        const int spread = 1 << (random() % 31);
        std::vector<Row> rows(random() % 400);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].id = std::to_string(i);
            rows[i].a = static_cast<int32_t>(random() % 4) - 2;
            rows[i].b = static_cast<int32_t>(random() % static_cast<uint32_t>(spread)) - spread / 2;
        }
        // a low to high, then b high to low; rows equal in both stay ties.
        const auto less = [](const Row& x, const Row& y) { return x.a != y.a ? x.a < y.a : x.b > y.b; };
        CRowOrder<Row> old(rows), whole(rows), split(rows);
        old.Sort(less);
        whole.SortKeyed([&](const Row& r) { return uint64_t{low(r.a)} << 32 | ~low(r.b); },
                        [](const Row&, const Row&) { return false; });
        split.SortKeyed([&](const Row& r) { return low(r.a); }, [](const Row& x, const Row& y) { return x.b > y.b; });
        ASSERT_EQ(whole.Rows(), old.Rows()) << round;
        ASSERT_EQ(split.Rows(), old.Rows()) << round;
        // A stable pass by b high to low over that order.
        old.StablePass([](const Row& x, const Row& y) { return x.b > y.b; });
        whole.StableByKey([&](const Row& r) { return ~low(r.b); });
        ASSERT_EQ(whole.Rows(), old.Rows()) << round;
    }
}

TEST(ItemMixPagesTest, PagesCountAndWrapAtBothEnds) {
    struct Case {
        int32_t entries, perPage, pages;
    };
    const Case cases[] = {{25, 12, 3}, {24, 12, 2}, {0, 12, 1}, {13, 12, 2}, {5, 0, 5}, {5, -3, 5}, {1, 1, 1}};
    for (const Case& c : cases) EXPECT_EQ(MixPageCount(c.entries, c.perPage), c.pages) << c.entries << "/" << c.perPage;
    EXPECT_EQ(WrapMixPage(3, 1, 3), 1);
    EXPECT_EQ(WrapMixPage(1, -1, 3), 3);
    EXPECT_EQ(WrapMixPage(2, 1, 3), 3);
    EXPECT_EQ(WrapMixPage(1, 1, 1), 1);
}

} // namespace
