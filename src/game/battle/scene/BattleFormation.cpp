// The battle's set-up and formation: the set-up modes, placing the player's
// pieces by click, drag and drop and the wheel, and the field and piece
// information panels opened over formation or the command menu.
#include "game/battle/scene/CBattleScene.h"
#include "game/battle/scene/BattleTerms.h"

#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "decor/CDecor.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"
#include "game/api/GameDataContext.h"
#include "game/battle/BattleErrors.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/SceneDialogs.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "graphics/draw/CDrawState.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cmath>

// Column comes first, then row. The result serves as a decor path, both for sending commands to a
// panel and for finding which panel lies under the mouse.
std::string BattlePanelPath(int32_t x, int32_t y);

namespace {

constexpr int32_t kVkShiftKey = 0x10;

// The value starts at 0, so if GetParams leaves it unset the caller gets 0, which is also a real
// column or row; test the event's name before relying on the cell.
int32_t CellParam(const CCommand& event, const char* name) {
    int32_t value = 0;
    GetParams(event, {ParamInt(name, value), ParamEnd()});
    return value;
}

std::string IdParam(const CCommand& event) {
    std::string value;
    GetParams(event, {ParamString("id", value), ParamEnd()});
    return value;
}

// The player's cells are columns 0 to 2: column 2 passes, column 3 does not. The "no cell" mark
// {-1, -1} fails as well, so callers need no separate test for it.
bool IsPlayerCell(CFieldPoint cell) {
    return cell.column >= 0 && cell.column < 3 && cell.row >= 0 && cell.row < kFieldRows;
}

// Range guard for the whole visible field, both sides included. Event coordinates pass through it
// before they reach GetPieceAt.
bool IsShownCell(int32_t x, int32_t y) { return x >= 0 && x < kVisibleColumns && y >= 0 && y < kFieldRows; }

CVariant BoolResult(bool value) {
    CVariant result;
    result.SetBool(value);
    return result;
}

CCommand CellCommand(const char* name, int32_t x, int32_t y) {
    CCommand command(name);
    command.AddIntParam("x", x);
    command.AddIntParam("y", y);
    return command;
}

// The old cell goes under old_x and old_y, the new one under new_x and new_y. Swapping the two
// arguments therefore describes the opposite move, which the drop on a locked cell makes use of.
CCommand MoveCommand(const char* name, CFieldPoint from, CFieldPoint to) {
    CCommand command(name);
    command.AddIntParam("old_x", from.column);
    command.AddIntParam("old_y", from.row);
    command.AddIntParam("new_x", to.column);
    command.AddIntParam("new_y", to.row);
    return command;
}

} // namespace

// ---- set-up modes

void CBattleScene::StepSetupBegin() {
    // While this returns true the step ends here and no mode is chosen; the choice below is made
    // only when the call returns false.
    if (StartTimingEvent(1000)) return;
    // An automatic start goes straight to the battle's beginning, so the checks for an empty side
    // in StepSetupForm and the formation itself are passed over.
    if (m_autoStart) ChangeModeByName(kModeBattleBegin, "Action_SetupEnd_Start");
    else ChangeModeByName(kModeSetupForm, "Action_SetupBegin");
}

void CBattleScene::StepSetupForm() {
    if (StartTimingEvent(1001)) return;
    // Every cell the scene remembers starts on the same player cell, so the first highlight move
    // has a valid previous cell to compare with.
    const CFieldPoint start{1, 1};
    m_formation.cursor = m_formation.highlight = m_formation.previousHighlight = start;
    m_targetCell = m_summonCell = start;
    GetGameData().GetPlay().backFromBattle = false;
    // The other side is counted first, so result 1 is recorded even when the player has no pieces
    // either.
    if (m_battle.CountFieldPieces(false, false) == 0) {
        m_battle.RecordResult(1);
        ChangeModeByName(kModeReport, "Action_BattleEnd");
    } else if (m_battle.CountFieldPieces(true, false) == 0 && CountValidStandByPieces() == 0) {
        // Result 2 needs both an empty player side and no stand-by piece that could be placed.
        // With one valid piece in the list, formation still opens and MenuStart waits for it to be
        // placed.
        m_battle.RecordResult(2);
        ChangeModeByName(kModeReport, "Action_BattleEnd");
    } else {
        ChangeModeByName(kModeFormation, "Action_SetupForm_Begin");
    }
}

