#include "game/campaign/PlayArchive.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/StateArchive.h"

#include <algorithm>

namespace {
constexpr int32_t kSummaryVersion = 102;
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
            std::string name = key;
            stream.TransferString(name);
            city.SerializeVersion(stream, version);
        }
        return;
    }
    cities.clear();
    for (int32_t i = 0; i < count; ++i) {
        CCityState city;
        std::string key;
        stream.TransferString(key);
        city.SerializeVersion(stream, version);
        cities[key] = std::move(city);
    }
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
const std::string& KeyOf(const std::string* id) { return *id; }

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
} // namespace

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
    if (stream.IsReading()) {
        for (const std::string& addIn : play.addIns) {
            if (addIn != "Extra01") throw CException_IO("このデータをロードするのに必要なアドインがありません");
        }
    }
}

void SerializeState(CBinaryStream& stream, CPlayData& play) {
    int32_t version = kStateVersionCurrent;
    stream.Transfer(version);
    if (stream.IsWriting()) version = kStateVersionCurrent;
    for (bool* flag : {&play.showMapSpotName, &play.showMapSpotFlag, &play.showMapSpotInfo, &play.showMapMiniMap}) {
        TransferBool(stream, *flag);
    }
    for (CListSortState& sort : play.listSort) sort.Serialize(stream);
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
    if (stream.IsWriting()) return;
    if (!play.definitions) stream.ThrowReadError();
    // Check what was stored before units are added: an added unit's owner
    // must be among the stored countries.
    CheckPlayState(stream, play);
    for (const auto& [id, definition] : play.definitions->units) {
        if (definition->unitClass == kUnitTemp || play.units.count(id)) continue;
        CUnitState& unit = play.units[id] = definition->initialState;
        unit.equips.resize(static_cast<size_t>(std::clamp(unit.slotNum, 0, kMaxUnitSlots)));
        if (!play.countries.empty()) ScaleAddedUnit(play, unit, stream);
        // The start state names its owner; keep the owner's set in step.
        auto owner = play.countries.find(unit.country);
        if (owner != play.countries.end()) owner->second.units.insert(id);
    }
}

void CheckPlayState(CBinaryStream& stream, CPlayData& play) {
    const CDefinitionDatabase& defs = *play.definitions;
    RequireDefined(stream, play.units, defs.units);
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
    // Every equipped item, to check once that each is defined and worn by
    // one unit only.
    std::vector<const std::string*> equipped;
    for (auto& [id, unit] : play.units) {
        if (!unit.country.empty()) {
            auto owner = play.countries.find(unit.country);
            if (owner == play.countries.end() || !owner->second.units.count(id)) stream.ThrowReadError();
        }
        RequireDefined(stream, unit.techs, defs.techs);
        RequireDefined(stream, unit.abilities, defs.abilities);
        RequireDefined(stream, unit.skills, defs.skills);
        if (unit.slotNum < 0 || static_cast<size_t>(unit.slotNum) > std::max<size_t>(unit.equips.size(), kMaxUnitSlots)) {
            stream.ThrowReadError();
        }
        // Slots beyond the count hold nothing; missing ones are empty.
        unit.equips.resize(static_cast<size_t>(unit.slotNum));
        for (const std::string& item : unit.equips) {
            if (!item.empty()) equipped.push_back(&item);
        }
    }
    std::sort(equipped.begin(), equipped.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    if (std::adjacent_find(equipped.begin(), equipped.end(),
                           [](const std::string* a, const std::string* b) { return *a == *b; }) != equipped.end() ||
        !AllIn(equipped, defs.items)) {
        stream.ThrowReadError();
    }
    for (const auto& [id, country] : play.countries) {
        for (const std::string& unit : country.units) {
            auto state = play.units.find(unit);
            if (state == play.units.end() || state->second.country != id) stream.ThrowReadError();
        }
        for (const std::string& city : country.cities) {
            auto state = play.cities.find(city);
            if (state == play.cities.end() || state->second.country != id) stream.ThrowReadError();
        }
        RequireDefined(stream, country.teams, defs.teams);
    }
    for (const auto& [id, city] : play.cities) {
        if (city.country.empty()) continue;
        auto owner = play.countries.find(city.country);
        if (owner == play.countries.end() || !owner->second.cities.count(id)) stream.ThrowReadError();
    }
}
