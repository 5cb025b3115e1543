// A story owner's start, its end test and what entering each mode does.
#include "game/adventure/control/CAdvOwner.h"

#include "game/adventure/control/AdvControlData.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorImage.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "graphics/image/CImage.h"
#include "decor/steps/Waits.h"
#include "engine/CProductInfo.h"
#include "engine/EngineServices.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/CAdvGamePlayer.h"
#include "game/adventure/player/CAdvSystemPlayer.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneServices.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformWindow.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/CModeMachine.h"
#include "widget/CSubStage.h"

#include <cstdio>

namespace {

constexpr UINT kWmClose = 0x0010;
constexpr double kSkipScale = 256.0;

constexpr const char* kVersionWarning =
    "ゲームのバージョンが更新されているために、\nセーブされた位置から正しくゲームを再開することができません。\n"
    "セーブされたシーンの冒頭からゲームを再開します。\n";

} // namespace

void CAdvOwner::MakePlayer(int32_t kind, int line) {
    m_player.reset();
    if (kind == 1) m_player = std::make_unique<CAdvSystemPlayer>(*this);
    else if (kind == 2) m_player = std::make_unique<CAdvGamePlayer>(*this);
    else InternalError(line);
}

void CAdvOwner::ResetControl() {
    IsMovieClock = false;
    IsSoundClock = false;
    Modes().Reset();
    m_autoOn = false;
    m_gameTimeScale = 1.0;
    m_timeScaleAbsolute = false;
    m_textRead = false;
    m_skipKind = 0;
    m_autoSkipSuppressed = false;
    m_shortSkipEnabled = true;
    m_hidePanelWhenOff = true;
    m_waitingForReader = false;
    m_controlsLocked = false;
    m_panelHiddenByScript = false;
    m_panelHidden = false;
    m_panelIdleMs = 0;
    m_panelAutoHidden = false;
    m_autoSaveReserved = false;
    m_advEndSent = false;
    m_replayAvailable = false;
    m_lastVoiceIds.clear();
    m_lastVoices.clear();
    m_ended = false;
    m_modeBeforeEnd = 0;
    m_posted.clear();
    m_rememberedSpeed = AutoState().speed;
    AutoState().speed = 1.0;
    if (CUserData* user = FindAdvUser()) {
        user->current.adv.position = -1;
        user->current.adv.entries.clear();
    }
}

void CAdvOwner::FinishEnter(const CPath& script, int missingGameLine) {
    const bool withScript = !script.IsEmpty();
    const bool enterThroughScript = m_loaded.scriptVersion != 0 || (!finishAtOnce && exitThroughScript);
    Modes().ChangeModeByName(ModeNumber(EAdvMode::kReading),
                             TransitionName(enterThroughScript ? "Enter" : "EnterInstant"));
    if (AutoState().continues) {
        const double speed = AdvSettings().IsSaveAutoSpeed ? m_rememberedSpeed : 1.0;
        SetAutoSpeed("SilentAuto", speed);
    }
    CSubStage* game = GetGameStage();
    if (!game) InternalError(missingGameLine);
    CUserData* user = FindAdvUser();
    if (withScript && user) {
        if (CScriptProgram* program = game->GetScriptHost().GetProgramTable().Find(script)) {
            user->current.adv.scriptVersion = program->GetVersion();
        }
    }
    const bool hadVersion = m_loaded.scriptVersion != 0;
    if (m_loaded.position >= 1) {
        if (AdvSettings().IsLoadHead) {
            if (user) user->current.Checkpoint();
        } else if (user && user->current.adv.scriptVersion != m_loaded.scriptVersion) {
            ShowVersionWarning();
            user->current.Checkpoint();
        } else if (m_player) {
            Trace("replay to " + std::to_string(m_loaded.position));
            m_player->Replay(m_loaded, true);
        }
        m_loaded.Clear();
        if (IsMode(EAdvMode::kSkip) && m_skipKind == 1) PostRequest(CCommand("Cancel"));
    } else {
        m_loaded.Clear();
    }
    if (hadVersion && !m_waitingForReader && !IsMode(EAdvMode::kChoice)) m_autoSkipSuppressed = true;
    if ((game = GetGameStage()) != nullptr) game->Update(0);
    if (AdvSettings().IsHideControl) {
        m_panelHidden = true;
        m_panelAutoHidden = true;
        m_panelIdleMs = 3000;
        FadePanel(0.0, 0);
    }
}

void CAdvOwner::SetStory(int32_t kind, const CPath& script, const CCommand& entry, std::unique_ptr<CImage> image) {
    m_playerKind = kind;
    m_story = script;
    m_storyEntry = entry;
    m_image = std::move(image);
    finishAtOnce = m_image != nullptr;
    exitThroughScript = true;
}

