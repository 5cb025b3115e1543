#include "game/campaign/PlayArchive.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/ItemOwnership.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/StateArchive.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <string_view>
#include <utility>
#include <vector>

namespace {
constexpr int32_t kSummaryVersion = 103;
// Fewest bytes of each stored record body, for the count checks.
constexpr int kUnitBodyBytes = 81;
constexpr int kCountryBodyBytes = 26;
constexpr int kCityBodyBytes = 25;
constexpr int kBattleEntryBytes = 5;

void TransferEntries(CBinaryStream& stream, std::vector<CBattleUnitEntry>& entries) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(entries.size()), kBattleEntryBytes);
    if (stream.IsReading()) entries.assign(static_cast<size_t>(count), CBattleUnitEntry());
    for (CBattleUnitEntry& entry : entries) entry.Serialize(stream);
}

void TransferCities(CBinaryStream& stream, std::map<std::string, CCityState>& cities, int32_t version) {
    const int bodyBytes = version >= kStateVersionCityField ? kCityBodyBytes : kCityBodyBytes - 1;
    const int32_t count = TransferCount(stream, static_cast<int32_t>(cities.size()), 1 + bodyBytes);
    if (stream.IsWriting()) {
        for (auto& [key, city] : cities) {
            stream.WriteBytes(key.c_str(), static_cast<int64_t>(key.size()) + 1);
            city.SerializeVersion(stream, version);
        }
        return;
    }
    ReadKeyedRecords(stream, cities, count, [&](CCityState& city) { city.SerializeVersion(stream, version); });
}

// Scales a unit state added after the play was stored to the power factors
// now in force, whatever its country.
void ScaleAddedUnit(CPlayData& play, CUnitState& unit, CBinaryStream& stream) {
    if (unit.country.empty()) return;
    auto owner = play.countries.find(unit.country);
    if (owner == play.countries.end()) stream.ThrowReadError();
    const double factor = play.allPowerRate * owner->second.powerRate;
    unit.powerMax = SaturateToInt32(static_cast<double>(unit.powerMax) * play.modeRate * factor);
    unit.powerNow = SaturateToInt32(static_cast<double>(unit.powerNow) * play.modeRate * factor);
}

const std::string& KeyOf(const std::string& id) { return id; }
template <class Value>
const std::string& KeyOf(const std::pair<const std::string, Value>& entry) {
    return entry.first;
}

// Whether every key of `ids` (in ascending order) is a key of `table`: one
// walk along both, without a lookup per key.
template <class Sorted, class Table>
bool AllIn(const Sorted& ids, const Table& table) {
    auto at = table.begin();
    for (const auto& id : ids) {
        const std::string& key = KeyOf(id);
        while (at != table.end() && at->first < key) ++at;
        if (at == table.end() || at->first != key) return false;
    }
    return true;
}

// Every id of a list (in any order) is defined in `table`.
template <class Table>
void RequireDefined(CBinaryStream& stream, const std::list<std::string>& ids, const Table& table) {
    for (const std::string& id : ids) {
        if (!table.count(id)) stream.ThrowReadError();
    }
}

// Every key of `ids` (a map or a set, ascending) is defined in `table`. A
// few keys against a large table are looked up one by one; many are
// checked in one walk.
template <class Sorted, class Table>
void RequireDefined(CBinaryStream& stream, const Sorted& ids, const Table& table) {
    if (ids.size() * 8 >= table.size()) {
        if (!AllIn(ids, table)) stream.ThrowReadError();
        return;
    }
    for (const auto& id : ids) {
        if (!table.count(KeyOf(id))) stream.ThrowReadError();
    }
}

using CUnitDefinitionEntry = CDefinitionTable<CUnitDefinition>::value_type;

