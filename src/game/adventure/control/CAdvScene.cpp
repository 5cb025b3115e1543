#include "game/adventure/control/CAdvScene.h"

#include "core/EngineMessages.h"
#include "engine/CStageManager.h"
#include "game/api/GameModule.h"
#include "graphics/image/CImage.h"
#include "script/runtime/BuiltinRegistry.h"
#include "widget/CSubStage.h"

#include <utility>

CAdvScene::CAdvScene(const CPath& script, std::unique_ptr<CImage> image, int32_t playerKind, const CCommand& entry)
    : CGameScene(CPath(), entry) {
    SetStory(playerKind, script, entry, std::move(image));
}

CAdvScene::~CAdvScene() { m_player.reset(); }

CAdvAutoState& CAdvScene::SharedAutoState() {
    static CAdvAutoState state;
    return state;
}

const CModuleMap* CAdvScene::GetSceneModule() const { return &GetAdvSceneModules(&GetGameBuiltins()); }

void CAdvScene::Start() {
    MakePlayer(m_playerKind, 250);
    ResetControl();
    StartStory(345);
}

void CAdvScene::ResetState() {
    m_image.reset();
    CGameScene::ResetState();
    m_player.reset();
}

void CAdvScene::UpdateFrame(uint32_t elapsedMs) {
    RunPostedRequests();
    CGameScene::UpdateFrame(elapsedMs);
    StepPanel(elapsedMs);
    // The scene has no once-guard: a story without an exit ends it at once.
    if (!finishAtOnce && !exitThroughScript) m_advEndSent = false;
    TestEnd();
    EndIfAsked();
}

void CAdvScene::EndIfAsked() {
    if (!m_endPending) return;
    m_endPending = false;
    // The manager disposes of the scene: nothing of it may run after this.
    if (CStageManager* manager = GetManager()) (void)manager->PopStage("AdvEnd");
}

void CAdvScene::ExecuteSystemOrder(const CCommand& order) {
    if (!HandleRequest(order)) CGameScene::ExecuteSystemOrder(order);
}

void CAdvScene::OnChildResult(const std::string& result) { OnSystemSceneClosed(result); }

int32_t CAdvScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    // Moves and the configuration's change are seen before the controls.
    if (message == WM_CONFIG_CHANGED || message == 0x0200 || message == 0x00A0 || message == 0x0006 ||
        message == 0x001C || message == 0x0086) {
        (void)HandleMessage(message, wParam, lParam);
    }
    return 0;
}

int32_t CAdvScene::HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONFIG_CHANGED) return 0;
    return HandleMessage(message, wParam, lParam);
}
