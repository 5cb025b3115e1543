// The reader's input by mode, the control panel's idle fade, quick save and
// load, the reserved auto save and the return of the system scenes.
#include "game/adventure/control/CAdvOwner.h"

#include "game/adventure/control/AdvControlData.h"
#include "core/CFile.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/adventure/player/CAdvPlayer.h"
#include "decor/commands/SubStageActions.h"
#include "graphics/draw/CDrawState.h"
#include "core/MainWindowLink.h"
#include "decor/CDecor.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"
#include "script/runtime/CScriptHost.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CConfigScene.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/CSaveLoadScene.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SystemScreens.h"
#include "script/runtime/ShareVariables.h"
#include "stage/CModeMachine.h"
#include "widget/CSubStage.h"

#include <memory>
#include <new>
#include <utility>

namespace {

// The file number fills the four digits, so number 1 gives ZELQuick0001.dat and ZELAuto0001.dat.
// QuickSaveExists and QuickLoad build the same names when they look for files, so a changed
// pattern no longer finds the old quick saves.
constexpr const char* kQuickPattern = "ZELQuick%04d.dat";
constexpr const char* kAutoPattern = "ZELAuto%04d.dat";
// Milliseconds, summed from the steps. The panel goes only once the sum is above the limit: at
// exactly 3000 it still stands.
constexpr int32_t kPanelIdleLimit = 3000;
constexpr int32_t kPanelHideMs = 500;
constexpr int32_t kPanelShowMs = 300;

constexpr UINT kWmMouseMove = 0x0200;
constexpr UINT kWmLeftDown = 513;
constexpr UINT kWmRightDown = 516;
constexpr UINT kWmMiddleDown = 519;
constexpr UINT kWmMouseWheel = 0x020A;
constexpr UINT kWmActivate = 0x0006;
constexpr UINT kWmActivateApp = 0x001C;
constexpr UINT kWmNcActivate = 0x0086;
constexpr UINT kWmNcMouseMove = 0x00A0;

// Whether the rest of a wheel message's high word is a turn away from the
// reader (down); the sign is all the control looks at.
bool WheelDown(uintptr_t wParam) { return static_cast<int16_t>((wParam >> 16) & 0xFFFF) < 0; }

} // namespace

// Goes with GetSourceFile() into the load error statement, both when the file does not read and
// when the map refuses the play.
int CAdvOwner::QuickLoadLine() const { return IsLayerOwner() ? 1783 : 1608; }

// Turns a press into the action number the reader's key map holds for it. The first five entries
// belong to the mouse: left, right, middle, wheel up, wheel down. The result is 0 without user
// data or for another message, and HandleAction mostly takes 0 as nothing to do.
int32_t CAdvOwner::ActionOfInput(uint32_t message, uintptr_t wParam) {
    CUserData* user = FindAdvUser();
    if (!user) return 0;
    const auto& entries = user->keyMap.entries;
    switch (message) {
    case kWmLeftDown: return entries[0];
    case kWmRightDown: return entries[1];
    case kWmMiddleDown: return entries[2];
    case kWmMouseWheel: return WheelDown(wParam) ? entries[4] : entries[3];
    case WM_KEY_PRESSED: return user->keyMap.GetAction(static_cast<int32_t>(wParam));
    default: return 0;
    }
}

