/*
 * Runs the title as a chain of modes: logo, demo, long title, menu, and from the menu a new game,
 * a called screen or the end of the program. UpdateFrame moves the opening on when a script
 * function has stopped; HandleInput turns the player's input into orders, ExecuteSystemOrder turns
 * orders into mode changes, and EnterMode does the work of the mode entered. Called screens come
 * from a table of factories and report back through OnChildResult. The share data's titleSeen, set
 * when the menu starts, decides whether the opening can be skipped.
 */
#include "game/scenes/CTitleScene.h"

#include "core/MainWindowLink.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CSelectBonusScene.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"
#include "core/EngineMessages.h"
#include "script/runtime/ShareVariables.h"
#include "stage/CTitleStage.h"

#include <new>

namespace {

const CPath kTitleScript("ZELSysMain\\Script\\Title.txt");
constexpr int32_t kSpeedUp = 32;
constexpr int32_t kKeyControl = 17;
constexpr int32_t kWheelNotch = 120;

// One slot for each kind below kCount, null until a factory is installed; kCount itself must not
// be used as an index.
CalledSceneFactory g_called[static_cast<int>(ECalledScene::kCount)] = {};

// Null while there is no game data or no user data in it, so callers have to test the result.
CShareData* FindShare() {
    CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
    return user ? &user->share : nullptr;
}

// 終了 asks first when the game's settings ask before ending (as the
// system menus of the map, the battle and the story do).
bool AsksBeforeEnding() {
    const CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
    return user && user->config.IsCautionEndGame;
}

} // namespace

void SetCalledSceneFactory(ECalledScene kind, CalledSceneFactory factory) {
    g_called[static_cast<int>(kind)] = factory;
}

CalledSceneFactory GetCalledSceneFactory(ECalledScene kind) { return g_called[static_cast<int>(kind)]; }

bool IsTitleReached() {
    const CShareData* share = FindShare();
    return share && share->titleSeen;
}

CTitleScene::CTitleScene(bool opening) : CGameScene(kTitleScript, CCommand("Main")), m_opening(opening) {}

CStageBase* CTitleScene::Clone() const { return new (std::nothrow) CTitleScene(m_opening); }

// The short title runs in the mode kTitleLong too, so its end leads to the menu by the same switch
// in UpdateFrame; afterwards only m_opening tells the two apart.
void CTitleScene::Start() {
    m_skipAllowed = true;
    SetStartMode(m_opening ? kLogo : kTitleLong);
    RunFunction(GetPath(), CCommand(m_opening ? "Logo" : "TitleShort"));
}

void CTitleScene::UpdateFrame(uint32_t elapsedMs) {
    const int32_t mode = GetCurrentMode();
    // Scaling the elapsed time makes a frame of 16 ms count as 512 ms. The menu is left out and
    // keeps its normal speed.
    if (mode != kMenu && IsSpeedUpHeld()) elapsedMs *= kSpeedUp;
    CGameScene::UpdateFrame(elapsedMs);
    if (!IsStopped()) return;
    // The mode is read again because the base's update may have changed it. A mode without a case
    // stays when its function stops: the menu waits for an order.
    switch (GetCurrentMode()) {
    case kLogo: ChangeModeNow(kDemo); break;
    case kDemo: ChangeModeNow(kTitleLong); break;
    case kTitleLong: ChangeModeNow(kMenu); break;
    default: break;
    }
}

void CTitleScene::RunSceneFunction(const char* name) {
    StopSceneScript();
    RunFunction(GetPath(), CCommand(name));
}

