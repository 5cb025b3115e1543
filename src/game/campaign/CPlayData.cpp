/*
 * Sets up, copies, moves and empties the state of one campaign, and looks up its records by id.
 * NewGame clears the play, links the definitions and the share collection, and fills the tables
 * with copies of the definitions' initial states; Assign and TakeFrom carry a whole play over from
 * another. A lookup that misses goes to CampaignFault with a number telling which table was asked.
 * Each country also caches its units as iterators into the unit map. Two version numbers decide
 * whether that cache may be used, so whatever changes a country's units has to update the list or
 * drop it.
 */
#include "game/campaign/CPlayData.h"

#include "core/CRandom.h"
#include "core/Timing.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/CampaignErrors.h"
#include "game/campaign/ItemOwnership.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// One starting sort kind per list panel, in the order of listSort; NewGame reads both arrays with
// the same index.
constexpr std::array<uint16_t, kListSortCount> kStartSortKinds = {3, 3, 3, 3, 2, 10, 2, 2, 2};

// `line` is only what CampaignFault reports. The return counts on that call not coming back, since
// end() must not be dereferenced.
template <class Record>
Record& Lookup(std::map<std::string, Record>& map, const std::string& id, int line) {
    auto found = map.find(id);
    if (found == map.end()) CampaignFault(kCampaignSource, line);
    return found->second;
}
} // namespace

// Compares in 64 bits before narrowing, so a sum of 3000000000 gives 2147483647 instead of
// wrapping to a negative number.
int32_t SaturateToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t SaturateToInt32(double value) {
    // NaN has to go first: it compares false with both bounds and would reach the cast, which is
    // undefined for it. The bounds are tested before the cast for the same reason. 2147483647.5
    // gives the maximum, while -0.9 passes both tests and truncates to 0.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool StringListContains(const std::list<std::string>& list, const std::string& text) {
    for (const std::string& item : list) {
        if (item == text) return true;
    }
    return false;
}

// Copies the range and leaves its source alone. `first` and `last` must not point into `list`
// itself, which list::insert forbids.
void AppendStringList(std::list<std::string>& list, std::list<std::string>::const_iterator first,
                      std::list<std::string>::const_iterator last) {
    list.insert(list.end(), first, last);
}

std::set<std::string> CopyStringSet(const std::set<std::string>& set) { return set; }

// Leaves the definitions and the share collection unset, so Defs and Share fault until NewGame or
// an assignment from a linked play.
CPlayData::CPlayData() {
    SetDefaultPlayerBlock(player);
}

CPlayData::~CPlayData() { Clear(); }

const CDefinitionDatabase& CPlayData::Defs() const {
    // Every rule runs on a play that a new game, a copy or a load linked.
    if (!definitions) CampaignFault(kCampaignSource, 4700);
    return *definitions;
}

CShareCollection& CPlayData::Share() const {
    if (!shareCollection) CampaignFault(kCampaignSource, 4701);
    return *shareCollection;
}

// Writes every field of the block, so one that was already in use keeps nothing of its old
// content.
void CPlayData::SetDefaultPlayerBlock(CPlayerBlock& block) {
    block.country = "ジパング_奥州";
    block.name = "千早";
    block.actionPointNow = 0;
    block.actionPointMax = 2;
    block.money = 1000;
    block.items.clear();
    block.lineUpItems.clear();
    block.itemMixPage = 13;
    block.itemSellRate = 0.5F;
    block.playMode = 0;
}

void CPlayData::ResetBattleResult(CBattleResult& result) {
    result.end = 0;
    result.spare = -1;
    for (CBattleResultSide& side : result.side) {
        side.country.clear();
        side.startUnits.clear();
        side.endUnits.clear();
    }
}

CBattleResult& CPlayData::CopyBattlePair(const CBattleResult& source, CBattleResult& destination) {
    destination.end = source.end;
    destination.spare = source.spare;
    for (size_t i = 0; i < source.side.size(); ++i) {
        // Skips a side that is copied onto itself, so passing the same result as source and
        // destination changes nothing.
        if (&source.side[i] == &destination.side[i]) continue;
        destination.side[i] = source.side[i];
    }
    return destination;
}

