// What kind of battle is fought and how it stands: the sides' countries, the
// enemy's name, the set-up's limits and flags, the kind's music, the victory
// terms, the result and its reservation, medals, statistics, MVP, rank,
// bonuses and the drop.
#include "game/battle/scene/BattleBuiltins.h"
#include "game/battle/scene/BattleTerms.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <climits>

namespace {
// Answers a script's questions about the running battle: each handler takes its arguments from the
// call, reads the battle, the set-up or the medal progress at that moment, and writes one value
// into the call's result. The handlers keep nothing between calls. One-line answers are lambdas in
// the registration, while those with a fallback or a shared shape are functions and templates
// above it. Questions about the victory terms share one lookup that gives null without a battle
// set, and each of them then answers with its own default.
int32_t UnitStat(const CBattleCall& c, int64_t PieceStats::*member) {
    const auto& stats = c.scene.GetMedalProgress().stats;
    const auto found = stats.find(c.Str(0));
    if (found == stats.end()) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(found->second.*member, 0, INT32_MAX));
}

using namespace game_codes;

// Σ power now ÷ Σ power max over the side's pieces, on and off the field,
// summed in 64 bits; 0.0 when the maxima add up to nothing.
void CountryPowerRate(CBattleCall& c) {
    int64_t now = 0, max = 0;
    for (const CBattlePiece* piece : c.Battle().GetPieceList()) {
        // The flag chooses the side and nothing else is tested, so temporary pieces weigh in like
        // the others.
        if (piece->side != c.Bool(0)) continue;
        now += piece->powerNow;
        max += piece->powerMax;
    }
    // Both sums become doubles before the division, as whole-number division would turn any rate
    // below one into 0. Sums of 150 now and 200 max give 0.75.
    c.result.SetFloat(max == 0 ? 0.0 : static_cast<double>(now) / static_cast<double>(max));
}

// A name given in the set-up wins over the country's own. The definitions are asked only when the
// set-up's name is empty, so a battle that names its enemy does not depend on this lookup.
void EnemyName(CBattleCall& c) {
    const BattleSetup& setup = c.scene.GetSetup();
    if (!setup.countryName.empty()) {
        c.result.SetString(setup.countryName);
        return;
    }
    c.result.SetString(c.Battle().Definitions().GetCountry(setup.enemyCountry).name);
}

// One body serves both pieces of music of a battle kind, the flag choosing the preparation's or
// the battle's. An empty kind answers with an empty path and skips the lookup.
template <bool Setup>
void KindMusic(CBattleCall& c) {
    const std::string& kind = c.scene.GetSetup().battleKind;
    if (kind.empty()) {
        c.result.SetPath(CPath());
        return;
    }
    const CBattleKindDefinition& definition = c.Battle().Definitions().GetBattleKind(kind);
    c.result.SetPath(Setup ? definition.preparationMusic : definition.battleMusic);
}

// The terms of the battle set, one output at a time; null without a set.
const CCommand* Terms(const CBattleCall& c) {
    const std::string& set = c.scene.GetSetup().battleSet;
    // The pointer leads into the battle set's definition and not to a copy, so callers use it
    // within the call and do not own it.
    return set.empty() ? nullptr : &c.Battle().Definitions().GetBattleSet(set).victoryTerms;
}

// The terms are stored as a command whose name is itself the win condition, so no parameter has to
// be read. Without a battle set the answer is an empty string.
void TermsWin(CBattleCall& c) {
    const CCommand* terms = Terms(c);
    c.result.SetString(terms ? terms->GetName() : std::string());
}

// Passes a place for the name alone and null for the other outputs. The name stays empty when
// there is no battle set.
void TermsTarget(CBattleCall& c) {
    std::string name;
    if (const CCommand* terms = Terms(c)) {
        GetVictoryTermsParam(c.Battle(), c.scene.GetSetup().battleSet, *terms, &name, nullptr, nullptr, nullptr);
    }
    c.result.SetString(name);
}

// There are two fallbacks: 50 when the battle has no set, and 0 when it has one whose terms leave
// the turn unwritten. Keep the reset to 0 ahead of the parameter call, or such terms would answer
// 50.
void TermsTurn(CBattleCall& c) {
    int32_t turn = 50;
    if (const CCommand* terms = Terms(c)) {
        turn = 0;
        GetVictoryTermsParam(c.Battle(), c.scene.GetSetup().battleSet, *terms, nullptr, nullptr, &turn, nullptr);
    }
    c.result.SetInt(turn);
}

