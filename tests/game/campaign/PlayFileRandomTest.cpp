// Random plays through the play file: written and read back they dump and
// store the same; randomly damaged, the file reader refuses exactly the
// plays a plain restatement of the rules refuses.
#include "CampaignFixture.h"

#include "game/campaign/CPlayRecord.h"
#include "game/campaign/CShareData.h"
#include "game/campaign/PlayDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int kExtraUnits = 24;
constexpr int kExtraItems = 40;
// SetUp deals the extra units out over these four by i % 4, six to each. Every entry therefore
// needs a definition in the database, kNoCountry included.
const char* const kCountries[] = {kPlayerCountry, kEnemyCountry, kAllyCountry, kNoCountry};

// Gives the same time on every call, so the local time cannot make two builds of the same play
// differ.
void FixedLocalTime(CDateTime& time) {
    time = CDateTime();
    time.year = 126;
}

// The vector must not be empty, as the remainder by zero is undefined. The result refers into the
// vector and lives no longer than it.
template <class T>
const T& Pick(std::mt19937& random, const std::vector<T>& from) {
    return from[random() % from.size()];
}

// The rules a read play must meet, each checked the plain way: a lookup per
// id, per member and per owner.
bool MeetsTheRules(const CPlayData& play, const CDefinitionDatabase& defs) {
    // Takes maps as well as plain lists and sets: where an element has a first member, that is the
    // id, otherwise the element itself is.
    auto defined = [](const auto& ids, const auto& table) {
        for (const auto& id : ids) {
            if constexpr (requires { id.first; }) {
                if (!table.count(id.first)) return false;
            } else if (!table.count(id)) {
                return false;
            }
        }
        return true;
    };
    // This goes one way only: each id in the play needs a definition, but a definition without
    // state in the play is no fault.
    if (!defined(play.units, defs.units) || !defined(play.countries, defs.countries) ||
        !defined(play.cities, defs.cities) || !defined(play.spots, defs.spots) || !defined(play.routes, defs.routes) ||
        !defined(play.events, defs.events) || !defined(play.missions, defs.missions) ||
        !defined(play.bonuses, defs.bonuses) || !defined(play.player.items, defs.items) ||
        !defined(play.player.lineUpItems, defs.items)) {
        return false;
    }
    // A play without any countries passes, whatever country the player names.
    if (!play.countries.empty() && !play.countries.count(play.player.country)) return false;
    // Shared by all units, since an item may be worn once in the whole play and not once per unit.
    std::multiset<std::string> worn;
    for (const auto& [id, unit] : play.units) {
        // An empty country means no owner. Otherwise the link has to hold from both ends: here the
        // named country must list the unit, and the loop over the countries below checks the
        // reverse.
        if (!unit.country.empty()) {
            auto owner = play.countries.find(unit.country);
            if (owner == play.countries.end() || !owner->second.units.count(id)) return false;
        }
        if (!defined(unit.techs, defs.techs) || !defined(unit.abilities, defs.abilities) ||
            !defined(unit.skills, defs.skills)) {
            return false;
        }
        // The limit is the larger of the two values, so the count may exceed the length of equips
        // as long as it stays within kMaxUnitSlots. Negative counts are refused first, which keeps
        // the casts here and in the loop below meaningful.
        if (unit.slotNum < 0 || static_cast<size_t>(unit.slotNum) > std::max<size_t>(unit.equips.size(), kMaxUnitSlots)) {
            return false;
        }
        // Only slots that are both counted and present matter. With slotNum 2 and three entries in
        // equips, the third is not looked at, so even an undefined item there breaks no rule.
        for (size_t slot = 0; slot < unit.equips.size() && slot < static_cast<size_t>(unit.slotNum); ++slot) {
            const std::string& item = unit.equips[slot];
            if (item.empty()) continue;
            if (!defs.items.count(item) || worn.count(item)) return false;
            worn.insert(item);
        }
    }
    for (const auto& [id, country] : play.countries) {
        // The other end of the ownership link: a listed unit must have state and name this very
        // country. It also rules out two countries listing the same unit.
        for (const std::string& unit : country.units) {
            auto state = play.units.find(unit);
            if (state == play.units.end() || state->second.country != id) return false;
        }
        for (const std::string& city : country.cities) {
            auto state = play.cities.find(city);
            if (state == play.cities.end() || state->second.country != id) return false;
        }
        if (!defined(country.teams, defs.teams)) return false;
    }
    for (const auto& [id, city] : play.cities) {
        if (city.country.empty()) continue;
        auto owner = play.countries.find(city.country);
        if (owner == play.countries.end() || !owner->second.cities.count(id)) return false;
    }
    return true;
}

