// The numbers of one piece: power now and max, the base parameters, the
// wait and the two hates, set, added, multiplied and read; the effective
// parameters its modifiers give.
#include "game/battle/scene/BattleBuiltins.h"
#include "game/campaign/CPlayData.h"

#include <algorithm>

namespace {
using namespace game_codes;

// These are the upper ends the setters keep. The critical limit holds only for the base value; the
// effective critical is registered below with its own, higher limit.
constexpr int32_t kPowerLimit = 99999999, kParamLimit = 99, kCriticalLimit = 100, kWaitLimit = 10000;
// The model keeps the hates' modifiers at the places of their state kinds.
constexpr size_t kAccumulatedHateModifier = 9, kVolatileHateModifier = 10;

// Must run after any change of powerMax made here, because powerNow may not stand above it.
// std::clamp needs a low end no higher than the high end, so powerMax must already be 0 or more.
// With powerNow 500 and powerMax lowered to 300, powerNow becomes 300; a raised powerMax leaves it
// alone.
void KeepPowerNow(CBattlePiece& piece) { piece.powerNow = std::clamp(piece.powerNow, 0, piece.powerMax); }

// A field of the piece and the range its setters keep.
struct CPieceField {
    // A pointer to member lets one setter and one adder serve several int32_t fields; the piece
    // itself is supplied at the call.
    int32_t CBattlePiece::*member;
    int32_t low;
    int32_t high;
};
// These objects are template arguments by reference, so they need static storage and must stay at
// namespace scope. Each one gives SetField and AddField a plain function of its own, which the
// registration can take without captured state.
constexpr CPieceField kAttack{&CBattlePiece::attack, 0, kParamLimit};
constexpr CPieceField kDefense{&CBattlePiece::defense, 0, kParamLimit};
constexpr CPieceField kSpeed{&CBattlePiece::speed, 0, kParamLimit};
constexpr CPieceField kCritical{&CBattlePiece::critical, 0, kCriticalLimit};
constexpr CPieceField kVolatile{&CBattlePiece::volatileHate, 0, kPowerLimit};
constexpr CPieceField kAccumulated{&CBattlePiece::accumulatedHate, 0, kPowerLimit};

// Argument 0 is the string the registered codes put first, and argument 1 is the new number. The
// old value plays no part.
template <const CPieceField& Field>
void SetField(CBattleCall& c) {
    c.Piece().*Field.member = Clamped(c.Int(1), Field.low, Field.high);
}
template <const CPieceField& Field>
void AddField(CBattleCall& c) {
    CBattlePiece& piece = c.Piece();
    // The sum is left to AddClamped together with the range, since adding two int32_t values here
    // could overflow. An attack of 95 with 10 added stays at 99.
    piece.*Field.member = AddClamped(piece.*Field.member, c.Int(1), Field.low, Field.high);
}
// Takes the bare member and not a CPieceField, so that level, wait and the two powers, which have
// no range entry, can be read too. The stored value is returned as it is.
template <int32_t CBattlePiece::*Member>
void GetField(CBattleCall& c) {
    c.result.SetInt(c.Piece().*Member);
}

// The effective value: the base through its modifier, held to 0..limit,
// truncated.
template <int32_t CBattlePiece::*Member, size_t Modifier, int32_t Limit>
void GetEffect(CBattleCall& c) {
    CBattlePiece& piece = c.Piece();
    // The index is a template argument and is not checked here, so it has to match the order in
    // which the model keeps its modifiers.
    const CBattleParamModifier& modifier = c.Battle().GetModifiers(piece)[Modifier];
    const double value = CBattleParamModifier::Apply(static_cast<double>(piece.*Member), modifier);
    // The limit is applied before the cast, because casting a double beyond the int32_t range is
    // undefined. With a limit of 99, 57.9 gives 57 and 120.7 gives 99; a negative value or NaN
    // fails the comparison and gives 0.
    c.result.SetInt(value > 0.0 ? static_cast<int32_t>(std::min(value, static_cast<double>(Limit))) : 0);
}

// The cast makes the division fractional: 150 of 300 is 0.5, where whole numbers would give 0. A
// max of 0 answers 0.0 and avoids the division.
double Rate(int32_t now, int32_t max) { return max == 0 ? 0.0 : static_cast<double>(now) / max; }

void PowerNowSet(CBattleCall& c) {
    CBattlePiece& piece = c.Piece();
    // The piece's own powerMax is the upper end, not kPowerLimit, so setting 500 on a piece with a
    // max of 300 leaves 300.
    piece.powerNow = Clamped(c.Int(1), 0, piece.powerMax);
}
void PowerNowAdd(CBattleCall& c) {
    CBattlePiece& piece = c.Piece();
    piece.powerNow = AddClamped(piece.powerNow, c.Int(1), 0, piece.powerMax);
}
void PowerNowMultiply(CBattleCall& c) {
    CBattlePiece& piece = c.Piece();
    piece.powerNow = MultiplyClamped(piece.powerNow, c.Float(1), 0, piece.powerMax);
}
// The max has to be stored before KeepPowerNow, which reads it. Lowering the max from 300 to 200
// cuts a powerNow of 250 to 200, and raising it again does not bring the lost 50 back.
void PowerMaxSet(CBattleCall& c) {
    CBattlePiece& piece = c.Piece();
    piece.powerMax = Clamped(c.Int(1), 0, kPowerLimit);
    KeepPowerNow(piece);
}
// Hands the name on to the battle model instead of changing the piece here, so the limits that
// apply are those of AddPiecePowerMax and not of KeepPowerNow.
void PowerMaxAdd(CBattleCall& c) { c.Battle().AddPiecePowerMax(c.Str(0), c.Int(1)); }
void PowerMaxMultiply(CBattleCall& c) {
    CBattlePiece& piece = c.Piece();
    piece.powerMax = MultiplyClamped(piece.powerMax, c.Float(1), 0, kPowerLimit);
    KeepPowerNow(piece);
}
// Argument 0 is a side, not a piece. The loop tests neither the field nor the present power, so
// pieces of that side in the list that are off the field or at 0 are filled up as well.
void PowerRecoverAll(CBattleCall& c) {
    for (CBattlePiece* piece : c.Battle().GetPieceList()) {
        if (piece->side == c.Bool(0)) piece->powerNow = piece->powerMax;
    }
}
// The low end is -1, unlike the 0 of the other setters, so a script can store a wait below zero
// and Battle_GetPieceWaitCount will return it.
void TimeCountSet(CBattleCall& c) { c.Piece().wait = Clamped(c.Int(1), -1, kWaitLimit); }
void TimeCountAdd(CBattleCall& c) { c.Battle().AddPieceWait(c.Str(0), c.Int(1)); }

void PowerRate(CBattleCall& c) {
    const CBattlePiece& piece = c.Piece();
    c.result.SetFloat(Rate(piece.powerNow, piece.powerMax));
}

// The number belongs to the unit's campaign state, looked up by the unit the piece shows. Without
// play data, or without a state for that unit, the answer is 0.
void SlotNum(CBattleCall& c) {
    const CBattlePiece& piece = c.Piece();
    CPlayData* play = c.Battle().GetPlayData();
    const CUnitState* unit = play ? play->FindUnitState(piece.ShownUnit(), false) : nullptr;
    c.result.SetInt(unit ? unit->slotNum : 0);
}

// Argument 0 names a unit here, not a piece. A unit with no piece in the battle answers 0.0, so a
// script can ask without checking first.
void UnitPowerRate(CBattleCall& c) {
    const CBattlePiece* piece = c.Battle().FindPieceByUnit(c.Str(0));
    c.result.SetFloat(!piece || piece->powerMax < 1 ? 0.0 : Rate(piece->powerNow, piece->powerMax));
}

} // namespace

