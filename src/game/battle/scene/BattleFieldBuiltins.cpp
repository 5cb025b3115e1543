// The field and the pieces on it: cells, positions, counts, free cells and
// advances; pieces added, moved, taken off, deleted, locked, found by unit
// and transformed; the player's stand-by pieces.
#include "game/battle/scene/BattleBuiltins.h"
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/ScriptContainers.h"

#include <algorithm>

namespace {
using namespace game_codes;

// Type check for NearSpace: one bool then two ints in, a vector of ints out. The element type has
// to agree with the one NearSpace gives to SetVector.
void CheckIntPair(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {B, I, I});
    result = CTypeInfo::MakeContainerType(kTypeVector, kTypeInt);
}

// A visible cell (columns 0..5, rows 0..2); others are the model's fault.
CFieldCell& CellOf(const CBattleCall& c, size_t x = 0) { return c.Battle().GetFieldCell(c.Int(x), c.Int(x + 1)); }

// The field to read is a template argument, so one body serves the five cell queries registered at
// the end. Each takes the column as argument 0 and the row as argument 1.
template <std::string CFieldCell::*Member>
void CellString(CBattleCall& c) {
    c.result.SetString(CellOf(c).*Member);
}

template <bool Column>
void PiecePosition(CBattleCall& c) {
    // Both start at -1 and the lookup's return value is not tested, so -1 left in the chosen axis
    // is what marks a piece that is off the field.
    int32_t column = -1, row = -1;
    c.Battle().GetPiecePosition(c.Str(0), column, row);
    const int32_t value = Column ? column : row;
    // The fault number depends on the axis asked for: 1891 for the column, 1913 for the row.
    if (value == -1) BattleBuiltinFault(Column ? 1891 : 1913, "piece " + c.Str(0) + " is not on the field");
    c.result.SetInt(value);
}

void SpaceNum(CBattleCall& c) {
    const CBattle& battle = c.Battle();
    // 9 is one side's half of the 6 by 3 grid. Pieces and walls both use up cells, so 4 pieces and
    // 1 wall leave 9 - 4 - 1 = 4. The pieces are counted with the same false flag as
    // Battle_GetShortFieldPieceNum, not the true of Battle_GetFieldPieceNum.
    c.result.SetInt(9 - battle.CountFieldPieces(c.Bool(0), false) - battle.CountFieldWalls(c.Bool(0)));
}

// Looks up the starting cell first and drops the result; the call is there so that a bad column or
// row is caught before the search begins.
void NearSpace(CBattleCall& c) {
    (void)c.Battle().GetFieldCell(c.Int(1), c.Int(2));
    int32_t column = -1, row = -1;
    // When no cell is free both values are reset, so the script gets {-1, -1} whatever the search
    // left in them. The vector has two elements either way, column first.
    if (!c.Battle().FindFreeCell(c.Bool(0), c.Int(1), c.Int(2), column, row)) column = row = -1;
    CScriptVector cell{CTypeInfo(kTypeInt)};
    for (int32_t n : {column, row}) {
        CVariant value;
        value.SetInt(n);
        cell.PushBack(value);
    }
    c.result.SetVector(cell, CTypeInfo(kTypeInt));
}

// The pieces a tech would act on from where the piece stands: for every
// cell it may choose, the pieces its effect there falls on, each once. The
// menu greys a command that reaches none (and weighs a heal by the wounds
// it reaches) before the player chooses it.
void CheckReachPieces(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {S, S});
    result = CTypeInfo::MakeContainerType(kTypeVector, kTypeString);
}