void CAdvOwner::StartStory(int missingGameLine) {
    m_player->Build(m_story, m_storyEntry.GetName().empty() ? CCommand("Main") : m_storyEntry);
    if (m_image) {
        if (CSubStage* game = GetGameStage()) {
            game->DestroyByPath("Back");
            auto* back = new CDecorImage(0, 0, 0, CPath(), 1, false);
            back->AttachImage(std::move(m_image));
            game->AddChild("Back", back);
            back->Activate();
            back->Show();
        }
    }
    FinishEnter(m_story, missingGameLine);
}

void CAdvOwner::RestartStory(int32_t kind, const CPath& script, const CCommand& entry, int kindLine, int gameLine) {
    m_story = script;
    m_storyEntry = entry;
    m_advEndSent = false;
    const CCommand call = entry.GetName().empty() ? CCommand("Main") : entry;
    if (kind == m_playerKind) {
        CSubStage* game = GetGameStage();
        if (!game) InternalError(gameLine);
        if (auto* node = dynamic_cast<CAdvScriptNode*>(game)) node->Reload(script, call);
        else game->RestartScript(script, call, true);
    } else {
        MakePlayer(kind, kindLine);
        m_playerKind = kind;
        if (CDecor* root = GetRootDecor()) root->DestroyByPath("Game");
        m_player->BuildGame(script, call);
        SetGameTimeScale(GetGameTimeScale(), false);
    }
    CSubStage* game = GetGameStage();
    if (game) {
        if (CUserData* user = FindAdvUser()) {
            if (CScriptProgram* program = game->GetScriptHost().GetProgramTable().Find(script)) {
                user->current.adv.scriptVersion = program->GetVersion();
            }
        }
        game->Update(0);
    }
    if (!IsMode(EAdvMode::kEnded)) {
        // The scene's story goes on from the new head on its own.
        if (IsLayerOwner()) RunSystemFunction(CCommand(TransitionName("Restart")));
        return;
    }
    const bool instant = finishAtOnce || !exitThroughScript;
    Modes().ChangeModeByName(m_modeBeforeEnd, TransitionName(instant ? "EnterInstant" : "Enter"));
}

void CAdvOwner::ShowVersionWarning() {
    Trace("version warning");
    // The reader may be elsewhere while the play loads: the window comes
    // forward first, so the box is seen above it.
    if (CPlatformWindow* window = FindPlatformWindow(GetProductInfo().GetWindowClassName())) window->BringToFront();
    (void)ShowPlatformMessageBox("警告", kVersionWarning, MessageBoxStyle::kOkWarning);
}

void CAdvOwner::LoadAdvData(const CAdvData& record) {
    if (&record == &m_loaded) return;
    m_loaded.Clear();
    m_loaded.Assign(record);
}

void CAdvOwner::TestEnd() {
    if (IsMode(EAdvMode::kEnded) || GetModeNumber() == CModeMachine::kChanging || Modes().IsPending()) return;
    if (m_ended) return;
    CSubStage* game = GetGameStage();
    if (!game) return;
    CSubStageHost& host = game->GetScriptHost();
    if (!host.IsStoppedConst() || host.GetThreadList().AnyPending()) return;
    if (finishAtOnce) {
        m_modeBeforeEnd = GetModeNumber();
        Modes().ChangeModeNow(ModeNumber(EAdvMode::kEnded));
    } else if (exitThroughScript) {
        m_modeBeforeEnd = GetModeNumber();
        Modes().ChangeModeByName(ModeNumber(EAdvMode::kEnded), TransitionName("Exit"));
    } else if (!m_advEndSent) {
        m_advEndSent = true;
        Trace("AdvEnd");
        SendAdvEnd();
    }
}