class CPlayFileRandomTest : public CCampaignTest {
protected:
    void SetUp() override {
        CCampaignTest::SetUp();
        // TearDown takes the hook out again, so that tests run later do not get the fixed time.
        SetLocalTimeHook(&FixedLocalTime);
        // More units and items than the small world has, so the checks
        // meet tables of every size.
        for (int i = 0; i < kExtraItems; ++i) {
            auto item = std::make_unique<CItemDefinition>();
            item->id = "品" + std::to_string(i);
            m_database.items[item->id] = std::move(item);
        }
        for (int i = 0; i < kExtraUnits; ++i) {
            auto unit = std::make_unique<CUnitDefinition>();
            unit->id = "兵" + std::to_string(i);
            unit->unitClass = kUnitMain;
            unit->initialState.country = kCountries[i % 4];
            unit->initialState.powerMax = unit->initialState.powerNow = 100 + i;
            unit->initialState.slotNum = 3;
            unit->initialState.equips = std::vector<std::string>(3);
            // The country's definition has to list the unit as well, or a new play would break the
            // ownership rule before any damage.
            m_database.countries[unit->initialState.country]->initialState.units.insert(unit->id);
            m_database.units[unit->id] = std::move(unit);
        }
        // The id lists are taken after the extras went in, so random picks reach the fixture's own
        // units and items too.
        for (const auto& [id, definition] : m_database.units) m_units.push_back(id);
        for (const auto& [id, definition] : m_database.items) m_items.push_back(id);
        for (const auto& [id, definition] : m_database.cities) m_cities.push_back(id);
        m_shareData.Reset(nullptr, &m_database);
    }
    void TearDown() override {
        SetLocalTimeHook(nullptr);
        CCampaignTest::TearDown();
    }

    // A new play with random owners, fields, techs, skills, slots, items
    // and progress, every rule met.
    void RandomPlay(CPlayData& play, std::mt19937& random) {
        play.NewGame(m_database, m_share);
        for (const std::string& city : m_cities) {
            // About one city in five keeps the owner it started with.
            if (random() % 5) play.SetCityCountry(city, kCountries[random() % 4]);
        }
        // The items to be worn are a shuffled copy cut to a random length, possibly none. Each one
        // worn is popped off the back, so no item is handed out twice.
        std::vector<std::string> items = m_items;
        std::shuffle(items.begin(), items.end(), random);
        items.resize(random() % (items.size() + 1));
        const std::vector<std::string> techs = {"斬撃", "連射", "突撃"};
        for (const std::string& id : m_units) {
            CUnitState& unit = play.units[id];
            // Temporary units keep their country; of the others about one in four is moved.
            if (m_database.units[id]->unitClass != kUnitTemp && random() % 4 == 0) {
                play.SetUnitCountry(id, kCountries[random() % 4]);
            }
            if (!unit.country.empty() && random() % 10 == 0) {
                // The list entry goes first, because the unit's country name is needed to find the
                // list. Both ends must change together to keep the play valid.
                play.GetCountryState(unit.country).units.erase(id);
                unit.country.clear();
            }
            // The numbers may be odd, such as a power above the maximum or a negative attack or
            // favorite: the rules do not look at them, and the file has to bring them back
            // unchanged.
            unit.powerNow = static_cast<int32_t>(random() % 2000);
            unit.attack = static_cast<int32_t>(random() % 100) - 20;
            unit.favorite = static_cast<int32_t>(random());
            unit.used = random() % 2;
            // Techs in any order: a list keeps the order it was given.
            unit.techs.clear();
            for (size_t k = random() % 4; k > 0; --k) unit.techs.push_back(Pick(random, techs));
            unit.skills.clear();
            if (random() % 3 == 0) unit.skills["弓術"] = static_cast<int32_t>(random() % 9);
            play.SetUnitSlotNum(id, static_cast<int32_t>(random() % 5));
            // Relies on SetUnitSlotNum having left equips at least slotNum long.
            for (int32_t slot = 0; slot < unit.slotNum; ++slot) {
                if (items.empty() || random() % 3 == 0) continue;
                unit.equips[static_cast<size_t>(slot)] = items.back();
                items.pop_back();
            }
        }
        // These may also be worn by a unit: the rules compare worn items with each other, not with
        // the player's stock.
        for (size_t k = random() % 4; k > 0; --k) play.player.items.insert(Pick(random, m_items));
        if (random() % 2) play.SetEventClear("開幕");
        if (random() % 2) play.SetMissionEntry("初陣");
        if (random() % 2) play.SetBonusClear("天佑", random() % 2);
        play.turn = static_cast<int32_t>(random() % 50);
        play.player.money = static_cast<int32_t>(random());
    }