// Works in two steps: the cells the tech may choose from the piece's position, then the pieces hit
// by the effect at each of those cells. Nothing in the battle is changed.
void ReachPieces(CBattleCall& c) {
    const CBattle& battle = c.Battle();
    const CBattlePiece& piece = c.Piece(0);
    const auto& techs = battle.Definitions().techs;
    const auto found = techs.find(c.Str(1));
    std::vector<std::string> reached;
    // An unknown tech, an empty definition entry or a piece with a negative column gives an empty
    // list rather than a fault.
    if (found != techs.end() && found->second && piece.column >= 0) {
        std::vector<CFieldPoint> cells;
        battle.ComputeSelectRange(*found->second, piece.column, piece.row, piece.side, cells);
        for (const CFieldPoint& cell : cells) {
            std::vector<std::string> pieces;
            std::vector<CFieldPoint> effect;
            // Only the piece ids are used here; the effect cells are collected because the call
            // needs somewhere to put them.
            battle.ComputeEffectRange(*found->second, cell.column, cell.row, piece.side, &pieces, effect);
            for (const std::string& id : pieces) {
                // Effects of neighbouring cells can overlap. If one cell reaches p1 and p2 and the
                // next p2 and p3, the list becomes p1, p2, p3, in the order first met.
                if (std::find(reached.begin(), reached.end(), id) == reached.end()) reached.push_back(id);
            }
        }
    }
    // The element type is given explicitly, so an empty result is still a vector of strings, as
    // CheckReachPieces declares.
    CScriptVector list{CTypeInfo(kTypeString)};
    for (const std::string& id : reached) list.PushBack(MakeStringVariant(id));
    c.result.SetVector(list, CTypeInfo(kTypeString));
}

// Makes a new id, creates the piece under it and hands the id to the script, which needs it to
// name the piece in later calls.
void PieceAdd(CBattleCall& c) {
    CBattle& battle = c.Battle();
    const int32_t n = battle.temporaryCounter;
    // The counter moves on before the piece is created, so the next call gets a different number.
    // It stops at INT32_MAX because a signed overflow would be undefined.
    battle.temporaryCounter = n < INT32_MAX ? n + 1 : n;
    // With the counter at 7 and the name "abc" the id is "T007_abc". Three digits is a minimum
    // width: 1000 gives "T1000_abc".
    const std::string id = FormatString("T%03d_%s", n, c.Str(3).c_str());
    (void)battle.CreatePiece(id, c.Str(3), c.Bool(0), c.Int(1), c.Int(2), c.Bool(4));
    c.result.SetString(id);
}

// Clears the cell the piece stands on. A piece that is not on the field is quietly left alone,
// unlike in PiecePosition, which faults.
void PieceRemove(CBattleCall& c) {
    int32_t column = -1, row = -1;
    if (c.Battle().GetPiecePosition(c.Str(0), column, row)) (void)c.Battle().ClearCell(column, row);
}

// The script passes the piece id before the cell, while PlacePiece takes the cell first. The
// string it returns goes back to the script.
void PieceSet(CBattleCall& c) { c.result.SetString(c.Battle().PlacePiece(c.Int(1), c.Int(2), c.Str(0))); }

void UnitPieceId(CBattleCall& c) {
    const CBattlePiece* piece = c.Battle().FindPieceByUnit(c.Str(0));
    // The line below dereferences the pointer, so this relies on the fault not returning. A script
    // can ask Battle_IsExistUnit first.
    if (!piece) BattleBuiltinFault(3094, "unit " + c.Str(0) + " has no piece in the battle");
    c.result.SetString(piece->id);
}

// The 部隊 of the unit's current form: the transform of its first piece, or
// the unit itself when it has no piece.
void UnitBattleParty(CBattleCall& c) {
    const CDefinitionDatabase& definitions = c.Battle().Definitions();
    const CUnitDefinition* unit = &definitions.GetUnit(c.Str(0));
    const CBattlePiece* piece = c.Battle().FindPieceByUnit(c.Str(0));
    // An empty transformUnitId means the piece is not transformed, and the unit's own definition
    // stays in use.
    if (piece && !piece->transformUnitId.empty()) unit = &definitions.GetUnit(piece->transformUnitId);
    c.result.SetCommand(unit->troop);
}

