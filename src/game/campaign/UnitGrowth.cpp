// Unit growth, equipment, likes and counters.
#include "game/campaign/CPlayData.h"

#include "game/campaign/CShareCollection.h"
#include "game/campaign/CampaignErrors.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"

#include <algorithm>

namespace {
// Changes the campaign's per-unit state: power, rates, skills, techs, abilities, equipment, likes
// and counters, plus sold items and MVP counts. The editing methods that take a unit name look up
// its definition first, then change the entry that GetUnitState gives. Additions are formed in 64
// bits before they are clamped, saturated or reduced, so the int32_t fields do not overflow.
// Equipment lives in a vector of item names whose length follows slotNum, with an empty string for
// a free slot. LoadUnitLike ties much of this together: it adds the shared likes and pays out the
// rewards reached through the same Add methods.
int32_t Clamp(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}
} // namespace

// The ceiling depends on the play mode: 12000 stays 12000 in mode 1 but becomes 9999 in mode 2.
// Negative results become 0.
int32_t CPlayData::LimitPowerMax(int64_t power) const {
    return Clamp(power, 0, player.playMode < 2 ? 999999 : 9999);
}

void CPlayData::SetUnitPowerMax(const std::string& unit, int32_t power) {
    (void)Defs().GetUnit(unit);
    // powerNow is left alone when the maximum drops; the next AddUnitPowerNow brings it under the
    // new limit.
    GetUnitState(unit).powerMax = LimitPowerMax(power);
}

void CPlayData::AddUnitPowerMax(const std::string& unit, int32_t amount) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    state.powerMax = LimitPowerMax(int64_t{state.powerMax} + amount);
}

void CPlayData::AddUnitPowerNow(const std::string& unit, int32_t amount) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    // The upper bound is held at 0 or more because std::clamp needs low <= high. With powerNow 80
    // and powerMax 100, adding 50 gives 100.
    state.powerNow = Clamp(int64_t{state.powerNow} + amount, 0, std::max(state.powerMax, 0));
}

void CPlayData::AddUnitCritical(const std::string& unit, int32_t amount) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    state.critical = Clamp(int64_t{state.critical} + amount, 0, 100);
}

void CPlayData::AddUnitRecover(const std::string& unit, int32_t amount) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    state.recover = Clamp(int64_t{state.recover} + amount, 0, 100);
}

void CPlayData::AddUnitSkill(const std::string& unit, const std::string& skill, int32_t amount) {
    (void)Defs().GetUnit(unit);
    (void)Defs().GetSkill(skill);
    // A skill the unit lacks is created at level 0, so the first addition sets its level to the
    // amount. A level that falls to 0 keeps its entry.
    int32_t& level = GetUnitState(unit).skills[skill];
    level = SaturateToInt32(int64_t{level} + amount);
}

void CPlayData::SetUnitSkill(const std::string& unit, const std::string& skill, int32_t level) {
    (void)Defs().GetUnit(unit);
    (void)Defs().GetSkill(skill);
    GetUnitState(unit).skills[skill] = level;
}

void CPlayData::AddUnitTech(const std::string& unit, const std::string& tech) {
    (void)Defs().GetUnit(unit);
    (void)Defs().GetTech(tech);
    CUnitState& state = GetUnitState(unit);
    // Adding a tech twice leaves one entry, and the order in which techs were gained is kept.
    if (!StringListContains(state.techs, tech)) state.techs.push_back(tech);
}

void CPlayData::RemoveUnitTech(const std::string& unit, const std::string& tech) {
    (void)Defs().GetUnit(unit);
    (void)Defs().GetTech(tech);
    // A tech the unit does not have is no error; the list stays as it is.
    GetUnitState(unit).techs.remove(tech);
}

void CPlayData::AddUnitAbility(const std::string& unit, const std::string& ability) {
    (void)Defs().GetUnit(unit);
    (void)Defs().GetAbility(ability);
    CUnitState& state = GetUnitState(unit);
    if (!StringListContains(state.abilities, ability)) state.abilities.push_back(ability);
}

void CPlayData::RemoveUnitAbility(const std::string& unit, const std::string& ability) {
    (void)Defs().GetUnit(unit);
    (void)Defs().GetAbility(ability);
    GetUnitState(unit).abilities.remove(ability);
}

