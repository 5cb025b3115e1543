// Event, bonus and mission progress, and the selected mission and members.
#include "game/campaign/CPlayData.h"

#include "core/SjisString.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/CampaignErrors.h"
#include "game/defs/BonusDefinition.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>

namespace {
// Counts the distinct ids of a comma-separated list that pass `test`.
template <class Test>
int32_t CountListed(const std::string& list, Test test) {
    // An empty list counts as 0 without being split.
    if (list.empty()) return 0;
    int32_t count = 0;
    // The set drops repeats, so "a,b,a" tests `a` once.
    for (const std::string& id : SjisSplitToSet(list, ',')) count += test(id) ? 1 : 0;
    return count;
}

// Gives null for an id without a record. The const queries use this because operator[] would add
// an empty record just by asking. The pointer is good as long as the record stays in the map.
template <class Record>
const Record* FindRecord(const std::map<std::string, Record>& map, const std::string& id) {
    auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}
} // namespace

void CPlayData::SetEventClear(const std::string& event) {
    (void)Defs().GetEvent(event);
    // Clearing an event again moves its turn to the current one, unlike a mission, which keeps its
    // first clear turn. Elapsed-turn questions therefore count from the latest clear.
    events[event].clearTurn = turn;
    Share().MarkEvent(event);
}

void CPlayData::CancelEventClear(const std::string& event) {
    (void)Defs().GetEvent(event);
    // The record stays with -1, which reads the same as never cleared. The mark in the share
    // collection is not taken back.
    events[event].clearTurn = -1;
}

bool CPlayData::IsEventClear(const std::string& event) const { return GetEventClearTurn(event) != -1; }

int32_t CPlayData::GetEventClearTurn(const std::string& event) const {
    (void)Defs().GetEvent(event);
    const CEventState* state = FindRecord(events, event);
    // -1 covers both an event without a record and one whose clear was cancelled.
    return state ? state->clearTurn : -1;
}

int32_t CPlayData::GetEventClearCount(const std::string& list) const {
    return CountListed(list, [&](const std::string& id) { return IsEventClear(id); });
}

// With effect, the bonus also raises the power rate of all countries but the player's, and
// SetAllPowerRate rescales their units at once. A rate of 1.0 with a step of 0.05 becomes 1.05.
// The rate is set before the bonus is recorded, so a rate refused there leaves no record behind.
// Each call with effect adds the step, a repeated one included.
void CPlayData::SetBonusClear(const std::string& bonus, bool withEffect) {
    const CDefinitionRecord& record = Defs().GetBonus(bonus);
    if (withEffect) {
        const auto* definition = dynamic_cast<const CBonusDefinition*>(&record);
        // A definition of another type counts as a step of 0.
        SetAllPowerRate(allPowerRate + (definition ? definition->powerRateStep : 0.0));
    }
    CBonusState& state = bonuses[bonus];
    state.getTurn = turn;
    state.effect = withEffect;
    Share().MarkBonus(bonus);
}

bool CPlayData::IsBonusClear(const std::string& bonus) const {
    (void)Defs().GetBonus(bonus);
    const CBonusState* state = FindRecord(bonuses, bonus);
    // True for a bonus obtained with or without its effect; IsBonusGet is the question for the
    // effect.
    return state && state->getTurn != -1;
}

bool CPlayData::IsBonusGet(const std::string& bonus) const {
    (void)Defs().GetBonus(bonus);
    const CBonusState* state = FindRecord(bonuses, bonus);
    return state && state->effect;
}

void CPlayData::SetMissionEntry(const std::string& mission) {
    (void)Defs().GetMission(mission);
    CMissionState& state = missions[mission];
    // Only the first entry sets the turn. Entering again must not move it, or IsMissionNew would
    // show an old mission as new.
    if (state.entryTurn == -1) state.entryTurn = turn;
}

bool CPlayData::IsMissionEntry(const std::string& mission) const { return GetMissionEntryTurn(mission) != -1; }

int32_t CPlayData::GetMissionEntryTurn(const std::string& mission) const {
    (void)Defs().GetMission(mission);
    const CMissionState* state = FindRecord(missions, mission);
    return state ? state->entryTurn : -1;
}

int32_t CPlayData::GetMissionEntryCount(const std::string& list) const {
    return CountListed(list, [&](const std::string& id) { return IsMissionEntry(id); });
}

// A mission is new during the turn of its first entry while it is not cleared: entered in turn 4,
// it is new in turn 4 and no longer in turn 5. Shops and mixes are never new.
bool CPlayData::IsMissionNew(const std::string& mission, int32_t type) const {
    (void)Defs().GetMission(mission);
    if (type == kMissionShop || type == kMissionMix) return false;
    const CMissionState* state = FindRecord(missions, mission);
    return state && state->clearTurn == -1 && state->entryTurn == turn;
}

