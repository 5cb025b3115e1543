#pragma once
#include "core/FunctionView.h"
#include "game/defs/CPlayDataLink.h"
#include "game/defs/StartStates.h"
#include "game/defs/VersionedContainer.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CCityDefinition;
class CDefinitionDatabase;
class CScriptEnvironment;
class CShareCollection;
struct CItemDefinition;
struct CItemEffects;

// The player's block of a play.
struct CPlayerBlock {
    std::string country;
    std::string name;
    int32_t actionPointNow = 0;
    int32_t actionPointMax = 0;
    int32_t money = 0;
    std::set<std::string> items;       // owned, each at most once
    std::set<std::string> lineUpItems; // on sale in the shop
    int32_t itemMixPage = 0;
    float itemSellRate = 0.0F;
    int32_t playMode = 0; // 0..3
};

struct CBattleResultSide {
    std::string country;
    std::vector<CBattleUnitEntry> startUnits;
    std::vector<CBattleUnitEntry> endUnits;
};

// How the last battle ended: 1 win, 2 lose, 3 escape, 4 stop; 0 after a reset.
struct CBattleResult {
    int32_t end = 0;
    int32_t spare = -1;
    std::array<CBattleResultSide, 2> side; // 0: the player's side
};

// One entry of the memo of the mission runnable check.
struct CRunnableCacheEntry {
    std::string mission;
    bool runnable = false;
    int32_t searchSteps = 0;
};

// The six parameter entries an equipment pass adds to.
struct CParamModifier {
    double add = 0.0;
    double rate = 0.0;
    double baseRate = 1.0;
    int32_t rest = 99999;
    int32_t spare = 0;
};
enum : int { kModAttack, kModDefense, kModSpeed, kModCritical, kModRecover, kModBonus, kModCount };
struct CUnitParamModifiers {
    std::array<CParamModifier, kModCount> entry;
};

// What a mission asks of the team that starts it.
struct CMissionNeeds {
    int32_t type = 1; // 1 Quest .. 6 Mix
    int32_t needMoney = 0;
    std::vector<std::string> needUnits;
    std::map<std::string, int32_t> needSkills;
    int32_t unitLimit = 0;
};
enum : int32_t { kMissionQuest = 1, kMissionInvade, kMissionEventInvade, kMissionEvent, kMissionShop, kMissionMix };

class CMissionDefinition;
// What the mission's record asks: required units in ascending id order.
CMissionNeeds MissionNeeds(const CMissionDefinition& mission);

// The unit states by id, versioned: the country unit lists point into it.
using CUnitStateMap = CVersioned<std::map<std::string, CUnitState>>;

// The states of one country's units in the set's order, as positions in the
// play's unit map: the loops over a country's units walk it instead of
// looking each unit up by name. It holds for the versions of the unit map
// and of the country's set it was made at.
struct CCountryUnitList {
    uint64_t mapVersion = 0;
    uint64_t setVersion = 0;
    bool complete = true; // false when the set names a unit without state
    std::vector<CUnitStateMap::iterator> entries;

    bool Holds(const CUnitStateMap& units, const CCountryState& country) const {
        return mapVersion == units.Version() && setVersion == country.units.Version();
    }
};

// Number of list panels with a sort state.
constexpr int kListSortCount = 9;

// The state of one campaign: the player, the turn, the selections and one
// state record per unit, country, city, spot, route, event, mission and
// bonus, with every rule that changes them. It points to the definitions
// and the cross-play collection and owns neither. Lookups of a missing id
// are the "Internal Error" box; callers never test for absence.
class CPlayData : public CPlayDataLink {
public:
    CPlayData();
    ~CPlayData() override;
    CPlayData(const CPlayData&) = delete;
    CPlayData& operator=(const CPlayData&) = delete;

