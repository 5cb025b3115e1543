// The field: loading cells from the definition, placement, the advance,
// knockback, and the range rule of techs.
#include "game/battle/BattleErrors.h"
#include "game/battle/CBattle.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>

namespace {
// The offset that centres a grid row of `width` columns on the six shown.
// A row narrower than six wraps as an unsigned count does, so every lookup
// of that grid misses.
int32_t GridOffset(const CFieldGrid& grid) {
    if (grid.empty()) return 0;
    const uint32_t width = static_cast<uint32_t>(grid.front().size());
    // A row of 10 gives 2, so shown column 0 reads grid column 2. An odd surplus leaves its extra
    // column on the right: a row of 9 gives 1.
    return static_cast<int32_t>((width - 6u) / 2u);
}

const std::string* GridCell(const CFieldGrid& grid, int32_t row, int32_t column, int32_t offset) {
    if (row < 0 || row > 2 || static_cast<size_t>(row) >= grid.size()) return nullptr;
    // The sum is taken in 64 bits because the wrapped offset of a narrow grid is close to the
    // int32 limit, and adding a column to it there could overflow.
    const int64_t index = int64_t{column} + offset;
    const std::vector<std::string>& cells = grid[static_cast<size_t>(row)];
    // The offset comes from the first row only, so each row is tested against its own length; a
    // shorter row simply misses on the right.
    if (index < 0 || index >= static_cast<int64_t>(cells.size())) return nullptr;
    return &cells[static_cast<size_t>(index)];
}

const std::string kEmpty;
} // namespace

// The battle set's field override wins over the field named in the setup. Null without a scene or
// definitions, which the getters below turn into empty ids.
const CBattleFieldDefinition* CBattle::FieldDefinition() const {
    if (!m_scene || !m_definitions) return nullptr;
    const CBattleSetupBlock& setup = m_scene->GetBattleSetup();
    if (!setup.battleSet.empty()) {
        const CBattleSetDefinition& set = m_definitions->GetBattleSet(setup.battleSet);
        if (set.fieldOverride) return set.fieldOverride.get();
    }
    return &m_definitions->GetBattleField(setup.field);
}

std::string CBattle::GetFieldPanelId(int32_t row, int32_t column) const {
    const CBattleFieldDefinition* field = FieldDefinition();
    if (!field) return {};
    const std::string* cell = GridCell(field->panelGrid, row, column, panelOffset);
    // Only a position outside the grid falls back to the base panel. A grid cell that holds an
    // empty id is returned as it is, so the field can have cells without a panel.
    return cell ? *cell : field->basePanel;
}

std::string CBattle::GetFieldEffectId(int32_t row, int32_t column) const {
    const CBattleFieldDefinition* field = FieldDefinition();
    if (!field) return {};
    const std::string* cell = GridCell(field->effectGrid, row, column, effectOffset);
    // Unlike the panel, an empty effect cell counts as unset and falls through to the effect of
    // the panel at the same place. The two grids are centred by their own offsets, so their widths
    // may differ.
    if (cell && !cell->empty()) return *cell;
    const std::string panel = GetFieldPanelId(row, column);
    return panel.empty() ? std::string() : m_definitions->GetBattlePanel(panel).effect;
}

std::string CBattle::GetFieldObjectId(int32_t row, int32_t column) const {
    const CBattleFieldDefinition* field = FieldDefinition();
    const std::string* cell = field ? GridCell(field->objectGrid, row, column, objectOffset) : nullptr;
    return cell ? *cell : kEmpty;
}

std::string CBattle::GetFieldWallId(int32_t row, int32_t column) const {
    const CBattleFieldDefinition* field = FieldDefinition();
    // Walls have no offset of their own: they are read with the one LoadFieldCells takes from the
    // object grid, so the two grids line up column by column.
    const std::string* cell = field ? GridCell(field->wallGrid, row, column, objectOffset) : nullptr;
    return cell ? *cell : kEmpty;
}

