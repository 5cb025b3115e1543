// Who owns what, the countries' battle levels and force, and the teams.
#include "game/campaign/CPlayData.h"

#include "core/SjisString.h"
#include "game/campaign/CampaignErrors.h"
#include "game/campaign/TeamForms.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CExprNode.h"
#include "script/value/CVariant.h"

namespace {
// A condition holds only when it yields the bool true.
bool Holds(const CExpression& condition, CScriptEnvironment& context) {
    CVariant result;
    condition.Evaluate(result, context);
    // The type code is tested first, so GetBool is reached only for a bool result; an integer 1
    // counts as not holding.
    return result.GetCode() == kTypeBool && result.GetBool();
}

// These two names stand for groups of cities rather than one city, so callers skip the city lookup
// for them. CollectTeamsCoveringCity gives them their meaning.
bool IsWildcard(const std::string& territory) { return territory == "*" || territory == "+"; }
} // namespace

bool CPlayData::IsPlayerCountry(const std::string& country) const {
    (void)Defs().GetCountry(country);
    return country == player.country;
}

bool CPlayData::HasUnit(const std::string& unit) {
    (void)Defs().GetUnit(unit);
    return GetPlayerCountryState().units.count(unit) != 0;
}

// True when the player's country has each unit of a comma-separated list; an empty list asks for
// nothing and passes. The walk stops at the first unit that is absent.
bool CPlayData::HasAllUnits(const std::string& list) {
    if (list.empty()) return true;
    // A plain byte search is enough here: a comma (0x2C) lies below the range of Shift-JIS trail
    // bytes, so it cannot match inside a two-byte character.
    if (list.find(',') == std::string::npos) return HasUnit(list);
    for (const std::string& unit : SjisSplit(list, ',')) {
        if (!HasUnit(unit)) return false;
    }
    return true;
}

bool CPlayData::HasCity(const std::string& city) {
    (void)Defs().GetCity(city);
    return GetPlayerCountryState().cities.count(city) != 0;
}

bool CPlayData::CountryHasUnit(const std::string& unit, const std::string& country) {
    (void)Defs().GetUnit(unit);
    return GetCountryState(country).units.count(unit) != 0;
}

bool CPlayData::CountryHasCity(const std::string& city, const std::string& country) {
    (void)Defs().GetCity(city);
    return GetCountryState(country).cities.count(city) != 0;
}

// Yields the highest level whose condition holds, and at least 1. Levels need not hold in
// sequence: if 2 and 4 hold but 3 does not, the result is 4.
int32_t CPlayData::GetCountryBattleLevel(const std::string& country, CScriptEnvironment& context) const {
    int32_t level = 1;
    for (const auto& [conditionLevel, condition] : Defs().GetCountry(country).levelConditions) {
        // Comparing levels first means a condition that could not raise the result is not
        // evaluated.
        if (conditionLevel > level && Holds(condition, context)) level = conditionLevel;
    }
    return level;
}

void CPlayData::GetCountryPowerTotal(const std::string& country, int32_t& now, int32_t& max) {
    // The sums are 64-bit because two units of 1,500,000,000 already exceed the int32_t maximum of
    // 2,147,483,647; narrowing happens once, after the last unit.
    int64_t nowSum = 0, maxSum = 0;
    VisitCountryUnits(GetCountryState(country), [&](const std::string&, const CUnitState& unit) {
        nowSum += unit.powerNow;
        maxSum += unit.powerMax;
    });
    now = SaturateToInt32(nowSum);
    max = SaturateToInt32(maxSum);
}

void CPlayData::SetTeamForm(const std::string& country, const std::string& team, const std::string& form) {
    // TeamFormUnits and CheckCountryTeamForms look the stored name up in this same table and fault
    // when it is absent, so it is tested before being stored.
    if (!Defs().GetTeam(team).formations.count(form)) CampaignFault(kCampaignSource, 1631);
    GetTeamState(country, team).form = form;
}

void CPlayData::AddTeamTerritory(const std::string& territory, const std::string& country, const std::string& team) {
    if (!IsWildcard(territory)) (void)Defs().GetCity(territory);
    GetTeamState(country, team).territories.insert(territory);
}

