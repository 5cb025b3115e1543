/*
 * Shared input steps for scene dialogs: button presses sent by decor path, the cancel of a caution
 * box, the load screen's call and return, and wheel steps between menu targets.
 * HandleCautionDialogInput turns a mouse, wheel or key message into a key-map action, and
 * PressCautionNo presses the button for it. Decor paths joined by '/' tie the parts together:
 * IsDecorUnder decides both which clicks belong to the box and which target the mouse is on.
 */
#include "game/scenes/SceneDialogs.h"

#include "core/CMouseHook.h"
#include "core/Saturate.h"
#include "decor/CDecor.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/SceneTrace.h"
#include "graphics/draw/CDrawState.h"
#include "script/value/CCommand.h"

#include <algorithm>

void PressDecorButton(CGameScene& scene, const std::string& path) {
    TraceDecorCommand(scene, path, CCommand("ButtonPush"));
    SendButtonPushByPath(scene, path);
}

bool PressCautionNo(CGameScene& scene, int32_t action) {
    if (action == 0) return false;
    PressDecorButton(scene, "Caution/Back/No");
    return true;
}

bool IsDecorUnder(const std::string& name, const std::string& decor) {
    // The character after the prefix must be '/', so "Caution/Back" lies below "Caution" while
    // "Caution2" does not. The size test comes first and keeps that index inside the name.
    return name == decor || (name.size() > decor.size() && name.compare(0, decor.size(), decor) == 0 &&
                             name[decor.size()] == '/');
}

bool IsClickOnDecor(CGameScene& scene, LPARAM lParam, const std::string& decor) {
    std::string name;
    return scene.HitTestAt(0, name, PointX(lParam), PointY(lParam)) && IsDecorUnder(name, decor);
}

int32_t HandleCautionDialogInput(CGameScene& scene, UINT message, WPARAM wParam, LPARAM lParam) {
    CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
    if (!user) return 0;
    const CKeyMap& keys = user->keyMap;
    int32_t action = 0;
    switch (message) {
    case WM_LBUTTONDOWN:
        if (IsClickOnDecor(scene, lParam, "Caution")) return 0;
        action = keys.entries[0];
        break;
    case WM_MBUTTONDOWN: action = keys.entries[1]; break;
    case WM_RBUTTONDOWN: action = keys.entries[2]; break;
    case WM_MOUSEWHEEL: {
        // The high word is a signed distance, 120 for one notch, so it goes through int16_t before
        // the division: 0xFF88 becomes -120 and gives -1. A turn of 60 gives 0 and is not taken.
        const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / 120;
        if (notches == 0) return 0;
        action = keys.entries[notches > 0 ? 3 : 4];
        break;
    }
    case WM_APP + 10: {
        // The keys that move and press the lit button stay with it, so a
        // player on the keys can answer はい too.
        const auto key = static_cast<int32_t>(wParam);
        if (key == 9 || key == 13 || key == 32 || (key >= 37 && key <= 40)) return 0;
        action = keys.GetAction(key);
        break;
    }
    default: return 0;
    }
    return PressCautionNo(scene, action) ? 1 : 0;
}

void OpenLoadScene(CGameScene& scene) {
    CalledSceneFactory factory = GetCalledSceneFactory(ECalledScene::kLoad);
    CStage* screen = factory ? factory(scene, scene.CaptureScreen()) : nullptr;
    if (!screen) {
        TraceScene(TraceSceneName(scene) + ": no load screen to call");
        ReturnFromLoadScene(scene);
        return;
    }
    scene.PushScene(screen);
}

void ReturnFromLoadScene(CGameScene& scene) { scene.PopModeByName("Action_System_LoadEnd"); }

void WarpSceneCursor(CGameScene& scene, double x, double y) {
    const CIntPoint point{SaturateToInt32(x), SaturateToInt32(y)};
    (void)SetCursorPosInWindow(point);
    scene.RefreshMouseAt(point.x, point.y);
    TraceScene(TraceSceneName(scene) + " cursor " + std::to_string(point.x) + "," + std::to_string(point.y));
}

bool MoveCursorOverTargets(CGameScene& scene, const std::vector<std::string>& targets, bool up, bool wrap,
                           bool atOrigin, double offset) {
    if (targets.empty()) return false;
    const std::string under = scene.GetDecorNameAtMouse(false);
    const int64_t count = static_cast<int64_t>(targets.size());
    int64_t index = -1;
    for (int64_t i = 0; i < count && index < 0; ++i) {
        // The first match in list order wins, and index stays -1 when nothing matches.
        if (!under.empty() && IsDecorUnder(under, targets[static_cast<size_t>(i)])) index = i;
    }
    int64_t next = 0;
    // In next, -1 means stay. With three targets and the mouse on the last, index 2, a step down
    // finds 3 < 3 false and gives 0 with wrap, otherwise -1; a step up gives 1.
    if (index < 0) next = up ? count - 1 : 0;
    else if (up) next = index > 0 ? index - 1 : (wrap ? count - 1 : -1);
    else next = index + 1 < count ? index + 1 : (wrap ? 0 : -1);
    if (next < 0) return false;
    CDecor* decor = scene.GetRoot().FindByPath(targets[static_cast<size_t>(next)]);
    if (!decor) return false;
    double x = 0.0, y = 0.0;
    if (atOrigin) {
        decor->GetGlobalOrigin(x, y);
    } else {
        // x and y are still 0 here, so transforming them leaves just the translation.
        CDrawState state;
        decor->GetGlobalTransform(state);
        state.TransformPoint(x, y);
    }
    WarpSceneCursor(scene, x + offset, y + offset);
    return true;
}
