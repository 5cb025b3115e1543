#include "game/scenes/CSelectBonusScene.h"

#include "core/EngineMessages.h"
#include "decor/CDecor.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneDialogs.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "platform/WindowMessages.h"
#include "script/runtime/ShareVariables.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {
const CPath kBonusScript("ZELSysMain\\Script\\SelectBonus.txt");
constexpr int32_t kSpeedUp = 32;
constexpr int32_t kWheelNotch = 120;
} // namespace

int32_t CountBonusPages(int64_t count) {
    if (count <= 0) return 0;
    const int64_t pages = (count + CSelectBonusScene::kPerPage - 1) / CSelectBonusScene::kPerPage;
    return static_cast<int32_t>(std::min<int64_t>(pages, std::numeric_limits<int32_t>::max()));
}

CSelectBonusScene::CSelectBonusScene() : CGameScene(kBonusScript, CCommand("Main")) {
    if (HasGameData()) {
        m_pageCount = CountBonusPages(static_cast<int64_t>(GetGameData().GetDefinitions().successions.size()));
    }
}

CStageBase* CSelectBonusScene::Clone() const { return new (std::nothrow) CSelectBonusScene(); }

void CSelectBonusScene::Start() {
    SetStartMode(kOpening);
    RunFunction(GetPath(), CCommand("Begin"));
}

void CSelectBonusScene::UpdateFrame(uint32_t elapsedMs) {
    if (GetCurrentMode() != kSelection && IsSpeedUpHeld()) elapsedMs *= kSpeedUp;
    CGameScene::UpdateFrame(elapsedMs);
    if (!IsStopped()) return;
    if (GetCurrentMode() == kOpening) ChangeModeNow(kIntroduction);
    else if (GetCurrentMode() == kIntroduction) ChangeModeNow(kSelection);
}

void CSelectBonusScene::EnterMode(int32_t mode) {
    switch (mode) {
    case kIntroduction: {
        CCommand demo("Demo");
        demo.AddIntParam("page", m_page);
        demo.AddIntParam("total", m_pageCount);
        RunFunction(GetPath(), demo);
        return;
    }
    case kSelection: RunFunction(GetPath(), CCommand("Main")); return;
    case kCaution: RunFunction(GetPath(), CCommand("Caution")); return;
    case kStart: {
        if (CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr) {
            // The play starts fresh, but the hero keeps the name the player
            // gave it on this screen.
            const std::string name = user->current.play.player.name;
            const CStorySource source{&GetGameData().GetDefinitions(), &GetPersistentDeclarations()};
            user->current.Reset(&user->share, &source);
            user->current.play.player.name = name;
        }
        CMapSceneFactory* factory = GetMapSceneFactory();
        CStage* map = factory ? factory->CreateMapScene(*this) : nullptr;
        if (!map) {
            TraceScene("SelectBonus: no map scene");
            return;
        }
        ReplaceByScene(map);
        return;
    }
    case kExit: ReplaceByScene(new (std::nothrow) CTitleScene(false)); return;
    default: return;
    }
}

void CSelectBonusScene::ExecuteSystemOrder(const CCommand& order) {
    const std::string& name = order.GetName();
    const int32_t mode = GetCurrentMode();
    if (name == "Page") {
        TraceRequest(*this, order);
        int32_t page = m_page;
        GetParams(order, {ParamInt("page", page), ParamEnd()});
        // A page the scene does not count is not taken.
        if (page >= 0 && page < m_pageCount) m_page = page;
        return;
    }
    // The opening asks the hero's name: the box cancelled (Escape), the new
    // game is not begun and the scene leaves for the title as the frame's
    // update ends (the script that asked is not stopped under its feet).
    if (mode == kOpening && name == "InputPlayerName") {
        CGameScene::ExecuteSystemOrder(order);
        const CVariant& answer = GetSystemResult();
        if (answer.GetCode() == kTypeBool && !answer.GetBool()) ExecuteSystemOrder(CCommand("exit"));
        return;
    }
    if (mode == kOpening && name == "exit") {
        if (DeferDuringUpdate(order)) return;
        TraceRequest(*this, order);
        ChangeModeByName(kExit, "Exit");
        return;
    }
    if (mode == kSelection || mode == kCaution) {
        static const struct {
            const char* name;
            int32_t mode;
            const char* transition;
        } kOrders[] = {{"start", kStart, "Start"}, {"main", kSelection, "Main"}, {"caution", kCaution, "Caution"},
                       {"exit", kExit, "Exit"}};
        for (const auto& entry : kOrders) {
            if (name != entry.name) continue;
            // The caution page leads only back or on.
            if (mode == kCaution && entry.mode != kStart && entry.mode != kSelection) break;
            if (DeferDuringUpdate(order)) return;
            TraceRequest(*this, order);
            ChangeModeByName(entry.mode, entry.transition);
            return;
        }
    }
    CGameScene::ExecuteSystemOrder(order);
}

// The caution page holds the keys on its two buttons: the rows and the
// strip behind it take no Enter while it asks.
void CSelectBonusScene::GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const {
    (void)fence;
    if (mode == kCaution) scope = "caution";
}

int32_t CSelectBonusScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    // Esc and the right button press the page's 戻る, as the map's and the
    // battle's pages press theirs: its click, its sound and its order, the
    // way the mouse goes back. On the caution page that is back to the
    // selection; on the selection, back to the title (Esc did nothing
    // there).
    const bool back =
        message == WM_RBUTTONDOWN || (message == WM_KEY_PRESSED && static_cast<int32_t>(wParam) == kVkEscape);
    if (back && (GetCurrentMode() == kCaution || GetCurrentMode() == kSelection)) {
        PressDecorButton(*this, GetCurrentMode() == kCaution ? "caution/Row/Back" : "Actions/Exit");
        return 1;
    }
    if (GetCurrentMode() == kCaution) return 0;
    if (message != WM_MOUSEWHEEL || GetCurrentMode() != kSelection) return 0;
    const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch;
    if (notches < 0) StepPage(1);
    else if (notches > 0) StepPage(-1);
    return 1;
}

void CSelectBonusScene::StepPage(int32_t step) {
    if (m_pageCount <= 0) return;
    int32_t page = m_page + step;
    if (page < 0) page = m_pageCount - 1;
    else if (page >= m_pageCount) page = 0;
    if (page == m_page) return;
    m_page = page;
    const std::string path = "Page/" + std::to_string(page);
    CCommand push("ButtonPush");
    TraceDecorCommand(*this, path, push);
    GetRoot().SendCommandByPath(path, push);
}
