// The battle's modes: the dispatch of entering a mode, of decor events and
// of input, and the turn cycle they drive (turn begin, the acting piece,
// command and target choice, the summon list, command use, each target's
// effect, defeats, trophies, turn end).
#include "game/battle/scene/CBattleScene.h"

#include "core/CMouseHook.h"
#include "core/EngineMessages.h"
#include "core/ErrorCause.h"
#include "core/MainWindowLink.h"
#include "decor/CDecor.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"
#include "game/api/GameDataContext.h"
#include "game/battle/BattleControls.h"
#include "game/battle/BattleErrors.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/StartStates.h"
#include "game/scenes/SceneDialogs.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "graphics/draw/CDrawState.h"
#include "platform/WindowMessages.h"
#include "script/value/ScriptContainers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Runs a battle as a chain of modes: entering a mode runs its step, the step changes the battle
// and asks for the next mode, and events and input go to the handler of the current mode. A turn
// passes from its beginning through the acting piece, command and target to the use, then
// alternates effect and trophy check for each target until the turn ends. The chosen tech, target
// cell and ranges are shared members that earlier steps fill for later ones, so the order matters.
// A prepared tech skips the choices and restores those members from its piece.
[[noreturn]] void ModeFault(int line, const std::string& cause) { BattleFault(kBattleModeSource, line, cause); }

// The modifier of a value-state kind (kinds from 9 on sit three places lower).
double ApplyModifier(CBattle& battle, CBattlePiece& piece, int32_t kind, double x) {
    // Kind 9 reads slot 6. A kind below 3 would turn into a huge index, so callers must pass
    // value-state kinds alone.
    return CBattleParamModifier::Apply(x, battle.GetModifiers(piece)[static_cast<size_t>(kind - 3)]);
}

int64_t TruncateToInt64(double value) {
    // NaN is the one value that differs from itself. It becomes 0 here because the clamp below
    // would let it through to an undefined conversion.
    if (!(value == value)) return 0;
    return static_cast<int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

// The value starts at 0, so a parameter that is not written reads as 0 and cannot be told from a
// real 0, such as the first column.
int32_t IntParam(const CCommand& event, const char* name) {
    int32_t value = 0;
    GetParams(event, {ParamInt(name, value), ParamEnd()});
    return value;
}

std::string StringParam(const CCommand& event, const char* name) {
    std::string value;
    GetParams(event, {ParamString(name, value), ParamEnd()});
    return value;
}

CCommand WithCell(const char* name, int32_t x, int32_t y) {
    CCommand command(name);
    command.AddIntParam("x", x);
    command.AddIntParam("y", y);
    return command;
}

CVariant BoolValue(bool value) {
    CVariant result;
    result.SetBool(value);
    return result;
}

// Notches of a wheel message: positive turned away from the user ("up").
int32_t WheelNotches(WPARAM wParam) { return static_cast<int16_t>((wParam >> 16) & 0xFFFF); }

} // namespace

// The row comes before the column in the panel's name, the reverse of the arguments: x 3 and y 1
// give P13 under Field/Stage/Field.
std::string BattlePanelPath(int32_t x, int32_t y) {
    char name[48];
    std::snprintf(name, sizeof name, "Field/Stage/Field/P%d%d", y, x);
    return name;
}

// An id that is not defined and an entry without a definition both give null. The tech stays owned
// by the definitions, so the pointer is for use and not for keeping.
const CTechDefinition* FindBattleTech(const CBattle& battle, const std::string& id) {
    const auto& techs = battle.Definitions().techs;
    const auto found = techs.find(id);
    return found == techs.end() || !found->second ? nullptr : found->second.get();
}

// ---- dispatch

void CBattleScene::EnterMode(int32_t mode) {
    // A step entering the next mode (a transition that returned at once)
    // leaves that mode's step for after it returns, so a long chain costs no
    // native stack; past the frame's budget it waits for the next frame.
    if (m_inStep) {
        // There is room for one waiting mode: if a step enters two, the later replaces the
        // earlier. Mode 0 stands for nothing waiting and cannot be queued.
        m_queuedStep = mode;
        return;
    }
    m_inStep = true;
    // Lowers the flag on every way out, the early return and an exception included. If it stayed
    // raised, each later mode would be queued and never run.
    struct CStepEnd {
        bool& flag;
        ~CStepEnd() { flag = false; }
    } end{m_inStep};
    RunStep(mode);
    while (m_queuedStep != 0) {
        if (++m_stepsThisFrame > kStepsPerFrame) {
            // Over the budget, the mode moves from the queue to the held step, so it is kept once
            // and the queue is left empty for the next entry.
            m_heldStep = std::exchange(m_queuedStep, 0);
            return;
        }
        // The queue is emptied before the step runs. Clearing it afterwards would wipe out the
        // mode the step itself has just queued.
        RunStep(std::exchange(m_queuedStep, 0));
    }
}