void CBattleScene::StepFormation() {
    m_effectiveSpeed = 1.0;
    m_speedUp = false;
    // A drag or a visit to field information can leave the highlight away from the cursor. It is
    // assigned directly here, so no panel receives the select or cancel commands that
    // MoveHighlight sends.
    m_formation.highlight = m_formation.cursor;
    (void)CallSceneFunctionNowByName("Action_SetupForm_Begined");
}

void CBattleScene::StepBattleBegin() {
    // Only the pieces standing in the player's three columns mark their units as used. Pieces left
    // in the stand-by list are passed over, so their units keep their flag.
    if (m_setup.unitsBusy) {
        CPlayData& play = GetGameData().GetPlay();
        for (int32_t y = 0; y < kFieldRows; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                const CBattlePiece* piece = m_battle.GetPieceAt(x, y);
                if (!piece) continue;
                // Looked up with find, because indexing the map would create an entry for a piece
                // whose unit is not among the player's units.
                const auto unit = play.units.find(piece->unitId);
                if (unit != play.units.end()) unit->second.used = true;
            }
        }
    }
    // The order matters: pieces off the field are dropped first, so that starting the battle,
    // selecting the actor and building the order work on the pieces that were placed. The used
    // marks above read only field cells, so they do not depend on this removal.
    m_battle.RemoveOffFieldPieces();
    m_battle.StartBattle();
    m_battle.SelectActor();
    m_battle.BuildOrder();
    ChangeModeByName(kModeTurnBegin, "Action_BattleBegin");
}

// ---- cells

bool CBattleScene::IsWallCell(CFieldPoint cell) {
    // GetFieldWallId takes the row first and the column second, the reverse of GetPieceAt. A cell
    // outside the visible field counts as no wall, so callers that need a valid cell must test the
    // range themselves.
    return IsShownCell(cell.column, cell.row) && !m_battle.GetFieldWallId(cell.row, cell.column).empty();
}

// Only a piece can lock a cell: an empty cell, or one outside the visible field, is never locked.
bool CBattleScene::IsLockedCell(CFieldPoint cell) {
    if (!IsShownCell(cell.column, cell.row)) return false;
    const CBattlePiece* piece = m_battle.GetPieceAt(cell.column, cell.row);
    return piece && piece->fieldLock;
}

void CBattleScene::SendPanel(CFieldPoint cell, const char* command) {
    // {-1, -1} means that no cell is highlighted, as when a drag leaves the player's cells. There
    // is no panel to address then.
    if (cell.column == -1 && cell.row == -1) return;
    SendToPath(BattlePanelPath(cell.column, cell.row), CCommand(command));
}

// The highlight is what the panels show, while the cursor is the cell that placing and removing
// act on; this moves only the highlight. Moving to the same cell still updates the previous one
// but sends nothing. Moving from {0, 1} to {-1, -1} only cancels the panel of {0, 1}.
void CBattleScene::MoveHighlight(CFieldPoint cell) {
    m_formation.previousHighlight = m_formation.highlight;
    m_formation.highlight = cell;
    if (m_formation.previousHighlight == m_formation.highlight) return;
    SendPanel(m_formation.previousHighlight, "CancelSelecting");
    SendPanel(m_formation.highlight, "SetSelecting");
}

// Hit-tests the point, then looks for the player's panel that the decor found belongs to, so a hit
// on a part inside a panel counts too. The cell is written only on success; callers set it to {-1,
// -1} beforehand.
bool CBattleScene::PlayerPanelAtPoint(double x, double y, CFieldPoint& cell) {
    std::string name;
    if (!HitTestAt(0, name, x, y)) return false;
    for (int32_t row = 0; row < kFieldRows; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            if (!IsDecorUnder(name, BattlePanelPath(column, row))) continue;
            cell = {column, row};
            return true;
        }
    }
    return false;
}

// Walks down a column and then on to the next, wrapping at the end: forward, {0, 2} leads to {1,
// 0} and {2, 2} to {0, 0}; backward, {0, 0} leads to {2, 2}. Walls are skipped, locked cells are
// not.
void CBattleScene::StepFormationCursor(bool forward) {
    CFieldPoint cursor = m_formation.cursor;
    // Nine tries visit every player cell once: all walled, the cursor stays.
    bool found = false;
    for (int32_t tries = 0; tries < 9 && !found; ++tries) {
        if (forward) {
            if (cursor.row < 2) ++cursor.row;
            else cursor = {cursor.column < 2 ? cursor.column + 1 : 0, 0};
        } else {
            if (cursor.row > 0) --cursor.row;
            else cursor = {cursor.column > 0 ? cursor.column - 1 : 2, 2};
        }
        found = !IsWallCell(cursor);
    }
    if (found) m_formation.cursor = cursor;
    // Called even when no free cell was found, which brings a highlight left elsewhere back to the
    // cursor.
    MoveHighlight(m_formation.cursor);
}