// Empties the record tables and the caches but leaves the turn, the player block, the counters and
// the selections as they are; NewGame sets those itself. The two pointers are only forgotten,
// because the play does not own what they point to. A running sort loan is dropped without giving
// the owner's order back.
void CPlayData::Clear() {
    addIns.clear();
    units.clear();
    countries.clear();
    cities.clear();
    spots.clear();
    routes.clear();
    events.clear();
    missions.clear();
    bonuses.clear();
    ClearRunnableCache();
    lentSortSlot = -1;
    definitions = nullptr;
    shareCollection = nullptr;
    ForgetResolvedEffects();
}

void CPlayData::NewGame(CDefinitionDatabase& database, CShareCollection& share, bool withRecords) {
    // Has to come before the two links are set, because Clear resets both to null. Only the
    // addresses are kept, so `database` and `share` must outlive the play or its next Clear.
    Clear();
    shareCollection = &share;
    definitions = &database;
    showMapSpotName = showMapSpotFlag = showMapSpotInfo = showMapMiniMap = true;
    for (size_t i = 0; i < listSort.size(); ++i) {
        listSort[i].repeatCount = 0;
        listSort[i].position = 0;
        listSort[i].sortKind = kStartSortKinds[i];
        listSort[i].sortToggle = false;
    }
    inherit = false;
    turn = 1;
    countryTurn = 0;
    summaryCityNum = summaryItemNum = summaryUnitNum = 0;
    // The play's seed is the first number of a generator started from the clock.
    CRandom random;
    random.Seed(GetTimeMs());
    playSeed = random.Next();
    battleNumber = 0;
    allPowerRate = incomeRate = modeRate = 1.0;
    mapPosX = mapPosY = 10000;
    SetDefaultPlayerBlock(player);
    if (withRecords) {
        for (const auto& [id, country] : database.countries) countries[id] = country->initialState;
        for (const auto& [id, unit] : database.units) {
            // These units get no record here, so GetUnitState faults for them until something else
            // adds one.
            if (unit->unitClass == kUnitTemp) continue;
            CUnitState& state = units[id] = unit->initialState;
            // One entry per slot, whatever the definition listed.
            state.equips.resize(static_cast<size_t>(std::clamp(state.slotNum, 0, kMaxUnitSlots)));
            // Comes after the resize, so it sees only the slots that remain: with slotNum 2 and
            // three listed items the third is already gone, and a negative slotNum leaves none. It
            // also needs SetDefaultPlayerBlock to have run, which would otherwise wipe the
            // player's items afterwards.
            OwnWornItems(player, state);
        }
        for (const auto& [id, city] : database.cities) cities[id] = city->initialState;
        for (const auto& [id, spot] : database.spots) spots[id] = spot->initialState;
        for (const auto& [id, route] : database.routes) routes[id] = route->initialState;
    }
    lastClearMission.clear();
    lazyCount = 0;
    maxDamage = useHeroSkillCount = withdrawalCount = minLazyCount = continueActionCount = itemMixCount = 0;
    soldItems.clear();
    reservedIds.clear();
    missionClearCounts.clear();
    mvpCounts.clear();
    selectSpot.clear();
    selectMission.clear();
    selectMissionUnits.clear();
    resumePoint = 0;
    runningEventTiming = 0;
    runningEvent.clear();
    battleCountry.clear();
    ClearRunnableCache();
}