void CPlayData::RemoveTeamTerritory(const std::string& territory, const std::string& country,
                                    const std::string& team) {
    if (!IsWildcard(territory)) (void)Defs().GetCity(territory);
    // Erasing a territory the team does not have changes nothing.
    GetTeamState(country, team).territories.erase(territory);
}

// Countries are walked in ascending id order and the first one with the team wins; an empty string
// means no country has it.
std::string CPlayData::GetTeamCountryId(const std::string& team) const {
    (void)Defs().GetTeam(team);
    for (const auto& [id, country] : countries) {
        if (country.teams.count(team)) return id;
    }
    return std::string();
}

// Adds to `out` without clearing it. Wildcards are left out, so the result has only cities that
// teams of this activity name outright.
void CPlayData::CollectTeamTerritories(const std::string& country, const std::string& activity,
                                       std::set<std::string>& out) {
    for (const auto& [id, team] : GetCountryState(country).teams) {
        if (Defs().GetTeam(id).ai.GetName() != activity) continue;
        for (const std::string& territory : team.territories) {
            if (!IsWildcard(territory)) out.insert(territory);
        }
    }
}

void CPlayData::CollectTeamsCoveringCity(const std::string& city, const std::string& activity,
                                         std::set<std::string>& out) {
    const std::string owner = GetCityState(city).country;
    std::set<std::string> named;
    // This pass must finish before the teams are matched, since "+" covers only cities that no
    // team of the same activity and country names.
    CollectTeamTerritories(owner, activity, named);
    for (const auto& [id, team] : GetCountryState(owner).teams) {
        if (Defs().GetTeam(id).ai.GetName() != activity) continue;
        for (const std::string& territory : team.territories) {
            // Say team A names c1, B has "+" and C has "*": c1 yields A and C, while c2, named by
            // nobody, yields B and C.
            if (territory == "*" || (territory == "+" && !named.count(city)) || territory == city) {
                out.insert(id);
                break;
            }
        }
    }
}

// Lists the units that the team's current form fields right now, row by row and left to right. A
// unit set in two cells appears twice.
std::vector<std::string> TeamFormUnits(CPlayData& play, const std::string& team, const std::string& country,
                                       CScriptEnvironment& context) {
    const CTeamState& state = play.GetTeamState(country, team);
    const CTeamDefinition& definition = play.definitions->GetTeam(team);
    auto form = definition.formations.find(state.form);
    if (form == definition.formations.end()) CampaignFault(kCampaignSource, 1778);
    // Play mode 0 gives level 1, so cells marked 2 or higher are passed over.
    const int32_t level = play.player.playMode + 1;
    std::vector<std::string> units;
    // Only the first three cells of each row count.
    for (int row = 0; row < CFormation::kRows; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The index steps by the full row width, kColumns, even though the inner loop stops
            // after three cells.
            const CFormationSlot& cell = form->second->slots[static_cast<size_t>(row * CFormation::kColumns + column)];
            if (cell.unit.empty() || cell.mark > level) continue;
            // A cell with no condition is always open; otherwise the condition is evaluated
            // against the current script context.
            if (!cell.condition.IsEmpty() && !Holds(cell.condition, context)) continue;
            // Units without a state are dropped here, which GetTeamFormPower relies on.
            if (!play.FindUnitState(cell.unit, false)) continue;
            units.push_back(cell.unit);
        }
    }
    return units;
}

void CPlayData::GetTeamFormPower(const std::string& team, const std::string& country, CScriptEnvironment& context,
                                 int32_t& now, int32_t& max) {
    int64_t nowSum = 0, maxSum = 0;
    for (const std::string& id : TeamFormUnits(*this, team, country, context)) {
        // No null test is needed: TeamFormUnits kept only ids for which this same lookup found a
        // state.
        const CUnitState* unit = FindUnitState(id, false);
        nowSum += unit->powerNow;
        maxSum += unit->powerMax;
    }
    now = SaturateToInt32(nowSum);
    max = SaturateToInt32(maxSum);
}

// Faults if a team of the country stands in a form that its own definition does not list.
void CPlayData::CheckCountryTeamForms(const std::string& country) {
    for (const auto& [id, team] : GetCountryState(country).teams) {
        if (!Defs().GetTeam(id).formations.count(team.form)) CampaignFault(kCampaignSource, 869);
    }
}
