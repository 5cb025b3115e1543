// Share marks, turn, scene kind, map position, rates, the player and the
// answers the game module gives outside battle.
#include "game/api/GameFamilies.h"
#include "game/api/GameSceneLink.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CoreBuiltins.h"

#include <iterator>

namespace {
using namespace game_codes;

// Answers a constant fixed at registration and ignores the arguments, so an id passed to such a
// built-in is not looked up.
template <bool Value>
void AnswerBool(CGameCall& call) {
    call.result.SetBool(Value);
}

// The integer counterpart of AnswerBool, with the same disregard for arguments.
template <int32_t Value>
void AnswerInt(CGameCall& call) {
    call.result.SetInt(Value);
}

// The scene's own kind, not the stage kind every game scene shares.
template <int32_t Kind>
void IsSceneKind(CGameCall& call) {
    // CallingScene ends in a fault when the host is not a game scene, so this does not answer
    // false there.
    call.result.SetBool(CallingScene(call.host).GetSceneKind() == Kind);
}

// The test is a const member function of the collection given as a template argument, so one body
// serves each kind of mark and the query cannot change the collection.
template <bool (CShareCollection::*Test)(const std::string&) const>
void IsMarked(CGameCall& call) {
    call.result.SetBool((Collection().*Test)(call.Str(0)));
}

// For integers that lie directly in the play; PlayerInt does the same for those in its player
// block. The member pointer's type keeps the two from being confused.
template <int32_t CPlayData::*Field>
void PlayInt(CGameCall& call) {
    call.result.SetInt(Play().*Field);
}

template <int32_t CPlayerBlock::*Field>
void PlayerInt(CGameCall& call) {
    call.result.SetInt(Play().player.*Field);
}

// Separate from PlayInt because the rates are doubles and must reach the script as floats, not
// integers.
template <double CPlayData::*Field>
void PlayFloat(CGameCall& call) {
    call.result.SetFloat(Play().*Field);
}

// The index runs over the definition-ordered countries, index 0 included:
// unlike GetNowCountry, the player's country does not stand in for it.
void IsNowCountry(CGameCall& call) {
    (void)Definitions().GetCountry(call.Str(0));
    // countryTurn is a position in this list, so reordering the definitions changes which country
    // a stored turn means.
    const std::vector<std::string>& order = Definitions().countryOrder;
    const int32_t index = Play().countryTurn;
    // With four countries, turns 0 to 3 pass, while 4 or -1 ends in the fault. A turn outside the
    // list is an error here, not a plain false.
    if (index < 0 || static_cast<size_t>(index) >= order.size()) GameApiFault(242);
    call.result.SetBool(order[static_cast<size_t>(index)] == call.Str(0));
}

void GetPlayerUnitId(CGameCall& call) {
    // Bound by reference, so the set is not copied just to read one id.
    const std::set<std::string>& units = Play().GetPlayerCountryState().units;
    // The set is sorted by id, so positions shift when units join or leave: with "a" and "c",
    // position 1 is "c", but once "b" joins it is "b". A script should not keep a position across
    // such a change.
    call.result.SetString(ElementAt(units, call.Int(0), 251));
}

} // namespace