// Copies member by member, since the class's own copying is deleted: a new member is carried over
// only when it is added here. The source's links are taken too, so both plays then share one set
// of definitions.
void CPlayData::Assign(const CPlayData& source) {
    if (&source == this) return;
    addIns = source.addIns;
    inherit = source.inherit;
    turn = source.turn;
    countryTurn = source.countryTurn;
    summaryCityNum = source.summaryCityNum;
    summaryItemNum = source.summaryItemNum;
    summaryUnitNum = source.summaryUnitNum;
    lastClearMission = source.lastClearMission;
    player = source.player;
    maxDamage = source.maxDamage;
    useHeroSkillCount = source.useHeroSkillCount;
    withdrawalCount = source.withdrawalCount;
    minLazyCount = source.minLazyCount;
    continueActionCount = source.continueActionCount;
    itemMixCount = source.itemMixCount;
    soldItems = source.soldItems;
    reservedIds = source.reservedIds;
    missionClearCounts = source.missionClearCounts;
    mvpCounts = source.mvpCounts;
    resumePoint = source.resumePoint;
    runningEventTiming = source.runningEventTiming;
    runningEvent = source.runningEvent;
    selectSpot = source.selectSpot;
    selectMission = source.selectMission;
    selectMissionUnits = source.selectMissionUnits;
    lazyCount = source.lazyCount;
    playSeed = source.playSeed;
    battleNumber = source.battleNumber;
    mapPosX = source.mapPosX;
    mapPosY = source.mapPosY;
    allPowerRate = source.allPowerRate;
    modeRate = source.modeRate;
    incomeRate = source.incomeRate;
    showMapSpotName = source.showMapSpotName;
    showMapSpotFlag = source.showMapSpotFlag;
    showMapSpotInfo = source.showMapSpotInfo;
    showMapMiniMap = source.showMapMiniMap;
    listSort = source.listSort;
    lentSortSlot = source.lentSortSlot;
    lentSortKind = source.lentSortKind;
    lentSortRepeat = source.lentSortRepeat;
    CopyBattlePair(source.battleResult, battleResult);
    units = source.units;
    countries = source.countries;
    // The source's lists point into the source's states.
    for (auto& entry : countries) entry.second.unitList.reset();
    cities = source.cities;
    spots = source.spots;
    routes = source.routes;
    events = source.events;
    missions = source.missions;
    bonuses = source.bonuses;
    // The remembered answers belong to the state just replaced.
    ClearRunnableCache();
    definitions = source.definitions;
    // Effects resolved under the former definitions must not serve the new ones.
    ForgetResolvedEffects();
    shareCollection = source.shareCollection;
}

// Keeps the owner's order before a borrower overwrites it. If the owner had kind 3 and the
// borrower sets 10, ReturnListSort brings 3 back. While a loan runs, a further call is ignored,
// even for another slot; so is a slot out of range.
void CPlayData::LendListSort(size_t slot) {
    if (slot >= listSort.size()) return;
    // A second loan would take the borrower's order for the owner's.
    if (lentSortSlot < 0) {
        lentSortSlot = static_cast<int32_t>(slot);
        lentSortKind = listSort[slot].sortKind;
        lentSortRepeat = listSort[slot].repeatCount;
    }
}

// Does nothing without a loan, so it may be called at any time. Position and toggle stay as the
// borrower left them.
void CPlayData::ReturnListSort() {
    if (lentSortSlot < 0) return;
    CListSortState& state = listSort[static_cast<size_t>(lentSortSlot)];
    state.sortKind = lentSortKind;
    state.repeatCount = lentSortRepeat;
    lentSortSlot = -1;
}

// Works on a copy, so the loan goes on undisturbed. A slot out of range throws from at().
CListSortState CPlayData::StoredListSort(size_t slot) const {
    CListSortState state = listSort.at(slot);
    // Where the list stands and its valid-first switch are the lists'
    // shared state; only the order is the owner's.
    if (IsListSortLent(slot)) {
        state.sortKind = lentSortKind;
        state.repeatCount = lentSortRepeat;
    }
    return state;
}

void CPlayData::TakeFrom(CPlayData& source) {
    if (&source == this) return;
    // The state records change hands; Assign then copies the rest (and the
    // emptied maps).
    auto movedUnits = std::move(source.units);
    auto movedCountries = std::move(source.countries);
    auto movedCities = std::move(source.cities);
    auto movedSpots = std::move(source.spots);
    auto movedRoutes = std::move(source.routes);
    auto movedEvents = std::move(source.events);
    auto movedMissions = std::move(source.missions);
    auto movedBonuses = std::move(source.bonuses);
    // A moved-from map is valid but its content is unspecified; clearing makes sure that Assign
    // copies empty tables.
    source.units.clear();
    source.countries.clear();
    source.cities.clear();
    source.spots.clear();
    source.routes.clear();
    source.events.clear();
    source.missions.clear();
    source.bonuses.clear();
    Assign(source);
    // These must follow Assign, which would overwrite them with the emptied tables. The countries
    // bring their unit lists along, and Holds decides at the next use whether a list still counts.
    units = std::move(movedUnits);
    countries = std::move(movedCountries);
    cities = std::move(movedCities);
    spots = std::move(movedSpots);
    routes = std::move(movedRoutes);
    events = std::move(movedEvents);
    missions = std::move(movedMissions);
    bonuses = std::move(movedBonuses);
}