// In each CheckCodes list the first code is the result and the rest are the arguments in order.
// The last argument is true for built-ins that change the battle and false for those that only
// read it, so a new entry must set it by what its function does.
void RegisterBattlePowerBuiltins() {
    AddBattleBuiltin("Battle_PiecePowerNowSet", CheckCodes<V, S, I>, PowerNowSet, true);
    AddBattleBuiltin("Battle_PiecePowerNowAdd", CheckCodes<V, S, I>, PowerNowAdd, true);
    AddBattleBuiltin("Battle_PiecePowerNowMultiply", CheckCodes<V, S, F>, PowerNowMultiply, true);
    AddBattleBuiltin("Battle_PiecePowerMaxSet", CheckCodes<V, S, I>, PowerMaxSet, true);
    AddBattleBuiltin("Battle_PiecePowerMaxAdd", CheckCodes<V, S, I>, PowerMaxAdd, true);
    AddBattleBuiltin("Battle_PiecePowerMaxMultiply", CheckCodes<V, S, F>, PowerMaxMultiply, true);
    AddBattleBuiltin("Battle_PiecePowerRecoverAll", CheckCodes<V, B>, PowerRecoverAll, true);
    AddBattleBuiltin("Battle_PieceAttackSet", CheckCodes<V, S, I>, SetField<kAttack>, true);
    AddBattleBuiltin("Battle_PieceAttackAdd", CheckCodes<V, S, I>, AddField<kAttack>, true);
    AddBattleBuiltin("Battle_PieceDefenseSet", CheckCodes<V, S, I>, SetField<kDefense>, true);
    AddBattleBuiltin("Battle_PieceDefenseAdd", CheckCodes<V, S, I>, AddField<kDefense>, true);
    AddBattleBuiltin("Battle_PieceSpeedSet", CheckCodes<V, S, I>, SetField<kSpeed>, true);
    AddBattleBuiltin("Battle_PieceSpeedAdd", CheckCodes<V, S, I>, AddField<kSpeed>, true);
    AddBattleBuiltin("Battle_PieceCriticalSet", CheckCodes<V, S, I>, SetField<kCritical>, true);
    AddBattleBuiltin("Battle_PieceCriticalAdd", CheckCodes<V, S, I>, AddField<kCritical>, true);
    AddBattleBuiltin("Battle_PieceTimeCountSet", CheckCodes<V, S, I>, TimeCountSet, true);
    AddBattleBuiltin("Battle_PieceTimeCountAdd", CheckCodes<V, S, I>, TimeCountAdd, true);
    AddBattleBuiltin("Battle_PieceVolatileHateSet", CheckCodes<V, S, I>, SetField<kVolatile>, true);
    AddBattleBuiltin("Battle_PieceVolatileHateAdd", CheckCodes<V, S, I>, AddField<kVolatile>, true);
    AddBattleBuiltin("Battle_PieceAccumlateHateSet", CheckCodes<V, S, I>, SetField<kAccumulated>, true);
    AddBattleBuiltin("Battle_PieceAccumlateHateAdd", CheckCodes<V, S, I>, AddField<kAccumulated>, true);
    AddBattleBuiltin("Battle_GetPieceLevel", CheckCodes<I, S>, GetField<&CBattlePiece::level>, false);
    AddBattleBuiltin("Battle_GetPiecePowerMax", CheckCodes<I, S>, GetField<&CBattlePiece::powerMax>, false);
    AddBattleBuiltin("Battle_GetPiecePowerNow", CheckCodes<I, S>, GetField<&CBattlePiece::powerNow>, false);
    AddBattleBuiltin("Battle_GetPiecePowerRate", CheckCodes<F, S>, PowerRate, false);
    AddBattleBuiltin("Battle_GetPieceBaseAttack", CheckCodes<I, S>, GetField<&CBattlePiece::attack>, false);
    AddBattleBuiltin("Battle_GetPieceBaseDefense", CheckCodes<I, S>, GetField<&CBattlePiece::defense>, false);
    AddBattleBuiltin("Battle_GetPieceBaseSpeed", CheckCodes<I, S>, GetField<&CBattlePiece::speed>, false);
    AddBattleBuiltin("Battle_GetPieceBaseCritical", CheckCodes<I, S>, GetField<&CBattlePiece::critical>, false);
    AddBattleBuiltin("Battle_GetPieceBaseVolatileHate", CheckCodes<I, S>, GetField<&CBattlePiece::volatileHate>,
                     false);
    AddBattleBuiltin("Battle_GetPieceBaseAccumlateHate", CheckCodes<I, S>,
                     GetField<&CBattlePiece::accumulatedHate>, false);
    AddBattleBuiltin("Battle_GetPieceEffectAttack", CheckCodes<I, S>,
                     GetEffect<&CBattlePiece::attack, kModAtk, kParamLimit>, false);
    AddBattleBuiltin("Battle_GetPieceEffectDefense", CheckCodes<I, S>,
                     GetEffect<&CBattlePiece::defense, kModDef, kParamLimit>, false);
    AddBattleBuiltin("Battle_GetPieceEffectSpeed", CheckCodes<I, S>,
                     GetEffect<&CBattlePiece::speed, kModSpd, kParamLimit>, false);
    // The limit of 10000 lets a modifier carry the effective critical past 100: a result of 150 is
    // returned as 150, while an attack of 150 would be cut to 99.
    AddBattleBuiltin("Battle_GetPieceEffectCritical", CheckCodes<I, S>,
                     GetEffect<&CBattlePiece::critical, kModLuck, 10000>, false);
    // Both hates are int32_t members with size_t indices, so exchanging their modifier constants
    // would still compile and quietly read the wrong modifier.
    AddBattleBuiltin("Battle_GetPieceEffectVolatileHate", CheckCodes<I, S>,
                     GetEffect<&CBattlePiece::volatileHate, kVolatileHateModifier, kPowerLimit>, false);
    AddBattleBuiltin("Battle_GetPieceEffectAccumlateHate", CheckCodes<I, S>,
                     GetEffect<&CBattlePiece::accumulatedHate, kAccumulatedHateModifier, kPowerLimit>, false);
    AddBattleBuiltin("Battle_GetPieceWaitCount", CheckCodes<I, S>, GetField<&CBattlePiece::wait>, false);
    AddBattleBuiltin("Battle_GetPieceSlotNum", CheckCodes<I, S>, SlotNum, false);
    AddBattleBuiltin("Battle_GetUnitPowerRate", CheckCodes<F, S>, UnitPowerRate, false);
}