void CTitleScene::EnterMode(int32_t mode) {
    switch (mode) {
    case kDemo: RunSceneFunction("Demo"); return;
    case kTitleLong: RunSceneFunction("TitleLong"); return;
    case kMenu:
        // Back from the question: the flag is used up here, so the next entry into the menu starts
        // TitleMain again.
        if (m_menuUnderQuestion) {
            m_menuUnderQuestion = false;
            return;
        }
        // Set as the menu is entered, before its function runs, so from here on Next may skip the
        // opening.
        if (CShareData* share = FindShare()) share->titleSeen = true;
        RunSceneFunction("TitleMain");
        return;
    case kNewGame: {
        // The current play is reset before the bonus scene takes over. Without user data only the
        // reset is left out; the scene still changes.
        if (CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr) {
            const CStorySource source{&GetGameData().GetDefinitions(), &GetPersistentDeclarations()};
            user->current.Reset(&user->share, &source);
        }
        ReplaceByScene(new (std::nothrow) CSelectBonusScene());
        return;
    }
    case kLoad: CallScene(ECalledScene::kLoad, true, "ReturnLoad"); return;
    case kGallery: CallScene(ECalledScene::kGallery, false, "ReturnGallery"); return;
    case kConfig: CallScene(ECalledScene::kConfig, true, "ReturnConfig"); return;
    case kExit:
        TraceScene("Title posts the close");
        if (CMainWindowLink* window = GetMainWindowLink()) window->PostMessage(WM_CLOSE, 0, 0);
        return;
    default: return;
    }
}

// The factory gets a capture only when asked for one, so the gallery gets null. A missing factory
// and a factory that builds nothing end alike, with the menu entered through `back`.
void CTitleScene::CallScene(ECalledScene kind, bool capture, const char* back) {
    CalledSceneFactory factory = g_called[static_cast<int>(kind)];
    CStage* scene = factory ? factory(*this, capture ? CaptureScreen() : nullptr) : nullptr;
    if (!scene) {
        // Without its screen the menu comes back at once.
        TraceScene("Title: no scene to call");
        ChangeModeByName(kMenu, back);
        return;
    }
    PushScene(scene);
}

void CTitleScene::ExecuteSystemOrder(const CCommand& order) {
    const std::string& name = order.GetName();
    if (name == "NoSkip") {
        TraceRequest(*this, order);
        m_skipAllowed = false;
        return;
    }
    if (name == "ExecuteScript") {
        TraceRequest(*this, order);
        if (CStageBase* scene = MakeScriptScene(order); scene && GetManager()) (void)GetManager()->PushStage(scene);
        return;
    }
    const int32_t mode = GetCurrentMode();
    if (name == "Next" && mode >= kLogo && mode <= kTitleLong) {
        if (DeferDuringUpdate(order)) return;
        TraceRequest(*this, order);
        // A refused skip ends here and is not passed on to the base.
        if (!IsTitleReached() || !m_skipAllowed) return;
        if (mode == kTitleLong && !m_opening) return; // the short title cannot be skipped
        StopSceneScript();
        static const char* const kSkips[] = {"SkipLogo", "SkipDemo", "SkipReady"};
        // In kDemo the index is 102 - 101 = 1, which picks "SkipDemo", and the next mode is 103,
        // kTitleLong. The table must keep the order of the mode numbers.
        ChangeModeByName(mode + 1, kSkips[mode - kLogo]);
        return;
    }
    // Has to stand before the menu's table below, whose own "Exit" goes to kExit without asking.
    if (mode == kMenu && name == "Exit" && AsksBeforeEnding()) {
        if (DeferDuringUpdate(order)) return;
        TraceRequest(*this, order);
        // The menu's script goes on under the question and hears its
        // answer.
        m_menuUnderQuestion = true;
        PushModeByName(kExitAsk, "ExitAsk");
        return;
    }
    if (mode == kExitAsk && (name == "Yes" || name == "No")) {
        if (DeferDuringUpdate(order)) return;
        TraceRequest(*this, order);
        if (name == "No") {
            PopModeByName("ExitCancel");
            return;
        }
        // Yes gives the menu up, so the flag is dropped and the script still running under the
        // question is stopped; No needs both left as they are when the mode is popped.
        m_menuUnderQuestion = false;
        StopSceneScript();
        ChangeModeByName(kExit, "Exit");
        return;
    }
    if (mode == kMenu) {
        static const struct {
            const char* name;
            int32_t mode;
        } kMenuOrders[] = {{"Start", kNewGame}, {"Load", kLoad}, {"Gallery", kGallery}, {"Config", kConfig},
                           {"Exit", kExit}};
        for (const auto& entry : kMenuOrders) {
            if (name != entry.name) continue;
            // Tested before anything changes, so a deferred order leaves the script and the mode
            // as they were.
            if (DeferDuringUpdate(order)) return;
            TraceRequest(*this, order);
            StopSceneScript();
            ChangeModeByName(entry.mode, entry.name);
            return;
        }
    }
    CGameScene::ExecuteSystemOrder(order);
}