// ---- formation events

void CBattleScene::ReportFocus(const CCommand& event, bool focus, bool withOrder, bool quietInfo) {
    const int32_t x = CellParam(event, "x"), y = CellParam(event, "y");
    // Losing the focus removes the piece information without looking at the cell, so it also goes
    // when the piece has left in the meantime.
    if (!focus) {
        SendEffectorCommand(CellCommand("OnBattleEffect_FieldUnFocus", x, y));
        SendEffectorCommand(CCommand("OnBattleEffect_PieceInfoDelete"));
        return;
    }
    SendEffectorCommand(CellCommand("OnBattleEffect_FieldFocus", x, y));
    // The focus effect above is sent for whatever cell the event names; only the piece lookup
    // needs the cell to be within the field.
    if (quietInfo || !IsShownCell(x, y)) return;
    if (const CBattlePiece* piece = m_battle.GetPieceAt(x, y)) {
        CCommand report("OnBattleEffect_PieceInfoCreate");
        report.AddStringParam("id", piece->id);
        if (withOrder) report.AddBoolParam("order", true);
        SendEffectorCommand(report);
    }
}

// True only when the battle set's victory terms name an escort battle and the escorted unit is the
// player's piece and off the field. A missing set, other terms, or a target with no piece give
// false, so they do not hold up the start.
bool CBattleScene::EscortLeftOff() {
    if (m_setup.battleSet.empty()) return false;
    const auto& sets = m_battle.Definitions().battleSets;
    const auto found = sets.find(m_setup.battleSet);
    if (found == sets.end() || !found->second || found->second->victoryTerms.GetName() != "護衛戦") return false;
    const CCommand& terms = found->second->victoryTerms;
    std::string target;
    GetParams(terms, {ParamString("target", target), ParamEnd()});
    const CBattlePiece* piece = m_battle.FindPieceByUnit(TermsTargetUnit(m_battle, m_setup.battleSet, target));
    return piece && piece->side && !piece->IsOnField();
}