// The entries of `table` without a stored record, in id order; a stored
// record that `table` does not define is the read error. One walk along
// both.
template <class Stored, class Table>
std::vector<const typename Table::value_type*> DefinedWithoutState(CBinaryStream& stream, const Stored& stored,
                                                                   const Table& table) {
    std::vector<const typename Table::value_type*> missing;
    auto at = stored.begin();
    for (const auto& entry : table) {
        if (at != stored.end() && at->first == entry.first) {
            ++at;
            continue;
        }
        if (at != stored.end() && at->first < entry.first) stream.ThrowReadError();
        missing.push_back(&entry);
    }
    if (at != stored.end()) stream.ThrowReadError();
    return missing;
}

// Checks the stored records against the definitions and each other (see
// CheckPlayState); the unit definitions without a stored state go to
// `unstored`; with `worn`, the equipped items are left to it.
void CheckStoredState(CBinaryStream& stream, CPlayData& play, std::vector<const CUnitDefinitionEntry*>* unstored,
                      CWornItems* worn);

// The member sets of every country (its units or its cities), walked in
// step with the records they name. Records visited in ascending id order,
// each naming its owner, must each be the next member of that owner's set,
// and every set must be used up: then the sets hold exactly the records
// that name their country, without a lookup per record or per member.
class COwnerSets {
public:
    template <class Members>
    COwnerSets(const std::map<std::string, CCountryState>& countries, Members members) {
        m_cursors.reserve(countries.size());
        for (const auto& [id, country] : countries) {
            const std::set<std::string>& set = members(country);
            m_cursors.push_back({id, set.begin(), set.end()});
        }
    }
    // The next record (ids ascending) names `owner`: false when no such
    // country exists or its set does not name `id` next.
    bool Next(const std::string& owner, const std::string& id) {
        const auto at = std::lower_bound(m_cursors.begin(), m_cursors.end(), owner,
                                         [](const CCursor& cursor, const std::string& key) { return cursor.owner < key; });
        if (at == m_cursors.end() || at->owner != owner || at->next == at->end || *at->next != id) return false;
        ++at->next;
        return true;
    }
    // Every member of every set was named by its record.
    bool AllMet() const {
        return std::all_of(m_cursors.begin(), m_cursors.end(), [](const CCursor& cursor) { return cursor.next == cursor.end; });
    }

private:
    struct CCursor {
        std::string_view owner;
        std::set<std::string>::const_iterator next;
        std::set<std::string>::const_iterator end;
    };
    std::vector<CCursor> m_cursors;
};

} // namespace

std::vector<uint8_t> StoredPlayBytes(CPlayData& play) {
    std::vector<uint8_t> bytes;
    CBinaryStream stream(true, &bytes);
    SerializeSummary(stream, play);
    SerializeState(stream, play);
    return bytes;
}

