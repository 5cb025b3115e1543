/*
 * Gives the scenes plain references into the installed game data, raising the fatal error instead
 * of returning when the user's records are null.
 */
#include "game/scenes/SceneAccess.h"

#include "core/ErrorBox.h"
#include "game/api/GameDataContext.h"
#include "game/scenes/CGameScene.h"

void SceneFault(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

CPlayData& ScenePlay() { return GetGameData().GetPlay(); }

CUserData& SceneUser() {
    CUserData* user = GetGameData().FindUserData();
    if (!user) SceneFault(kGameSceneFile, 90);
    return *user;
}