// Runs what a mode does at its start. The two information modes only call their script function,
// and their real work comes later through events and input.
void CBattleScene::RunStep(int32_t mode) {
    switch (mode) {
    case kModeSetupBegin: StepSetupBegin(); return;
    case kModeSetupForm: StepSetupForm(); return;
    case kModeFormation: StepFormation(); return;
    case kModeBattleBegin: StepBattleBegin(); return;
    case kModeTurnBegin: StepTurnBegin(true); return;
    case kModeActing: StepActingPiece(); return;
    case kModeCommand: StepSelectCommand(); return;
    case kModeTarget: StepSelectTarget(); return;
    case kModeCommandUse: StepCommandUse(); return;
    case kModeCommandEffect: StepCommandEffect(); return;
    case kModeAfterTarget: CheckTrophies(); return;
    case kModeTurnEnd: StepTurnEnd(); return;
    case kModeNextTurn: StepTurnBegin(false); return;
    case kModeReport: StepReport(); return;
    case kModeFieldInfo: (void)CallSceneFunctionNowByName("Action_FieldInfo_Begined"); return;
    case kModePieceInfo: (void)CallSceneFunctionNowByName("Action_PieceInfo_Begined"); return;
    case kModeUndo: ReturnToMap(); return;
    case kModeRetry:
        // The speed is clamped before the set-up is entered again, as it also is before a chosen
        // command is carried out.
        ClampBattleSpeed();
        ChangeModeByName(kModeSetupBegin, "Action_Retry");
        return;
    case kModeEscape: StepEscape(); return;
    case kModeStop: StepStop(); return;
    case kModeResult: StepResult(); return;
    case kModeEnd: CloseResult(); return;
    case kModeEvent: StepEvent(); return;
    case kModeEventEnd: StepEventEnd(); return;
    case kModeGoTitle:
    case kModeEndGame:
    case kModeSave:
    case kModeLoad:
    case kModeBackLog:
    case kModeConfig: EnterSystemMode(mode); return;
    default: return; // 125, 128 to 131, 139, 140 wait for decor events
    }
}

// True means that the event was taken. Modes without a case refuse it, and the five dialogs share
// one handler.
bool CBattleScene::HandleModeEvent(const CCommand& event) {
    switch (GetCurrentMode()) {
    case kModeFormation: return OnFormationEvent(event);
    case kModeFieldInfo: return OnFieldInfoEvent(event);
    case kModePieceInfo: return OnPieceInfoEvent(event);
    case kModeCommand: return OnCommandMenuEvent(event);
    case kModeTarget: return OnTargetEvent(event);
    case kModeSummon: return OnSummonListEvent(event);
    case kModeResult: return OnLoseMenuEvent(event);
    case kModeEvent: return OnEventRunEvent(event);
    case kModeRetryDialog:
    case kModeEscapeDialog:
    case kModeUndoDialog:
    case kModeGoTitleDialog:
    case kModeEndGameDialog: return OnDialogEvent(event);
    case kModeSystemMenu: return OnSystemMenuEvent(event);
    default: return false;
    }
}

int32_t CBattleScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // The box that stops the foes' run between the player's choices waits
    // in the middle of a turn's change, in no mode of its own: Esc and the
    // right button press its button, as they close the battle's other boxes.
    if ((message == WM_RBUTTONDOWN || (message == WM_KEY_PRESSED && wParam == kVkEscape)) &&
        GetRoot().ExistsByPath("RunStop/Go")) {
        PressDecorButton(*this, "RunStop/Go");
        return 1;
    }
    // Whether the keys were the last input before this message (the window
    // has already counted this one).
    const bool keysBefore = m_keysWereLast;
    const CMainWindowLink* window = GetMainWindowLink();
    m_keysWereLast = window && window->IsKeyboardInput();
    // Stands ahead of the base scene's handling, which would otherwise get the key first and could
    // press the lit command.
    if (GetCurrentMode() == kModeCommand && message == WM_KEY_PRESSED && !keysBefore && IsFirstKeyTaken(wParam)) return 1;
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    // A changed setting is read again here, and the message still goes on to the current mode's
    // handler. This is reached only when the base scene has not taken the message.
    if (message == WM_CONFIG_CHANGED) ReloadBattleSpeed();
    switch (GetCurrentMode()) {
    case kModeFormation: return OnFormationInput(message, wParam, lParam);
    case kModeFieldInfo: return OnFieldInfoInput(message, wParam, lParam);
    case kModePieceInfo: return OnPieceInfoInput(message, wParam, lParam);
    case kModeCommand: return OnCommandMenuInput(message, wParam, lParam);
    case kModeTarget: return OnTargetInput(message, wParam, lParam);
    case kModeSummon: return OnSummonListInput(message, wParam, lParam);
    // The right button is swallowed on the result, so nothing further acts on it; other messages
    // are left alone.
    case kModeResult: return message == WM_RBUTTONDOWN ? 1 : 0;
    case kModeSystemMenu: return OnSystemMenuInput(message, wParam, lParam);
    case kModeRetryDialog:
    case kModeEscapeDialog:
    case kModeUndoDialog:
    case kModeGoTitleDialog:
    case kModeEndGameDialog: return HandleCautionDialogInput(*this, message, wParam, lParam);
    default: return 0;
    }
}

int32_t CBattleScene::HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) {
    if (GetCurrentMode() == kModeFormation) return OnFormationWheel(message, wParam, lParam);
    return 0;
}

// ---- reports and panels

void CBattleScene::SendFieldText(const char* name) { SendToPath("Field", CCommand(name)); }

void CBattleScene::SendFieldPiece(const char* name, const std::string& piece) {
    CCommand command(name);
    command.AddStringParam("piece", piece);
    SendToPath("Field", command);
}

// Only sends the report and remembers nothing, so a count that has passed its threshold is
// reported again at each later occasion.
void CBattleScene::ReportTrophy(const char* type, const std::string& piece) {
    CCommand report("OnBattleEffect_CheckTrophy");
    report.AddStringParam("type", type);
    report.AddStringParam("piece", piece);
    SendEffectorCommand(report);
}

// Compares column and row against the list the last range computation left, so the answer is only
// as fresh as that list.
bool CBattleScene::IsInSelectRange(int32_t x, int32_t y) const {
    return std::find(m_selectRange.begin(), m_selectRange.end(), CFieldPoint{x, y}) != m_selectRange.end();
}