void SerializeSummary(CBinaryStream& stream, CPlayData& play) {
    int32_t version = kSummaryVersion;
    stream.Transfer(version);
    if (stream.IsWriting() && !play.countries.empty()) {
        const CCountryState& country = play.GetPlayerCountryState();
        play.summaryCityNum = static_cast<int32_t>(country.cities.size());
        play.summaryItemNum = static_cast<int32_t>(play.player.items.size());
        play.summaryUnitNum = static_cast<int32_t>(country.units.size());
    }
    TransferStringSet(stream, play.addIns);
    TransferBool(stream, play.inherit);
    for (int32_t* field : {&play.turn, &play.countryTurn, &play.summaryUnitNum, &play.summaryItemNum,
                           &play.summaryCityNum}) {
        stream.Transfer(*field);
    }
    stream.TransferString(play.lastClearMission);
    CPlayerBlock& player = play.player;
    stream.TransferString(player.country);
    stream.TransferString(player.name);
    for (int32_t* field : {&player.actionPointNow, &player.actionPointMax, &player.money}) stream.Transfer(*field);
    TransferStringSet(stream, player.items);
    TransferStringSet(stream, player.lineUpItems);
    stream.Transfer(player.itemMixPage);
    stream.Transfer(player.itemSellRate);
    stream.Transfer(player.playMode);
    stream.Transfer(play.resumePoint);
    stream.Transfer(play.runningEventTiming);
    stream.TransferString(play.runningEvent);
    stream.TransferString(play.selectSpot);
    stream.TransferString(play.selectMission);
    TransferStringList(stream, play.selectMissionUnits);
    stream.Transfer(play.lazyCount);
    for (int32_t* field : {&play.maxDamage, &play.useHeroSkillCount, &play.withdrawalCount, &play.minLazyCount,
                           &play.continueActionCount, &play.itemMixCount}) {
        stream.Transfer(*field);
    }
    TransferStringSet(stream, play.soldItems);
    TransferStringSet(stream, play.reservedIds);
    TransferIntMap(stream, play.missionClearCounts);
    TransferIntMap(stream, play.mvpCounts);
    if (version >= 101) stream.Transfer(play.playSeed);
    stream.Transfer(play.mapPosX);
    stream.Transfer(play.mapPosY);
    if (version >= 102) stream.Transfer(play.modeRate);
    stream.Transfer(play.allPowerRate);
    stream.Transfer(play.incomeRate);
    if (version >= 103) stream.Transfer(play.battleNumber);
    else if (stream.IsReading()) play.battleNumber = 0;
    if (stream.IsReading()) {
        // The map resumes a play by where it stood: the strategy phase, or a
        // map event of a timing the map runs. Any other point is refused
        // here, while the running play is still there.
        const int32_t timing = play.runningEventTiming;
        const bool mapTiming = (timing >= 100 && timing <= 102) || (timing >= 200 && timing <= 204) || timing == 300;
        if (play.resumePoint < 0 || play.resumePoint > 2 ||
            (play.resumePoint == 2 && (!mapTiming || play.runningEvent.empty()))) {
            throw CException_IO("the play stands at no point the map resumes from");
        }
        for (const std::string& addIn : play.addIns) {
            if (addIn != "Extra01") throw CException_IO("このデータをロードするのに必要なアドインがありません");
        }
    }
}

void SerializeState(CBinaryStream& stream, CPlayData& play, CWornItems* worn) {
    int32_t version = kStateVersionCurrent;
    stream.Transfer(version);
    if (stream.IsWriting()) version = kStateVersionCurrent;
    for (bool* flag : {&play.showMapSpotName, &play.showMapSpotFlag, &play.showMapSpotInfo, &play.showMapMiniMap}) {
        TransferBool(stream, *flag);
    }
    if (stream.IsWriting()) {
        for (size_t i = 0; i < play.listSort.size(); ++i) {
            CListSortState stored = play.StoredListSort(i);
            stored.Serialize(stream);
        }
    } else {
        // A play read whole lends no list's order.
        play.lentSortSlot = -1;
        for (CListSortState& sort : play.listSort) sort.Serialize(stream);
    }
    stream.Transfer(play.battleResult.end);
    stream.Transfer(play.battleResult.spare);
    for (CBattleResultSide& side : play.battleResult.side) {
        stream.TransferString(side.country);
        TransferEntries(stream, side.startUnits);
        TransferEntries(stream, side.endUnits);
    }
    // Read through the plain map: a new version first, so no list made
    // before is followed into the states read, however the read ends.
    if (!stream.IsWriting()) play.units.Touch();
    TransferRecordMap(stream, play.units, kUnitBodyBytes);
    TransferRecordMap(stream, play.countries, kCountryBodyBytes);
    TransferCities(stream, play.cities, version);
    TransferRecordMap(stream, play.spots, 1);
    TransferRecordMap(stream, play.routes, 1);
    TransferRecordMap(stream, play.events, 4);
    TransferRecordMap(stream, play.missions, 8);
    TransferRecordMap(stream, play.bonuses, 5);
    // A block the mission lists once kept (a turn and a flag per mission):
    // the lists now sort by what can start at each opening, so it is
    // written empty and read past, and saves keep their layout.
    if (version >= kStateVersionHeldOrder) {
        int32_t heldTurn = -1;
        std::map<std::string, int32_t> held;
        stream.Transfer(heldTurn);
        TransferIntMap(stream, held);
    }
    if (stream.IsWriting()) return;
    if (!play.definitions) stream.ThrowReadError();
    // Check what was stored before units are added: an added unit's owner
    // must be among the stored countries.
    std::vector<const CUnitDefinitionEntry*> unstored;
    CheckStoredState(stream, play, &unstored, worn);
    for (const CUnitDefinitionEntry* entry : unstored) {
        const auto& [id, definition] = *entry;
        if (definition->unitClass == kUnitTemp) continue;
        CUnitState& unit = play.units[id] = definition->initialState;
        unit.equips.resize(static_cast<size_t>(std::clamp(unit.slotNum, 0, kMaxUnitSlots)));
        if (!play.countries.empty()) ScaleAddedUnit(play, unit, stream);
        // The start state names its owner; keep the owner's set in step.
        auto owner = play.countries.find(unit.country);
        if (owner != play.countries.end()) owner->second.units.insert(id);
        OwnWornItems(play.player, unit);
    }
}