// Returns true when the event was dealt with, even if it changed nothing, and false for a name it
// does not know. Questions are answered through SetSystemResult. A change to the formation ends in
// ForceChangeMode back to the formation mode, with the transition carrying the pieces and cells
// concerned.
bool CBattleScene::OnFormationEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    FormationState& f = m_formation;
    if (name == "PieceSelectDown") {
        // With a locked piece under the cursor the press is not recorded, so the mouse move that
        // follows cannot turn it into a list drag.
        if (IsLockedCell(f.cursor)) return true;
        f.pressedPiece = IdParam(event);
        f.pressed = true;
        f.listDrag = false;
        return true;
    }
    if (name == "PieceSelectUp") {
        const std::string id = IdParam(event);
        // Cleared before any refusal below, otherwise the next mouse move would start a drag with
        // the button already up. The list drag flag outlives the drop, so this event does not
        // place a second time what the button release has already handled.
        f.pressed = false;
        const CBattlePiece* chosen = m_battle.FindPiece(id);
        // Only the player's own pieces go into the player's cells.
        if (f.listDrag || IsWallCell(f.cursor) || !IsPlayerCell(f.cursor) || !chosen || !chosen->side) return true;
        // A stand-by piece the battle does not take (power 0; in a town's
        // defence, one that fought this turn) stays in the list, whatever
        // the script's list offered.
        if (!chosen->IsOnField() && !IsValidStandByPiece(id)) return true;
        // A locked piece on the cursor cell stays where it is.
        if (IsLockedCell(f.cursor)) return true;
        const CBattlePiece* standing = m_battle.GetPieceAt(f.cursor.column, f.cursor.row);
        // Choosing the piece that already stands on the cursor cell takes it off, so a second
        // click on the same entry undoes the first.
        if (standing && standing->id == id) {
            (void)m_battle.ClearCell(f.cursor.column, f.cursor.row);
            CCommand transition("Action_SetupForm_Remove");
            transition.AddStringParam("id", id);
            ForceChangeMode(transition, kModeFormation);
            return true;
        }
        // A piece that stands elsewhere leaves that cell for this one.
        const CBattlePiece* piece = m_battle.FindPiece(id);
        if (piece && piece->IsOnField()) {
            if (piece->fieldLock) return true;
            (void)m_battle.ClearCell(piece->column, piece->row);
        }
        // Copied because the Shift step moves the cursor on before the transition is built. With
        // the cursor on {0, 0}, the piece is placed there, the cursor goes to {0, 1}, and the
        // transition must still name {0, 0}.
        const CFieldPoint at = f.cursor;
        const std::string old = m_battle.PlacePiece(at.column, at.row, id);
        if (IsKeyDownWhileActive(kVkShiftKey)) StepFormationCursor(true);
        CCommand transition = CellCommand("Action_SetupForm_Set", at.column, at.row);
        transition.AddStringParam("id", id);
        transition.AddStringParam("old", old);
        ForceChangeMode(transition, kModeFormation);
        return true;
    }
    if (name == "SortPieceList" || name == "CheckSortValid" || name == "ListMoved") return OnListSortEvent(event, 977);
    if (name == "IsSelectPanel") {
        const CFieldPoint cell{CellParam(event, "x"), CellParam(event, "y")};
        // A locked cell is refused here, yet SelectPanel still lets the cursor move onto it; it
        // just starts no drag from there.
        SetSystemResult(BoolResult(IsPlayerCell(cell) && !IsWallCell(cell) && !IsLockedCell(cell)));
        return true;
    }
    if (name == "SelectPanel") {
        const CFieldPoint cell{CellParam(event, "x"), CellParam(event, "y")};
        // The highlight is recorded even for a cell that is then refused, while the cursor changes
        // only for a player's cell without a wall.
        f.previousHighlight = f.highlight;
        f.highlight = cell;
        if (!IsPlayerCell(cell) || IsWallCell(cell)) {
            SetSystemResult(BoolResult(false));
            return true;
        }
        if (!(cell == f.cursor)) {
            const CFieldPoint old = f.cursor;
            f.cursor = cell;
            ForceChangeMode(MoveCommand("Action_SetupForm_Change", old, cell), kModeFormation);
        }
        const CBattlePiece* piece = m_battle.GetPieceAt(cell.column, cell.row);
        // Pressing a movable piece starts the drag at once, without waiting for a mouse move as
        // the list does. The piece's own decor follows the mouse, so the decor's name and the
        // piece's id are the same here.
        if (piece && !piece->fieldLock) {
            f.dragging = true;
            f.listDrag = false;
            f.dragOrigin = f.highlight;
            f.draggedPiece = f.dragDecor = piece->id;
        }
        SetSystemResult(BoolResult(true));
        return true;
    }
    if (name == "FocusPanel" || name == "UnFocusPanel") {
        ReportFocus(event, name == "FocusPanel", false, false);
        return true;
    }
    if (name == "Remove") {
        if (!IsPlayerCell(f.cursor) || IsLockedCell(f.cursor)) return true;
        const std::string id = m_battle.ClearCell(f.cursor.column, f.cursor.row);
        CCommand transition("Action_SetupForm_Remove");
        transition.AddStringParam("id", id);
        ForceChangeMode(transition, kModeFormation);
        return true;
    }
    if (name == "MenuStart") {
        // An escort battle with its charge left in the stand-by list could
        // only end in the fatal "no piece" of the end test: the battle does
        // not begin until the escorted unit stands on the field.
        if (EscortLeftOff()) {
            SetSystemResult(BoolResult(false));
            SendEffectorCommand(CCommand("OnBattleEffect_EscortMissing"));
            return true;
        }
        // With nobody in the player's cells the end test reads the side as
        // beaten at the first turn: a piece dropped on a fence or dragged off
        // the field went back to the list, and the battle would be lost
        // before the player could act. The start waits for a piece.
        if (m_battle.CountFieldPieces(true, false) == 0) {
            // The escort check comes first, so an empty field with the escorted unit in the list
            // reports the missing escort and not the empty formation.
            SetSystemResult(BoolResult(false));
            SendEffectorCommand(CCommand("OnBattleEffect_FormationEmpty"));
            return true;
        }
        ClampBattleSpeed();
        ChangeModeByName(kModeBattleBegin, "Action_SetupEnd_Start");
        return true;
    }
    if (name == "MenuInfo") {
        CCommand transition("Action_FieldInfo_Begin");
        transition.AddBoolParam("setup", true);
        // Pushed on top of formation, which resumes when field information pops itself on Exit.
        PushMode(kModeFieldInfo, transition);
        return true;
    }
    if (name == "MenuSystem") OpenSystemMenu();
    else if (name == "MenuRetry") PushModeByName(kModeRetryDialog, "Action_Dialog_RetryBegin");
    else if (name == "MenuEscape") PushModeByName(kModeEscapeDialog, "Action_Dialog_EscapeBegin");
    else if (name == "MenuUndo") PushModeByName(kModeUndoDialog, "Action_Dialog_UndoBegin");
    else return false;
    return true;
}