    // ---- whole state
    // A new play on the definitions. Without `withRecords` the country,
    // unit, city, spot and route tables stay empty: for a play about to be
    // read whole from an archive, which replaces them.
    void NewGame(CDefinitionDatabase& definitions, CShareCollection& share, bool withRecords = true);
    void Clear();
    void Assign(const CPlayData& source);
    // Assign that takes the source's state records instead of copying them;
    // the source is left without them.
    void TakeFrom(CPlayData& source);
    static CBattleResult& CopyBattlePair(const CBattleResult& source, CBattleResult& destination);
    static void ResetBattleResult(CBattleResult& result);
    static void SetDefaultPlayerBlock(CPlayerBlock& player);
    void ClearRunnableCache() { runnableCache.clear(); }
    std::string GetCurrentEventId() const { return runningEvent; }

    // ---- lookups
    CUnitState& GetUnitState(const std::string& unit);
    CCountryState& GetCountryState(const std::string& country) { return CountryAt(country, 4722); }
    CTeamState& GetTeamState(const std::string& country, const std::string& team);
    CCityState& GetCityState(const std::string& city);
    CSpotState& GetSpotState(const std::string& spot);
    CRouteState& GetRouteState(const std::string& route);
    CUnitState* FindUnitState(const std::string& unit, bool required) override;
    // The second entry point of the country lookup, with its own line.
    CCountryState& CountryAt(const std::string& country, int line);

    // ---- equipment effects
    void GetUnitEffectParam(const CUnitState& unit, CUnitParamModifiers& block) const;
    void GetItemStrategyEffect(const std::string& kind, const std::string& item, CParamModifier& entry) const;
    // GetItemStrategyEffect for each of the unit's first SlotNum slots.
    void GetUnitStrategyEffect(const std::string& kind, const CUnitState& unit, CParamModifier& entry) const;
    // The same two, reading every effect command at each use: the way of an
    // item whose effects show a box (it shows it where it always did), and
    // the reference of the resolved way.
    void ReadUnitEffectParam(const CUnitState& unit, CUnitParamModifiers& block) const;
    void ReadItemStrategyEffect(const std::string& kind, const std::string& item, CParamModifier& entry) const;
    static void InitParamModifiers(CUnitParamModifiers& block);
    static int32_t ParseEffectNeed(const std::string& word);
    static bool NeedMatchesAttribute(int32_t code, const std::string& attribute);
    static bool NeedMatchesPower(int32_t code, int32_t now, int32_t max);

    // ---- turn starts and rates
    std::string GetNowCountryId() const;
    void BeginPlayerTurn();
    void BeginCountryTurn();
    void RecoverCountryUnits(const CCountryState& country);
    void RecoverUnitPowerTurn(CUnitState& unit);
    void ApplyIncomeItemEffects(const CCountryState& country);
    void SetIncomeRate(double rate);
    void SetModeRate(double rate);
    void SetAllPowerRate(double rate);
    void SetCountryPowerRate(const std::string& country, double rate);
    void ScaleCountryPower(double oldFactor, double newFactor, const CCountryState& country);
    void SetPlayMode(int32_t mode);

    // ---- money, costs and ownership moves
    void AddMoney(int32_t delta);
    int32_t GetRecoverCost(int32_t amount, const std::string& unit);
    int32_t GetPowerMaxCost(int32_t amount, const std::string& unit);
    int32_t GetRecoverCostAll();
    int32_t GetUsableUnitNum();
    void RecoverAll();
    void RecoverAllUsable();
    void ResetUnitStates();
    void SetUnitCountry(const std::string& unit, const std::string& country) override;
    void ReleaseUnit(const std::string& unit);
    void SetPlayerCountry(const std::string& country);
    void SetBattleCountry(const std::string& country);
    std::string GetBattleCountry() const;
    void SetCityCountry(const std::string& city, const std::string& country) override;
    bool CaptureCity(const std::string& city, const std::string& country);
    void SetCityMoney(const std::string& city, int32_t money) override;
    void AddCityMoney(const std::string& city, int32_t money);
    void SubCityWall(const std::string& city, int32_t amount);
    void SetCityWall(const std::string& city, int32_t wall) override;
    // A city file reload's battle field, kept in the city's state.
    void SetCityBattleField(const std::string& city, const std::string& field) override;
    void SetCountryMainCity(const std::string& country, const std::string& city);

