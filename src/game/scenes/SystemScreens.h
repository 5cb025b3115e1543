#pragma once
#include <cstdint>
#include <memory>

class CGameScene;
class CImage;
class CStage;

// What the system screens (save/load, configuration, backlog) and the
// scenes that call them share.

// The calling scene's screen behind a system screen: an Image decor
// "OldVision" showing `picture` (which it takes); without one, a white
// 1280 × 720 Color decor at depth 1000.
void AttachOldVision(CStage& scene, std::unique_ptr<CImage> picture);

// A copy of `picture` (null for none, or when it cannot be made): what a
// cloned screen starts from.
std::unique_ptr<CImage> CopyPicture(const CImage* picture);

// Virtual-key codes the screens' shortcuts use.
constexpr int32_t kVkBackspace = 0x08, kVkTab = 0x09, kVkEnter = 0x0D, kVkShift = 0x10, kVkEscape = 0x1B,
                  kVkSpace = 0x20, kVkPageUp = 0x21, kVkPageDown = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25,
                  kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkApps = 0x5D,
                  kVkF1 = 0x70, kVkF12 = 0x7B;
// The keys that leave or go back: Backspace, Esc, Insert, Delete, Apps and
// F1–F12 everywhere; the save/load screen adds End and Home; the
// configuration's main page adds Enter, Space, Page Up, Page Down, End and
// Home.
enum class ELeaveKeys { kVoiceMenu, kSaveLoad, kConfigMain };
bool IsLeaveKey(int32_t key, ELeaveKeys set);

// The actions the system menus of the map, the battle and the title share.
// Ends the program the way the window's close does (the 終了確認 caution
// as ever).
void ExitGame(CGameScene& scene);
// The save screen over `scene`: the play's thumbnail made without the
// decor "SystemMenu", the screen behind captured with it.
void OpenSaveScreen(CGameScene& scene);
// The backlog, built by the installed factory with a capture of the
// screen, pushed over `scene` (nothing without a factory).
void OpenBackLog(CGameScene& scene);
// The configuration screen with a capture of the screen, pushed.
void OpenConfigScreen(CGameScene& scene);
// Back from those screens into the caller's system menu: its mode stack
// popped through "Action_System_SaveEnd", "..._BackLogEnd", "..._ConfigEnd".
void ReturnFromSave(CGameScene& scene);
void ReturnFromBackLog(CGameScene& scene);
void ReturnFromConfig(CGameScene& scene);

// The backlog scene's maker; its issue installs the real one. Null
// uninstalls.
using BackLogSceneFactory = CStage* (*)(CGameScene& caller, std::unique_ptr<CImage> capture);
void SetBackLogSceneFactory(BackLogSceneFactory factory);
BackLogSceneFactory GetBackLogSceneFactory();

// The title's つづきから and 設定 open the save/load screen (to load) and
// the configuration screen.
void InstallSystemScreens();