void CBattle::CreateFieldCells() { m_cells.assign(kFieldSlots, CFieldCell{}); }

void CBattle::DestroyFieldCells() { m_cells.clear(); }

// Reads the whole strip, off-screen columns included, from the definition. The three offsets have
// to be set before the loop, because the getters it calls look cells up through them.
void CBattle::LoadFieldCells() {
    const CBattleFieldDefinition* field = FieldDefinition();
    panelOffset = field ? GridOffset(field->panelGrid) : 0;
    effectOffset = field ? GridOffset(field->effectGrid) : 0;
    objectOffset = field ? GridOffset(field->objectGrid) : 0;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = 0; c < kFieldColumns; ++c) {
            CFieldCell& cell = CellSlot(c, r);
            // Only the cell forgets its occupant; the piece's own column and row are not touched.
            // Pieces are therefore to be placed after the load, not before it.
            cell.occupant.clear();
            cell.panel = GetFieldPanelId(r, c);
            cell.effect = GetFieldEffectId(r, c);
            cell.object = GetFieldObjectId(r, c);
            cell.wall = GetFieldWallId(r, c);
        }
    }
}

// The strict access: it takes shown columns only and faults on anything else. GetPieceAt below
// also reaches the off-screen columns and answers null for a position outside the strip.
CFieldCell& CBattle::GetFieldCell(int32_t column, int32_t row) {
    if (column < 0 || column >= kVisibleColumns) BattleFault(kBattleModelSource, 2289, "no field column " + std::to_string(column));
    if (row < 0 || row >= kFieldRows) BattleFault(kBattleModelSource, 2291, "no field row " + std::to_string(row));
    if (!HasCells()) BattleFault(kBattleModelSource, 2289, "the field is not set up");
    return CellSlot(column, row);
}

CBattlePiece* CBattle::GetPieceAt(int32_t column, int32_t row) {
    if (!HasCells() || column < 0 || column >= kFieldColumns || row < 0 || row >= kFieldRows) return nullptr;
    const std::string& occupant = CellSlot(column, row).occupant;
    return occupant.empty() ? nullptr : FindPiece(occupant);
}

bool CBattle::IsPieceOnField(const std::string& id) const {
    if (!HasCells()) return false;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        // Only shown columns are searched, so a piece waiting further right on the strip does not
        // count as on the field here.
        for (int32_t c = 0; c < kVisibleColumns; ++c) {
            if (CellSlot(c, r).occupant == id) return true;
        }
    }
    return false;
}

bool CBattle::IsUnitOnField(const std::string& unitId) const {
    if (!HasCells()) return false;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = 0; c < kVisibleColumns; ++c) {
            const std::string& occupant = CellSlot(c, r).occupant;
            if (occupant.empty()) continue;
            const CBattlePiece* piece = FindPiece(occupant);
            if (piece && piece->unitId == unitId) return true;
        }
    }
    return false;
}

int32_t CBattle::CountFieldPieces(bool side, bool wholeLength) const {
    if (!HasCells()) return 0;
    const int32_t first = side ? 0 : 3;
    // The right side's strip runs past the screen: a field length of 5 ends at column 7, while a
    // length of 3 ends at column 5, the last one shown. Pieces are counted by the half they stand
    // in, not by their own side.
    const int32_t last = side ? 2 : (wholeLength ? m_fieldLength + 2 : 5);
    int32_t count = 0;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = first; c <= last; ++c) {
            if (!CellSlot(c, r).occupant.empty()) ++count;
        }
    }
    return count;
}

int32_t CBattle::CountFieldWalls(bool side) const {
    if (!HasCells()) return 0;
    int32_t count = 0;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = side ? 0 : 3; c <= (side ? 2 : 5); ++c) {
            if (!CellSlot(c, r).wall.empty()) ++count;
        }
    }
    return count;
}