// Applies only while the light is in the stand-by list and the cursor cell can be chosen. In every
// other case it returns false and changes nothing, which lets Esc go on to the menu button.
bool CBattleScene::LightChosenCellFromList() {
    const CFieldPoint cell = m_formation.cursor;
    CFocusManager* focus = GetFocusKeyDispatcher();
    if (!focus || !IsPlayerCell(cell) || IsWallCell(cell) || !IsLightUnder("PieceList")) return false;
    CDecor* panel = GetRoot().FindByPath(BattlePanelPath(cell.column, cell.row));
    if (!panel) return false;
    TraceScene(TraceSceneName(*this) + " Esc lights the chosen cell");
    // The return place has to be noted before the focus moves, since EndScriptFocus is given the
    // earlier target to close the move with.
    const CFocusTarget* before = focus->NoteReturnPlace();
    focus->MoveFocusByKey(panel->GetFullName(), nullptr, 0);
    focus->EndScriptFocus(before);
    return true;
}

// ---- drag and drop

void CBattleScene::RestoreListDepths() {
    // Undoes the lowered depths that a list drag sets on its first mouse move. Both ways out of a
    // drag, cancel and drop, call this.
    if (CDecor* list = GetRoot().FindByPath("PieceList")) list->SetDepth(900);
    if (CDecor* country = GetRoot().FindByPath("Country")) country->SetDepth(800);
}

// Ends only the press on a list entry; a drag that has already begun must be ended by CancelDrag
// as well.
void CBattleScene::CancelPieceSelecting() {
    m_formation.pressed = false;
    CCommand report("OnBattleEffect_PieceSelectingCancel");
    report.AddStringParam("id", m_formation.draggedPiece);
    SendEffectorCommand(report);
}

// The battle's cells change only on a drop, so cancelling has nothing to restore there: it puts
// back the depths, the highlight, the range display and the dragged decor.
void CBattleScene::CancelDrag() {
    FormationState& f = m_formation;
    f.dragging = false;
    RestoreListDepths();
    MoveHighlight(f.dragOrigin);
    if (IsShownCell(f.dragOrigin.column, f.dragOrigin.row)) {
        if (const CBattlePiece* piece = m_battle.GetPieceAt(f.dragOrigin.column, f.dragOrigin.row)) {
            CCommand report = CellCommand("OnBattleEffect_DragRangeCreate", f.highlight.column, f.highlight.row);
            report.AddStringParam("id", piece->id);
            SendEffectorCommand(report);
        }
    }
    // A list drag's dummy returns at once, while a piece lifted from the field takes a time of 300
    // to travel back to its cell.
    SendDragDecorBack(f.listDrag ? 0 : 300);
}

void CBattleScene::SendDragDecorBack(int32_t time) {
    const FormationState& f = m_formation;
    CCommand back("MovePiece");
    // A list drag moves a dummy decor in place of the piece, so the command must name that dummy.
    // The list drag flag therefore has to keep its value until this has been called.
    back.AddStringParam("piece_id", f.listDrag ? f.dragDecor : f.draggedPiece);
    back.AddIntParam("x", f.dragOrigin.column);
    back.AddIntParam("y", f.dragOrigin.row);
    back.AddIntParam("time", time);
    SendToPath("Field", back);
}