void CTitleScene::OnChildResult(const std::string& result) {
    if (result == "Load") {
        // A load the map cannot take leaves the title at its menu rather
        // than in the load mode with no screen above it.
        const EMapEntry entry = EnterMapScene(*this);
        if (entry == EMapEntry::kNoMap || entry == EMapEntry::kRefused) ChangeModeByName(kMenu, "ReturnLoad");
        return;
    }
    // For other results the current mode tells which called screen has returned, and so which name
    // the menu is entered by.
    switch (GetCurrentMode()) {
    case kLoad: ChangeModeByName(kMenu, "ReturnLoad"); return;
    case kGallery: ChangeModeByName(kMenu, "ReturnGallery"); return;
    case kConfig: ChangeModeByName(kMenu, "ReturnConfig"); return;
    default: return;
    }
}

int32_t CTitleScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base sees the input first: a click it takes is neither remembered nor compared below.
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    const int32_t mode = GetCurrentMode();
    // A player clicking through the opening (skippable or not) clicks once
    // more as the menu comes up, at the same place: ギャラリー stands in
    // the middle of the screen and took that click. A menu click counts
    // once the pointer has moved since the opening's last click.
    const bool opening = mode >= kLogo && mode <= kTitleLong;
    const bool sameSpot = PointX(lParam) == m_skipClickX && PointY(lParam) == m_skipClickY;
    if (message == WM_LBUTTONDOWN && opening) {
        // After a click at (640, 360) in the opening, a menu click at (640, 360) is taken and does
        // nothing. A move to (641, 360) ends this, and so does a menu click elsewhere, which then
        // goes on unhandled.
        m_skipClickRests = true;
        m_skipClickX = PointX(lParam);
        m_skipClickY = PointY(lParam);
    } else if (message == WM_MOUSEMOVE && !sameSpot) {
        m_skipClickRests = false;
    } else if (message == WM_LBUTTONDOWN && mode == kMenu && m_skipClickRests) {
        if (sameSpot) {
            TraceScene("Title: a click where the opening was clicked presses nothing");
            return 1;
        }
        m_skipClickRests = false;
    }
    if (mode == kExitAsk) {
        // Esc and the right button answer いいえ, as they leave the other
        // screens.
        const bool back = message == WM_RBUTTONDOWN ||
                          (message == WM_KEY_PRESSED && static_cast<int32_t>(wParam) == kVkEscape);
        if (!back) return 0;
        ExecuteSystemOrder(CCommand("No"));
        return 1;
    }
    if (mode < kLogo || mode > kTitleLong) return 0;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: ExecuteSystemOrder(CCommand("Next")); return 1;
    case WM_MOUSEWHEEL:
        // The signed 16-bit cast lets both directions count: 0xFF88 is -120 and gives -1, which
        // skips. A turn of 60 gives 0 and does not, though the message is still taken.
        if (static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch != 0) ExecuteSystemOrder(CCommand("Next"));
        return 1;
    case WM_KEY_PRESSED:
        // Holding Ctrl speeds the opening up, so it must not skip it as other keys do.
        if (static_cast<int32_t>(wParam) != kKeyControl) ExecuteSystemOrder(CCommand("Next"));
        return 1;
    default: return 0;
    }
}

CStageBase* CreateTitleScene() {
    (void)RequireTitleScript();
    return new (std::nothrow) CTitleScene(true);
}
