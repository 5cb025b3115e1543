/*
 * Runs the title stage as one of the live game scenes: construction enters the shared count and
 * destruction leaves it, which is what sets off the load and save hooks. One request is handled
 * here, editing the player name of the current play in place; the others go on to the base stage.
 */
#include "game/scenes/CGameTitleStage.h"

#include "game/api/GameDataContext.h"
#include "game/api/GameModule.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/PlayerNameDialog.h"
#include "game/scenes/CGameScene.h"

#include <new>

CGameTitleStage::CGameTitleStage(const CPath& scriptPath) : CTitleStage(scriptPath) {
    CGameScene::EnterLiveScene(*this);
}

CGameTitleStage::~CGameTitleStage() { CGameScene::LeaveLiveScene(); }

CStageBase* CGameTitleStage::Clone() const { return new (std::nothrow) CGameTitleStage(GetPath()); }

void CGameTitleStage::ExecuteSystemOrder(const CCommand& order) {
    if (order.GetName() != "InputPlayerName") {
        CTitleStage::ExecuteSystemOrder(order);
        return;
    }
    if (!HasGameData()) return;
    std::string& name = GetGameData().GetPlay().player.name;
    const CCommandParam* given = order.FindParam("default");
    const CVariant* value = given ? given->GetValue() : nullptr;
    // A "default" that is missing or not a string gives way to the name already in the play.
    const std::string fallback = value && value->GetCode() == kTypeString ? value->GetString() : name;
    CPlayerNameDialog dialog(fallback, fallback);
    if (dialog.Run() == IDOK) name = dialog.GetName();
}

const CModuleMap* CGameTitleStage::GetModuleMap() const { return &GetGameBuiltins(); }

CStageBase* CreateGameTitleStage() { return new (std::nothrow) CGameTitleStage(RequireTitleScript()); }