    // ---- ownership queries
    std::string GetPlayerCountryId() const override { return player.country; }
    bool HasCountryState(const std::string& country) const override { return countries.count(country) != 0; }
    bool HasCityState(const std::string& city) const override { return cities.count(city) != 0; }
    CCountryState& GetPlayerCountryState() { return GetCountryState(player.country); }
    bool IsPlayerCountry(const std::string& country) const;
    bool HasUnit(const std::string& unit);
    bool HasAllUnits(const std::string& list);
    bool HasCity(const std::string& city);
    bool CountryHasUnit(const std::string& unit, const std::string& country);
    bool CountryHasCity(const std::string& city, const std::string& country);
    int32_t GetCountryBattleLevel(const std::string& country, CScriptEnvironment& context) const;
    void GetCountryPowerTotal(const std::string& country, int32_t& now, int32_t& max);
    // Whether a city meets a mission's spot condition (1 none, 2 own,
    // 3 other, 4 hostile, 5 adjacent, 6 open to invasion).
    bool TestSpotCondition(const std::string& city, int32_t code);
    bool IsHostileCity(const std::string& city);
    bool IsAdjacentToPlayerCity(const std::string& city);
    // Adds to `out` each city linked to `city` over a shown route to a shown
    // spot, not yet in `out`; `recursive` walks on from each one added.
    void CollectCityLinks(const std::string& city, std::set<std::string>& out, bool recursive);
    int32_t GetCityLinkNum(const std::string& city);
    // The linked city at `index` in id order; "" outside the links.
    std::string GetCityLinkId(const std::string& city, int32_t index);
    // The spot's valid missions: counted without shops and mixes, listed
    // with them, and counted only among those new this turn.
    int32_t GetSpotValidMissionNum(const std::string& spot, CScriptEnvironment& context);
    void GetSpotValidMissionList(const std::string& spot, CScriptEnvironment& context, std::vector<std::string>& out);
    int32_t GetSpotNewValidMissionNum(const std::string& spot, CScriptEnvironment& context);
    // Shows or hides every spot and route of the map group; the first of its
    // routes in id order, or "" when it has none.
    std::string ShowMapGroup(const std::string& group, bool visible);
    // Hostile, and reached from a city of the player over visible routes
    // and spots through allied cities only.
    bool IsInvadable(const std::string& city);

    // ---- teams
    void SetTeamForm(const std::string& country, const std::string& team, const std::string& form);
    void AddTeamTerritory(const std::string& territory, const std::string& country, const std::string& team);
    void RemoveTeamTerritory(const std::string& territory, const std::string& country, const std::string& team);
    std::string GetTeamCountryId(const std::string& team) const;
    void CollectTeamTerritories(const std::string& country, const std::string& activity, std::set<std::string>& out);
    void CollectTeamsCoveringCity(const std::string& city, const std::string& activity, std::set<std::string>& out);
    void GetTeamFormPower(const std::string& team, const std::string& country, CScriptEnvironment& context,
                          int32_t& now, int32_t& max);
    void CheckCountryTeamForms(const std::string& country);

    // ---- items
    void AddItem(const std::string& item);
    void RemoveItem(const std::string& item);
    bool HasItem(const std::string& item) const;
    int32_t CountEquippedItems();
    void AddAllCollectedItems();
    void SaveOwnedItems();
    void LoadOwnedItems();
    void LoadLineUpItems();
    void AddLineUpItem(const std::string& item);
    void AddAllCollectedLineUpItems();
    void RemoveLineUpItem(const std::string& item);
    bool HasLineUpItem(const std::string& item) const;