// Both lists are emptied first, so no target of an earlier command is left in them. The range is
// computed for the acting side.
void CBattleScene::ComputeEffectLists(const CTechDefinition& tech, int32_t x, int32_t y) {
    m_effectPieces.clear();
    m_effectCells.clear();
    m_battle.ComputeEffectRange(tech, x, y, m_battle.GetActingSide(), &m_effectPieces, m_effectCells);
}

// ---- turn begin

void CBattleScene::StepTurnBegin(bool first) {
    // A started event ends the step before the turn counter or the braves are touched. The first
    // turn and the later ones ask for events under different numbers.
    if (StartTimingEvent(first ? 1002 : 1005)) return;
    // Checked before the turn advances, so a battle that is already decided does not gain a turn
    // in its count.
    if (CheckBattleEnd()) {
        ChangeModeByName(kModeReport, "Action_BattleEnd");
        return;
    }
    if (first) {
        m_battle.RecordTurnStart();
    } else {
        m_battle.NextTurn();
        // A limit of -1 means none. The limit turn itself is played in full: with 10, the battle
        // ends as turn 11 would begin.
        if (m_battle.turnLimit != -1 && m_battle.turnLimit < m_battle.turn) {
            // Running out of turns goes against the attacker: an attack battle records 2, and any
            // other records 1, the code that Battle_IsWin asks for.
            m_battle.RecordResult(m_setup.attackBattle ? 2 : 1);
            ChangeModeByName(kModeReport, "Action_BattleEnd");
            return;
        }
    }
    const int32_t balls = m_battle.turnBrave;
    const bool player = true;
    // Both sides receive the same number of balls, and the transition tells the display the same
    // number for left and right.
    m_battle.AddBraveBall(player, balls);
    m_battle.AddBraveBall(!player, balls);
    CCommand transition("Action_TurnBegin");
    transition.AddIntParam("brave_left", balls);
    transition.AddIntParam("brave_right", balls);
    ChangeMode(transition, kModeActing);
}

// ---- the acting piece

void CBattleScene::StepActingPiece() {
    if (StartTimingEvent(1004)) return;
    CBattlePiece* piece = m_battle.GetActingPiece();
    if (!piece) ModeFault(1912, "a turn began with no acting piece");
    // A piece that prepared a tech on an earlier turn now uses it. The return at the end of this
    // branch skips the turn's balls, recovery and loss as well as both choices.
    if (piece->preparing) {
        const CTechDefinition* tech = FindBattleTech(m_battle, piece->preparedTech);
        if (!tech) ModeFault(1920, "piece " + piece->id + " prepares tech " + piece->preparedTech + ", which is not defined");
        m_currentTech = piece->preparedTech;
        // The cell was fixed when the tech was prepared, but the ranges are worked out from the
        // field as it is now. The target cell has to be restored before the effect lists, which
        // start from it.
        m_targetCell = {piece->preparedColumn, piece->preparedRow};
        m_selectRange.clear();
        m_battle.ComputeSelectRange(*tech, piece->column, piece->row, piece->side, m_selectRange);
        ComputeEffectLists(*tech, m_targetCell.column, m_targetCell.row);
        SendFieldText("OnBattleSystem_DeleteEffectRange");
        CreateEffectRange("Field", m_currentTech, m_targetCell.column, m_targetCell.row, m_battle.GetActingSide());
        CCommand transition("Action_CommandBegin");
        transition.AddBoolParam("wait", true);
        ChangeMode(transition, kModeCommandUse);
        return;
    }
    // A base of 0 makes the modifier's outcome a plain number of balls. The recovery and loss
    // below start from 1 and so come out as factors.
    const int64_t balls = TruncateToInt64(ApplyModifier(m_battle, *piece, kStateTurnBrave, 0.0));
    if (balls > 0) {
        m_battle.AddBraveBall(piece->side, balls);
        CCommand report("AddBraveBall");
        report.AddBoolParam("left", piece->side);
        // The battle receives the full 64-bit number; only the report to the display is cut to
        // what its parameter can hold.
        report.AddIntParam("num", static_cast<int32_t>(std::min<int64_t>(balls, INT32_MAX)));
        SendEffectorCommand(report);
    }
    const double recovery = ApplyModifier(m_battle, *piece, kStateTurnRecovery, 1.0);
    // Recovery is a share of the maximum: a factor of 1.25 on a maximum of 1000 adds 250. The
    // factor 1 means no effect and is skipped.
    if (recovery != 1.0) m_battle.AddPiecePower(piece->id, TruncateToInt64((recovery - 1.0) * piece->powerMax));
    const double loss = ApplyModifier(m_battle, *piece, kStateTurnLoss, 1.0);
    // Loss works on the power left, read after the recovery: 0.75 on 800 leaves 600. Swapping the
    // two steps would change the outcome.
    if (loss != 1.0) m_battle.SetPiecePower(piece->id, TruncateToInt64(loss * piece->powerNow));
    // The loss can fell the piece before it acts. The turn then goes straight to the next one,
    // with no command and no turn-end step.
    if (CheckPieceDown(*piece)) ChangeModeByName(kModeNextTurn, "Action_TurnEnd");
    else ChangeModeByName(kModeCommand, "Action_SelectCommand_Begin");
}