// The argument is a unit id, not a piece id: each stand-by id is resolved to its piece and that
// piece's unit is compared. An empty stand-by list gives false.
void IsStandBy(CBattleCall& c) {
    CBattle& battle = c.Battle();
    for (const std::string& id : battle.GetSide(true).standBy) {
        if (battle.GetPiece(id).unitId == c.Str(0)) {
            c.result.SetBool(true);
            return;
        }
    }
    c.result.SetBool(false);
}

// Appends to the player side's list without looking for duplicates, so adding an id twice stores
// it twice. The same id is returned.
void AddListFree(CBattleCall& c) {
    c.Battle().GetSide(true).freedIds.push_back(c.Str(0));
    c.result.SetString(c.Str(0));
}

void Back(CBattleCall& c) {
    const CDefinitionDatabase& definitions = c.Battle().Definitions();
    const BattleSetup& setup = c.scene.GetSetup();
    // A battle set that brings its own field fights on it.
    const CBattleFieldDefinition* field = nullptr;
    // A battle set without a field of its own leaves the pointer null, and the setup's field is
    // used just below.
    if (!setup.battleSet.empty()) field = definitions.GetBattleSet(setup.battleSet).fieldOverride.get();
    if (!field) field = &definitions.GetBattleField(setup.field);
    c.result.SetCommand(definitions.GetBattleBack(field->back).background);
}

} // namespace