    // ---- unit growth, equipment and counters
    void SetUnitPowerMax(const std::string& unit, int32_t power) override;
    void AddUnitPowerMax(const std::string& unit, int32_t amount);
    void AddUnitPowerNow(const std::string& unit, int32_t amount);
    void AddUnitCritical(const std::string& unit, int32_t amount);
    void AddUnitRecover(const std::string& unit, int32_t amount);
    void AddUnitSkill(const std::string& unit, const std::string& skill, int32_t amount);
    void SetUnitSkill(const std::string& unit, const std::string& skill, int32_t level);
    void AddUnitTech(const std::string& unit, const std::string& tech) override;
    void RemoveUnitTech(const std::string& unit, const std::string& tech);
    void AddUnitAbility(const std::string& unit, const std::string& ability) override;
    void RemoveUnitAbility(const std::string& unit, const std::string& ability);
    void AddUnitSlot(const std::string& unit, int32_t count);
    void SetUnitSlotNum(const std::string& unit, int32_t count);
    void EquipItem(const std::string& unit, int32_t slot, const std::string& item) override;
    void UnequipItem(const std::string& unit, int32_t slot);
    void UnequipAll(const std::string& unit);
    void UnequipAllUsable();
    std::string TakeUnitEquip(const std::string& unit, int32_t slot);
    bool FindItemEquipper(const std::string& item, std::string& unit, int32_t& slot) const override;
    int32_t GetUnitLikeNowTotal() const;
    void SaveUnitLike();
    void LoadUnitLike();
    void AddUnitFavorite(const std::string& unit, int32_t amount);
    void SetUnitFavorite(const std::string& unit, int32_t value);
    enum class ECounter { kSortie, kDied, kDestroy, kTouch };
    void SetUnitCounter(const std::string& unit, ECounter counter, int32_t value);
    void AddUnitCounter(const std::string& unit, ECounter counter, int32_t amount);
    void AddSoldItem(const std::string& item);
    void AddMvpCount(const std::string& unit);
    int32_t GetMvpCount(const std::string& unit) const;
    int32_t GetItemMixedCount() const;
    // The unit-file reload's names for these operations.
    void SetUnitSkillLevel(const std::string& unit, const std::string& skill, int32_t level) override {
        SetUnitSkill(unit, skill, level);
    }
    void SetUnitSlotCount(const std::string& unit, int32_t count) override { SetUnitSlotNum(unit, count); }
    void UnequipAllItems(const std::string& unit) override { UnequipAll(unit); }

    // ---- event, bonus and mission progress
    void SetEventClear(const std::string& event);
    void CancelEventClear(const std::string& event);
    bool IsEventClear(const std::string& event) const;
    int32_t GetEventClearTurn(const std::string& event) const;
    int32_t GetEventClearCount(const std::string& list) const;
    void SetBonusClear(const std::string& bonus, bool withEffect);
    bool IsBonusClear(const std::string& bonus) const;
    bool IsBonusGet(const std::string& bonus) const;
    void SetMissionEntry(const std::string& mission);
    bool IsMissionEntry(const std::string& mission) const;
    int32_t GetMissionEntryTurn(const std::string& mission) const;
    int32_t GetMissionEntryCount(const std::string& list) const;
    bool IsMissionNew(const std::string& mission, int32_t type) const;
    void SetMissionClear(const std::string& mission);
    bool IsMissionClear(const std::string& mission) const;
    int32_t GetMissionClearTurn(const std::string& mission) const;
    int32_t GetMissionClearCount(const std::string& list) const;
    void AddMissionClearCount(const std::string& mission);
    // Whether the mission may be offered now; its condition runs in
    // `context` (the calling scene's built-ins and variables).
    bool IsMissionValid(const std::string& mission, CScriptEnvironment& context);

    // ---- selection
    void SetSelectSpot(const std::string& spot);
    std::string GetSelectSpot() const { return selectSpot; }
    void SetSelectMission(const std::string& mission);
    std::string GetSelectMission() const { return selectMission; }
    void AddMissionMember(const std::string& unit);
    void RemoveMissionMember(const std::string& unit);
    std::string GetSelectMissionUnitKind(int32_t index) const;
    void GetTotalSkill(std::map<std::string, int32_t>& totals);
    bool IsSelectMissionRunnable(const CMissionNeeds& needs);
    void StartSelectMission(const CMissionNeeds& needs);