// Sorts a window message in a fixed order: pointer and activation messages only touch the panel, a
// configuration change refreshes the Skip button and a running wait, and presses become actions.
// The result is 0 on every path.
int32_t CAdvOwner::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kWmMouseMove || message == kWmNcMouseMove || message == kWmActivate ||
        message == kWmActivateApp || message == kWmNcActivate) {
        // The position is read for a move inside the window only, because the other messages do
        // not carry window coordinates in lParam. They still restart the idle count and bring the
        // panel back with the normal fade.
        ShowPanel(message == kWmMouseMove && IsOverPanel(lParam));
        return 0;
    }
    // Tab and the arrows may light the panel's buttons: a hidden panel shows
    // at once, as for a pointer on it. Faded out, its buttons took the
    // light unseen, and Enter then pressed one (a player who took a pending
    // line for the map under it opened the story's menu and saved).
    if (message == WM_KEY_PRESSED) {
        const auto key = static_cast<int32_t>(wParam);
        // The range test relies on the four arrow codes being consecutive, from left to down.
        // There is no return here: the key goes on to HandleAction below and keeps its own action.
        if (key == kVkTab || (key >= kVkLeft && key <= kVkDown)) ShowPanel(true);
    }
    if (message == WM_CONFIG_CHANGED) {
        // Only a play's configuration changes; the defaults never do.
        const CGameConfig* played = FindAdvConfig();
        if (!played) return 0;
        const CGameConfig& config = *played;
        // Skip needs read text or the full skip setting, and also reading mode with unlocked
        // controls. With m_textRead true the button is enabled while reading, but the same text
        // disables it during a choice.
        const bool skip = (config.IsFullSkip || m_textRead) && IsMode(EAdvMode::kReading) && !m_controlsLocked;
        SendToDecor("System/Control/Skip", skip ? "Enable" : "Disable");
        CSubStage* game = GetGameStage();
        // Only a running pause is adjusted, and only if one of the two values behind it differs
        // from the remembered one. OnSystemSceneClosed sends this message after screens that
        // changed nothing too, and without the comparison each of those returns would set the wait
        // anew.
        if (game && game->IsPauseTimerRunning() &&
            (config.AutoWait != m_rememberedAutoWait || config.ActionSpeed != m_rememberedActionSpeed)) {
            const int32_t wait = m_player ? m_player->GetAutoWait() : 0;
            // A wait below 1, which is also what a missing player gives, ends the pause at once
            // instead of setting an empty one.
            if (wait < 1) game->EndPauseTimer();
            else game->ApplyCommand(CSubStageScriptPause(wait));
            m_rememberedAutoWait = config.AutoWait;
            m_rememberedActionSpeed = config.ActionSpeed;
        }
        return 0;
    }
    if (message != kWmLeftDown && message != kWmRightDown && message != kWmMiddleDown && message != kWmMouseWheel &&
        message != WM_KEY_PRESSED) {
        return 0;
    }
    // Matters in the four question modes alone: a left click inside the dialog belongs to the
    // dialog's own buttons and must not be taken as a No by HandleAction.
    bool inCaution = false;
    if (message == kWmLeftDown) {
        CDecor* root = GetRootDecor();
        CDecor* caution = root ? root->FindByPath("System/Caution") : nullptr;
        // Each half of lParam is signed, since a position left of or above the window's origin is
        // negative: 0xFFFE must become -2, not 65534.
        const double x = static_cast<int16_t>(lParam & 0xFFFF);
        const double y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        if (caution) {
            CDrawState state;
            // The hit test needs the transform of everything above the dialog. A dialog without a
            // parent is tested with the untouched default state.
            if (CDecor* parent = caution->GetParent()) parent->GetGlobalTransform(state);
            inCaution = caution->HitTestTree(x, y, state, false);
        }
    }
    HandleAction(ActionOfInput(message, wParam), inCaution);
    return 0;
}