int32_t CBattleScene::OnFormationInput(UINT message, WPARAM wParam, LPARAM lParam) {
    FormationState& f = m_formation;
    // The low word of wParam holds the activation state. Losing the window counts as a cancel,
    // because the button may be released over another window and the drag would then never end.
    const bool deactivated = message == WM_ACTIVATE && (wParam & 0xFFFF) == WA_INACTIVE;
    if (message == WM_RBUTTONDOWN || deactivated) {
        if (f.pressed) CancelPieceSelecting();
        if (f.dragging) CancelDrag();
        // Deactivation only cancels; pressing the information button is meant for the right mouse
        // button.
        if (deactivated) return 0;
        PressDecorButton(*this, "Menu/Info");
        return 1;
    }
    // Esc is the way back, as the keys' help says, one step at a time: from
    // the stand-by list, where a unit is chosen for the framed cell, back to
    // that cell (it jumped to the menu row, and only やり直し got out of the
    // list); from anywhere else 戦闘前へ takes the light (Enter asks before
    // anything is undone).
    if (message == WM_KEY_PRESSED && wParam == kVkEscape) {
        // Press and drag are ended before the light moves, so no piece is left hanging on the
        // mouse. The menu button is tried only when the list did not hold the light.
        if (f.pressed) CancelPieceSelecting();
        if (f.dragging) CancelDrag();
        if (LightChosenCellFromList()) return 1;
        return LightMenuRowButton("Menu/Undo", "Esc lights 戦闘前へ") ? 1 : 0;
    }
    if (message == WM_KEY_PRESSED && wParam == kVkF1) return PressSystemForHelp();
    const double mouseX = PointX(lParam), mouseY = PointY(lParam);
    if (message == WM_MOUSEMOVE) {
        // The first move after a press in the list makes it a drag. The cursor cell serves as its
        // origin, since a list entry has no cell of its own, so cancelling brings the highlight
        // back to the cursor.
        if (f.pressed && !f.dragging) {
            f.dragOrigin = f.cursor;
            f.listDrag = true;
            f.dragging = true;
            f.draggedPiece = f.pressedPiece;
            f.dragDecor = "Dummy";
            // The list and the country decor go to lower depths for the length of the drag;
            // RestoreListDepths must follow however the drag ends.
            if (CDecor* list = GetRoot().FindByPath("PieceList")) list->SetDepth(599);
            if (CDecor* country = GetRoot().FindByPath("Country")) country->SetDepth(598);
        }
        if (!f.dragging) return 0;
        // The mouse position is turned into the field's own coordinates through the inverse of its
        // global transform, because the piece decor is positioned inside the field. If the field
        // is not found, the position is used as it is.
        double localX = mouseX, localY = mouseY;
        if (CDecor* field = GetRoot().FindByPath("Field")) {
            CDrawState state;
            field->GetGlobalTransform(state);
            InvertDrawState(state).TransformPoint(localX, localY);
        }
        CCommand move("MovePiecePosition");
        move.AddStringParam("piece_id", f.dragDecor);
        // Clamped before the cast, since converting a double outside the range of int32_t is
        // undefined; one thousand million fits. Truncation goes towards zero: -3.7 becomes -3.
        move.AddIntParam("x", static_cast<int32_t>(std::trunc(std::clamp(localX, -1.0e9, 1.0e9))));
        move.AddIntParam("y", static_cast<int32_t>(std::trunc(std::clamp(localY, -1.0e9, 1.0e9))));
        move.AddIntParam("time", 0);
        SendToPath("Field", move);
        CFieldPoint under{-1, -1};
        // A wall is treated like empty space during the drag, so no panel lights up where the
        // piece cannot be dropped.
        if (!PlayerPanelAtPoint(mouseX, mouseY, under) || IsWallCell(under)) under = {-1, -1};
        const CFieldPoint before = f.highlight;
        MoveHighlight(under);
        // Reports go out only when the highlighted cell changes, not on each mouse move. On
        // leaving the cells they carry -1 for both coordinates.
        if (!(before == f.highlight)) {
            SendEffectorCommand(CellCommand("OnBattleEffect_FieldFocus", f.highlight.column, f.highlight.row));
            CCommand report = CellCommand("OnBattleEffect_DragRangeCreate", f.highlight.column, f.highlight.row);
            report.AddStringParam("id", f.draggedPiece);
            SendEffectorCommand(report);
        }
        return 0;
    }
    if (message != WM_LBUTTONUP || !f.dragging) return 0;
    f.dragging = false;
    f.pressed = false;
    RestoreListDepths();
    CFieldPoint drop{-1, -1};
    const bool onCell = PlayerPanelAtPoint(mouseX, mouseY, drop);
    // Neither a wall nor a point outside the player's cells can take the piece. A piece from the
    // list sends its dummy back; one lifted from the field is taken off it and returns to the
    // list.
    if (!onCell || IsWallCell(drop)) {
        MoveHighlight(f.dragOrigin);
        if (!onCell && IsShownCell(f.dragOrigin.column, f.dragOrigin.row)) {
            if (const CBattlePiece* piece = m_battle.GetPieceAt(f.dragOrigin.column, f.dragOrigin.row)) {
                CCommand report = CellCommand("OnBattleEffect_DragRangeCreate", f.highlight.column, f.highlight.row);
                report.AddStringParam("id", piece->id);
                SendEffectorCommand(report);
            }
        }
        if (f.listDrag) {
            SendDragDecorBack(0);
        } else if (IsPlayerCell(f.cursor) && !IsLockedCell(f.cursor)) {
            const std::string id = m_battle.ClearCell(f.cursor.column, f.cursor.row);
            CCommand transition("Action_SetupForm_Remove");
            transition.AddStringParam("id", id);
            transition.AddBoolParam("move", true);
            ForceChangeMode(transition, kModeFormation);
        }
        return 0;
    }
    // From here the drop is on a player's cell without a wall. The cursor and highlight follow it
    // even if a locked piece then refuses the exchange.
    f.cursor = drop;
    MoveHighlight(drop);
    CCommand range = CellCommand("OnBattleEffect_DragRangeCreate", drop.column, drop.row);
    range.AddStringParam("id", f.draggedPiece);
    SendEffectorCommand(range);
    if (f.listDrag) {
        const CBattlePiece* piece = m_battle.FindPiece(f.draggedPiece);
        if (!piece || !piece->side || IsLockedCell(drop)) {
            // A locked piece is not replaced: the dummy goes back.
            SendDragDecorBack(0);
            return 0;
        }
        // A piece chosen from the list may already stand on the field. Its old cell is cleared
        // first, so that it does not occupy two cells.
        if (piece->IsOnField()) {
            if (piece->fieldLock) return 0;
            (void)m_battle.ClearCell(piece->column, piece->row);
        }
        // The piece that stood on the cell, if there was one, is handed to the transition together
        // with the new one.
        const std::string old = m_battle.PlacePiece(drop.column, drop.row, f.draggedPiece);
        CCommand transition = CellCommand("Action_SetupForm_Set", drop.column, drop.row);
        transition.AddStringParam("id", f.draggedPiece);
        transition.AddStringParam("old", old);
        ForceChangeMode(transition, kModeFormation);
        return 0;
    }
    CCommand transition("Action_SetupForm_Move");
    transition.AddIntParam("time", 100);
    // A locked target leaves the battle's cells alone and describes the move backwards. Dragging
    // from {0, 0} onto a locked {1, 2} gives old 1, 2 and new 0, 0.
    if (IsLockedCell(drop)) {
        transition.CopyFrom(MoveCommand("Action_SetupForm_Move", drop, f.dragOrigin));
    } else {
        // Dropping on an occupied cell exchanges the two: from {0, 1} onto {2, 0}, the piece at
        // {2, 0} goes to {0, 1}.
        if (IsPlayerCell(f.dragOrigin)) m_battle.SwapCells(f.dragOrigin.column, f.dragOrigin.row, drop.column, drop.row);
        transition.CopyFrom(MoveCommand("Action_SetupForm_Move", f.dragOrigin, drop));
    }
    ForceChangeMode(transition, kModeFormation);
    return 0;
}