void CAdvOwner::EnterAdvMode(int32_t number) {
    const EAdvMode mode = static_cast<EAdvMode>(number - GetModeBase());
    if (number < GetModeBase() || number >= GetModeBase() + kAdvModeCount) return;
    Trace(std::string("mode ") + AdvModeName(mode));
    CSubStage* game = GetGameStage();
    switch (mode) {
    case EAdvMode::kReading:
        UpdateButtons(true, true);
        SetStageFades(true, true, true);
        SetGameTimeScale(GetAutoSpeed(), false);
        if (m_autoOn) SetAutoSpeed("SilentAuto", GetAutoSpeed());
        UpdateSkipButton();
        if (!game) return;
        if (m_autoOn) {
            game->EndWaitKey();
        } else if (game->IsPauseTimerRunning()) {
            game->EndPauseTimer();
            game->GetScriptHost().ExecuteNode(CWaitKeyCommand(-1));
        }
        return;
    case EAdvMode::kSkip:
        UpdateButtons(false, true);
        SetStageFades(true, true, true);
        SetGameTimeScale(kSkipScale, false);
        return;
    case EAdvMode::kChoice:
        UpdateButtons(true, true);
        SetStageFades(true, true, true);
        SetGameTimeScale(1.0, true);
        SendToDecor("System/Control/Skip", "Disable");
        return;
    case EAdvMode::kControlsOff:
        UpdateButtons(false, true);
        SetStageFades(true, true, !m_hidePanelWhenOff);
        SetGameTimeScale(1.0, true);
        m_autoSkipSuppressed = false;
        if (m_autoOn && IsLayerOwner()) {
            CCommand call(TransitionName("EndAuto"));
            CVariant reverse;
            reverse.SetBool(false);
            call.AddParam("reverse", reverse);
            RunSystemFunction(call);
        }
        WakeScript();
        WakeGame();
        if (game) game->EndWaitKey();
        return;
    case EAdvMode::kHide:
    case EAdvMode::kSystemMenu:
    case EAdvMode::kConfirmLeave:
    case EAdvMode::kConfirmEndGame:
    case EAdvMode::kConfirmRestart:
    case EAdvMode::kConfirmQuickLoad:
        UpdateButtons(false, false);
        SetStageFades(true, true, true);
        PauseGame();
        return;
    case EAdvMode::kShortSkip:
        UpdateButtons(true, true);
        SetStageFades(true, true, true);
        SetGameTimeScale(kSkipScale, true);
        LockButtons(true);
        return;
    case EAdvMode::kLeave:
        PauseGame();
        if (CGameScene* scene = GetOwnerStage()) GoTitle(*scene);
        return;
    case EAdvMode::kEndGame:
        PauseGame();
        if (CMainWindowLink* window = GetMainWindowLink()) window->PostMessage(kWmClose, 0, 0);
        return;
    case EAdvMode::kRestart:
        if (CUserData* user = FindAdvUser()) {
            user->current.Checkpoint();
            user->current.adv.position = 0;
        }
        if (CGameScene* scene = GetOwnerStage()) (void)EnterMapScene(*scene);
        return;
    case EAdvMode::kQuickLoad:
        EnterQuickLoad();
        return;
    case EAdvMode::kSaveScene:
    case EAdvMode::kLoadScene:
    case EAdvMode::kBackLogScene:
    case EAdvMode::kConfigScene:
        PushSystemScene(mode);
        return;
    case EAdvMode::kEnded:
        PauseGame();
        Trace("AdvEnd");
        SendAdvEnd();
        return;
    case EAdvMode::kLoadError:
        return;
    }
}

void CAdvOwner::LeaveAdvMode(int32_t number) {
    if (number == ModeNumber(EAdvMode::kShortSkip)) LockButtons(false);
}

// ---- Built-ins ----------------------------------------------------------------------------------------

namespace {

CAdvOwner* OwnerOf(CScriptHost& host) {
    if (auto* owner = dynamic_cast<CAdvOwner*>(&host)) return owner;
    CDecor* root = host.GetRootDecor();
    return root ? dynamic_cast<CAdvOwner*>(root) : nullptr;
}

void CheckBool(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    (void)argumentTypes;
    result = CTypeInfo(kTypeBool);
}
void CheckFloat(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    (void)argumentTypes;
    result = CTypeInfo(kTypeFloat);
}

template <bool (*Ask)(CAdvOwner&)>
void CallBool(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>&) {
    CAdvOwner* owner = OwnerOf(host);
    result.SetBool(owner && Ask(*owner));
}

bool AskSkip(CAdvOwner& owner) { return owner.IsSkip(); }
bool AskAuto(CAdvOwner& owner) { return owner.IsAuto(); }
bool AskLoadSkip(CAdvOwner& owner) { return owner.IsLoadSkip(); }
bool AskMemory(CAdvOwner& owner) { return owner.isMemory; }

void CallNowSpeed(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>&) {
    CAdvOwner* owner = OwnerOf(host);
    result.SetFloat(owner ? owner->GetGameTimeScale() : 1.0);
}

void RegisterCommon(CModuleMap& map) {
    using EReads = CTableFunction::EReads;
    map.Register("IsSkip", std::make_unique<CTableFunction>(CheckBool, CallBool<AskSkip>, false, EReads::kNothing));
    map.Register("IsAuto", std::make_unique<CTableFunction>(CheckBool, CallBool<AskAuto>, false, EReads::kNothing));
    map.Register("IsLoadSkip",
                 std::make_unique<CTableFunction>(CheckBool, CallBool<AskLoadSkip>, false, EReads::kNothing));
}

} // namespace

const CModuleMap& GetAdvLayerModules() {
    static CModuleMap map;
    map.RegisterOnce([](CModuleMap& fill) {
        RegisterCommon(fill);
        using EReads = CTableFunction::EReads;
        fill.Register("GetNowSpeed", std::make_unique<CTableFunction>(CheckFloat, CallNowSpeed, false, EReads::kNothing));
        fill.Register("IsMemoryMode",
                      std::make_unique<CTableFunction>(CheckBool, CallBool<AskMemory>, false, EReads::kNothing));
    });
    return map;
}

const CModuleMap& GetAdvSceneModules(const CModuleMap* next) {
    static CModuleMap map(next);
    map.RegisterOnce([](CModuleMap& fill) { RegisterCommon(fill); });
    return map;
}

const CModuleMap* CAdvOwner::GetOwnModules() const { return IsLayerOwner() ? &GetAdvLayerModules() : nullptr; }