void RegisterMarkTurnPlayerBuiltins() {
    // The Share_ built-ins work on the collection, which spans plays, so a mark can be set for
    // something the current play does not hold.
    AddGameBuiltin("Share_IsMarkUnit", CheckCodes<B, S>, IsMarked<&CShareCollection::IsUnitMarked>, false);
    AddGameBuiltin("Share_IsMarkItem", CheckCodes<B, S>, IsMarked<&CShareCollection::IsItemMarked>, false);
    AddGameBuiltin("Share_IsMarkEvent", CheckCodes<B, S>, IsMarked<&CShareCollection::IsEventMarked>, false);
    AddGameBuiltin("Share_IsMarkMission", CheckCodes<B, S>, IsMarked<&CShareCollection::IsMissionMarked>, false);
    // Bonus marks hold succession ids: the collection tests those.
    AddGameBuiltin("Share_IsMarkBonus", CheckCodes<B, S>, IsMarked<&CShareCollection::IsBonusMarked>, false);
    AddGameBuiltin("Share_IsMarkTrophy", CheckCodes<B, S>, IsMarked<&CShareCollection::IsTrophyMarked>, false);
    // Among the marks here, trophies are the only ones a script can set and clear; the others can
    // just be tested.
    AddGameBuiltin("Share_MarkTrophy", CheckCodes<V, S>, [](CGameCall& c) {
        Collection().MarkTrophy(c.Str(0));
    }, true);
    AddGameBuiltin("Share_ClearTrophy", CheckCodes<V, S>, [](CGameCall& c) {
        Collection().ClearTrophy(c.Str(0));
    }, true);
    AddGameBuiltin("GetTurn", CheckCodes<I>, PlayInt<&CPlayData::turn>, false);
    // The raw position, where GetNowCountry below answers an id. The two can disagree, because
    // GetNowCountry may answer the player's country.
    AddGameBuiltin("GetCountryTurn", CheckCodes<I>, PlayInt<&CPlayData::countryTurn>, false);
    AddGameBuiltin("GetNowCountry", CheckCodes<S>, [](CGameCall& c) { c.result.SetString(Play().GetNowCountryId()); },
                   false);
    AddGameBuiltin("IsNowCountry", CheckCodes<B, S>, IsNowCountry, false);
    AddGameBuiltin("GetLazyCount", CheckCodes<I>, PlayInt<&CPlayData::lazyCount>, false);
    // The kinds are the numbers GetSceneKind gives: 1 for the strategy map and 2 for a battle. In
    // a plain scene or an adventure both tests answer false.
    AddGameBuiltin("IsStageMap", CheckCodes<B>, IsSceneKind<1>, false);
    AddGameBuiltin("IsStageBattle", CheckCodes<B>, IsSceneKind<2>, false);
    AddGameBuiltin("GetMapPosX", CheckCodes<I>, PlayInt<&CPlayData::mapPosX>, false);
    AddGameBuiltin("GetMapPosY", CheckCodes<I>, PlayInt<&CPlayData::mapPosY>, false);
    AddGameBuiltin("GetPlayerCountry", CheckCodes<S>, [](CGameCall& c) { c.result.SetString(Play().player.country); },
                   false);
    // The name is the player's own text, so its punctuation is escaped before a script gets it.
    // Compare it with other text with that in mind.
    AddGameBuiltin("GetPlayerName", CheckCodes<S>,
                   [](CGameCall& c) { c.result.SetString(EscapePunctuation(Play().player.name)); }, false);
    AddGameBuiltin("GetMoney", CheckCodes<I>, PlayerInt<&CPlayerBlock::money>, false);
    AddGameBuiltin("GetActionPointNow", CheckCodes<I>, PlayerInt<&CPlayerBlock::actionPointNow>, false);
    AddGameBuiltin("GetActionPointMax", CheckCodes<I>, PlayerInt<&CPlayerBlock::actionPointMax>, false);
    AddGameBuiltin("IsHaveUnit", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(Play().HasUnit(c.Str(0))); },
                   false);
    AddGameBuiltin("IsHaveUnitAll", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().HasAllUnits(c.Str(0))); }, false);
    AddGameBuiltin("IsHaveCity", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(Play().HasCity(c.Str(0))); },
                   false);
    // The definition is fetched for the lookup alone and its result dropped; the answer comes from
    // the play. IsHaveItemLineUp works the same way on the shop's line-up.
    AddGameBuiltin("IsHaveItem", CheckCodes<B, S>, [](CGameCall& c) {
        (void)Definitions().GetItem(c.Str(0));
        c.result.SetBool(Play().HasItem(c.Str(0)));
    }, false);
    AddGameBuiltin("IsHaveItemLineUp", CheckCodes<B, S>, [](CGameCall& c) {
        (void)Definitions().GetItem(c.Str(0));
        c.result.SetBool(Play().HasLineUpItem(c.Str(0)));
    }, false);
    // Counts the same set that GetPlayerUnitID indexes, so valid positions run from 0 to this
    // number less one, and with no units there is none.
    AddGameBuiltin("GetPlayerUnitNum", CheckCodes<I>, [](CGameCall& c) {
        c.result.SetInt(static_cast<int32_t>(Play().GetPlayerCountryState().units.size()));
    }, false);
    AddGameBuiltin("GetPlayerUnitID", CheckCodes<S, I>, GetPlayerUnitId, false);
    AddGameBuiltin("GetPlayerUnitUseableNum", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(Play().GetUsableUnitNum()); },
                   false);
    AddGameBuiltin("GetPlayMode", CheckCodes<I>, PlayerInt<&CPlayerBlock::playMode>, false);
    // Inside a battle the battle scene's module answers these first.
    AddGameBuiltin("Battle_IsPiecePlayer", CheckCodes<B, S>, AnswerBool<true>, false);
    AddGameBuiltin("Battle_IsFieldOnPiece", CheckCodes<B, S>, AnswerBool<false>, false);
    AddGameBuiltin("Battle_GetFieldPieceX", CheckCodes<I, S>, AnswerInt<0>, false);
    AddGameBuiltin("Battle_GetFieldPieceY", CheckCodes<I, S>, AnswerInt<0>, false);
    AddGameBuiltin("GetAllPowerRate", CheckCodes<F>, PlayFloat<&CPlayData::allPowerRate>, false);
    AddGameBuiltin("GetIncomeRate", CheckCodes<F>, PlayFloat<&CPlayData::incomeRate>, false);
    AddGameBuiltin("IsPartyUnitAll", CheckCodes<B>, AnswerBool<true>, false);
    AddGameBuiltin("IsExtraClear01", CheckCodes<B>, AnswerBool<true>, false);
    AddGameBuiltin("IsExtraClear02", CheckCodes<B>, AnswerBool<true>, false);
    AddGameBuiltin("ModeRateSet", CheckCodes<V, F>, [](CGameCall& c) {
        Play().SetModeRate(c.Float(0));
    }, true);
    // Both coordinates are written straight to the fields that GetMapPosX and GetMapPosY read,
    // with no setter in between, so whatever a script passes is what it reads back.
    AddGameBuiltin("SetMapPos", CheckCodes<V, I, I>, [](CGameCall& c) {
        Play().mapPosX = c.Int(0);
        Play().mapPosY = c.Int(1);
    }, true);
    AddGameBuiltin("AllPowerRateSet", CheckCodes<V, F>, [](CGameCall& c) {
        Play().SetAllPowerRate(c.Float(0));
    }, true);
    // Reads the current rate and hands the sum to the setter used by AllPowerRateSet: 1.0 with
    // 0.25 added sets 1.25. There is no separate subtraction; a negative amount does that.
    AddGameBuiltin("AllPowerRateAdd", CheckCodes<V, F>, [](CGameCall& c) {
        Play().SetAllPowerRate(Play().allPowerRate + c.Float(0));
    }, true);
    AddGameBuiltin("IncomeRateSet", CheckCodes<V, F>, [](CGameCall& c) {
        Play().SetIncomeRate(c.Float(0));
    }, true);
    // Follows the same pattern as AllPowerRateAdd. Writing the field directly would pass by
    // whatever SetIncomeRate does with a new rate.
    AddGameBuiltin("IncomeRateAdd", CheckCodes<V, F>, [](CGameCall& c) {
        Play().SetIncomeRate(Play().incomeRate + c.Float(0));
    }, true);
    // These names share one handler that answers false, so scripts asking for them take their
    // ordinary path. To give one a real answer, take it out of this list and register it by
    // itself.
    for (const char* name : {"Develop_IsDevelopMode", "Develop_IsMapShowRouteLink", "Develop_IsMissionForceExec",
                             "Develop_IsBattleMovieSpecial", "Develop_IsBattleSelectCommand",
                             "Develop_IsBattleSelectResult", "Develop_IsBattleAutoWin"}) {
        AddGameBuiltin(name, CheckCodes<B>, AnswerBool<false>, false);
    }
    AddGameBuiltin("GetSelectStage", CheckCodes<I>, AnswerInt<0>, false);
}