// Translates an action number into a request or a button push, depending on the mode. The tests
// run from the special case to the general: auto with short skip, then reading and choice, then
// the other modes. A mode that has no case here ignores the action.
void CAdvOwner::HandleAction(int32_t action, bool leftClickInCaution) {
    const CGameConfig& config = AdvSettings();
    // A posted request waits in m_posted until RunPostedRequests takes it, so the mode cannot
    // change in the middle of this method through it. The other helper, press, sends the push to
    // the button at once.
    const auto post = [&](const char* name) { PostRequest(CCommand(name)); };
    const auto press = [&](const char* path) { SendToDecor(path, "ButtonPush"); };
    // While a transition runs there is no settled mode to read the action by, so the press is
    // dropped and not kept for later.
    if (GetModeNumber() == CModeMachine::kChanging) return;
    const EAdvMode mode = GetMode();
    // In this state auto survives a short skip, so action 2 moves the text on without ending it.
    // The default covers action 0 as well: a press that maps to nothing still cancels auto here,
    // unlike in the table below.
    if (mode == EAdvMode::kReading && config.IsAutoShortSkip && m_autoOn) {
        switch (action) {
        case 2: return post("ShortSkip");
        case 4: return press("System/Control/Auto");
        case 5: return post("Auto_x32");
        case 6: return post("RAuto");
        case 22: return post("Auto_x1");
        default: return post("Cancel");
        }
    }
    if (mode == EAdvMode::kReading || mode == EAdvMode::kChoice) {
        const bool choice = mode == EAdvMode::kChoice;
        switch (action) {
        case 2:
            // A choice cannot be passed by the advance action: it stops a running auto at most,
            // and the reader has to pick an answer.
            if (choice) {
                if (m_autoOn) post("Cancel");
                return;
            }
            // With auto on, "OK" only ends auto, as HandleReadingRequest shows. The text moves on
            // with the next press, which then posts "ShortSkip".
            return post(m_autoOn ? "OK" : "ShortSkip");
        case 3: return post("Cancel");
        case 4: return press("System/Control/Auto");
        case 5: return post("Auto_x32");
        case 6: return post("RAuto");
        case 7:
            // Text that may not be skipped turns the skip action into "Cancel", which stops auto
            // if it runs and otherwise has no effect.
            if (!choice && (config.IsFullSkip || m_textRead)) return press("System/Control/Skip");
            return post("Cancel");
        case 8: return press("System/Control/System");
        case 9: return press("System/Control/BackLog");
        case 10: return press("System/Control/Hide");
        case 11: return post("Save");
        case 12: return post("Load");
        case 13: return post("Config");
        case 14: return post("GoTitle");
        case 15: return post("EndGame");
        case 16: return post("Restart");
        case 17: return post("Return");
        case 18: return post("Reselect");
        case 19: return press("System/Control/QuickSave");
        case 20: return press("System/Control/QuickLoad");
        case 21: return press("System/Control/Replay");
        case 22: return post("Auto_x1");
        default: return;
        }
    }
    switch (mode) {
    case EAdvMode::kSkip:
        if (action == 0) return;
        // The auto actions leave the skip with "Cancel", which hands the auto state over to
        // reading. Any other action posts "Manual", which ends auto along with the skip.
        if (action == 4 || action == 5 || action == 6 || action == 22) return post("Cancel");
        return post("Manual");
    case EAdvMode::kSystemMenu: {
        if (config.IsMenuControl) {
            // The order must follow the action numbers 11 to 18, because the action minus 11 is
            // the index: 11 pushes Save, 14 pushes Title, 18 pushes Reselect.
            static const char* const kItems[] = {"Save",    "Load",   "Config", "Title",
                                                 "EndGame", "Restart", "Return", "Reselect"};
            if (action == 9) return post("BackLog");
            if (action == 10) return post("Hide");
            if (action >= 11 && action <= 18) {
                return press((std::string("System/Menu/Items/") + kItems[action - 11]).c_str());
            }
            if (action == 20) return post("QuickLoad");
            if (action == 21) return post("Replay");
        }
        // What the menu did not take above closes it. Without IsMenuControl this holds for every
        // action but 0. The Exit button is preferred, and "Cancel" serves a menu that has none.
        if (action == 0) return;
        CDecor* root = GetRootDecor();
        if (root && root->FindByPath("System/Menu/Exit")) return press("System/Menu/Exit");
        return post("Cancel");
    }
    case EAdvMode::kHide:
        if (action != 0) post("Cancel");
        return;
    case EAdvMode::kConfirmLeave:
    case EAdvMode::kConfirmEndGame:
    case EAdvMode::kConfirmRestart:
    case EAdvMode::kConfirmQuickLoad:
        // Any action other than a left click in the dialog answers No, so a stray key or a right
        // click backs out and never confirms.
        if (leftClickInCaution || action == 0) return;
        return press("System/Caution/Back/No");
    case EAdvMode::kLoadError:
        if (action != 0) post("OK");
        return;
    default: return;
    }
}

// ---- The panel ------------------------------------------------------------------------------------