    // ---- runnable check and team search
    bool CheckMissionRunnable(const CMissionNeeds& needs, std::list<std::string>* members, int32_t& searchSteps,
                              int32_t& solutionsSeen);
    bool IsMissionRunnable(const std::string& mission, const CMissionNeeds& needs, int32_t& searchSteps);

    // ---- members, in their stored order
    std::set<std::string> addIns;
    bool inherit = false;
    int32_t turn = 0;
    int32_t countryTurn = 0;
    int32_t summaryCityNum = 0;
    int32_t summaryItemNum = 0;
    int32_t summaryUnitNum = 0;
    std::string lastClearMission;
    CPlayerBlock player;
    int32_t maxDamage = 0;
    int32_t useHeroSkillCount = 0;
    int32_t withdrawalCount = 0;
    int32_t minLazyCount = 0;
    int32_t continueActionCount = 0;
    int32_t itemMixCount = 0;
    std::set<std::string> soldItems;
    std::set<std::string> reservedIds;
    std::map<std::string, int32_t> missionClearCounts;
    std::map<std::string, int32_t> mvpCounts;
    int32_t resumePoint = 0;
    int32_t runningEventTiming = 0;
    std::string runningEvent;
    std::string selectSpot;
    std::string selectMission;
    std::list<std::string> selectMissionUnits;
    int32_t lazyCount = 0;
    int32_t playSeed = 0;
    // The battles this play has brought to a result, which with the battle
    // set, the turn and the play's seed is what a battle's generators start
    // from: a battle replays alike however the rest of the play went.
    int32_t battleNumber = 0;
    int32_t mapPosX = 0;
    int32_t mapPosY = 0;
    double allPowerRate = 1.0;
    double modeRate = 1.0;
    double incomeRate = 1.0;
    bool backFromBattle = false;
    bool showMapSpotName = false;
    bool showMapSpotFlag = false;
    bool showMapSpotInfo = false;
    bool showMapMiniMap = false;
    std::string battleCountry;
    std::array<CListSortState, kListSortCount> listSort;
    // A list that shows its own order in another list's sort state (the
    // equipment list in the unit list's) lends that state: the owner's kind
    // and repeat count are kept here until it is returned, and a save
    // stores them, not the borrower's. Not saved itself.
    void LendListSort(size_t slot);
    void ReturnListSort();
    bool IsListSortLent(size_t slot) const { return lentSortSlot >= 0 && static_cast<size_t>(lentSortSlot) == slot; }
    // The state a save stores for the slot: the owner's order when lent.
    CListSortState StoredListSort(size_t slot) const;
    int32_t lentSortSlot = -1;
    uint16_t lentSortKind = 0;
    int32_t lentSortRepeat = 0;
    CBattleResult battleResult;
    CUnitStateMap units;
    std::map<std::string, CCountryState> countries;
    std::map<std::string, CCityState> cities;
    std::map<std::string, CSpotState> spots;
    std::map<std::string, CRouteState> routes;
    std::map<std::string, CEventState> events;
    std::map<std::string, CMissionState> missions;
    std::map<std::string, CBonusState> bonuses;
    std::map<std::string, CRunnableCacheEntry> runnableCache;
    CShareCollection* shareCollection = nullptr;
    CDefinitionDatabase* definitions = nullptr;

private:
    // The equipment effects resolved once per item (the definitions do not
    // change during a play); a unit keeps those of its slots.
    const CUnitSlotEffects& SlotEffectsOf(const CUnitState& unit) const;
    std::shared_ptr<const CItemEffects> ItemEffectsOf(const std::string& item) const;
    void ForgetResolvedEffects() const;

    mutable std::unordered_map<std::string, std::shared_ptr<const CItemEffects>> m_itemEffects;
    mutable const CDefinitionDatabase* m_effectsDefinitions = nullptr;
    mutable uint64_t m_effectsSerial = 0;

