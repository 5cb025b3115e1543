/*
 * Turns a battle set's definition into a battle's set-up block and the enemy's formation slots.
 * The country and the battle kind are settled first, because either search can end in a fault; the
 * entry is not touched until both are known. The slots are filled last, for the country found
 * here.
 */
#include "game/scenes/BattleSetFill.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/BattleEntry.h"

namespace {
// The caller gives the line number to report, so each fault keeps its number wherever its code
// moves.
[[noreturn]] void Fault(int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(kMapBattleSource, line, 0, "Internal Error", "内部で不正な処理を行いました");
}
} // namespace

void FillBattleFromSet(CBattleEntry& entry, const std::string& id, CScriptEnvironment& context) {
    CGameDataContext& data = GetGameData();
    const CDefinitionDatabase& definitions = data.GetDefinitions();
    CPlayData& play = data.GetPlay();
    const CBattleSetDefinition& set = definitions.GetBattleSet(id);

    std::string country = set.country;
    if (country.empty()) {
        if (set.team.empty()) Fault(184, "battle set " + id + " names neither a country nor a team");
        country = play.GetTeamCountryId(set.team);
        if (country.empty()) Fault(180, "no country holds team " + set.team + " of battle set " + id);
    }
    std::string kind = set.kind;
    if (kind.empty() && !set.team.empty()) {
        const auto team = definitions.teams.find(set.team);
        // An unknown team or a null entry leaves the kind empty, so the country is asked next
        // instead of faulting here.
        if (team != definitions.teams.end() && team->second) kind = team->second->battleKind;
    }
    if (kind.empty()) {
        const auto holder = definitions.countries.find(country);
        if (holder != definitions.countries.end() && holder->second) kind = holder->second->battleKind;
    }
    if (kind.empty()) Fault(211, "battle set " + id + " has no battle kind");

    BattleSetup& setup = entry.GetSetup();
    setup.battleSet = id;
    setup.battleKind = kind;
    setup.playerCountry = play.player.country;
    setup.enemyCountry = country;
    setup.field = set.field;
    setup.turnLimit = set.turnLimit;
    setup.pieceLimit = set.pieceCount;
    setup.attackBattle = set.attackBattle;
    setup.decisive = set.decisiveBattle;
    setup.escapable = set.retreatAllowed;
    setup.loseContinue = set.defeatAllowed;
    // The one forceMode value feeds both strength, which the scene reads, and powerMode in the
    // model's part of the block.
    setup.strength = set.forceMode;
    setup.powerMode = set.forceMode;
    setup.countryName = set.displayName;
    setup.dropItem = set.dropItem;
    setup.dropTurnLimit = set.dropTurn;
    setup.dropRate = set.dropRate;
    // A set that names a country and a team still takes the team's formation; its own formation
    // counts only without a team.
    if (!set.team.empty()) entry.SetupTeamFormation(false, country, set.team, set.formationId, -1, context);
    else entry.FillFormationSlots(false, set.ownFormation, -1, context);
}