CUnitState& CPlayData::GetUnitState(const std::string& unit) { return Lookup(units, unit, 4708); }

CCountryState& CPlayData::CountryAt(const std::string& country, int line) { return Lookup(countries, country, line); }

// A missing country reports 4722 and a missing team 4731, so the number tells which of the two
// steps failed.
CTeamState& CPlayData::GetTeamState(const std::string& country, const std::string& team) {
    return Lookup(GetCountryState(country).teams, team, 4731);
}

CCityState& CPlayData::GetCityState(const std::string& city) { return Lookup(cities, city, 4739); }
CSpotState& CPlayData::GetSpotState(const std::string& spot) { return Lookup(spots, spot, 4747); }
CRouteState& CPlayData::GetRouteState(const std::string& route) { return Lookup(routes, route, 4755); }

CUnitState* CPlayData::FindUnitState(const std::string& unit, bool required) {
    auto found = units.find(unit);
    if (found != units.end()) return &found->second;
    if (required) CampaignFault(kCampaignSource, 4773);
    return nullptr;
}

std::shared_ptr<CCountryUnitList> CPlayData::CountryUnitList(const CCountryState& country) {
    const std::shared_ptr<CCountryUnitList>& held = country.unitList;
    if (held && held->Holds(units, country)) return held;
    // Makes a new list instead of refilling the old one, because a walk in VisitCountryUnits may
    // still hold that one.
    auto list = std::make_shared<CCountryUnitList>();
    list->mapVersion = units.Version();
    list->setVersion = country.units.Version();
    list->entries.reserve(country.units.size());
    for (const std::string& id : country.units) {
        auto found = units.find(id);
        if (found == units.end()) {
            // The walk goes by name and shows the lookup's box where the
            // unit comes.
            list->complete = false;
            // The entries stop before the missing unit: for a, b, c without a state for b, only a
            // is listed. VisitCountryUnits does not walk an incomplete list but goes by name from
            // the start.
            break;
        }
        list->entries.push_back(found);
    }
    country.unitList = list;
    return list;
}

void CPlayData::ChangeCountryUnits(CCountryState& country, const std::string& unit, bool add) {
    std::shared_ptr<CCountryUnitList>& list = country.unitList;
    // Must be judged before the set changes, since the versions are compared with the set as it
    // was. A use count of 1 means that no walk or copied country shares the list, so it can be
    // edited in place.
    const bool keep = list && list.use_count() == 1 && list->complete && list->Holds(units, country);
    if (add) country.units.insert(unit);
    else country.units.erase(unit);
    if (!keep) {
        list.reset();
        return;
    }
    std::vector<CUnitStateMap::iterator>& entries = list->entries;
    // The entries are in ascending id order, which the binary search needs and the insertion
    // keeps: adding b to a, c stops at c and inserts before it.
    auto at = std::lower_bound(entries.begin(), entries.end(), unit,
                               [](CUnitStateMap::iterator entry, const std::string& id) { return entry->first < id; });
    const bool present = at != entries.end() && at->operator*().first == unit;
    if (add && !present) {
        auto found = units.find(unit);
        if (found == units.end()) {
            // Without a state there is no iterator to store; the next CountryUnitList builds an
            // incomplete list instead.
            list.reset();
            return;
        }
        entries.insert(at, found);
    } else if (!add && present) {
        entries.erase(at);
    }
    // Without the new version Holds would refuse the edited list and the next walk would build it
    // again.
    list->setVersion = country.units.Version();
}

void CPlayData::ClearCountryUnits(CCountryState& country) {
    std::shared_ptr<CCountryUnitList>& list = country.unitList;
    // Unlike ChangeCountryUnits this accepts an incomplete list: the emptied set names no unit, so
    // an empty list is complete for it.
    const bool keep = list && list.use_count() == 1 && list->Holds(units, country);
    country.units.clear();
    if (!keep) {
        list.reset();
        return;
    }
    list->entries.clear();
    list->complete = true;
    list->setVersion = country.units.Version();
}

// A unit at power 0 does not count as usable, even when it is active and has not acted.
bool CPlayData::IsUsable(const CUnitState& unit) const { return unit.active && !unit.used && unit.powerNow > 0; }