void CPlayData::AddUnitSlot(const std::string& unit, int32_t count) {
    (void)Defs().GetUnit(unit);
    // This method only grows the count, so a Slot reward in LoadUnitLike must carry a num of at
    // least 1. SetUnitSlotNum can lower it.
    if (count < 1) CampaignFault(kCampaignSource, 2872);
    CUnitState& state = GetUnitState(unit);
    // Beyond this no unit has use for slots; the bound keeps the vector small.
    state.slotNum = Clamp(int64_t{state.slotNum} + count, 0, kMaxUnitSlots);
    // Resizing keeps the items already worn and adds the new slots empty.
    state.equips.resize(static_cast<size_t>(state.slotNum));
}

void CPlayData::SetUnitSlotNum(const std::string& unit, int32_t count) {
    (void)Defs().GetUnit(unit);
    if (count < 0) CampaignFault(kCampaignSource, 2883);
    CUnitState& state = GetUnitState(unit);
    state.slotNum = std::min(count, kMaxUnitSlots);
    // Lowering the count drops the names in the slots cut off: going from 3 to 1 loses slots 1 and
    // 2. Take them out with TakeUnitEquip first if they are still needed.
    state.equips.resize(static_cast<size_t>(state.slotNum));
}

void CPlayData::WriteSlot(CUnitState& unit, int32_t slot, const std::string& item) {
    if (slot < 0 || slot >= unit.slotNum) CampaignFault(kCampaignSource, 2939);
    // The range check uses slotNum, but the vector may be shorter, so it must grow before it is
    // indexed.
    if (unit.equips.size() < static_cast<size_t>(unit.slotNum)) unit.equips.resize(static_cast<size_t>(unit.slotNum));
    unit.equips[static_cast<size_t>(slot)] = item;
}

void CPlayData::EquipItem(const std::string& unit, int32_t slot, const std::string& item) {
    (void)Defs().GetUnit(unit);
    (void)Defs().GetItem(item);
    std::string holder;
    int32_t holderSlot = 0;
    // An item has at most one wearer, so it must be unequipped before it moves, even to another
    // slot of the same unit. An item already in the target slot is simply overwritten.
    if (FindItemEquipper(item, holder, holderSlot)) CampaignFault(kCampaignSource, 2902);
    WriteSlot(GetUnitState(unit), slot, item);
}

void CPlayData::UnequipItem(const std::string& unit, int32_t slot) {
    (void)Defs().GetUnit(unit);
    WriteSlot(GetUnitState(unit), slot, std::string());
}

void CPlayData::UnequipAll(const std::string& unit) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    // The names are cleared, not the vector, so its length still agrees with slotNum.
    for (std::string& item : state.equips) item.clear();
}

void CPlayData::UnequipAllUsable() {
    for (const std::string& id : GetPlayerCountryState().units) {
        if (IsUsable(GetUnitState(id))) UnequipAll(id);
    }
}

std::string CPlayData::TakeUnitEquip(const std::string& unit, int32_t slot) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    // Unlike WriteSlot, a bad slot is no fault here; it answers the same empty string as a free
    // slot.
    if (slot < 0 || slot >= state.slotNum || static_cast<size_t>(slot) >= state.equips.size()) return std::string();
    std::string item = std::move(state.equips[static_cast<size_t>(slot)]);
    // A moved-from string has unspecified contents, so it is cleared to mark the slot free.
    state.equips[static_cast<size_t>(slot)].clear();
    return item;
}

bool CPlayData::FindItemEquipper(const std::string& item, std::string& unit, int32_t& slot) const {
    for (const auto& [id, state] : units) {
        for (size_t i = 0; i < state.equips.size(); ++i) {
            // The outputs are written only on a match. An empty item name would match the first
            // free slot.
            if (state.equips[i] == item) {
                unit = id;
                slot = static_cast<int32_t>(i);
                return true;
            }
        }
    }
    return false;
}

int32_t CPlayData::GetUnitLikeNowTotal() const {
    int64_t total = 0;
    for (const auto& entry : units) total += entry.second.likeNow;
    return SaturateToInt32(total);
}

void CPlayData::SaveUnitLike() {
    CShareCollection& share = Share();
    // Clearing first drops the likes of units no longer in the player's country.
    share.ClearUnitLikes();
    for (const std::string& id : GetPlayerCountryState().units) share.SetUnitLike(id, GetUnitState(id).likeNow);
}