// Takes a piece without power off the field and settles what its side gets back. True means it was
// really removed; a piece that lives, stands on no visible cell or is saved by its trait gives
// false. Callers count losses on true, so this must not be called just to look.
bool CBattleScene::CheckPieceDown(CBattlePiece& piece) {
    if (piece.powerNow > 0) {
        SendFieldPiece("OnBattleSystem_UpdatePiece", m_effectTarget);
        return false;
    }
    CFieldPoint cell{-1, -1};
    // The inner break leaves one row only, so the outer condition also watches the found column. A
    // piece outside the visible columns is not found, and nothing is removed.
    for (int32_t y = 0; y < kFieldRows && cell.column < 0; ++y) {
        for (int32_t x = 0; x < kVisibleColumns; ++x) {
            const CBattlePiece* standing = m_battle.GetPieceAt(x, y);
            if (standing && standing->id == piece.id) {
                cell = {x, y};
                break;
            }
        }
    }
    if (cell.column < 0) return false;
    if (m_battle.HasTrait(piece, "壊滅回避", false)) {
        // The trait leaves the piece standing with a power of 1, or with its maximum where that is
        // below 1. It has to come before the refunds, which are for pieces that truly fall.
        m_battle.SetPiecePower(piece.id, piece.powerMax < 1 ? piece.powerMax : 1);
        SendFieldPiece("OnBattleSystem_UpdatePiece", m_effectTarget);
        return false;
    }
    if (piece.preparing) {
        // The brave set aside for a tech that will now never be used goes back to the piece's
        // side. Clearing the mark afterwards keeps it from being paid back twice.
        if (piece.preparedBrave >= 1) {
            m_battle.AddBrave(piece.side, piece.preparedBrave);
            CCommand report("AddBrave");
            report.AddBoolParam("player", piece.side);
            report.AddIntParam("point", piece.preparedBrave);
            SendEffectorCommand(report);
        }
        piece.preparing = false;
    }
    const int64_t balls = TruncateToInt64(ApplyModifier(m_battle, piece, kStateDownBrave, 0.0));
    // A state can grant balls to the side of the piece that falls. This is read while the piece
    // still stands in its cell.
    if (balls >= 1) {
        m_battle.AddBraveBall(piece.side, balls);
        CCommand report("AddBraveBall");
        report.AddBoolParam("left", piece.side);
        report.AddIntParam("num", static_cast<int32_t>(std::min<int64_t>(balls, INT32_MAX)));
        SendEffectorCommand(report);
    }
    // The id is copied before the cell is cleared, so the message that follows does not lean on
    // the piece.
    const std::string id = piece.id;
    (void)m_battle.ClearCell(cell.column, cell.row);
    SendFieldPiece("OnBattleSystem_RemovePiece", id);
    return true;
}

// ---- command choice

void CBattleScene::StepSelectCommand() {
    // On the player's side a speed-up ends as the choice begins, so the player does not choose at
    // the foes' hurried pace.
    if (m_battle.GetActingSide()) {
        m_speedUp = false;
        m_effectiveSpeed = 1.0;
    }
    (void)CallSceneFunctionNowByName("Action_SelectCommand_Begined");
    CBattlePiece* piece = m_battle.GetActingPiece();
    if (!piece) return;
    const auto reserved = m_reserved.find(piece->id);
    // A reserved action goes ahead of the piece's control. Its entry is left in place, because the
    // target step still needs the cell and removes it there.
    if (reserved != m_reserved.end()) {
        ChooseCommand(reserved->second.tech);
        return;
    }
    // Without a reservation the piece's control decides. A piece without one waits here for the
    // menu's events.
    if (piece->control) piece->control->Think();
}

void CBattleScene::ChooseCommand(const std::string& command) {
    // Only the acting piece's command menu or control chooses.
    if (GetCurrentMode() != kModeCommand) return;
    m_currentTech = command;
    const CTechDefinition* tech = FindBattleTech(m_battle, command);
    if (!tech) ModeFault(2297, "the command " + command + " names no tech");
    const std::string& kind = tech->effect.GetName();
    CBattlePiece* piece = m_battle.GetActingPiece();
    // These kinds need a cell, so they go on to the target choice. Wait and shift have all they
    // need and run straight to the turn's end; an unknown effect is a fault, not a silent loss of
    // the turn.
    if (kind == "Attack" || kind == "Self" || kind == "Move" || kind == "英雄召喚") {
        ChangeModeByName(kModeTarget, "Action_SelectTarget_Begin");
    } else if (kind == "Wait") {
        if (piece && m_battle.HasTrait(*piece, "待機回復", true)) {
            // Waiting with the trait gives back a fifth of the maximum: 200 for a piece with 1000.
            m_battle.AddPiecePower(piece->id, TruncateToInt64(piece->powerMax * 0.2));
        }
        ClampBattleSpeed();
        ChangeModeByName(kModeTurnEnd, "Action_CommandUse_Wait");
    } else if (kind == "Shift") {
        // The field is shifted before the transition is asked for, so whatever follows already
        // sees the new positions.
        m_battle.ShiftField(m_battle.GetActingSide());
        ClampBattleSpeed();
        ChangeModeByName(kModeTurnEnd, "Action_CommandUse_Sfhit");
    } else {
        ModeFault(2297, "tech " + command + " has the effect @" + kind + ", which no command uses");
    }
}

// ---- target choice

void CBattleScene::StepSelectTarget() {
    CBattlePiece* piece = m_battle.GetActingPiece();
    const CTechDefinition* tech = FindBattleTech(m_battle, m_currentTech);
    m_selectRange.clear();
    // The range is ready before the script function is called, since the panels' events answer
    // from it. Cleared above, it stays empty when the piece or the tech is missing, and then no
    // cell can be chosen.
    if (piece && tech) m_battle.ComputeSelectRange(*tech, piece->column, piece->row, piece->side, m_selectRange);
    (void)CallSceneFunctionNowByName("Action_SelectTarget_Begined");
    if (!piece) return;
    const auto reserved = m_reserved.find(piece->id);
    if (reserved != m_reserved.end()) {
        // The action is copied and its entry erased before it is used: the reference would die
        // with the entry, and a reservation that stayed would act again on the piece's next turn.
        const ReservedAction action = reserved->second;
        m_reserved.erase(reserved);
        (void)ChooseTargetCell(action.x, action.y);
        return;
    }
    if (piece->control) piece->control->ChooseTarget();
}