// X asks for the column and Y for the row of the same cell. Without a battle set both answer -1,
// which is no cell of the field; with a set the cell starts from 0, 0 before the terms are read.
template <bool Column>
void TermsCell(CBattleCall& c) {
    CFieldPoint cell{-1, -1};
    if (const CCommand* terms = Terms(c)) {
        cell = {0, 0};
        GetVictoryTermsParam(c.Battle(), c.scene.GetSetup().battleSet, *terms, nullptr, nullptr, nullptr, &cell);
    }
    c.result.SetInt(Column ? cell.column : cell.row);
}

// Code 0 is the question whether any result stands, while the other codes ask for exactly that
// result. With a recorded end of 4, the test for 0 is true, the one for 1 false and the one for 4
// true.
template <int32_t Code>
void ResultIs(CBattleCall& c) {
    const int32_t end = c.Battle().GetRecord().end;
    c.result.SetBool(Code == 0 ? end != 0 : end == Code);
}

// The play data may be absent, and the answer is then 0 cities.
void CityNum(CBattleCall& c) {
    CPlayData* play = c.Battle().GetPlayData();
    c.result.SetInt(play ? static_cast<int32_t>(play->GetPlayerCountryState().cities.size()) : 0);
}

} // namespace

// In each code list the first code is the type of the result and the rest are the arguments in
// order. A handler that reads another argument, or sets another type of result, needs its list
// changed with it.
void RegisterBattleInfoBuiltins() {
    AddBattleBuiltin("Battle_GetCountry", CheckCodes<S, B>,
                     [](CBattleCall& c) { c.result.SetString(c.Battle().GetSide(c.Bool(0)).country); }, false);
    AddBattleBuiltin("Battle_GetCountryLevel", CheckCodes<I, B>,
                     [](CBattleCall& c) { c.result.SetInt(c.Battle().GetSide(c.Bool(0)).countryLevel); }, false);
    AddBattleBuiltin("Battle_GetCountryPowerRate", CheckCodes<F, B>, CountryPowerRate, false);
    AddBattleBuiltin("Battle_GetEnemyName", CheckCodes<S>, EnemyName, false);
    AddBattleBuiltin("Battle_GetPieceLimit", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetSetup().pieceLimit); }, false);
    AddBattleBuiltin("Battle_IsEscapable", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.GetSetup().escapable); }, false);
    AddBattleBuiltin("Battle_IsLoseContinue", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.GetSetup().loseContinue); }, false);
    AddBattleBuiltin("Battle_IsFreeTeam", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.GetSetup().freeTeam); }, false);
    AddBattleBuiltin("Battle_IsDecisive", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.GetSetup().decisive); }, false);
    AddBattleBuiltin("Battle_GetSetupBGM", CheckCodes<P>, KindMusic<true>, false);
    AddBattleBuiltin("Battle_GetBattleBGM", CheckCodes<P>, KindMusic<false>, false);
    AddBattleBuiltin("Battle_GetTermsWin", CheckCodes<S>, TermsWin, false);
    AddBattleBuiltin("Battle_GetTermsTarget", CheckCodes<S>, TermsTarget, false);
    AddBattleBuiltin("Battle_GetTermsTurn", CheckCodes<I>, TermsTurn, false);
    AddBattleBuiltin("Battle_GetTermsX", CheckCodes<I>, TermsCell<true>, false);
    AddBattleBuiltin("Battle_GetTermsY", CheckCodes<I>, TermsCell<false>, false);
    AddBattleBuiltin("Battle_IsEnd", CheckCodes<B>, ResultIs<0>, false);
    AddBattleBuiltin("Battle_IsWin", CheckCodes<B>, ResultIs<1>, false);
    AddBattleBuiltin("Battle_IsStop", CheckCodes<B>, ResultIs<4>, false);
    // The one entry here that sets no result. Its text is parsed into a battle result and handed
    // to the scene as the reserved one; it is also the one entry registered with true as its last
    // argument.
    AddBattleBuiltin("Battle_ReserveFinish", CheckCodes<V, S>,
                     [](CBattleCall& c) { c.scene.SetReservedResult(ParseBattleResult(c.Str(0))); }, true);
    // More than a question: when the turn condition holds, the scene marks the medal as won and
    // sends its effect. A second call awards and shows it again, so a script should ask once.
    AddBattleBuiltin("Battle_IsMedalFastBreak", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.CheckMedalFastBreak()); }, false);
    AddBattleBuiltin("Battle_IsMedalOneSide", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.CheckMedalOneSide()); }, false);
    // Judged on the statistics as they stand at the call, and awarding on success like the checks
    // above. Asked in mid-battle it could award a medal that a later blow would have ruled out.
    AddBattleBuiltin("Battle_CheckMedalPerfect", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.CheckMedalPerfect()); }, false);
    AddBattleBuiltin("Battle_CheckMedalPeaceFull", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.CheckMedalPeaceful()); }, false);
    AddBattleBuiltin("Battle_IsMedalExist", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.scene.IsMedalWon(c.Str(0))); }, false);
    AddBattleBuiltin("Battle_GetMedalBonus", CheckCodes<S, S>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetMedalBonusText(c.Str(0))); }, false);
    AddBattleBuiltin("Battle_GetMedalBonusNum", CheckCodes<I, S>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetMedalBonusNum(c.Str(0))); }, false);
    AddBattleBuiltin("Battle_GetMedalName", CheckCodes<S, S>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetMedalName(c.Str(0))); }, false);
    AddBattleBuiltin("Battle_GetMedalExplain", CheckCodes<S, S>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetMedalExplain(c.Str(0))); }, false);
    AddBattleBuiltin("Battle_GetMedalExistID", CheckCodes<S, I>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetMedalExistId()); }, false);
    // The reset gives every defined medal an entry, true or false, so this size counts the medals
    // listed and not those won.
    AddBattleBuiltin("Battle_GetMedalNum", CheckCodes<I>, [](CBattleCall& c) {
        c.result.SetInt(static_cast<int32_t>(c.scene.GetMedalProgress().won.size()));
    }, false);
    AddBattleBuiltin("Battle_GetTotalAttack", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetTotalAttack()); }, false);
    AddBattleBuiltin("Battle_GetTotalDestroy", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetTotalDestroy()); }, false);
    // Damage here is what the side's units took; the troops their own blows cost the foe are the
    // total attack above.
    AddBattleBuiltin("Battle_GetTotalDamage", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetTotalDamage()); }, false);
    AddBattleBuiltin("Battle_GetTotalDied", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetTotalDied()); }, false);
    AddBattleBuiltin("Battle_GetMVP", CheckCodes<S>, [](CBattleCall& c) { c.result.SetString(c.scene.GetMvp()); },
                     false);
    // A unit's deeds in this battle, for the result to say what its MVP was
    // for: the troops its blows took and the foes it felled (0 for a unit
    // that did nothing).
    AddBattleBuiltin("Battle_GetUnitDealt", CheckCodes<I, S>,
                     [](CBattleCall& c) { c.result.SetInt(UnitStat(c, &PieceStats::dealt)); }, false);
    // This count rises in the scene's ace medal check, which runs for each foe that a lasting unit
    // of the player's side fells.
    AddBattleBuiltin("Battle_GetUnitFelled", CheckCodes<I, S>,
                     [](CBattleCall& c) { c.result.SetInt(UnitStat(c, &PieceStats::destroys)); }, false);
    AddBattleBuiltin("Battle_GetRank", CheckCodes<S>, [](CBattleCall& c) { c.result.SetString(c.scene.GetRank()); },
                     false);
    // Despite the word Add, this and the money bonus below change nothing: they return sums worked
    // out from the units' items at the call.
    AddBattleBuiltin("Battle_AddRateBonus", CheckCodes<F>,
                     [](CBattleCall& c) { c.result.SetFloat(c.scene.GetRateBonus()); }, false);
    AddBattleBuiltin("Battle_AddMoneyBonus", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetMoneyBonus()); }, false);
    AddBattleBuiltin("Battle_GetCityNum", CheckCodes<I>, CityNum, false);
    // The scene seeds the draw with the turn number, so asking again in the same turn gives the
    // same answer and cannot be used to roll twice.
    AddBattleBuiltin("Battle_GetDropItem", CheckCodes<S>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetDropItem()); }, false);
}
