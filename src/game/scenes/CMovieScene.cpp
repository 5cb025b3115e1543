#include "game/scenes/CMovieScene.h"

#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "core/MainWindowLink.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CScriptThread.h"

#include <new>

namespace {
constexpr int32_t kKeyControl = 17;
constexpr int32_t kWheelNotch = 120;

bool IsWindowActive() {
    const CMainWindowLink* window = GetMainWindowLink();
    return window && window->IsActive();
}
} // namespace

CMovieScene::CMovieScene(const CCommand& call, const CPath& scriptPath) : CGameScene(scriptPath, call) {}

CStageBase* CMovieScene::Clone() const {
    auto* copy = new (std::nothrow) CMovieScene(GetCall(), GetPath());
    if (copy) {
        copy->skipAllowed = skipAllowed;
        copy->speedUpAllowed = speedUpAllowed;
    }
    return copy;
}

void CMovieScene::Enter(CStageManager& manager) {
    CGameScene::Enter(manager); // runs the entry function up to its first wait
    ForceChangeModeNow(kStarting);
    ChangeModeNow(kPlaying);
}

void CMovieScene::UpdateFrame(uint32_t elapsedMs) {
    if (speedUpAllowed && GetCurrentMode() == kPlaying && IsWindowActive() && IsKeyDownWhileActive(kKeyControl)) {
        elapsedMs *= kSpeedUpFactor;
    }
    CGameScene::UpdateFrame(elapsedMs);
    const int32_t mode = GetCurrentMode();
    if (mode == kEnding || mode == kChanging) return;
    if (IsStopped()) ChangeModeNow(kEnding);
}

void CMovieScene::EnterMode(int32_t mode) {
    if (mode == kEnding) ReturnToCaller("");
}

int32_t CMovieScene::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::OnMessage(window, message, wParam, lParam)) return taken;
    return HandleInputLate(message, wParam) ? 1 : 0;
}

bool CMovieScene::HandleInputLate(UINT message, WPARAM wParam) {
    if (!skipAllowed || GetCurrentMode() != kPlaying) return false;
    switch (message) {
    case WM_MOUSEWHEEL: {
        const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch;
        if (notches != 0) Skip();
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: Skip(); return true;
    case WM_KEY_PRESSED:
        if (!(speedUpAllowed && static_cast<int32_t>(wParam) == kKeyControl)) Skip();
        return true;
    default: return false;
    }
}

void CMovieScene::Skip() {
    if (GetStageClock() < kMinimumTimeBeforeSkip) return;
    EndWait(CVariant());
    StopScript();
    GetThreadList().DeleteAll();
    ChangeModeByName(kEnding, "Skip");
}