void CAdvOwner::StepPanel(uint32_t milliseconds) {
    // Outside these modes, or with the setting off, the count is held at 0. A return to reading
    // therefore starts with the full idle time.
    const bool counts = AdvSettings().IsHideControl &&
                        (IsMode(EAdvMode::kReading) || IsMode(EAdvMode::kSkip) || IsMode(EAdvMode::kChoice));
    if (!counts) {
        m_panelIdleMs = 0;
        return;
    }
    if (m_panelHidden) return;
    // A panel the keys stand on stays: its light would go on unseen.
    if (PanelHoldsFocus()) {
        m_panelIdleMs = 0;
        return;
    }
    // The sum is made in 64 bits and then capped, so a very long step cannot wrap to a negative
    // count and keep the panel standing. From 2990 a step of 16 gives 3006, which is above 3000,
    // and the panel fades.
    const int64_t idle = static_cast<int64_t>(m_panelIdleMs) + milliseconds;
    m_panelIdleMs = idle > INT32_MAX ? INT32_MAX : static_cast<int32_t>(idle);
    if (m_panelIdleMs <= kPanelIdleLimit) return;
    m_panelHidden = true;
    // Tells this hiding apart from one ordered by the script: "ShowControl" leaves a panel that
    // went by idling hidden, and ShowPanel clears the mark.
    m_panelAutoHidden = true;
    FadePanel(0.0, kPanelHideMs);
}

// Answers whether a step would find nothing to do, so it has to follow what the step looks at:
// posted requests, mode changes, the panel's count and the end test. Work added to the step needs
// its condition here too, or a resting owner will not perform it.
bool CAdvOwner::IsStepIdle() {
    if (!m_posted.empty() || Modes().IsPending() || GetModeNumber() == CModeMachine::kChanging) return false;
    const bool counts = AdvSettings().IsHideControl &&
                        (IsMode(EAdvMode::kReading) || IsMode(EAdvMode::kSkip) || IsMode(EAdvMode::kChoice));
    // While the count runs, rest is possible only after the panel is hidden, since each step must
    // add its time. Otherwise a count other than 0 still needs one step of StepPanel to clear it.
    if (counts ? !m_panelHidden : m_panelIdleMs != 0) return false;
    // The end test acts once the Game stage's script has stopped with no
    // thread pending, until the end has been taken.
    if (IsMode(EAdvMode::kEnded) || m_ended) return true;
    CSubStage* game = GetGameStage();
    if (!game) return true;
    CSubStageHost& host = game->GetScriptHost();
    // The base's list: asking the host's own would wake the stage.
    if (!host.IsStoppedConst() || host.CScriptHostBase::GetThreadList().AnyPending()) return true;
    // The script has run out. Rest must wait until the end has been sent, and with finishAtOnce or
    // exitThroughScript set the step stays awake.
    return !finishAtOnce && !exitThroughScript && m_advEndSent;
}

// The idle count and the mark of idle hiding are reset even when the script holds the panel
// hidden. Only the showing itself is refused in that case, until "ShowControl" lifts it.
void CAdvOwner::ShowPanel(bool atOnce) {
    m_panelIdleMs = 0;
    m_panelAutoHidden = false;
    if (m_panelHiddenByScript) return;
    CDecor* panel = FindPanel();
    // A pointer that lands on a hidden panel and presses in the same
    // moment (a quick reach for Qセーブ) would otherwise press buttons that
    // are still fully faded out: they refuse it and the click is lost while
    // the panel then shows them lit.
    if (atOnce && panel && panel->GetOpacity() < 1.0) {
        m_panelHidden = false;
        FadePanel(1.0, 0);
        panel->SetOpacity(1.0);
        return;
    }
    // A panel already shown or fading in is left alone. Otherwise each pointer move would start
    // the fade anew.
    if (!m_panelHidden) return;
    m_panelHidden = false;
    FadePanel(1.0, kPanelShowMs);
}