bool CBattle::IsCellFree(int32_t column, int32_t row) const {
    // A position outside the strip is reported as not free, so callers can pass a computed
    // neighbour without checking its bounds first.
    if (!HasCells() || column < 0 || column >= kFieldColumns || row < 0 || row >= kFieldRows) return false;
    const CFieldCell& cell = CellSlot(column, row);
    return cell.occupant.empty() && cell.wall.empty();
}

// Tries the wanted cell, then its column from the top row down, then the half of the given side.
// Only that last step looks at the side, so a wanted column in the other half is accepted. On
// failure the out values are left as they were.
bool CBattle::FindFreeCell(bool side, int32_t column, int32_t row, int32_t& outColumn, int32_t& outRow) const {
    if (IsCellFree(column, row)) {
        outColumn = column;
        outRow = row;
        return true;
    }
    if (column >= 0 && column < kFieldColumns) {
        for (int32_t r = 0; r < kFieldRows; ++r) {
            if (IsCellFree(column, r)) {
                outColumn = column;
                outRow = r;
                return true;
            }
        }
    }
    // Each half is searched from the column next to the middle outwards, and all three columns of
    // a row come before the next row: the left side tries (2,0), (1,0), (0,0), then (2,1).
    static constexpr int32_t kLeft[] = {2, 1, 0};
    static constexpr int32_t kRight[] = {3, 4, 5};
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c : side ? kLeft : kRight) {
            if (IsCellFree(c, r)) {
                outColumn = c;
                outRow = r;
                return true;
            }
        }
    }
    return false;
}

std::string CBattle::PlacePiece(int32_t column, int32_t row, const std::string& id) {
    CBattlePiece& piece = GetPiece(id);
    if (!HasCells() || column < 0 || column >= kFieldColumns || row < 0 || row >= kFieldRows) {
        BattleFault(kBattleModelSource, 2289, "piece " + id + " placed outside the field");
    }
    // The piece leaves its old cell before the target is cleared. Otherwise two cells would name
    // it, and a piece put back on its own cell would be returned as displaced.
    if (piece.IsOnField()) ClearCell(piece.column, piece.row);
    const std::string displaced = ClearCell(column, row);
    CellSlot(column, row).occupant = id;
    // The cell and the piece each record the placement, so both are written together, and before
    // the panel and ability states that are reapplied for the new position.
    MovePieceTo(piece, column, row);
    ApplyPanelState(id);
    ApplyAllAbilityStates();
    return displaced;
}

// Takes the occupant off the field and returns its id, or an empty id when there was none. The
// piece ends at (-1,-1) with rank -1, and its panel state is reapplied after that move.
std::string CBattle::ClearCell(int32_t column, int32_t row) {
    if (!HasCells() || column < 0 || column >= kFieldColumns || row < 0 || row >= kFieldRows) return {};
    CFieldCell& cell = CellSlot(column, row);
    if (cell.occupant.empty()) return {};
    // This has to be a copy: the next line empties the string it is taken from, and the id is
    // still needed to find the piece and to return it.
    const std::string former = cell.occupant;
    cell.occupant.clear();
    if (CBattlePiece* piece = FindPiece(former)) {
        MovePieceTo(*piece, -1, -1);
        piece->orderRank = -1;
        ApplyPanelState(former);
    }
    ApplyAllAbilityStates();
    return former;
}

// Exchanges occupants only; panels, effects, objects and walls stay with the ground. Either cell
// may be empty, which makes the swap a plain move, as KnockBack uses it. Walls are not tested
// here, so the caller has to do that. Unlike a move through ClearCell, orderRank is kept.
void CBattle::SwapCells(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    // Both positions are checked before anything changes, so a fault leaves the field as it was.
    for (auto [c, r] : {std::pair{c1, r1}, std::pair{c2, r2}}) {
        if (!HasCells() || c < 0 || c >= kFieldColumns || r < 0 || r >= kFieldRows) {
            BattleFault(kBattleModelSource, 2289, "a swap outside the field");
        }
    }
    CFieldCell& a = CellSlot(c1, r1);
    CFieldCell& b = CellSlot(c2, r2);
    std::swap(a.occupant, b.occupant);
    for (auto [c, r] : {std::pair{c1, r1}, std::pair{c2, r2}}) {
        const std::string id = CellSlot(c, r).occupant;
        if (id.empty()) continue;
        MovePieceTo(GetPiece(id), c, r);
        ApplyPanelState(id);
    }
    ApplyAllAbilityStates();
}

