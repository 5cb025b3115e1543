/*
 * Puts the share store around the engine's run: its variables get their start values, then
 * "Share.dat" over them, before the title stage is created, and they are written back when the run
 * ends. m_shareReady is set only once loading has got through, and the write after a fault depends
 * on it.
 */
#include "app/CGameEngine.h"

#include "engine/CProductInfo.h"
#include "engine/CShareStore.h"
#include "engine/CStageBase.h"
#include "app/MenuCommands.h"
#include "engine/UserFolders.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "platform/PlatformMessageBox.h"

#include <cerrno>

void CGameEngine::LoadSystemDefinitions() {
    CEngine::LoadSystemDefinitions();
    CShareStore* store = GetShareStore();
    if (!store) return;
    store->LoadDeclarations();
    store->ResetToStartValues();
    const std::string path = GetShareDataFolder() + "Share.dat";
    const CPath sharePath(path);
    // With no such file, or a directory in its place, the start values set above simply stay.
    if (PathExists(sharePath) && !IsDirectory(sharePath) && store->Load(path) != 0) {
        const int answer = ShowPlatformMessageBox(
            "エラー",
            "シェアデータファイルを開けません。\nファイルが壊れているか、バージョンが異なります。\n"
            "シェアデータを初期化して処理を続行しますか？\n処理を続けた場合、現在のシェア情報は失われます。",
            MessageBoxStyle::kYesNoError);
        if (answer != kAnswerYes) throw CException_Abort();
        // Clears whatever the failed Load may have left in the variables.
        store->ResetToStartValues();
    }
    m_shareReady = true;
}

void CGameEngine::CreateFirstStage() {
    LoadSystemDefinitions();
    CStageBase* stage = GetProductInfo().CreateTitleStage();
    if (!stage) ThrowFatalError(3, 260, static_cast<uint32_t>(ENOMEM), "Internal Error", "内部で不正な処理を行いました");
    GetStageManager().StartFirstStage(stage);
}

void CGameEngine::SaveShareData() {
    CShareStore* store = GetShareStore();
    if (!store) return;
    const std::string path = GetShareDataFolder() + "Share.dat";
    const int code = store->Save(path);
    // The code goes no further than this, so Finish and KeepAfterFault cannot tell whether the
    // write succeeded.
    if (IsSafeSaveFailureUntold(code)) ShowSaveError(3, 304, static_cast<uint32_t>(code), path);
}

int32_t CGameEngine::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The command id is in the low word only; the high word tells its source.
    if (message == WM_COMMAND && LowWord(wParam) == MenuCommand::kSettings) {
        (void)GetProductInfo().ShowSettingsDialog();
        return 1;
    }
    return CEngine::OnMessage(window, message, wParam, lParam);
}