// Settles the cell and the pieces it strikes, then moves on. The select range is not tested here,
// so the panel event does that first. False leaves the mode as it was, so another cell can be
// tried.
bool CBattleScene::ChooseTargetCell(int32_t x, int32_t y) {
    if (GetCurrentMode() != kModeTarget) return false;
    const CTechDefinition* tech = FindBattleTech(m_battle, m_currentTech);
    CBattlePiece* piece = m_battle.GetActingPiece();
    if (!tech || !piece) return false;
    m_targetCell = {x, y};
    const std::string& kind = tech->effect.GetName();
    if (tech->target != kTargetNone) {
        if (kind == "Self") {
            // A tech on oneself strikes its user and the user's cell, whichever cell was chosen.
            m_effectPieces.assign(1, piece->id);
            m_effectCells.assign(1, CFieldPoint{piece->column, piece->row});
        } else {
            ComputeEffectLists(*tech, x, y);
        }
        // A choice that would reach no cell at all is refused. Cells without pieces are accepted,
        // and the command then ends without a target.
        if (m_effectCells.empty()) return false;
    }
    if (kind == "英雄召喚") {
        // A summon needs a unit as well as a cell, so the cell is put aside and the list opened;
        // the use begins from there.
        m_summonCell = {x, y};
        ChangeMode(WithCell("Action_Select_Summon", x, y), kModeSummon);
    } else {
        ClampBattleSpeed();
        ChangeModeByName(kModeCommandUse, "Action_CommandBegin");
    }
    return true;
}

// ---- command use and effects

void CBattleScene::StepCommandUse() {
    CBattlePiece* piece = m_battle.GetActingPiece();
    const CTechDefinition* tech = FindBattleTech(m_battle, m_currentTech);
    if (!piece || !tech) ModeFault(2410, "a command is used with no acting piece or tech (" + m_currentTech + ")");
    // These counts belong to one command: the kills towards a trophy and the sum of the area
    // medal. Without the reset, kills from separate commands would add up.
    m_killCount = 0;
    m_medals.areaSum = 0;
    piece->purgeCritical = false;
    int32_t brave = 0;
    // True sends the piece to its turn's end with the tech only prepared, so the effects, the hero
    // count and the supports below wait for the turn on which it is used.
    if (m_battle.UseTech(m_currentTech, m_targetCell.column, m_targetCell.row, brave)) {
        CCommand transition("Action_CommandUse_Prepare");
        transition.AddIntParam("brave", brave);
        ChangeMode(transition, kModeTurnEnd);
        return;
    }
    CPlayData& play = GetGameData().GetPlay();
    if (tech->heroTech != 0 && piece->side) {
        // Stops at the largest value instead of overflowing. From the hundredth use on, each
        // further use sends the trophy report again.
        if (play.useHeroSkillCount < INT32_MAX) ++play.useHeroSkillCount;
        if (play.useHeroSkillCount >= 100) ReportTrophy("獅子奮迅", piece->id);
    }
    const std::string& kind = tech->effect.GetName();
    if (kind == "Move") {
        // The starting cell is kept before the swap, because the transition has to tell the
        // display both ends of the move.
        const CFieldPoint from{piece->column, piece->row};
        m_battle.SwapCells(from.column, from.row, m_targetCell.column, m_targetCell.row);
        CCommand transition("Action_CommandUse_Move");
        transition.AddIntParam("old_x", from.column);
        transition.AddIntParam("old_y", from.row);
        transition.AddIntParam("new_x", m_targetCell.column);
        transition.AddIntParam("new_y", m_targetCell.row);
        ChangeMode(transition, kModeTurnEnd);
        return;
    }
    CScriptVector targets{CTypeInfo(kTypeString)};
    for (const std::string& id : m_effectPieces) targets.PushBack(MakeStringVariant(id));
    // Assigned for each use and not only raised, so an ordinary tech also clears a mark left by an
    // earlier one.
    piece->skipNextCountdown = m_currentTech.find("ディレイ０") != std::string::npos;
    const auto& kinds = m_battle.Definitions().techKinds;
    const auto techKind = kinds.find(tech->techKind);
    // A tech whose kind is not defined gets family 0 and goes on as usual.
    const int32_t family = techKind != kinds.end() && techKind->second ? techKind->second->effectKind : 0;
    // One support is counted for the command, however many pieces it reaches, and only for a
    // lasting unit of the player's side.
    if ((family == kEffectRecover || family == kEffectSupport || family == kEffectHinder) && piece->side &&
        !piece->temporary) {
        (void)CheckMedalReinforce(1, piece->unitId);
    }
    CCommand transition("Action_CommandUse");
    transition.AddStringParam("piece", piece->id);
    transition.AddIntParam("x", piece->column);
    transition.AddIntParam("y", piece->row);
    CVariant list;
    list.SetVector(targets, CTypeInfo(kTypeString));
    transition.AddParam("targets", list);
    transition.AddIntParam("brave", brave);
    transition.AddIntParam("c_piece", tech->brave);
    ChangeMode(transition, kModeCommandEffect);
}