bool CBattle::CanShiftField(bool side) const {
    if (!HasCells()) return false;
    // The column of the other half that touches the middle must hold no piece, since the advancing
    // side moves into it.
    const int32_t blocked = side ? 3 : 2;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        if (!CellSlot(blocked, r).occupant.empty()) return false;
    }
    const int32_t first = side ? 0 : 3;
    const int32_t last = side ? 2 : m_fieldLength + 2;
    const int32_t step = side ? 1 : -1;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = first; c <= last; ++c) {
            if (CellSlot(c, r).occupant.empty()) continue;
            const int32_t next = c + step;
            // Pieces of the advancing side don't block one another because they all move together;
            // only a wall ahead of one of them stops the advance. For the right side this includes
            // the pieces still waiting off screen.
            if (next < 0 || next >= kFieldColumns || !CellSlot(next, r).wall.empty()) return false;
        }
    }
    return true;
}

void CBattle::ShiftField(bool side) {
    if (!HasCells()) return;
    // A piece of the other side in the column the advancing side moves
    // into would be overwritten and left naming a cell that forgot it: the
    // advance is then not made (the scene tests CanShiftField first).
    for (int32_t r = 0; r < kFieldRows; ++r) {
        if (!CellSlot(side ? 3 : 2, r).occupant.empty()) return;
    }
    // The "piece" parameter carries a wall's id for the obstacle commands and a piece's id for the
    // unit command. Without a scene nothing is sent, but the cells still shift.
    auto fieldCommand = [&](const char* name, const std::string& piece, int32_t x, int32_t y) {
        CCommand command(name);
        command.AddStringParam("piece", piece);
        command.AddIntParam("x", x);
        command.AddIntParam("y", y);
        if (m_scene) m_scene->RunFieldCommand(command);
    };
    const int32_t last = m_fieldLength + 2;
    if (side) {
        // The offsets move first so that the reads of column 5 below see the new ground: with an
        // offset of 2 it read grid column 7, now with 3 it reads grid column 8.
        ++panelOffset;
        ++effectOffset;
        ++objectOffset;
        for (int32_t r = 0; r < kFieldRows; ++r) {
            for (int32_t c = 3; c <= last; ++c) {
                CBattlePiece* piece = GetPieceAt(c, r);
                if (!piece) continue;
                // The right side's pieces ride with the ground, so a piece at column 4 becomes
                // column 3. A cell it is preparing against moves by the same step and stays the
                // same piece of ground.
                piece->column -= 1;
                if (piece->preparing) piece->preparedColumn -= 1;
            }
            // The left side's pieces keep their screen cells: their
            // occupants move one slot right before the strip slides left.
            CellSlot(3, r).occupant = CellSlot(2, r).occupant;
            CellSlot(2, r).occupant = CellSlot(1, r).occupant;
            CellSlot(1, r).occupant = CellSlot(0, r).occupant;
            if (!CellSlot(0, r).wall.empty()) fieldCommand("戦闘_障害物削除", CellSlot(0, r).wall, 0, r);
            // Ascending order matters: each slot is read before it is overwritten. A left piece
            // from slot 1, lifted to slot 2 above, lands in slot 1 again, matching its unchanged
            // column.
            for (int32_t c = 0; c < last; ++c) CellSlot(c, r) = std::move(CellSlot(c + 1, r));
            CellSlot(last, r) = CFieldCell{};
            CFieldCell loaded;
            loaded.panel = GetFieldPanelId(r, 5);
            loaded.effect = GetFieldEffectId(r, 5);
            loaded.object = GetFieldObjectId(r, 5);
            loaded.wall = GetFieldWallId(r, 5);
            // Column 5 has just come into view. Its ground is read afresh from the definition, but
            // a piece that waited in slot 6 has slid in here and must be carried over, then shown
            // by the scene.
            loaded.occupant = CellSlot(5, r).occupant;
            CellSlot(5, r) = loaded;
            if (!loaded.wall.empty()) fieldCommand("戦闘_障害物表示", loaded.wall, 5, r);
            if (!loaded.occupant.empty()) fieldCommand("戦闘_ユニット表示", loaded.occupant, 5, r);
        }
    } else {
        --panelOffset;
        --effectOffset;
        --objectOffset;
        for (int32_t r = 0; r < kFieldRows; ++r) {
            for (int32_t c = 0; c <= 2; ++c) {
                CBattlePiece* piece = GetPieceAt(c, r);
                if (!piece) continue;
                piece->column += 1;
                if (piece->preparing) piece->preparedColumn += 1;
            }
            // The mirror of the other branch: the right side's occupants move one slot left, then
            // the slide puts them back in their old columns. Slots beyond 5 are not touched, so
            // waiting pieces stay where they are.
            CellSlot(2, r).occupant = CellSlot(3, r).occupant;
            CellSlot(3, r).occupant = CellSlot(4, r).occupant;
            CellSlot(4, r).occupant = CellSlot(5, r).occupant;
            if (!CellSlot(5, r).wall.empty()) fieldCommand("戦闘_障害物削除", CellSlot(5, r).wall, 5, r);
            // Descending order here, for the same reason: going upwards would copy slot 0 into
            // every column.
            for (int32_t c = 5; c > 0; --c) CellSlot(c, r) = std::move(CellSlot(c - 1, r));
            CFieldCell loaded;
            loaded.panel = GetFieldPanelId(r, 0);
            loaded.effect = GetFieldEffectId(r, 0);
            loaded.object = GetFieldObjectId(r, 0);
            loaded.wall = GetFieldWallId(r, 0);
            // The new column 0 starts without an occupant, since there is no waiting strip on the
            // left from which a piece could enter.
            CellSlot(0, r) = loaded;
            if (!loaded.wall.empty()) fieldCommand("戦闘_障害物表示", loaded.wall, 0, r);
        }
    }
    // The ground under the pieces has changed without any call to MovePieceTo or ApplyPanelState,
    // so the panel states of all pieces are renewed once the slide is complete.
    ApplyAllPanelStates();
    ApplyAllAbilityStates();
}

