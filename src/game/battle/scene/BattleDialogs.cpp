// The battle's confirmation dialogs (retry, escape, undo, go to title, end
// the game) and its system menu, whose saving is locked.
#include "game/battle/scene/CBattleScene.h"

#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataContext.h"
#include "game/battle/BattleErrors.h"
#include "game/campaign/UserData.h"
#include "game/scenes/SceneDialogs.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "platform/WindowMessages.h"

// A question keeps the keys on its はい and いいえ, the system menu on its
// entries: the field's cells and the command buttons behind them are out
// of reach until they close. The information keeps them on the field's
// cells and its own way out; the menu row, the command menu and the
// stand-by list it covers are out of reach. The formation fences off the
// enemy's cells.
void CBattleScene::GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const {
    static const char* const kEnemyCells = "Field/Stage/Field/P03,Field/Stage/Field/P04,Field/Stage/Field/P05,"
                                           "Field/Stage/Field/P13,Field/Stage/Field/P14,Field/Stage/Field/P15,"
                                           "Field/Stage/Field/P23,Field/Stage/Field/P24,Field/Stage/Field/P25";
    switch (mode) {
    case kModeFormation:
        // Forming, the keys stay on the player's cells, the stand-by list
        // and the buttons: the enemy's cells take no piece.
        fence = kEnemyCells;
        return;
    case kModeFieldInfo: scope = "Field/Stage/Field,FieldInfoExit"; return;
    case kModePieceInfo: scope = "Field/Stage/Field,PieceInfoExit"; return;
    case kModeRetryDialog:
    case kModeEscapeDialog:
    case kModeUndoDialog:
    case kModeGoTitleDialog:
    case kModeEndGameDialog: scope = "Caution"; return;
    case kModeSystemMenu: scope = "SystemMenu"; return;
    // The result waits for Enter, Space or a click while the change to the
    // end runs its script: an arrow or Tab must not light a cell, which
    // would take the Enter and leave the result waiting for good.
    case kModeEnd: scope = "ResultNext"; return;
    default: return;
    }
}

void CBattleScene::OpenSystemMenu() {
    CCommand transition("Action_System_MenuBegin");
    transition.AddBoolParam("IsSaveLock", true);
    PushMode(kModeSystemMenu, transition);
}

bool CBattleScene::OnDialogEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    if (name != "Yes" && name != "No") return false;
    const bool yes = name == "Yes";
    switch (GetCurrentMode()) {
    case kModeRetryDialog:
        if (yes) {
            // The mode below runs its step again first, then the retry.
            (void)PopModeNow();
            ChangeModeByName(kModeRetry, "Action_Dialog_RetryOK");
        } else {
            PopModeByName("Action_Dialog_RetryCancel");
        }
        return true;
    case kModeEscapeDialog:
        if (yes) ChangeModeByName(kModeEscape, "Action_Dialog_EscapeOK");
        else PopModeByName("Action_Dialog_EscapeCancel");
        return true;
    case kModeUndoDialog:
        if (yes) ChangeModeByName(kModeUndo, "Action_Dialog_UndoOK");
        else PopModeByName("Action_Dialog_UndoCancel");
        return true;
    case kModeGoTitleDialog:
        if (yes) ChangeModeByName(kModeGoTitle, "Action_Dialog_GoTitleOK");
        else PopModeByName("Action_Dialog_GoTitleCancel");
        return true;
    case kModeEndGameDialog:
        if (yes) ChangeModeByName(kModeEndGame, "Action_Dialog_EndGameOK");
        else PopModeByName("Action_Dialog_EndGameCancel");
        return true;
    default: return false;
    }
}

bool CBattleScene::OnSystemMenuEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    if (name == "Cancel") {
        PopModeByName("Action_System_MenuEnd");
        return true;
    }
    static const struct {
        const char* name;
        int32_t mode;
        const char* function;
    } kCalled[] = {{"Save", kModeSave, "Action_System_SaveBegin"},
                   {"Load", kModeLoad, "Action_System_LoadBegin"},
                   {"BackLog", kModeBackLog, "Action_System_BackLogBegin"},
                   {"Config", kModeConfig, "Action_System_ConfigBegin"}};
    for (const auto& called : kCalled) {
        if (name != called.name) continue;
        PushModeByName(called.mode, called.function);
        return true;
    }
    CUserData* user = GetGameData().FindUserData();
    if (name == "GoTitle") {
        if (user && user->config.IsCautionGoTitle) PushModeByName(kModeGoTitleDialog, "Action_Dialog_GoTitleBegin");
        else PushModeByName(kModeGoTitle, "Action_System_GoTitleInstant");
        return true;
    }
    if (name == "EndGame") {
        if (user && user->config.IsCautionEndGame) PushModeByName(kModeEndGameDialog, "Action_Dialog_EndGameBegin");
        else PushModeByName(kModeEndGame, "Action_System_EndGameInstant");
        return true;
    }
    return false;
}

// A click beside the menu, the right button or Esc closes it, as Esc goes
// back everywhere else (Esc did nothing here).
int32_t CBattleScene::OnSystemMenuInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        if (IsClickOnDecor(*this, lParam, "SystemMenu")) return 0;
    } else if (message != WM_RBUTTONDOWN && !(message == WM_KEY_PRESSED && wParam == kVkEscape)) {
        return 0;
    }
    ExecuteSystemOrder(CCommand("Cancel"));
    return 1;
}

void CBattleScene::EnterSystemMode(int32_t mode) {
    switch (mode) {
    case kModeGoTitle: GoTitle(*this); return;
    case kModeEndGame: ExitGame(*this); return;
    case kModeSave:
        // The menu offers no saving in a battle; asking for it anyway is a fault.
        BattleFault(kBattleModeSource, 4177, "a battle cannot be saved");
    case kModeLoad: OpenLoadScene(*this); return;
    case kModeBackLog:
        OpenBackLog(*this);
        // Without a backlog screen the menu comes back at once.
        if (GetManager() && GetManager()->GetCurrentStage() == this) ReturnFromBackLog(*this);
        return;
    case kModeConfig: OpenConfigScreen(*this); return;
    default: return;
    }
}