    // A random break of one rule (some break nothing: the rules decide).
    void RandomDamage(CPlayData& play, std::mt19937& random) {
        const std::string unit = Pick(random, m_units);
        CUnitState& state = play.units[unit];
        const std::string country = kCountries[random() % 4];
        // Cases 0 to 4 change one end of an ownership link and leave the other. A draw that
        // matches the present state breaks nothing, such as adding a unit to the country that
        // already lists it.
        switch (random() % 10) {
        case 0: state.country = country; break;
        case 1: play.GetCountryState(country).units.insert(unit); break;
        case 2: play.GetCountryState(country).units.erase(unit); break;
        case 3: play.GetCountryState(country).cities.insert(Pick(random, m_cities)); break;
        case 4: play.cities[Pick(random, m_cities)].country = country; break;
        case 5:
            // Breaks a rule only if another counted slot already holds the item.
            if (!state.equips.empty()) state.equips[random() % state.equips.size()] = Pick(random, m_items);
            break;
        case 6:
            if (!state.equips.empty()) state.equips[random() % state.equips.size()] = "幻の品";
            break;
        // The first tech is defined and harmless, the second is not.
        case 7: state.techs.push_front(random() % 2 ? "突撃" : "幻技"); break;
        case 8: state.slotNum = random() % 2 ? -1 : static_cast<int32_t>(state.equips.size() + 300); break;
        default: play.units["幻の者"] = CUnitState(); break;
        }
    }

    std::vector<std::string> m_units, m_items, m_cities;
    CShareData m_shareData;
};