void CheckPlayState(CBinaryStream& stream, CPlayData& play) { CheckStoredState(stream, play, nullptr, nullptr); }

namespace {
void CheckStoredState(CBinaryStream& stream, CPlayData& play, std::vector<const CUnitDefinitionEntry*>* unstored,
                      CWornItems* worn) {
    const CDefinitionDatabase& defs = *play.definitions;
    std::vector<const CUnitDefinitionEntry*> withoutState = DefinedWithoutState(stream, play.units, defs.units);
    if (unstored) *unstored = std::move(withoutState);
    RequireDefined(stream, play.countries, defs.countries);
    RequireDefined(stream, play.cities, defs.cities);
    RequireDefined(stream, play.spots, defs.spots);
    RequireDefined(stream, play.routes, defs.routes);
    RequireDefined(stream, play.events, defs.events);
    RequireDefined(stream, play.missions, defs.missions);
    RequireDefined(stream, play.bonuses, defs.bonuses);
    RequireDefined(stream, play.player.items, defs.items);
    RequireDefined(stream, play.player.lineUpItems, defs.items);
    if (!play.countries.empty() && !play.countries.count(play.player.country)) stream.ThrowReadError();
    COwnerSets unitOwners(play.countries, [](const CCountryState& country) -> const std::set<std::string>& {
        return country.units;
    });
    // Every equipped item, to check once that each is defined and worn by
    // one unit only.
    std::vector<std::string_view> equipped;
    for (auto& [id, unit] : play.units) {
        if (!unit.country.empty() && !unitOwners.Next(unit.country, id)) stream.ThrowReadError();
        RequireDefined(stream, unit.techs, defs.techs);
        RequireDefined(stream, unit.abilities, defs.abilities);
        RequireDefined(stream, unit.skills, defs.skills);
        if (unit.slotNum < 0 || static_cast<size_t>(unit.slotNum) > std::max<size_t>(unit.equips.size(), kMaxUnitSlots)) {
            stream.ThrowReadError();
        }
        // Slots beyond the count hold nothing; missing ones are empty.
        if (unit.equips.size() != static_cast<size_t>(unit.slotNum)) unit.equips.resize(static_cast<size_t>(unit.slotNum));
        for (const std::string& item : std::as_const(unit.equips)) {
            if (!item.empty()) equipped.push_back(item);
        }
    }
    if (!unitOwners.AllMet()) stream.ThrowReadError();
    if (worn) {
        if (!worn->Add(equipped, defs)) stream.ThrowReadError();
    } else {
        CWornItems own;
        if (!own.Add(equipped, defs) || !own.AllDefined()) stream.ThrowReadError();
    }
    COwnerSets cityOwners(play.countries, [](const CCountryState& country) -> const std::set<std::string>& {
        return country.cities;
    });
    for (const auto& [id, city] : play.cities) {
        if (!city.country.empty() && !cityOwners.Next(city.country, id)) stream.ThrowReadError();
    }
    if (!cityOwners.AllMet()) stream.ThrowReadError();
    for (const auto& [id, country] : play.countries) RequireDefined(stream, country.teams, defs.teams);
}
} // namespace