bool CAdvOwner::PanelHoldsFocus() {
    CDecor* panel = FindPanel();
    CScriptHost* host = panel ? panel->GetHost() : nullptr;
    CFocusManager* focus = host ? host->GetFocusKeyDispatcher() : nullptr;
    const CFocusTarget* holder = focus ? focus->GetFocused() : nullptr;
    if (!holder) return false;
    const std::string name = holder->GetFullName();
    // The closing slash limits the match to what lies inside the panel. For a panel named
    // "A/Control" the holder "A/Control/Save" counts, while "A/ControlX" and the panel itself do
    // not.
    const std::string under = panel->GetFullName() + "/";
    return name.compare(0, under.size(), under) == 0;
}

bool CAdvOwner::IsOverPanel(intptr_t lParam) {
    CDecor* panel = FindPanel();
    // A fully shown panel answers false although the pointer may be on it: the caller only wants
    // to know whether a panel that is not fully visible has to appear at once.
    if (!panel || panel->GetOpacity() >= 1.0) return false;
    CDrawState state;
    if (CDecor* parent = panel->GetParent()) parent->GetGlobalTransform(state);
    const double x = static_cast<int16_t>(lParam & 0xFFFF);
    const double y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    // A faded panel answers no hit test: its place is asked as if it showed.
    const double opacity = panel->GetOpacity();
    panel->SetOpacity(1.0);
    const bool over = panel->HitTestTree(x, y, state, false);
    panel->SetOpacity(opacity);
    return over;
}

// ---- Saves ----------------------------------------------------------------------------------------

void CAdvOwner::TakeThumbnail(CPlayRecord& record, bool hideMenu) {
    CDecor* root = GetRootDecor();
    if (!root) return;
    CDecor* menu = hideMenu ? root->FindByPath("System/Menu") : nullptr;
    // The menu's opacity is kept and given back after the drawing, so the menu is absent from the
    // picture but unchanged for the reader.
    const double opacity = menu ? menu->GetOpacity() : 0.0;
    if (menu) menu->SetOpacity(0.0);
    // The picture is the screen the reader saw: a story played over a
    // scene (the map's events) shows that scene through its own empty
    // places, so the whole scene is drawn, not the story's layer alone.
    CGameScene* scene = GetOwnerStage();
    // With hideMenu the scene's root is drawn, or the owner's own root if there is no scene.
    // Without it the Game stage alone is the source. If there is no source, the record keeps the
    // thumbnail it had.
    CDecor* source = hideMenu ? (scene ? &scene->GetRoot() : root) : GetGameStage();
    if (source) MakeThumbnail(*source, record.thumbnail, kThumbnailWidth, kThumbnailHeight);
    if (menu) menu->SetOpacity(opacity);
}

namespace {
// Returns 0 on success, and 2 when there is no user data. The context points into the user data
// itself, so whatever the caller put into the current play beforehand, such as the thumbnail, is
// what gets saved.
int SaveRotation(const char* pattern, bool autoSave) {
    CUserData* user = FindAdvUser();
    if (!user) return 2;
    CRotationContext context;
    context.current = &user->current;
    context.snapshot = &user->snapshot;
    context.share = &user->share;
    // Looks the user data up again when it is called and does nothing if there is none by then. A
    // failure of this save is not reported.
    context.saveUserData = [] {
        if (CUserData* data = FindAdvUser()) (void)SaveUserData(*data);
    };
    return RotateAndSavePlay(pattern, kRotationGenerations, 1, autoSave, context);
}
} // namespace

// Returns 0 when saved, 1 when saving is not possible now and 2 when writing failed. The thumbnail
// has to come before the rotation, because it is part of the record that is written.
int CAdvOwner::QuickSave() {
    if (isMemory || !CanQuickSave()) return 1;
    CUserData* user = FindAdvUser();
    if (!user) return 1;
    TakeThumbnail(user->current, true);
    if (SaveRotation(kQuickPattern, false) != 0) {
        Trace("quick save failed");
        return 2;
    }
    Trace("quick save ZELQuick0001.dat");
    RunSystemFunction(CCommand(TransitionName("QuickSave")));
    UpdateButtons(true, true);
    return 0;
}