// Handles the first target in the list, and the check after it removes that target and comes back
// here. Three targets make three rounds, and the fourth entry finds the list empty and ends the
// turn. A tech aimed at empty cells walks the cells in the same way.
void CBattleScene::StepCommandEffect() {
    const CTechDefinition* tech = FindBattleTech(m_battle, m_currentTech);
    if (tech && tech->target == kTargetUnExist) {
        if (m_effectCells.empty()) {
            ChangeModeByName(kModeTurnEnd, "Action_CommandEnd");
            return;
        }
        ChangeMode(WithCell("Action_CommandEffectUnExist", m_effectCells.front().column, m_effectCells.front().row),
                   kModeAfterTarget);
        return;
    }
    if (m_effectPieces.empty()) {
        ChangeModeByName(kModeTurnEnd, "Action_CommandEnd");
        return;
    }
    // Remembered as a member because the step after the effect, and the update messages there,
    // must know which piece was struck.
    m_effectTarget = m_effectPieces.front();
    int32_t x = -1, y = -1;
    (void)m_battle.GetPiecePosition(m_effectTarget, x, y);
    CCommand transition("Action_CommandEffect");
    transition.AddStringParam("piece", m_effectTarget);
    transition.AddIntParam("x", x);
    transition.AddIntParam("y", y);
    transition.AddStringParam("TechID", m_currentTech);
    transition.AddIntParam("brave", tech ? tech->brave : 0);
    ChangeMode(transition, kModeAfterTarget);
}

void CBattleScene::CheckTrophies() {
    const CTechDefinition* tech = FindBattleTech(m_battle, m_currentTech);
    if (tech && tech->target == kTargetUnExist) {
        // This removal is what moves the round on; without it the effect step would find the same
        // cell again for ever.
        if (!m_effectCells.empty()) m_effectCells.erase(m_effectCells.begin());
        ChangeModeNow(kModeCommandEffect);
        return;
    }
    CBattlePiece* target = m_battle.FindPiece(m_effectTarget);
    CBattlePiece* actor = m_battle.GetActingPiece();
    // The removal is done whoever acted; only the credit below depends on the actor.
    if (target && CheckPieceDown(*target)) {
        if (actor && actor->side && !actor->temporary) {
            CShareCollection& collection = GetGameData().GetCollection();
            if (collection.destroyCount < INT32_MAX) ++collection.destroyCount;
            CPlayData& play = GetGameData().GetPlay();
            // The counter is raised only for units the play data knows.
            if (play.units.count(actor->unitId)) play.AddUnitCounter(actor->unitId, CPlayData::ECounter::kDestroy, 1);
            (void)CheckMedalAreaAttack(1, actor->unitId);
            (void)CheckMedalAce(1, actor->unitId);
            ++m_killCount;
            // Six or more felled by a single command, since the count starts anew with each use.
            if (m_killCount >= 6) ReportTrophy("達人", actor->id);
            // These thresholds look at the collection's count, which no step here resets between
            // battles. At 1000 and above, both reports are sent.
            if (collection.destroyCount >= 1000) ReportTrophy("一騎当千", actor->id);
            if (collection.destroyCount >= 100) ReportTrophy("歴戦の勇者", actor->id);
        }
        // Losses are booked apart from the credit above, so a unit of the player's side counts as
        // fallen whoever struck it.
        if (target->side && !target->temporary) {
            CPlayData& play = GetGameData().GetPlay();
            if (play.units.count(target->unitId)) play.AddUnitCounter(target->unitId, CPlayData::ECounter::kDied, 1);
            MarkUnitDown(target->unitId);
        }
    }
    // The struck target leaves the list whether it fell or not. Its id is cleared only now,
    // because the down check above still uses it for its messages.
    if (!m_effectPieces.empty()) m_effectPieces.erase(m_effectPieces.begin());
    m_effectTarget.clear();
    ChangeModeNow(kModeCommandEffect);
}

void CBattleScene::StepTurnEnd() {
    m_battle.EndTurnWait(m_currentTech);
    CBattlePiece* piece = m_battle.GetActingPiece();
    // The down check stands ahead of the side tests on purpose: it must also remove a foe or a
    // temporary piece, while the tests only limit who is booked as a loss.
    if (piece && CheckPieceDown(*piece) && piece->side && !piece->temporary) {
        CPlayData& play = GetGameData().GetPlay();
        if (play.units.count(piece->unitId)) play.AddUnitCounter(piece->unitId, CPlayData::ECounter::kDied, 1);
        MarkUnitDown(piece->unitId);
    }
    // The order is built after a fallen piece has left the field, so that piece is not there to be
    // given a place.
    m_battle.BuildOrder();
    ChangeModeByName(kModeNextTurn, "Action_TurnEnd");
}

// ---- the command menu (107)

std::vector<std::string> CBattleScene::MenuCommands(CBattlePiece& piece) {
    // Works on a copy, so the added commands do not become techs of the piece. The sequence built
    // here is also the one the mouse wheel walks through.
    std::vector<std::string> commands = piece.techs;
    const auto& units = m_battle.Definitions().units;
    const auto unit = units.find(piece.ShownUnit());
    // The shown unit decides on movement, not necessarily the piece's own. Without a movable
    // definition the piece's techs and 待機 are all that is offered, so the menu is never empty.
    if (unit != units.end() && unit->second && unit->second->movable) {
        if (m_battle.HasTrait(piece, "自由移動", true)) commands.push_back("自由移動");
        commands.push_back("移動");
        commands.push_back("全軍前進");
    }
    commands.push_back("待機");
    return commands;
}