namespace {
uint64_t KeyOfId(std::string_view id) {
    uint8_t bytes[8] = {};
    std::memcpy(bytes, id.data(), std::min<size_t>(id.size(), sizeof bytes));
    uint64_t key = 0;
    for (const uint8_t byte : bytes) key = key << 8 | byte;
    return key;
}

// Equal keys and sizes are equal ids when the key holds every byte.
template <class Keyed>
bool KeyedEqual(const Keyed& a, const Keyed& b) {
    return a.key == b.key && a.id.size() == b.id.size() && (a.id.size() <= sizeof a.key || a.id == b.id);
}

// On equal keys, ids the key holds whole differ only in trailing zero
// bytes: the shorter comes first.
template <class Keyed>
bool KeyedLess(const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.id.size() <= sizeof a.key && b.id.size() <= sizeof b.key) return a.id.size() < b.id.size();
    return a.id < b.id;
}

// Sorts by key, a byte at a time from the last (a stable counting pass per
// byte, skipped where every key has the same byte), then each run of equal
// keys by the whole id.
template <class Keyed>
void SortKeyed(std::vector<Keyed>& items) {
    std::vector<Keyed> other(items.size());
    for (int shift = 0; shift < 64; shift += 8) {
        size_t counts[257] = {};
        for (const Keyed& item : items) ++counts[(item.key >> shift & 0xFFU) + 1];
        if (std::find(std::begin(counts), std::end(counts), items.size()) != std::end(counts)) continue;
        for (size_t b = 1; b < 257; ++b) counts[b] += counts[b - 1];
        for (const Keyed& item : items) other[counts[item.key >> shift & 0xFFU]++] = item;
        items.swap(other);
    }
    for (auto run = items.begin(); run != items.end();) {
        auto end = std::find_if(run, items.end(), [&](const Keyed& item) { return item.key != run->key; });
        if (end - run > 1) std::sort(run, end, [](const Keyed& a, const Keyed& b) { return a.id < b.id; });
        run = end;
    }
}
} // namespace

bool CWornItems::Add(const std::vector<std::string_view>& items, const CDefinitionDatabase& definitions) {
    CPlayItems play;
    play.definitions = &definitions;
    play.sorted.reserve(items.size());
    for (const std::string_view id : items) play.sorted.push_back({KeyOfId(id), id});
    SortKeyed(play.sorted);
    for (size_t i = 1; i < play.sorted.size(); ++i) {
        if (KeyedEqual(play.sorted[i], play.sorted[i - 1])) return false;
    }
    m_plays.push_back(std::move(play));
    return true;
}

bool CWornItems::AllDefined() const {
    // The plays on one set of definitions share a walk along its items (a
    // lookup each when they wear few), each play's sorted items in step.
    std::vector<bool> done(m_plays.size(), false);
    for (size_t first = 0; first < m_plays.size(); ++first) {
        if (done[first]) continue;
        const CDefinitionDatabase* definitions = m_plays[first].definitions;
        std::vector<std::pair<const CKeyedId*, const CKeyedId*>> cursors; // next, end
        size_t worn = 0;
        for (size_t i = first; i < m_plays.size(); ++i) {
            if (m_plays[i].definitions != definitions) continue;
            const std::vector<CKeyedId>& sorted = m_plays[i].sorted;
            cursors.emplace_back(sorted.data(), sorted.data() + sorted.size());
            worn += sorted.size();
            done[i] = true;
        }
        const auto& table = definitions->items;
        if (worn * 8 < table.size()) {
            for (const auto& [next, end] : cursors) {
                for (const CKeyedId* item = next; item != end; ++item) {
                    if (!table.count(std::string(item->id))) return false;
                }
            }
            continue;
        }
        for (const auto& entry : table) {
            const CKeyedId defined{KeyOfId(entry.first), entry.first};
            for (auto& [next, end] : cursors) {
                // An item before the defined one was passed by the walk:
                // it is not defined.
                if (next != end && KeyedLess(*next, defined)) return false;
                if (next != end && KeyedEqual(*next, defined)) ++next;
            }
        }
        for (const auto& [next, end] : cursors) {
            if (next != end) return false;
        }
    }
    return true;
}