bool CBattle::KnockBack(const std::string& pieceId, bool attackerSide, const std::string& direction) {
    CBattlePiece& piece = GetPiece(pieceId);
    // Any word other than 左, 上 and 下 means right (2).
    int32_t code = direction == "左" ? 0 : direction == "上" ? 1 : direction == "下" ? 3 : 2;
    // Directions are written for an attacker on the left. For one on the right, left and right
    // trade places: 左 is 0 and becomes 2, so the column goes up by one. Up and down stay.
    if (!attackerSide && (code == 0 || code == 2)) code = 2 - code;
    const int32_t oldColumn = piece.column;
    const int32_t oldRow = piece.row;
    int32_t column = oldColumn, row = oldRow;
    switch (code) {
    case 0: --column; break;
    case 1: --row; break;
    case 2: ++column; break;
    default: ++row; break;
    }
    CCommand report("OnBattleEffect_KnockBack");
    report.AddStringParam("piece", pieceId);
    report.AddIntParam("x", column);
    report.AddIntParam("y", row);
    report.AddIntParam("ox", oldColumn);
    report.AddIntParam("oy", oldRow);
    report.AddIntParam("direc", code);
    // A push never carries a piece over the middle: a left piece at column 2 pushed right would
    // reach column 3 and stays put.
    const bool inHalf = piece.side ? (column >= 0 && column <= 2) : (column >= 3 && column <= 5);
    const bool moved = piece.IsOnField() && row >= 0 && row <= 2 && inHalf && IsCellFree(column, row);
    if (moved) SwapCells(oldColumn, oldRow, column, row);
    // The report goes out for a failed push too, with the cell it aimed at in x and y; "put" tells
    // the scene whether the piece really moved.
    report.AddBoolParam("put", moved);
    if (m_scene) m_scene->SendEffectorCommand(report);
    return moved;
}