    // Calls visit(id, state) for each unit of the country in the set's
    // order, through the country's list. Where the list cannot serve (the
    // set names a unit without state, or a visit changed the units) the
    // rest are looked up by name, with that lookup's box.
    template <class Visit>
    void VisitCountryUnits(const CCountryState& country, Visit&& visit);
    // The country's list, made again unless it holds.
    std::shared_ptr<CCountryUnitList> CountryUnitList(const CCountryState& country);
    // Adds `unit` to the country's set or removes it, and keeps a list that
    // held before holding after; a list shared with a copy is dropped.
    void ChangeCountryUnits(CCountryState& country, const std::string& unit, bool add);
    void ClearCountryUnits(CCountryState& country);
    // Asks the memory for a unit's state (stage 0), for what the state
    // points to (1) and for what that points to (2), each stage reading only
    // what the one before fetched; it changes nothing.
    void FetchAhead(const CUnitState& unit, int stage) const;
    static constexpr int kFetchStages = 3;
    static constexpr size_t kFetchDistance = 4;

    // What a walk over the map's links does with a neighbour it reached:
    // nothing more, walk on from it, or end the walk.
    enum class ELinkStep { kPass, kEnter, kStop };
    // Walks from `start` over the links whose route and far spot are shown,
    // to neighbours not in `seen` (the visit adds to it what it has dealt
    // with), with its own stack: a long chain costs no native stack. True
    // when a visit ended the walk.
    bool WalkShownLinks(const CCityDefinition& start, const std::set<std::string>& seen,
                        FunctionView<ELinkStep(const CCityDefinition&)> visit);

    const CDefinitionDatabase& Defs() const;
    CShareCollection& Share() const;
    bool IsUsable(const CUnitState& unit) const;
    void WriteSlot(CUnitState& unit, int32_t slot, const std::string& item);
    int32_t LimitPowerMax(int64_t power) const;
};

template <class Visit>
void CPlayData::VisitCountryUnits(const CCountryState& country, Visit&& visit) {
    // Held for the walk, so a visit that changes the country's units cannot
    // change this list under it.
    const std::shared_ptr<CCountryUnitList> list = CountryUnitList(country);
    // A copy: a visit may remove the unit it was given.
    std::string last;
    bool started = false;
    if (list->complete) {
        const std::vector<CUnitStateMap::iterator>& entries = list->entries;
        const size_t count = entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (!list->Holds(units, country)) break;
            // The states further on are fetched while this one is worked:
            // first their own lines, then, once those are near, what they
            // point to.
            for (int stage = 0; stage < kFetchStages; ++stage) {
                const size_t ahead = i + kFetchDistance * static_cast<size_t>(kFetchStages - stage);
                if (ahead < count) FetchAhead(entries[ahead]->second, stage);
            }
            CUnitStateMap::iterator entry = entries[i];
            last.assign(entry->first);
            started = true;
            visit(entry->first, entry->second);
        }
        if (list->Holds(units, country)) return;
    }
    // By name, from past the last unit visited.
    for (auto id = started ? country.units.upper_bound(last) : country.units.begin(); id != country.units.end(); ++id) {
        visit(*id, GetUnitState(*id));
    }
}

// Helpers over the standard containers.
bool StringListContains(const std::list<std::string>& list, const std::string& text);
void AppendStringList(std::list<std::string>& list, std::list<std::string>::const_iterator first,
                      std::list<std::string>::const_iterator last);
std::set<std::string> CopyStringSet(const std::set<std::string>& set);

// The band prices of every power value from `from` up to `to` (exclusive),
// before the unit's factor: the power-up table, or the recovery table.
double PowerCostBandSum(bool powerUp, int32_t from, int32_t to);

// Saturating conversions for sums and products formed from stored values.
int32_t SaturateToInt32(int64_t value);
// Truncates toward zero; NaN gives 0, values beyond the range the nearest bound.
int32_t SaturateToInt32(double value);
