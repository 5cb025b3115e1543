/*
 * Plays the entry function of a script as a sequence that ends by itself or by a skip. UpdateFrame
 * watches for the script to stop and then enters mode 102, where EnterMode hands m_result to the
 * caller. A skip stores its result first, stops the script and reaches the same mode through
 * "Skip", so both ends share one exit.
 */
#include "game/scenes/CMovieScene.h"

#include "core/EngineMessages.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CScriptThread.h"

#include <new>

namespace {
constexpr int32_t kKeyControl = 17;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kWheelNotch = 120;
} // namespace

CMovieScene::CMovieScene(const CCommand& call, const CPath& scriptPath) : CGameScene(scriptPath, call) {
    SetSharesScripts(false);
}

CStageBase* CMovieScene::Clone() const {
    auto* copy = new (std::nothrow) CMovieScene(GetCall(), GetPath());
    if (copy) {
        copy->skipAllowed = skipAllowed;
        copy->speedUpAllowed = speedUpAllowed;
    }
    return copy;
}

void CMovieScene::Start() {
    // The entry function has run up to its first wait.
    SetStartMode(kStarting);
    ChangeModeNow(kPlaying);
}

void CMovieScene::UpdateFrame(uint32_t elapsedMs) {
    if (speedUpAllowed && GetCurrentMode() == kPlaying && IsSpeedUpHeld()) elapsedMs *= kSpeedUpFactor;
    CGameScene::UpdateFrame(elapsedMs);
    const int32_t mode = GetCurrentMode();
    // A skip has stopped the script itself, so a stopped script counts as the natural end only
    // outside a change.
    if (mode == kEnding || mode == kChanging) return;
    if (IsStopped()) ChangeModeNow(kEnding);
}

void CMovieScene::EnterMode(int32_t mode) {
    if (mode == kEnding) ReturnToCaller(m_result);
}

int32_t CMovieScene::HandleInputLate(UINT message, WPARAM wParam, LPARAM) {
    if (!skipAllowed || GetCurrentMode() != kPlaying) return 0;
    switch (message) {
    case WM_MOUSEWHEEL: {
        // The division truncates toward zero: a delta of 60 gives 0 and skips nothing, -240 gives
        // -2.
        const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch;
        if (notches != 0) Skip("");
        return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN: Skip(""); return 1;
    // The ways back everywhere else: the caller hears that the player
    // turned away rather than only hurried on.
    case WM_RBUTTONDOWN: Skip(kCancelResult); return 1;
    case WM_KEY_PRESSED: {
        const auto key = static_cast<int32_t>(wParam);
        if (key == kKeyEscape) {
            Skip(kCancelResult);
        } else if (!(speedUpAllowed && key == kKeyControl)) {
            Skip("");
        }
        return 1;
    }
    default: return 0;
    }
}

void CMovieScene::Skip(const char* result) {
    // Input that comes too early is dropped here, though HandleInputLate still reports it as
    // taken.
    if (GetStageClock() < kMinimumTimeBeforeSkip) return;
    m_result = result;
    StopSceneScript();
    ChangeModeByName(kEnding, "Skip");
}
