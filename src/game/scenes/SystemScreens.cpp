/*
 * Opens the save, configuration and backlog screens over a calling scene and brings the caller's
 * menu back afterwards. Each open captures the caller's screen and pushes a new stage that takes
 * over the capture; the matching return function pops the caller's mode by name.
 * InstallSystemScreens registers makers for the load, save and configuration screens, and
 * OpenLoadScene gets its screen through that registration. The backlog's maker is kept apart in
 * g_backLog and set from outside.
 */
#include "game/scenes/SystemScreens.h"

#include "core/MainWindowLink.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CConfigScene.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/CSaveLoadScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"

#include <new>

namespace {

BackLogSceneFactory g_backLog = nullptr;

CStage* MakeLoadScreen(CGameScene&, std::unique_ptr<CImage> capture) {
    return new (std::nothrow) CSaveLoadScene(std::move(capture), false);
}

// The map's system menu has made the thumbnail before it calls this.
CStage* MakeSaveScreen(CGameScene&, std::unique_ptr<CImage> capture) {
    return new (std::nothrow) CSaveLoadScene(std::move(capture), true);
}

CStage* MakeConfigScreen(CGameScene&, std::unique_ptr<CImage> capture) {
    return new (std::nothrow) CConfigScene(std::move(capture));
}

} // namespace

void AttachOldVision(CStage& scene, std::unique_ptr<CImage> picture) {
    if (picture) {
        auto* image = new CDecorImage(0, 0, 0, CPath(), 1, false);
        scene.GetRoot().AddChild("OldVision", image);
        image->AttachImage(std::move(picture));
        image->Show();
        return;
    }
    scene.AttachToRoot("OldVision", new CDecorColor(0, 0, 1000, 1280, 720, 0xFFFFFFFFu, 1));
}

std::unique_ptr<CImage> CopyPicture(const CImage* picture) {
    if (!picture) return nullptr;
    auto copy = std::make_unique<CImage>();
    // CopyFrom gives non-zero on failure, and the unfinished copy is freed on return.
    if (copy->CopyFrom(*picture) != 0) return nullptr;
    return copy;
}

bool IsLeaveKey(int32_t key, ELeaveKeys set) {
    if (key == kVkBackspace || key == kVkEscape || key == kVkInsert || key == kVkDelete || key == kVkApps ||
        (key >= kVkF1 && key <= kVkF12)) {
        return true;
    }
    // The sets widen step by step: the keys above count for all three, End and Home for the other
    // two, and the last group only for kConfigMain, so Enter gives false for kSaveLoad.
    if (set == ELeaveKeys::kVoiceMenu) return false;
    if (key == kVkEnd || key == kVkHome) return true;
    return set == ELeaveKeys::kConfigMain &&
           (key == kVkEnter || key == kVkSpace || key == kVkPageUp || key == kVkPageDown);
}

void ExitGame(CGameScene& scene) {
    TraceScene(TraceSceneName(scene) + " posts the close");
    // The close is only posted, so this returns to the scene, which goes on until the message is
    // handled; without a window link nothing is sent.
    if (CMainWindowLink* window = GetMainWindowLink()) window->PostMessage(WM_CLOSE, 0, 0);
}

void OpenSaveScreen(CGameScene& scene) {
    // Without game data or user records the thumbnail step is left out and the save screen still
    // opens. HasGameData is asked first so that GetGameData is not called with nothing installed.
    if (CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr) {
        MakeThumbnailWithout(scene.GetRoot(), {"SystemMenu", "SystemShade"}, user->current.thumbnail,
                             kThumbnailWidth, kThumbnailHeight);
    }
    scene.PushScene(new (std::nothrow) CSaveLoadScene(scene.CaptureScreen(), true));
}

void OpenBackLog(CGameScene& scene) {
    if (!g_backLog) {
        TraceScene(TraceSceneName(scene) + ": no backlog to open");
        return;
    }
    scene.PushScene(g_backLog(scene, scene.CaptureScreen()));
}

void OpenConfigScreen(CGameScene& scene) { scene.PushScene(new (std::nothrow) CConfigScene(scene.CaptureScreen())); }

void ReturnFromSave(CGameScene& scene) { scene.PopModeByName("Action_System_SaveEnd"); }
void ReturnFromBackLog(CGameScene& scene) { scene.PopModeByName("Action_System_BackLogEnd"); }
void ReturnFromConfig(CGameScene& scene) { scene.PopModeByName("Action_System_ConfigEnd"); }

void SetBackLogSceneFactory(BackLogSceneFactory factory) { g_backLog = factory; }
BackLogSceneFactory GetBackLogSceneFactory() { return g_backLog; }

void InstallSystemScreens() {
    SetCalledSceneFactory(ECalledScene::kLoad, MakeLoadScreen);
    SetCalledSceneFactory(ECalledScene::kSave, MakeSaveScreen);
    SetCalledSceneFactory(ECalledScene::kConfig, MakeConfigScreen);
}