bool CBattleScene::OnCommandMenuEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    if (name == "SelectCommand") {
        // The menu offers the acting piece's own commands; another id, or
        // a tech its side cannot pay, is refused (a script's slip must not
        // use what the piece does not have).
        const std::string id = StringParam(event, "id");
        CBattlePiece* piece = m_battle.GetActingPiece();
        const std::vector<std::string> commands = piece ? MenuCommands(*piece) : std::vector<std::string>();
        const bool offered = std::find(commands.begin(), commands.end(), id) != commands.end();
        const bool usable = offered && FindBattleTech(m_battle, id) && m_battle.CanUseTech(id, piece->id) &&
                            (id != "全軍前進" || m_battle.CanShiftField(piece->side));
        if (usable) ChooseCommand(id);
        // A refusal is no fault: the event counts as taken and the script learns from false that
        // nothing was chosen.
        SetSystemResult(BoolValue(usable));
        return true;
    }
    if (name == "MenuInfo") {
        // Information and dialogs are pushed, whereas a chosen command changes the mode.
        PushMode(kModeFieldInfo, CCommand("Action_FieldInfo_Begin"));
        return true;
    }
    if (name == "MenuRetry") PushModeByName(kModeRetryDialog, "Action_Dialog_RetryBegin");
    else if (name == "MenuEscape") PushModeByName(kModeEscapeDialog, "Action_Dialog_EscapeBegin");
    else if (name == "MenuUndo") PushModeByName(kModeUndoDialog, "Action_Dialog_UndoBegin");
    else if (name == "MenuSystem") OpenSystemMenu();
    else return false;
    return true;
}

// F1, the key a player tries for help, presses システム: the system menu
// shows the keys beside it.
int32_t CBattleScene::PressSystemForHelp() {
    if (!GetRoot().FindByPath("Menu/System")) return 0;
    PressDecorButton(*this, "Menu/System");
    return 1;
}

bool CBattleScene::LightMenuRowButton(const char* path, const char* why) {
    CDecor* menu = GetRoot().FindByPath(path);
    CFocusManager* focus = GetFocusKeyDispatcher();
    if (!menu || !focus) return false;
    TraceScene(TraceSceneName(*this) + " " + why);
    // The place to return to has to be noted before the focus moves, as afterwards it would be the
    // menu button itself.
    const CFocusTarget* before = focus->NoteReturnPlace();
    focus->MoveFocusByKey(menu->GetFullName(), nullptr, 0);
    focus->EndScriptFocus(before);
    return true;
}

bool CBattleScene::IsLightUnder(const char* path) {
    // True needs a focus manager, the decor at the path and something focused; if any is missing,
    // the light counts as elsewhere.
    const CFocusManager* focus = GetFocusKeyDispatcher();
    const CDecor* root = GetRoot().FindByPath(path);
    return focus && root && focus->GetFocused() && IsDecorUnder(focus->GetFocused()->GetFullName(), root->GetFullName());
}

// The command the pointer rests on holds the light for the mouse alone: a
// player who clicked 出撃 and took to the keys found his first Enter
// choosing 待機, which had come up under the resting pointer. The first
// Enter or Space after the mouse chooses nothing when the light is on a
// command; the script's watcher then lights the command the keys start on.
bool CBattleScene::IsFirstKeyTaken(WPARAM key) {
    // Other keys, arrows among them, are never held back, since they move the light and choose
    // nothing.
    if (key != kVkEnter && key != kVkSpace) return false;
    if (!IsLightUnder("Command")) return false;
    TraceScene(TraceSceneName(*this) + " the first key after the mouse lights the keys' command");
    return true;
}

int32_t CBattleScene::OnCommandMenuInput(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_RBUTTONDOWN) {
        PressDecorButton(*this, "Menu/Info");
        return 1;
    }
    // Esc lights the menu row's first button, as the map's Esc opens its
    // menu: 撤退, 戦闘前へ and the system menu are then an arrow away, where
    // the keys alone reached them only past the field's cells.
    if (message == WM_KEY_PRESSED && wParam == kVkEscape) {
        // Without the button or a focus manager nothing is lit, and the key is left for others to
        // use.
        return LightMenuRowButton("Menu/Info", "Esc lights the menu row") ? 1 : 0;
    }
    if (message == WM_KEY_PRESSED && wParam == kVkF1) return PressSystemForHelp();
    if (message != WM_MOUSEWHEEL) return 0;
    CBattlePiece* piece = m_battle.GetActingPiece();
    const int32_t notches = WheelNotches(wParam);
    if (!piece || notches == 0) return 0;
    std::vector<std::string> buttons;
    // The names are made from the same list that checks a choice, so the wheel visits the commands
    // in the menu's own order.
    for (const std::string& command : MenuCommands(*piece)) buttons.push_back("Command/Item_" + command);
    (void)MoveCursorOverTargets(*this, buttons, notches > 0, false, true, 12.0);
    return 0;
}

// ---- the target panels (108)

bool CBattleScene::OnTargetEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    if (name == "FocusPanel") {
        const int32_t x = IntParam(event, "x"), y = IntParam(event, "y");
        SendEffectorCommand(WithCell("OnBattleEffect_FieldFocus", x, y));
        // A focus event may name a cell outside the visible field, so the bounds are tested before
        // the piece is looked up.
        if (x >= 0 && x < kVisibleColumns && y >= 0 && y < kFieldRows) {
            if (const CBattlePiece* piece = m_battle.GetPieceAt(x, y)) {
                CCommand report("OnBattleEffect_PieceInfoCreate");
                report.AddStringParam("id", piece->id);
                report.AddBoolParam("ability", false);
                report.AddBoolParam("attribute", false);
                report.AddBoolParam("tech", false);
                report.AddBoolParam("order", true);
                SendEffectorCommand(report);
            }
        }
        // The effect is previewed for cells that can be chosen. The old preview is deleted first,
        // or two ranges would lie over each other; on a cell outside the range the earlier preview
        // is left alone.
        const bool inside = IsInSelectRange(x, y);
        if (inside) {
            SendFieldText("OnBattleSystem_DeleteEffectRange");
            CreateEffectRange("Field", m_currentTech, x, y, m_battle.GetActingSide());
        }
        SetSystemResult(BoolValue(inside));
        return true;
    }
    if (name == "UnFocusPanel") {
        SendEffectorCommand(WithCell("OnBattleEffect_FieldUnFocus", IntParam(event, "x"), IntParam(event, "y")));
        CCommand report("OnBattleEffect_PieceInfoDelete");
        report.AddBoolParam("ability", false);
        report.AddBoolParam("attribute", false);
        report.AddBoolParam("tech", false);
        SendEffectorCommand(report);
        SendFieldText("OnBattleSystem_DeleteEffectRange");
        return true;
    }
    if (name == "IsSelectPanel") {
        SetSystemResult(BoolValue(IsInSelectRange(IntParam(event, "x"), IntParam(event, "y"))));
        return true;
    }
    if (name == "SelectPanel") {
        const int32_t x = IntParam(event, "x"), y = IntParam(event, "y");
        // The range test comes first and stops the choice, which does not test it itself. The
        // answer is also false for a cell inside the range where the tech would reach nothing.
        SetSystemResult(BoolValue(IsInSelectRange(x, y) && ChooseTargetCell(x, y)));
        return true;
    }
    if (name == "CommandCancel") {
        ChangeModeByName(kModeCommand, "Action_SelectTarget_Cancel");
        return true;
    }
    if (name == "System") {
        OpenSystemMenu();
        return true;
    }
    return false;
}