TEST_F(CPlayFileRandomTest, RandomPlaysSurviveTheFileAndItsChecks) {
    std::mt19937 random(4511);
    const CStorySource source{&m_database, nullptr};
    int refused = 0;
    for (int round = 0; round < 60; ++round) {
        CPlayRecord current, snapshot;
        RandomPlay(current.play, random);
        RandomPlay(snapshot.play, random);
        for (CPlayRecord* record : {&current, &snapshot}) {
            // Up to 29 entries, with k counting down, so the heights fall: three entries get 60,
            // 40 and 20.
            for (size_t k = random() % 30; k > 0; --k) {
                CBackLogEntry entry;
                entry.height = static_cast<int32_t>(k * 20);
                if (random() % 4 == 0) {
                    entry.kind = kBackLogBorder; // a border stores its place only
                } else {
                    entry.ids = {Pick(random, m_units)};
                    entry.name = "Default";
                    entry.text = "台詞" + std::to_string(random() % 1000);
                }
                record->backlog.entries.push_back(entry);
            }
            // The checkpoint comes first, since its backlog length is copied into the play
            // variables and then used for the trim. Without these steps the backlog read back
            // could differ from the one compared below.
            record->TakeCheckpoint();
            record->playVariables.backlogLength = record->checkpointVariables.backlogLength;
            record->backlog.Trim(record->playVariables.backlogLength); // as a load leaves it
        }
        // Odd rounds are damaged, 30 of the 60. Each record is then hit with a chance of two in
        // three, so in some odd rounds neither is touched.
        const bool damage = round % 2 == 1;
        if (damage) {
            for (CPlayRecord* record : {&current, &snapshot}) {
                if (random() % 3) RandomDamage(record->play, random);
            }
        }
        // One file holds both plays, so a fault in either has to refuse the whole file.
        const bool valid = MeetsTheRules(current.play, m_database) && MeetsTheRules(snapshot.play, m_database);
        // Checks the test itself: an undamaged random play that breaks a rule would point at
        // RandomPlay.
        EXPECT_TRUE(valid || damage) << round;
        const std::vector<uint8_t> bytes = BuildPlayFile(current, &snapshot);
        CPlayRecord first, second;
        // A marker: after a refusal it must still be there, which shows that the target's title
        // was not overwritten.
        first.title = "そのまま";
        const int code = ReadPlayFileBytes(&m_shareData, &source, first, bytes, &second);
        ASSERT_EQ(code, valid ? PlayFileCode::kOk : PlayFileCode::kCut) << round;
        if (!valid) {
            EXPECT_EQ(first.title, "そのまま") << round;
            ++refused;
            continue;
        }
        EXPECT_EQ(DumpPlay(first.play), DumpPlay(current.play)) << round;
        EXPECT_EQ(DumpPlay(second.play), DumpPlay(snapshot.play)) << round;
        EXPECT_EQ(first.backlog.entries, current.backlog.entries) << round;
        // Building the file again from what was read must give the same bytes, which also covers
        // what the dumps and the backlog comparison do not show.
        EXPECT_EQ(BuildPlayFile(first, &second), bytes) << round;
    }
    // The damage broke a rule in some rounds, not in all.
    EXPECT_GT(refused, 5);
    // With 30 damaged rounds, a count below 30 means that at least one of them still met the
    // rules, so acceptance is tested on damaged plays too.
    EXPECT_LT(refused, 30);
}
} // namespace

namespace {
// The worn-item check against plain sets, over ids made to meet every
// corner of its keys: shared first eight bytes, zero bytes, lengths on
// both sides of eight, high bytes.
TEST(CWornItems, AgreesWithSetsOverRandomIds) {
    std::mt19937 random(4512);
    const char alphabet[] = {'a', 'b', '\0', '\x95'};
    auto randomId = [&] {
        // Lengths run from 1 to 12, so an empty id does not occur. With four letters, short ids
        // repeat often, which gives lists with repeats.
        std::string id(1 + random() % 12, 'a');
        for (char& c : id) c = alphabet[random() % 4];
        return id;
    };
    for (int round = 0; round < 300; ++round) {
        CDefinitionDatabase defs;
        std::set<std::string> defined;
        for (size_t k = random() % 60; k > 0; --k) {
            const std::string id = randomId();
            defined.insert(id);
            defs.items[id] = std::make_unique<CItemDefinition>();
        }
        CWornItems worn;
        bool wantDefined = true;
        // Both lists go into the same CWornItems. They are kept until the end of the round because
        // Add is handed views into their strings.
        std::vector<std::vector<std::string>> lists(2);
        for (std::vector<std::string>& list : lists) {
            for (size_t k = random() % 40; k > 0; --k) {
                // About three in four ids come from the defined ones. The empty test comes first
                // and keeps the remainder from being taken by zero.
                if (!defined.empty() && random() % 4) list.push_back(*std::next(defined.begin(), random() % defined.size()));
                else list.push_back(randomId());
            }
        }
        for (const std::vector<std::string>& list : lists) {
            const std::set<std::string> distinct(list.begin(), list.end());
            const bool added = worn.Add(std::vector<std::string_view>(list.begin(), list.end()), defs);
            // Only a repeat within one list makes Add fail: an id that stands in both lists is
            // accepted in each.
            ASSERT_EQ(added, distinct.size() == list.size()) << round;
            if (!added) continue;
            // An undefined id does not make Add fail; it shows up later in AllDefined, so the
            // expectation is gathered over the added lists.
            for (const std::string& id : list) wantDefined = wantDefined && defined.count(id);
        }
        // A list with a repeat was not added: the others are still checked.
        EXPECT_EQ(worn.AllDefined(), wantDefined) << round;
    }
}
} // namespace
