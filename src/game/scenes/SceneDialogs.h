#pragma once
#include "platform/WindowMessages.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameScene;

// What the map's and the battle's dialogs, system menus and wheel
// navigation share.

// Pushes the button at `path` under the scene's root ("ButtonPush"), named
// in the scene's trace.
void PressDecorButton(CGameScene& scene, const std::string& path);
// A key-map action that is not 0 presses "Caution/Back/No" (the script
// answers "No"): true then, the input taken.
bool PressCautionNo(CGameScene& scene, int32_t action);
// Input while a caution dialog is up: a left click inside the decor
// "Caution" is the dialog's own; any other button, a wheel turn or a key
// with an assigned key-map action cancels it, but Enter, Space, Tab and
// the arrows, which go to the lit button. Non-zero when taken.
int32_t HandleCautionDialogInput(CGameScene& scene, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the click's point (signed off-screen pixels, negative ones kept)
// hits the decor `decor` or one below it.
bool IsClickOnDecor(CGameScene& scene, LPARAM lParam, const std::string& decor);
// Whether `name` is the decor `decor` or lies below it.
bool IsDecorUnder(const std::string& name, const std::string& decor);

// The load screen over `scene` with a capture of its screen; without one
// the scene's menu comes back at once (ReturnFromLoadScene).
void OpenLoadScene(CGameScene& scene);
// The load screen came back without loading: the menu's mode is popped
// through "Action_System_LoadEnd".
void ReturnFromLoadScene(CGameScene& scene);

// The wheel's navigation: the cursor moves to the next or previous of
// `targets` (decor paths) after the one under the mouse (the decor under the
// mouse or an ancestor of it); with none under the mouse up goes to the
// last and down to the first. Without `wrap` the ends stay put; with it
// they go round. The cursor lands on the target's global origin plus
// `offset` pixels (`atOrigin`) or on its global transform's translation.
// False when it did not move.
bool MoveCursorOverTargets(CGameScene& scene, const std::vector<std::string>& targets, bool up, bool wrap,
                           bool atOrigin, double offset);
// The cursor to an off-screen point: the desktop's cursor where it may be
// moved, else the logical pointer; the scene's hit tests follow either way.
void WarpSceneCursor(CGameScene& scene, double x, double y);