int32_t CBattleScene::OnFormationWheel(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message != WM_MOUSEWHEEL) return 0;
    // The wheel's movement is the signed high word of wParam, so it must pass through int16_t:
    // 0xFF88 is -120, not 65416. Only the sign is used, which makes one cursor step for each
    // message whatever its size.
    const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
    if (notches == 0) return 0;
    // Turning the wheel towards the user gives a negative value and steps forward.
    StepFormationCursor(notches < 0);
    return 1;
}

// ---- field information (116)

bool CBattleScene::OnFieldInfoEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    const int32_t x = CellParam(event, "x"), y = CellParam(event, "y");
    if (name == "IsSelectPanel") {
        SetSystemResult(BoolResult(IsShownCell(x, y) && m_battle.GetPieceAt(x, y) && IsWallCell({x, y})));
        return true;
    }
    if (name == "FocusPanel" || name == "UnFocusPanel") {
        ReportFocus(event, name == "FocusPanel", true, false);
        return true;
    }
    if (name == "SelectPanel") {
        const CBattlePiece* piece = IsShownCell(x, y) ? m_battle.GetPieceAt(x, y) : nullptr;
        if (piece) {
            // The chosen cell is kept as the highlight because piece information reads it later to
            // find the piece whose buttons the wheel walks through.
            m_formation.previousHighlight = m_formation.highlight;
            m_formation.highlight = {x, y};
            CCommand transition("Action_PieceInfo_Begin");
            transition.AddStringParam("id", piece->id);
            PushMode(kModePieceInfo, transition);
            SetSystemResult(BoolResult(true));
        }
        return true;
    }
    if (name == "Exit") {
        PopModeByName("Action_FieldInfo_End");
        return true;
    }
    return false;
}