void CPlayData::SetMissionClear(const std::string& mission) {
    (void)Defs().GetMission(mission);
    CMissionState& state = missions[mission];
    // The first clear stands: a repeat changes neither the clear turn nor `lastClearMission`.
    // Repeats are counted apart, by AddMissionClearCount.
    if (state.clearTurn != -1) return;
    state.clearTurn = turn;
    lastClearMission = mission;
    Share().MarkMission(mission);
}

bool CPlayData::IsMissionClear(const std::string& mission) const { return GetMissionClearTurn(mission) != -1; }

int32_t CPlayData::GetMissionClearTurn(const std::string& mission) const {
    (void)Defs().GetMission(mission);
    const CMissionState* state = FindRecord(missions, mission);
    return state ? state->clearTurn : -1;
}

int32_t CPlayData::GetMissionClearCount(const std::string& list) const {
    return CountListed(list, [&](const std::string& id) { return IsMissionClear(id); });
}

void CPlayData::AddMissionClearCount(const std::string& mission) {
    // A mission not counted before starts from 0 here. The count is independent of the clear turn
    // and stays at the int32 maximum once it gets there.
    int32_t& count = missionClearCounts[mission];
    count = SaturateToInt32(int64_t{count} + 1);
}

void CPlayData::SetSelectSpot(const std::string& spot) {
    (void)Defs().GetSpot(spot);
    selectSpot = spot;
}

void CPlayData::SetSelectMission(const std::string& mission) {
    (void)Defs().GetMission(mission);
    selectMission = mission;
    // The members belong to the mission chosen before, so a new choice starts with none, even when
    // the same mission is chosen again.
    selectMissionUnits.clear();
}

void CPlayData::AddMissionMember(const std::string& unit) {
    (void)Defs().GetUnit(unit);
    // A unit that has acted this turn cannot join; RecoverUnitPowerTurn frees it again. The second
    // check keeps each unit in the list at most once, so GetTotalSkill does not count its skills
    // twice.
    if (GetUnitState(unit).used) CampaignFault(kCampaignSource, 4380);
    if (StringListContains(selectMissionUnits, unit)) CampaignFault(kCampaignSource, 4382);
    selectMissionUnits.push_back(unit);
}

void CPlayData::RemoveMissionMember(const std::string& unit) {
    (void)Defs().GetUnit(unit);
    auto found = std::find(selectMissionUnits.begin(), selectMissionUnits.end(), unit);
    // The unit must be a member: erasing the end position would be undefined.
    if (found == selectMissionUnits.end()) CampaignFault(kCampaignSource, 4405);
    selectMissionUnits.erase(found);
}

// The index counts from 0 in the order in which the members were added.
std::string CPlayData::GetSelectMissionUnitKind(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= selectMissionUnits.size()) CampaignFault(kCampaignSource, 4429);
    return *std::next(selectMissionUnits.begin(), index);
}

// Sums the skill levels of the selected members, so 2 from one and 3 from another make 5. What
// `totals` held before is dropped, and a skill that no member has gets no entry.
void CPlayData::GetTotalSkill(std::map<std::string, int32_t>& totals) {
    totals.clear();
    for (const std::string& id : selectMissionUnits) {
        const CUnitState* unit = FindUnitState(id, false);
        if (!unit) CampaignFault(kCampaignSource, 4476);
        for (const auto& [skill, level] : unit->skills) {
            int32_t& total = totals[skill];
            total = SaturateToInt32(int64_t{total} + level);
        }
    }
}

// Asks whether the members and the money meet the needs; it changes nothing. The player's action
// points are not looked at here, only in StartSelectMission.
bool CPlayData::IsSelectMissionRunnable(const CMissionNeeds& needs) {
    if (selectMissionUnits.empty()) return false;
    if (player.money < needs.needMoney) return false;
    for (const std::string& unit : needs.needUnits) {
        if (!StringListContains(selectMissionUnits, unit)) return false;
    }
    std::map<std::string, int32_t> totals;
    GetTotalSkill(totals);
    for (const auto& [skill, level] : needs.needSkills) {
        auto found = totals.find(skill);
        // A skill nobody has counts as 0. Levels are met by the total of the members: a need of 5
        // is met by 2 + 3.
        if ((found == totals.end() ? 0 : found->second) < level) return false;
    }
    return true;
}

// Pays for the start of the selected mission. Only action points and money are checked again;
// needed units and skills are left to IsSelectMissionRunnable, which has to be asked before.
void CPlayData::StartSelectMission(const CMissionNeeds& needs) {
    if (player.actionPointNow <= 0) CampaignFault(kCampaignSource, 4592);
    (void)Defs().GetMission(selectMission);
    // Only a quest uses up its members for the turn; other types leave them free to act.
    if (needs.type == kMissionQuest) {
        for (const std::string& unit : selectMissionUnits) GetUnitState(unit).used = true;
    }
    if (needs.needMoney != 0) {
        if (player.money < needs.needMoney) CampaignFault(kCampaignSource, 4613);
        player.money -= needs.needMoney;
    }
    // Every start costs one action point, also when the mission takes no money.
    --player.actionPointNow;
    continueActionCount = SaturateToInt32(int64_t{continueActionCount} + 1);
}
