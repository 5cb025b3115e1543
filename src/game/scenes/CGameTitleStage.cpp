#include "game/scenes/CGameTitleStage.h"

#include "game/api/GameModule.h"
#include "game/scenes/CGameScene.h"

#include <new>

CGameTitleStage::CGameTitleStage(const CPath& scriptPath) : CTitleStage(scriptPath) {
    CGameScene::EnterLiveScene(*this);
}

CGameTitleStage::~CGameTitleStage() { CGameScene::LeaveLiveScene(); }

CStageBase* CGameTitleStage::Clone() const { return new (std::nothrow) CGameTitleStage(GetPath()); }

const CModuleMap* CGameTitleStage::GetModuleMap() const { return &GetGameBuiltins(); }

CStageBase* CreateGameTitleStage() { return new (std::nothrow) CGameTitleStage(RequireTitleScript()); }
