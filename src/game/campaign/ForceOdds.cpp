// The troops a battle set's foes bring, reckoned as the battle places and
// scales its pieces, and the comparison the map's warnings use.
#include "game/campaign/ForceOdds.h"

#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <climits>

std::optional<double> EnemyPowerFactor(CPlayData& play, int32_t mode, const std::string& enemyCountry) {
    switch (mode) {
    case 1: return play.allPowerRate * play.modeRate * play.GetCountryState(enemyCountry).powerRate;
    case 2: return 1.0;
    case 3: {
        const CCountryState& player = play.GetPlayerCountryState();
        int64_t sum = 0;
        int64_t count = 0;
        for (const std::string& unit : player.units) {
            if (const CUnitState* state = play.FindUnitState(unit, false)) sum += state->powerNow;
            ++count;
        }
        return count == 0 ? 1.0 : play.modeRate * static_cast<double>(sum / count) * 0.001;
    }
    case 4: return play.modeRate;
    default: return std::nullopt;
    }
}

int64_t BattleSetTroops(CPlayData& play, const std::string& id) {
    const CDefinitionDatabase& definitions = *play.definitions;
    const CBattleSetDefinition& set = definitions.GetBattleSet(id);
    // The foe's country, as the battle takes it: the set's, else the one
    // that holds its team.
    std::string foe = set.country;
    if (foe.empty() && !set.team.empty()) foe = play.GetTeamCountryId(set.team);
    if (foe.empty()) return 0;
    const CFormation* formation = &set.ownFormation;
    if (!set.team.empty()) {
        // A team's battle fields the team's formation: the one the set
        // names, else the one the team stands in now.
        formation = nullptr;
        const auto country = play.countries.find(foe);
        std::string name = set.formationId;
        if (name.empty() && country != play.countries.end()) {
            const auto team = country->second.teams.find(set.team);
            if (team != country->second.teams.end()) name = team->second.form;
        }
        const CTeamDefinition& team = definitions.GetTeam(set.team);
        const auto found = team.formations.find(name);
        if (found != team.formations.end()) formation = found->second.get();
        if (!formation) return 0;
    }
    // A slot marked for a later level waits until the turn reaches it.
    const int32_t level = play.turn < INT32_MAX ? play.turn + 1 : play.turn;
    const double factor = EnemyPowerFactor(play, set.forceMode, foe).value_or(1.0);
    const int32_t width = std::clamp(formation->width, 0, CFormation::kColumns);
    int64_t troops = 0;
    for (int32_t row = 0; row < CFormation::kRows; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const CFormationSlot& slot = formation->slots[static_cast<size_t>(row * CFormation::kColumns + column)];
            if (slot.unit.empty() || level < slot.mark) continue;
            if (const CUnitState* own = play.FindUnitState(slot.unit, false)) {
                // A unit of the campaign fights at its own troops, if it
                // stands and, unless the set brings it, serves the foe.
                if (own->active && (slot.battleSet || own->country == foe))
                    troops += std::clamp(own->powerNow, 0, std::max(own->powerMax, 0));
                continue;
            }
            // A unit only the set brings starts as its definition says.
            if (!slot.battleSet) continue;
            const CUnitStartState& start = definitions.GetUnit(slot.unit).initialState;
            if (!start.active) continue;
            const int32_t most = std::max(SaturateToInt32(std::max(start.powerMax, 0) * factor), 0);
            troops += std::clamp(SaturateToInt32(start.powerNow * factor), 0, most);
        }
    }
    return troops;
}

ForceOdds CompareForces(int64_t ours, int64_t theirs) {
    if (theirs <= 0 || ours >= theirs) return ForceOdds::Even;
    if (ours <= 0 || ours < theirs - ours) return ForceOdds::FarWeaker;
    return ForceOdds::Weaker;
}