bool CAdvOwner::QuickSaveExists() const {
    if (isMemory) return false;
    // Every number is asked, because a missing first file does not mean that the later ones are
    // missing too.
    for (int n = 1; n <= kRotationGenerations; ++n) {
        if (IsPlainFile(MakeUserFilePath(kQuickPattern, n))) return true;
    }
    return false;
}

// The argument counts the files that exist, not their numbers. With only files 2 and 3 present, 0
// loads file 2 and 1 loads file 3. Returns 0 on success, 1 if there is no user data or no such
// file, and 2 after a failed read that was shown to the reader.
int CAdvOwner::QuickLoad(int32_t n) {
    CUserData* user = FindAdvUser();
    if (!user) return 1;
    int32_t seen = 0;
    CPath found;
    for (int number = 1; number <= kRotationGenerations; ++number) {
        const CPath path = MakeUserFilePath(kQuickPattern, number);
        if (!IsPlainFile(path)) continue;
        if (seen++ == n) {
            found = path;
            break;
        }
    }
    if (found.IsEmpty()) return 1;
    const CStorySource source{&GetGameData().GetDefinitions(), &GetPersistentDeclarations()};
    // The file is read into a record of its own, so a read that breaks off halfway leaves the
    // current play whole.
    auto loaded = std::make_unique<CPlayRecord>();
    if (const int code = LoadPlayFile(&user->share, &source, *loaded, found, nullptr); code != 0) {
        Trace("quick load error " + std::to_string(code));
        SetErrorCause("the quick save \"" + found.GetRelativeString() + "\" did not read (code " +
                      std::to_string(code) + "): the play stays as it was");
        ShowLoadErrorStatement(GetSourceFile(), QuickLoadLine(), static_cast<uint32_t>(code));
        return 2;
    }
    // The play it replaces stays until the map has taken the loaded one.
    m_replacedPlay = std::make_unique<CPlayRecord>();
    m_replacedPlay->TakeFrom(user->current);
    user->current.TakeFrom(*loaded);
    Trace("quick load " + found.GetRelativeString());
    return 0;
}

// Runs the load once its mode is reached. If it fails, the mode is popped and the story beneath
// goes on. If the map takes the play, the mode is not popped here, since the map has taken over.
void CAdvOwner::EnterQuickLoad() {
    PauseGame();
    if (QuickLoad(0) != 0) {
        Modes().PopModeNow();
        return;
    }
    CGameScene* scene = GetOwnerStage();
    const EMapEntry entry = scene ? EnterMapScene(*scene) : EMapEntry::kNoMap;
    // Only these two results mean that the map accepted the play. A missing scene is treated like
    // a missing map and leads to the restoring below.
    if (entry == EMapEntry::kNewMap || entry == EMapEntry::kReturned) {
        m_replacedPlay.reset();
        return;
    }
    // The map did not take the play: the old one comes back, and the reader
    // is told, instead of the story standing still in this mode.
    if (CUserData* user = FindAdvUser(); user && m_replacedPlay) user->current.TakeFrom(*m_replacedPlay);
    m_replacedPlay.reset();
    Trace("quick load refused by the map");
    SetErrorCause("the quick save was read, but no strategy map took it: the play stays as it was");
    ShowLoadErrorStatement(GetSourceFile(), QuickLoadLine(), 0);
    Modes().PopModeNow();
}

void CAdvOwner::AutoSave() {
    if (!m_autoSaveReserved) return;
    // The reservation is used up before the setting is checked. With auto save off it is therefore
    // gone, and does not fire later when the reader turns the setting on.
    m_autoSaveReserved = false;
    if (!AdvSettings().IsAutoSave) return;
    CUserData* user = FindAdvUser();
    if (!user) return;
    // A layer takes the whole scene with the menu hidden, a story scene takes its Game stage
    // alone.
    TakeThumbnail(user->current, IsLayerOwner());
    if (SaveRotation(kAutoPattern, true) == 0) Trace("auto save ZELAuto0001.dat");
}

// ---- System scenes ------------------------------------------------------------------------------------

