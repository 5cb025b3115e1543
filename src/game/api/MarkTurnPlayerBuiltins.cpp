// Share marks, turn, scene kind, map position, rates, the player and the
// answers the game module gives outside battle.
#include "game/api/GameFamilies.h"
#include "game/api/GameSceneLink.h"

namespace {
using namespace game_codes;

template <bool Value>
void AnswerBool(CGameCall& call) {
    call.result.SetBool(Value);
}

template <int32_t Value>
void AnswerInt(CGameCall& call) {
    call.result.SetInt(Value);
}

// The scene's own kind, not the stage kind every game scene shares.
template <int32_t Kind>
void IsSceneKind(CGameCall& call) {
    call.result.SetBool(CallingScene(call.host).GetSceneKind() == Kind);
}

} // namespace

void RegisterMarkTurnPlayerBuiltins() {
    AddGameBuiltin("IsStageMap", CheckCodes<B>, IsSceneKind<1>, false);
    AddGameBuiltin("IsStageBattle", CheckCodes<B>, IsSceneKind<2>, false);
    // Inside a battle the battle scene's module answers these first.
    AddGameBuiltin("Battle_IsPiecePlayer", CheckCodes<B, S>, AnswerBool<true>, false);
    AddGameBuiltin("Battle_IsFieldOnPiece", CheckCodes<B, S>, AnswerBool<false>, false);
    AddGameBuiltin("Battle_GetFieldPieceX", CheckCodes<I, S>, AnswerInt<0>, false);
    AddGameBuiltin("Battle_GetFieldPieceY", CheckCodes<I, S>, AnswerInt<0>, false);
    AddGameBuiltin("IsPartyUnitAll", CheckCodes<B>, AnswerBool<true>, false);
    AddGameBuiltin("IsExtraClear01", CheckCodes<B>, AnswerBool<true>, false);
    AddGameBuiltin("IsExtraClear02", CheckCodes<B>, AnswerBool<true>, false);
    for (const char* name : {"Develop_IsDevelopMode", "Develop_IsMapShowRouteLink", "Develop_IsMissionForceExec",
                             "Develop_IsBattleMovieSpecial", "Develop_IsBattleSelectCommand",
                             "Develop_IsBattleSelectResult", "Develop_IsBattleAutoWin"}) {
        AddGameBuiltin(name, CheckCodes<B>, AnswerBool<false>, false);
    }
    AddGameBuiltin("GetSelectStage", CheckCodes<I>, AnswerInt<0>, false);
}