int32_t CBattleScene::OnTargetInput(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    // Esc is the keys' way back to the command menu, as the right button is
    // the mouse's.
    if (message == WM_RBUTTONDOWN || (message == WM_KEY_PRESSED && wParam == kVkEscape)) {
        // Presses the button instead of changing the mode, so keys, mouse and script all leave by
        // the same event.
        PressDecorButton(*this, "CommandCancel");
        return 1;
    }
    if (message != WM_MOUSEWHEEL || WheelNotches(wParam) == 0) return 0;
    // The range in list order, each cell once.
    std::vector<std::string> panels;
    for (const CFieldPoint& cell : m_selectRange) {
        const std::string path = BattlePanelPath(cell.column, cell.row);
        if (std::find(panels.begin(), panels.end(), path) == panels.end()) panels.push_back(path);
    }
    (void)MoveCursorOverTargets(*this, panels, WheelNotches(wParam) > 0, true, false, 0.0);
    return 0;
}

// ---- the summon list (125)

bool CBattleScene::OnListSortEvent(const CCommand& event, int line) {
    const std::string& name = event.GetName();
    CListSortState& state = BattleSortState();
    if (name == "SortPieceList") {
        static const struct {
            const char* word;
            int32_t code;
        } kKinds[] = {{"Name", 1},    {"Attribute", 2}, {"PowerNow", 3}, {"PowerMax", 4}, {"Attack", 5},
                      {"Defense", 6}, {"Speed", 7},     {"Critical", 8}, {"Ability", 9},  {"Favorite", 12}};
        const std::string kind = StringParam(event, "kind");
        int32_t code = 0;
        for (const auto& entry : kKinds) {
            if (kind == entry.word) code = entry.code;
        }
        // Code 0 is used by no entry of the table, so it marks a word that was not found.
        if (code == 0) ModeFault(line, "the stand-by list has no sort kind \"" + kind + "\"");
        if (code == state.sortKind) {
            if (state.repeatCount < INT32_MAX) ++state.repeatCount;
        } else {
            state.sortKind = static_cast<uint16_t>(code);
            state.repeatCount = 0;
        }
        SortPieceList(StringParam(event, "target"), state);
        return true;
    }
    if (name == "CheckSortValid") {
        // Flips the toggle and sorts again, while the kind and its repeat count stay as they were.
        state.sortToggle = !state.sortToggle;
        SortPieceList(StringParam(event, "target"), state);
        return true;
    }
    if (name == "ListMoved") {
        state.position = IntParam(event, "index");
        return true;
    }
    return false;
}

bool CBattleScene::OnSummonListEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    if (name == "PieceSelectDown") {
        // The press is kept in the formation's own fields, with dragging switched off.
        m_formation.pressedPiece = StringParam(event, "id");
        m_formation.pressed = true;
        m_formation.listDrag = false;
        return true;
    }
    if (name == "PieceSelectUp") {
        const std::string id = StringParam(event, "id");
        m_formation.pressed = false;
        const CBattlePiece* piece = m_battle.FindPiece(id);
        if (!piece) return true; // a row that is gone: nothing to summon
        // The unit is noted before the off-field pieces are removed, because the piece may be one
        // of them and must not be read afterwards.
        m_summonUnit = piece->unitId;
        // Power is written back first; once the pieces are removed there is nothing left to write
        // it from.
        m_battle.WriteBackPower();
        m_battle.RemoveOffFieldPieces();
        CCommand transition = WithCell("Action_Select_SummonOK", m_summonCell.column, m_summonCell.row);
        transition.AddStringParam("piece", id);
        // The summoning tech and its target cell are still set from the target choice, so the use
        // can start at once.
        ChangeMode(transition, kModeCommandUse);
        return true;
    }
    if (name == "Exit") {
        // Cancelling tidies up in the same order as a summon. The target step it returns to
        // computes the select range afresh.
        m_battle.WriteBackPower();
        m_battle.RemoveOffFieldPieces();
        ChangeModeByName(kModeTarget, "Action_Select_SummonCancel");
        return false;
    }
    return OnListSortEvent(event, 234);
}

// Esc leaves the summon list as the right button does, by the list's own
// way back: a player on the keys had no other way out of a list with
// nobody in it.
int32_t CBattleScene::OnSummonListInput(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message != WM_RBUTTONDOWN && !(message == WM_KEY_PRESSED && wParam == kVkEscape)) return 0;
    PressDecorButton(*this, "PieceList/Exit");
    return 1;
}