int32_t CBattleScene::OnFieldInfoInput(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    // Esc is the keys' way out, as the right button is the mouse's.
    if (message == WM_RBUTTONDOWN || (message == WM_KEY_PRESSED && wParam == kVkEscape)) {
        // Leaves through the exit button, whose Exit event pops the mode, so keys, mouse and
        // button share one way out.
        PressDecorButton(*this, "FieldInfoExit");
        return 1;
    }
    const int32_t notches = message == WM_MOUSEWHEEL ? static_cast<int16_t>((wParam >> 16) & 0xFFFF) : 0;
    if (notches == 0) return 0;
    std::vector<std::string> panels;
    for (int32_t x = 0; x < kVisibleColumns; ++x) {
        // Lists the panels column by column, top row first, over all visible columns and not only
        // the player's three.
        for (int32_t y = 0; y < kFieldRows; ++y) panels.push_back(BattlePanelPath(x, y));
    }
    (void)MoveCursorOverTargets(*this, panels, notches > 0, true, false, 0.0);
    return 0;
}

// ---- piece information (117)

bool CBattleScene::OnPieceInfoEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    const int32_t x = CellParam(event, "x"), y = CellParam(event, "y");
    if (name == "IsSelectPanel") {
        SetSystemResult(BoolResult(IsShownCell(x, y) && m_battle.GetPieceAt(x, y) && IsWallCell({x, y})));
        return true;
    }
    if (name == "SelectPanel") {
        const CBattlePiece* piece = IsShownCell(x, y) ? m_battle.GetPieceAt(x, y) : nullptr;
        // An empty cell counts as handled, but no result is set and the shown piece stays.
        if (!piece) return true;
        m_formation.previousHighlight = m_formation.highlight;
        m_formation.highlight = {x, y};
        // Choosing the shown piece's cell again closes the information. Another cell changes the
        // piece within the same mode instead of pushing a second one, so a single Exit still leads
        // back.
        if (m_formation.previousHighlight == m_formation.highlight) {
            PopMode(CCommand("Action_PieceInfo_End"));
        } else {
            CCommand transition("Action_PieceInfo_Change");
            transition.AddStringParam("id", piece->id);
            ForceChangeMode(transition, kModePieceInfo);
        }
        SetSystemResult(BoolResult(true));
        return true;
    }
    if (name == "Exit") {
        PopMode(CCommand("Action_PieceInfo_End"));
        return true;
    }
    return false;
}

int32_t CBattleScene::OnPieceInfoInput(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    // Esc is the keys' way out, as the right button is the mouse's.
    if (message == WM_RBUTTONDOWN || (message == WM_KEY_PRESSED && wParam == kVkEscape)) {
        PressDecorButton(*this, "PieceInfoExit");
        return 1;
    }
    const int32_t notches = message == WM_MOUSEWHEEL ? static_cast<int16_t>((wParam >> 16) & 0xFFFF) : 0;
    if (notches == 0) return 0;
    // The highlight names the piece being shown, as set by the last SelectPanel. If its cell holds
    // no piece, there are no buttons to walk through.
    const CFieldPoint at = m_formation.highlight;
    const CBattlePiece* piece = IsShownCell(at.column, at.row) ? m_battle.GetPieceAt(at.column, at.row) : nullptr;
    if (!piece) return 0;
    std::vector<std::string> buttons;
    // The button names count from 0 in the order of the piece's lists, techniques before
    // abilities: two techs and one ability give Tech0, Tech1, Ability0.
    for (size_t i = 0; i < piece->techs.size(); ++i) buttons.push_back("Char/Tech/Tech" + std::to_string(i));
    for (size_t i = 0; i < piece->abilities.size(); ++i) buttons.push_back("Char/Ability/Ability" + std::to_string(i));
    (void)MoveCursorOverTargets(*this, buttons, notches > 0, false, true, 20.0);
    return 0;
}
