// The flow of the battle: turn and limit, the acting piece and side, the
// action order and the estimate of a command's place in it, brave, what the
// player has chosen, and the reservations the script makes.
#include "game/battle/scene/BattleBuiltins.h"

namespace {
using namespace game_codes;

// Compares the unit's id, not the piece's, so a script that holds a piece id needs
// Battle_GetTurnPiece instead. With no piece acting the answer is false.
void IsTurnUnit(CBattleCall& c) {
    const CBattlePiece* acting = c.Battle().GetActingPiece();
    c.result.SetBool(acting && acting->unitId == c.Str(0));
}

void OrderPiece(CBattleCall& c) {
    // Unsigned: a negative index is past the end like one beyond it.
    const std::vector<COrderEntry>& order = c.Battle().GetOrder();
    const uint32_t index = static_cast<uint32_t>(c.Int(0));
    // Past the end the script gets an empty text and no fault, so a walk through the order may run
    // beyond its last entry.
    c.result.SetString(index < order.size() ? order[index].pieceId : std::string());
}

void ReservePieceAction(CBattleCall& c) {
    // The script gives piece, tech, column, row and wait, while the scene takes the cell before
    // the tech; the indexes are reordered here. The scene limits the wait it sets on the piece.
    c.scene.ReservePieceAction(c.Str(0), CFieldPoint{c.Int(2), c.Int(3)}, c.Str(1), c.Int(4));
}

} // namespace

// Ties the script names to two sources: the battle for turn, order and brave, and the scene for
// what the player has chosen, the reservations and the speed. Each handler reads its arguments by
// position, counted after the result code.
void RegisterBattleTurnBuiltins() {
    AddBattleBuiltin("Battle_GetTurn", CheckCodes<I>, [](CBattleCall& c) { c.result.SetInt(c.Battle().turn); }, false);
    AddBattleBuiltin("Battle_GetTurnLimit", CheckCodes<I>, [](CBattleCall& c) { c.result.SetInt(c.Battle().turnLimit); },
                     false);
    // Stores the number as given; no range is applied here.
    AddBattleBuiltin("Battle_SetTurnLimit", CheckCodes<V, I>, [](CBattleCall& c) { c.Battle().turnLimit = c.Int(0); },
                     true);
    AddBattleBuiltin("Battle_GetTurnPiece", CheckCodes<S>,
                     [](CBattleCall& c) { c.result.SetString(c.Battle().GetActingPieceId()); }, false);
    // The side is a bool with true for the player, so it can be returned as the answer directly.
    AddBattleBuiltin("Battle_IsTurnPlayer", CheckCodes<B>,
                     [](CBattleCall& c) { c.result.SetBool(c.Battle().GetActingSide()); }, false);
    AddBattleBuiltin("Battle_IsTurnUnit", CheckCodes<B, S>, IsTurnUnit, false);
    // Gives the upper bound for Battle_GetOrderPiece, whose entries run from 0 to one less than
    // this. The order may change between the two calls, so a script should ask again after an
    // action.
    AddBattleBuiltin("Battle_GetOrderPieceNum", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(static_cast<int32_t>(c.Battle().GetOrder().size())); }, true);
    AddBattleBuiltin("Battle_GetOrderPiece", CheckCodes<S, I>, OrderPiece, false);
    // The reverse of Battle_GetOrderPiece: from a piece's id to its place in the order.
    AddBattleBuiltin("Battle_GetOrderByPiece", CheckCodes<I, S>,
                     [](CBattleCall& c) { c.result.SetInt(c.Battle().GetOrderIndex(c.Str(0))); }, false);
    // Only the acting piece is estimated; the piece argument is not used.
    AddBattleBuiltin("Battle_GetOrderEstimate", CheckCodes<I, S, S>,
                     [](CBattleCall& c) { c.result.SetInt(c.Battle().EstimateOrder(c.Str(1))); }, true);
    // The argument picks the side, true for the player. Brave and the sub-brave below are separate
    // counters of that side, the second read from braveBall.
    AddBattleBuiltin("Battle_GetBrave", CheckCodes<I, B>,
                     [](CBattleCall& c) { c.result.SetInt(c.Battle().GetSide(c.Bool(0)).brave); }, false);
    AddBattleBuiltin("Battle_GetSubBrave", CheckCodes<I, B>,
                     [](CBattleCall& c) { c.result.SetInt(c.Battle().GetSide(c.Bool(0)).braveBall); }, false);
    // Goes through AddBrave rather than writing the side's counter, so whatever rules the battle
    // applies there hold for scripts as well.
    AddBattleBuiltin("Battle_BraveAdd", CheckCodes<V, B, I>, [](CBattleCall& c) { c.Battle().AddBrave(c.Bool(0), c.Int(1)); },
                     true);
    // The selection built-ins come in pairs: one returns the scene's present piece or tech, the
    // other compares it exactly with the argument.
    AddBattleBuiltin("Battle_GetSelectPiece", CheckCodes<S>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetSelectedPiece()); }, false);
    AddBattleBuiltin("Battle_IsSelectPiece", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Str(0) == c.scene.GetSelectedPiece()); }, false);
    AddBattleBuiltin("Battle_GetSelectCommand", CheckCodes<S>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetCurrentTech()); }, false);
    AddBattleBuiltin("Battle_IsSelectCommand", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Str(0) == c.scene.GetCurrentTech()); }, false);
    // X is the column and Y the row, as in the other field calls. This pair reads the target cell;
    // Battle_GetSetupX and Battle_GetSetupY read the summon cell, which is a separate value.
    AddBattleBuiltin("Battle_GetSelectFieldX", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetTargetCell().column); }, false);
    AddBattleBuiltin("Battle_GetSelectFieldY", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetTargetCell().row); }, false);
    AddBattleBuiltin("Battle_GetSetupX", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetSummonCell().column); }, false);
    AddBattleBuiltin("Battle_GetSetupY", CheckCodes<I>,
                     [](CBattleCall& c) { c.result.SetInt(c.scene.GetSummonCell().row); }, false);
    AddBattleBuiltin("Battle_GetSummonUnitID", CheckCodes<S>,
                     [](CBattleCall& c) { c.result.SetString(c.scene.GetSummonUnit()); }, false);
    // The piece is looked up from the argument, so this asks about a given piece and not the
    // acting one.
    AddBattleBuiltin("Battle_IsPiecePreparing", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Piece().preparing); }, false);
    AddBattleBuiltin("Battle_ReservePieceAction", CheckCodes<V, S, S, I, I, I>, ReservePieceAction, true);
    // Only hands the flag to the scene, so calling it with false takes an earlier reservation
    // back.
    AddBattleBuiltin("Battle_ReserveAutoStart", CheckCodes<V, B>, [](CBattleCall& c) { c.scene.SetAutoStartReserved(c.Bool(0)); },
                     true);
    // Reads the configured speed, the same value that Battle_SetBattleSpeed writes.
    AddBattleBuiltin("Battle_GetBattleSpeed", CheckCodes<F>,
                     [](CBattleCall& c) { c.result.SetFloat(c.scene.GetConfiguredSpeed()); }, false);
    AddBattleBuiltin("Battle_SetBattleSpeed", CheckCodes<V, F>,
                     [](CBattleCall& c) { c.scene.SetConfiguredSpeed(c.Float(0)); }, true);
}