// ---- ranges

bool RangeCell(const CRangeDiagram::CPoint& point, int32_t x, int32_t y, bool player, CFieldPoint& cell) {
    if (point.relative) {
        // Diagrams are drawn for the left side. For the right side only columns are mirrored, rows
        // never: a relative +2 from column 4 reaches column 2, and an absolute column 1 becomes 4.
        cell.column = player ? x + point.x : x - point.x;
        cell.row = y + point.y;
    } else {
        cell.column = player ? point.x : 5 - point.x;
        cell.row = point.y;
    }
    // The cell is written even when it lies outside the six shown columns or the three rows, so it
    // may be used only on a true result.
    return cell.column >= 0 && cell.column <= 5 && cell.row >= 0 && cell.row <= 2;
}

void CBattle::ComputeSelectRange(const CTechDefinition& tech, int32_t x, int32_t y, bool player,
                                 std::vector<CFieldPoint>& cells) const {
    cells.clear();
    const bool moving = tech.id == "移動" || tech.id == "自由移動";
    for (const CRangeDiagram::CPoint& point : tech.selectionRange.points) {
        CFieldPoint cell;
        if (!RangeCell(point, x, y, player, cell)) continue;
        // A step can only end on a free cell: a fence or any piece, a
        // friend's too, is never lit as a place to go.
        if (moving && HasCells() &&
            (!CellSlot(cell.column, cell.row).wall.empty() || !CellSlot(cell.column, cell.row).occupant.empty()))
            continue;
        // Selection goes by which half the cell lies in, not by who stands there: an empty cell in
        // the other half still counts as the enemy's.
        const bool own = player ? cell.column <= 2 : cell.column >= 3;
        switch (tech.selectionSide) {
        case kSideNone: continue;
        case kSideAll: break;
        case kSideFriend:
            if (!own) continue;
            break;
        case kSideEnemy:
            if (own) continue;
            break;
        default: BattleFault(kBattleSceneSource, 2582, "tech " + tech.id + " has an unknown selection side");
        }
        cells.push_back(cell);
    }
}

// Lists the affected cells in diagram order and, if `pieces` is given, the ids found on them. The
// lists need not match index by index, because a cell taken for being empty adds no id.
void CBattle::ComputeEffectRange(const CTechDefinition& tech, int32_t x, int32_t y, bool player,
                                 std::vector<std::string>* pieces, std::vector<CFieldPoint>& cells) const {
    cells.clear();
    if (pieces) pieces->clear();
    for (const CRangeDiagram::CPoint& point : tech.effectRange.points) {
        CFieldPoint cell;
        if (!RangeCell(point, x, y, player, cell)) continue;
        // Before the cells are set up, every position counts as empty, so only a tech aimed at
        // empty cells gets a result.
        const std::string& occupant = HasCells() ? CellSlot(cell.column, cell.row).occupant : kEmpty;
        const CBattlePiece* piece = occupant.empty() ? nullptr : FindPiece(occupant);
        bool take = false;
        switch (tech.target) {
        case kTargetNone: break;
        case kTargetAll:
        case kTargetExist: take = piece != nullptr; break;
        case kTargetUnExist: take = piece == nullptr; break;
        // Friend and enemy are decided by the piece's own side against the user's, not by the half
        // it stands in as in ComputeSelectRange.
        case kTargetFriend: take = piece && piece->side == player; break;
        case kTargetEnemy: take = piece && piece->side != player; break;
        default: BattleFault(kBattleSceneSource, 2786, "tech " + tech.id + " has an unknown target word");
        }
        if (!take) continue;
        if (piece && pieces) pieces->push_back(occupant);
        cells.push_back(cell);
    }
}