void CPlayData::LoadUnitLike() {
    // The loop walks a copy, so it does not depend on the shared map staying unchanged while
    // rewards are applied.
    const std::map<std::string, int32_t> likes = Share().unitLikes;
    for (const auto& [unit, like] : likes) {
        const CUnitDefinition& definition = Defs().GetUnit(unit);
        CUnitState& state = GetUnitState(unit);
        const int32_t old = state.likeNow;
        // The shared like is added, not assigned, so a second load adds it again.
        state.likeNow = SaturateToInt32(int64_t{old} + like);
        if (like <= 0) continue;
        // Only the reward groups between the old and the new level: a like
        // from a file may be huge, the groups are few.
        const int64_t last = int64_t{old} + like;
        // The old level is excluded and the new one included: from 3 with a like of 4, groups 4 to
        // 7 pay out and group 3 does not.
        for (auto group = definition.ClearActions().upper_bound(old);
             group != definition.ClearActions().end() && group->first <= last; ++group) {
            for (const CCommand& reward : group->second->actions) {
                // Fresh variables for each reward keep a missing parameter from inheriting the
                // previous reward's value.
                std::string id, kind;
                int32_t value = 0, num = 0;
                GetParams(reward, {ParamString("id", id), ParamString("kind", kind), ParamInt("value", value),
                                   ParamInt("num", num)});
                const std::string& name = reward.GetName();
                if (name == "Tech") AddUnitTech(unit, id);
                else if (name == "Ability") AddUnitAbility(unit, id);
                // The unit reader names the skill under "kind".
                else if (name == "Skill") AddUnitSkill(unit, id.empty() ? kind : id, value);
                else if (name == "Slot") AddUnitSlot(unit, num);
                else if (name == "Item") AddItem(id);
                else if (name == "Param") {
                    // Order within a group matters, since PowerNow is capped by the maximum of
                    // that moment. At 100 of 100, PowerMax +50 then PowerNow +50 gives 150 of 150;
                    // the reverse leaves 100 of 150.
                    if (kind == "PowerMax") AddUnitPowerMax(unit, value);
                    else if (kind == "PowerNow") AddUnitPowerNow(unit, value);
                    else if (kind == "Attack") state.attack = Clamp(int64_t{state.attack} + value, 0, 99);
                    else if (kind == "Defense") state.defense = Clamp(int64_t{state.defense} + value, 0, 99);
                    else if (kind == "Speed") state.speed = Clamp(int64_t{state.speed} + value, 0, 99);
                    else if (kind == "Critical") AddUnitCritical(unit, value);
                    else if (kind == "Recover") AddUnitRecover(unit, value);
                }
            }
        }
    }
}

void CPlayData::AddUnitFavorite(const std::string& unit, int32_t amount) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    // The value wraps round instead of stopping at the top: 3 plus 1 gives 0.
    state.favorite = static_cast<int32_t>((int64_t{state.favorite} + amount) % 4);
}

void CPlayData::SetUnitFavorite(const std::string& unit, int32_t value) {
    (void)Defs().GetUnit(unit);
    GetUnitState(unit).favorite = value % 4;
}

void CPlayData::SetUnitCounter(const std::string& unit, ECounter counter, int32_t value) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    // The enum value is the index, so this order must match ECounter, here and in AddUnitCounter.
    int32_t* fields[] = {&state.sortieCount, &state.diedCount, &state.destroyCount, &state.touchCount};
    *fields[static_cast<int>(counter)] = value;
}

void CPlayData::AddUnitCounter(const std::string& unit, ECounter counter, int32_t amount) {
    (void)Defs().GetUnit(unit);
    CUnitState& state = GetUnitState(unit);
    int32_t* fields[] = {&state.sortieCount, &state.diedCount, &state.destroyCount, &state.touchCount};
    int32_t& field = *fields[static_cast<int>(counter)];
    field = SaturateToInt32(int64_t{field} + amount);
}

void CPlayData::AddSoldItem(const std::string& item) {
    (void)Defs().GetItem(item);
    soldItems.insert(item);
}

void CPlayData::AddMvpCount(const std::string& unit) {
    // The first award creates the entry at 0 and raises it to 1. The unit name is not checked
    // against the definitions.
    int32_t& count = mvpCounts[unit];
    count = SaturateToInt32(int64_t{count} + 1);
}

int32_t CPlayData::GetMvpCount(const std::string& unit) const {
    // A lookup with find leaves the map unchanged, so asking about a unit without awards adds no
    // entry.
    auto found = mvpCounts.find(unit);
    return found == mvpCounts.end() ? 0 : found->second;
}

int32_t CPlayData::GetItemMixedCount() const {
    int32_t count = 0;
    // Counts mixes, not items: two mixes with the same result both count once that item is owned,
    // and further copies of it add nothing.
    for (const auto& entry : Defs().itemMixes) count += player.items.count(entry.second->mixed) ? 1 : 0;
    return count;
}