namespace {

// Gives null for other modes, for a backlog without a factory and when memory runs out.
// PushSystemScene handles all three alike.
CStage* MakeGameSystemScene(EAdvMode mode, CGameScene& caller) {
    switch (mode) {
    case EAdvMode::kSaveScene: return new (std::nothrow) CSaveLoadScene(caller.CaptureScreen(), true);
    case EAdvMode::kLoadScene: return new (std::nothrow) CSaveLoadScene(caller.CaptureScreen(), false);
    case EAdvMode::kConfigScene: return new (std::nothrow) CConfigScene(caller.CaptureScreen());
    case EAdvMode::kBackLogScene: {
        const BackLogSceneFactory backlog = GetBackLogSceneFactory();
        return backlog ? backlog(caller, caller.CaptureScreen()) : nullptr;
    }
    default: return nullptr;
    }
}

// Null means that MakeGameSystemScene is used, so setting null brings the built-in screens back.
AdvSystemSceneFactory g_systemScenes = nullptr;

} // namespace

void SetAdvSystemSceneFactory(AdvSystemSceneFactory factory) { g_systemScenes = factory; }

void CAdvOwner::PushSystemScene(EAdvMode mode) {
    CGameScene* scene = GetOwnerStage();
    if (mode == EAdvMode::kSaveScene) {
        // The picture must be taken while the story is still on the screen, before the save screen
        // covers it.
        if (CUserData* user = FindAdvUser()) TakeThumbnail(user->current, true);
    }
    CStage* made = scene ? (g_systemScenes ? g_systemScenes : MakeGameSystemScene)(mode, *scene) : nullptr;
    if (!made) {
        // No scene of that kind can be made here: the mode closes at once,
        // as if the scene had come back untouched.
        Trace("no system scene to push");
        // The empty message takes the ordinary way back, which pops the mode. Without this call
        // the story would stay in a mode whose screen never comes.
        OnSystemSceneClosed(std::string());
        return;
    }
    // The menu's items and frame go along, so the screen opens from the
    // menu the reader chose it in, and come back with the reader.
    if (CSubStage* system = GetSystemStage()) {
        for (const auto& [path, name] : {std::pair{"Menu/Items", "Menu"}, std::pair{"Menu/Frame", "Frame"}}) {
            const CDecor* decor = system->FindByPath(path);
            const std::string from = decor ? decor->GetPathRelativeTo(scene) : std::string();
            // A part the menu does not have is left out, and the screen opens without it.
            if (!from.empty()) scene->AddCarriedDecor(from, name, true);
        }
    }
    Trace("push a system scene");
    scene->PushScene(made);
}

void CAdvOwner::OnSystemSceneClosed(const std::string& message) {
    // After a load the play belongs to the map, so the old mode is neither popped nor followed by
    // an end transition.
    if (message == "Load") {
        if (CGameScene* scene = GetOwnerStage()) (void)EnterMapScene(*scene);
        return;
    }
    if (CMainWindowLink* window = GetMainWindowLink()) (void)window->SendMessage(WM_CONFIG_CHANGED, 0, 0);
    const char* end = nullptr;
    switch (GetMode()) {
    case EAdvMode::kSaveScene: end = "SaveEnd"; break;
    case EAdvMode::kLoadScene: end = "LoadEnd"; break;
    case EAdvMode::kBackLogScene: end = "BackLogEnd"; break;
    case EAdvMode::kConfigScene: end = "ConfigEnd"; break;
    default: return;
    }
    Modes().PopModeByName(TransitionName(end));
    if (!IsLayerOwner()) return;
    // The settings may have switched auto: the layer follows them.
    const CAdvAutoState& shared = AutoState();
    if (IsMode(EAdvMode::kReading)) {
        // Auto is only touched if its state or speed differs, so that a return with unchanged
        // settings leaves a running auto alone.
        if (shared.continues != m_autoOn || shared.speed != m_gameTimeScale) {
            if (shared.continues) SetAutoSpeed("SilentAuto", shared.speed);
            else EndAuto(false);
        }
    } else if (IsMode(EAdvMode::kControlsOff)) {
        // With the controls off no auto transition is run: the switch is taken over directly and
        // the shared speed goes back to 1.
        AutoState().speed = 1.0;
        m_autoOn = shared.continues;
    }
}