// Each entry ties a script name to a type check, a handler and a flag. In CheckCodes the first
// code is the result and the rest are the arguments in order, which must match the indexes the
// handler reads. The flag is true for the entries that change the battle and false for those that
// only read it. Scripts call by these exact strings, so their spelling has to stay.
void RegisterBattleFieldBuiltins() {
    AddBattleBuiltin("Battle_GetFieldPanel", CheckCodes<S, I, I>, CellString<&CFieldCell::panel>, false);
    AddBattleBuiltin("Battle_GetFieldEffect", CheckCodes<S, I, I>, CellString<&CFieldCell::effect>, false);
    AddBattleBuiltin("Battle_GetFieldObject", CheckCodes<S, I, I>, CellString<&CFieldCell::object>, false);
    AddBattleBuiltin("Battle_GetFieldWall", CheckCodes<S, I, I>, CellString<&CFieldCell::wall>, false);
    AddBattleBuiltin("Battle_GetFieldPiece", CheckCodes<S, I, I>, CellString<&CFieldCell::occupant>, false);
    AddBattleBuiltin("Battle_GetFieldPieceX", CheckCodes<I, S>, PiecePosition<true>, false);
    AddBattleBuiltin("Battle_GetFieldPieceY", CheckCodes<I, S>, PiecePosition<false>, false);
    AddBattleBuiltin("Battle_IsFieldOnPiece", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Battle().IsPieceOnField(c.Str(0))); }, false);
    AddBattleBuiltin("Battle_IsFieldOnUnit", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Battle().IsUnitOnField(c.Str(0))); }, false);
    AddBattleBuiltin("Battle_GetFieldPieceNum", CheckCodes<I, B>,
                     [](CBattleCall& c) { c.result.SetInt(c.Battle().CountFieldPieces(c.Bool(0), true)); }, false);
    AddBattleBuiltin("Battle_GetShortFieldPieceNum", CheckCodes<I, B>,
                     [](CBattleCall& c) { c.result.SetInt(c.Battle().CountFieldPieces(c.Bool(0), false)); }, false);
    AddBattleBuiltin("Battle_GetFieldSpaceNum", CheckCodes<I, B>, SpaceNum, false);
    AddBattleBuiltin("Battle_GetFieldNearSpace", CheckIntPair, NearSpace, false);
    // The player's side is fixed at 3; the length of the other side comes from the battle setup.
    AddBattleBuiltin("Battle_GetFieldLengs", CheckCodes<I, B>,
                     [](CBattleCall& c) { c.result.SetInt(c.Bool(0) ? 3 : c.scene.GetSetup().fieldLength); }, false);
    AddBattleBuiltin("Battle_IsValidFieldShift", CheckCodes<B, B>,
                     [](CBattleCall& c) { c.result.SetBool(c.Battle().CanShiftField(c.Bool(0))); }, false);
    AddBattleBuiltin("Battle_GetReachPieces", CheckReachPieces, ReachPieces, false);
    AddBattleBuiltin("Battle_FieldPieceAdd", CheckCodes<S, B, I, I, S, B>, PieceAdd, true);
    AddBattleBuiltin("Battle_FieldPieceRemove", CheckCodes<V, S>, PieceRemove, true);
    AddBattleBuiltin("Battle_FieldPieceSet", CheckCodes<S, S, I, I>, PieceSet, true);
    AddBattleBuiltin("Battle_DeletePiece", CheckCodes<V, S>, [](CBattleCall& c) { c.scene.DeletePiece(c.Str(0)); },
                     true);
    AddBattleBuiltin("Battle_PieceFieldLock", CheckCodes<V, S>, [](CBattleCall& c) { c.Piece().fieldLock = true; },
                     true);
    // An empty id answers false before any piece is looked up, so the order of the two tests
    // matters. Battle_IsFieldLock goes straight to the lookup.
    AddBattleBuiltin("Battle_IsPieceFieldLock", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(!c.Str(0).empty() && c.Piece().fieldLock); }, false);
    AddBattleBuiltin("Battle_IsFieldLock", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Piece().fieldLock); }, false);
    AddBattleBuiltin("Battle_IsPieceExist", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Battle().FindPiece(c.Str(0)) != nullptr); }, false);
    AddBattleBuiltin("Battle_IsPiecePlayer", CheckCodes<B, S>, [](CBattleCall& c) { c.result.SetBool(c.Piece().side); },
                     false);
    // Gives the same answer as Battle_IsPiecePlayer, since the player's side is the left one.
    AddBattleBuiltin("Battle_IsPieceLeft", CheckCodes<B, S>, [](CBattleCall& c) { c.result.SetBool(c.Piece().side); },
                     false);
    AddBattleBuiltin("Battle_GetPieceUnitID", CheckCodes<S, S>,
                     [](CBattleCall& c) { c.result.SetString(c.Piece().unitId); }, false);
    AddBattleBuiltin("Battle_GetPieceTransformID", CheckCodes<S, S>,
                     [](CBattleCall& c) { c.result.SetString(c.Piece().ShownUnit()); }, false);
    // The piece transformed is the one now acting; the argument names only what it turns into.
    AddBattleBuiltin("Battle_PieceTransform", CheckCodes<V, S>,
                     [](CBattleCall& c) { c.Battle().Transform(c.Battle().GetActingPieceId(), c.Str(0)); }, true);
    AddBattleBuiltin("Battle_IsExistUnit", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Battle().FindPieceByUnit(c.Str(0)) != nullptr); }, false);
    AddBattleBuiltin("Battle_GetUnitPieceID", CheckCodes<S, S>, UnitPieceId, false);
    AddBattleBuiltin("Battle_GetUnitBattleParty", CheckCodes<C, S>, UnitBattleParty, false);
    AddBattleBuiltin("Battle_GetStandByPieceNum", CheckCodes<I>, [](CBattleCall& c) {
        c.result.SetInt(static_cast<int32_t>(c.Battle().GetSide(true).standBy.size()));
    }, false);
    AddBattleBuiltin("Battle_IsStandByPiece", CheckCodes<B, S>, IsStandBy, false);
    // Sets the lock on the player's side only; no entry in this table clears it.
    AddBattleBuiltin("Battle_PieceListLock", CheckCodes<V>, [](CBattleCall& c) { c.Battle().GetSide(true).listLock = true; },
                     true);
    AddBattleBuiltin("Battle_AddPieceListFree", CheckCodes<S, S>, AddListFree, true);
    AddBattleBuiltin("Battle_GetBack", CheckCodes<C>, Back, false);
}
