// The requests a story owner answers: those of any mode, then the current
// mode's table; what neither takes goes on to the owner's host.
#include "game/adventure/control/CAdvOwner.h"

#include "game/adventure/control/AdvControlData.h"
#include "decor/CDecor.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/kinds/CDecorImage.h"
#include "graphics/image/CImage.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/campaign/CGameConfig.h"
#include "game/scenes/VoicePlayback.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"
#include "stage/CModeMachine.h"
#include "widget/CSubStage.h"

#include <memory>

namespace {

// The value starts as the fallback, so a request without the parameter yields it: "HideControl"
// with no "time" fades in 300.
int32_t IntParam(const CCommand& request, const char* name, int32_t fallback) {
    int32_t value = fallback;
    GetParams(request, {ParamInt(name, value), ParamEnd()});
    return value;
}

bool BoolParam(const CCommand& request, const char* name, bool fallback) {
    bool value = fallback;
    GetParams(request, {ParamBool(name, value), ParamEnd()});
    return value;
}

// Carries the auto state through the end of a skip as parameters of the transition. A null sound
// leaves that parameter out altogether, which differs from sending false.
CCommand EndSkipArguments(bool autoOn, double speed, const bool* sound) {
    CCommand arguments;
    CVariant on;
    on.SetBool(autoOn);
    arguments.AddParam("auto", on);
    CVariant rate;
    rate.SetFloat(speed);
    arguments.AddParam("speed", rate);
    if (sound) {
        CVariant value;
        value.SetBool(*sound);
        arguments.AddParam("sound", value);
    }
    return arguments;
}

// The requests of the story's own panel and menu.
bool IsStoryMenuRequest(const std::string& name) {
    static const char* const kNames[] = {"BackLog", "Hide",    "Save",      "Load",   "Config", "GoTitle",
                                         "EndGame", "Restart", "QuickLoad", "Replay", "System", "QuickSave"};
    for (const char* known : kNames) {
        if (name == known) return true;
    }
    return false;
}

// The modes in which the story waits on one answer or one screen: a
// question, the leaving that follows a yes, a called screen, the hidden
// window, the load error, and a transition between two of them.
bool HoldsTheStory(int32_t number, EAdvMode mode) {
    // Tested first, because during a transition the mode does not say where the story stands.
    if (number == CModeMachine::kChanging) return true;
    switch (mode) {
    case EAdvMode::kHide:
    case EAdvMode::kConfirmLeave:
    case EAdvMode::kConfirmEndGame:
    case EAdvMode::kConfirmRestart:
    case EAdvMode::kConfirmQuickLoad:
    case EAdvMode::kLeave:
    case EAdvMode::kEndGame:
    case EAdvMode::kRestart:
    case EAdvMode::kQuickLoad:
    case EAdvMode::kSaveScene:
    case EAdvMode::kLoadScene:
    case EAdvMode::kBackLogScene:
    case EAdvMode::kConfigScene:
    case EAdvMode::kLoadError: return true;
    // The system menu falls here on purpose of its function: its items send "Save", "Load" and the
    // like, and these must get through to HandleCommonRequest.
    default: return false;
    }
}

} // namespace

// Input and buttons may ask for a mode change in the middle of other work, so the request is only
// stored here and answered by RunPostedRequests in the order of arrival.
void CAdvOwner::PostRequest(const CCommand& request) {
    m_posted.push_back(request);
    // A resting owner runs it in its next step.
    if (CDecor* root = GetRootDecor()) root->WakeTree();
}

void CAdvOwner::RunPostedRequests() {
    // Most frames have none: no queue is made for them.
    if (m_posted.empty()) return;
    // Requests posted while these run wait for the next step.
    std::deque<CCommand> posted;
    // After the swap m_posted is empty and can grow while the loop runs. Iterating over m_posted
    // itself would break as soon as a handler posts something.
    posted.swap(m_posted);
    for (const CCommand& request : posted) {
        if (!HandleRequest(request)) PassOnRequest(request);
    }
}

// The order decides who gets a name. Stage requests work in every mode and even during a
// transition, then menu requests are refused where the story is held, then the mode's own table is
// asked. A false result sends the request on to the host.
bool CAdvOwner::HandleRequest(const CCommand& request) {
    Trace("request " + request.GetName() + " in " +
          (GetModeNumber() == CModeMachine::kChanging ? std::string("change") : std::string(AdvModeName(GetMode()))));
    if (HandleStageRequest(request)) return true;
    // A menu request that arrives while a question or a called screen holds
    // the story (a click that slipped past the question, a second click
    // during its transition) is refused here. Passed on, the host scene
    // reads "Save", "Config" or "GoTitle" as its own menu's and may open
    // what the story cannot close; the question keeps waiting for its answer.
    if (HoldsTheStory(GetModeNumber(), GetMode()) && IsStoryMenuRequest(request.GetName())) {
        Trace("request " + request.GetName() + " refused");
        return true;
    }
    if (GetModeNumber() == CModeMachine::kChanging) return HandleOtherModeRequest(request);
    switch (GetMode()) {
    // The mode's own table comes first and the common one takes what is left. "Save" while reading
    // is unknown to HandleReadingRequest and so reaches HandleCommonRequest.
    case EAdvMode::kReading: return HandleReadingRequest(request, false) || HandleCommonRequest(request);
    case EAdvMode::kChoice: return HandleReadingRequest(request, true) || HandleCommonRequest(request);
    case EAdvMode::kSkip: return HandleSkipRequest(request) || HandleCommonRequest(request);
    case EAdvMode::kSystemMenu: return HandleOtherModeRequest(request) || HandleCommonRequest(request);
    // These modes get no common requests. In kControlsOff, kShortSkip and kEnded a "Save" is
    // therefore passed on to the host.
    default: return HandleOtherModeRequest(request);
    }
}

// Takes the requests that do not depend on the mode. Each known name ends in true even if it
// changed nothing, so that it does not travel on to the host.
bool CAdvOwner::HandleStageRequest(const CCommand& request) {
    const std::string& name = request.GetName();
    if (name == "TextFinish") {
        m_replayAvailable = false;
        SendToDecor("System/Control/Replay", "Disable");
    } else if (name == "AutoSaveReserve") {
        // A reservation that comes while IsLoadSkip() holds is ignored, and an earlier one stays
        // as it is.
        if (!IsLoadSkip()) m_autoSaveReserved = true;
    } else if (name == "AutoSaveUnReserve") {
        m_autoSaveReserved = false;
    } else if (name == "AutoSaveExecute") {
        AutoSave();
    } else if (name == "SoundGlobalize" || name == "SoundUnGlobalize" || name == "AllowWaitKey" ||
               name == "DenyWaitKey") {
        // Consumed: the story's sounds and key waits need nothing more here.
    } else if (name == "AutoShowControl") {
        ShowPanel();
    } else if (name == "BreakShortSkip") {
        (void)EndShortSkip(true);
    } else if (name == "DisableShortSkip" || name == "EnableShortSkip") {
        m_shortSkipEnabled = name == "EnableShortSkip";
    } else if (name == "Shutout" || (name == "Finish" && IsLayerOwner())) {
        Finish();
    } else if (name == "Stop") {
        PauseGame();
    } else if (name == "HideControl") {
        // Set even when the panel is already hidden. From then on ShowPanel refuses to bring it
        // back for a pointer or a key.
        m_panelHiddenByScript = true;
        if (!m_panelHidden) {
            m_panelHidden = true;
            FadePanel(0.0, IntParam(request, "time", 300));
        }
    } else if (name == "ShowControl") {
        m_panelHiddenByScript = false;
        // Undoes the script's hiding only. If the panel had gone by idling, it stays hidden until
        // ShowPanel is called. A pointer move in between clears m_panelAutoHidden, and then this
        // request does show it.
        if (m_panelHidden && !m_panelAutoHidden) {
            m_panelHidden = false;
            FadePanel(1.0, IntParam(request, "time", 300));
        }
    } else if (name == "LockControl") {
        m_controlsLocked = true;
        UpdateButtons(false, false);
    } else if (name == "UnlockControl") {
        // The buttons are refreshed for the modes named below. In any other mode only the flag
        // changes.
        m_controlsLocked = false;
        if (IsMode(EAdvMode::kReading)) UpdateButtons(true, true);
        else if (IsMode(EAdvMode::kSkip) || IsMode(EAdvMode::kControlsOff)) UpdateButtons(false, true);
    } else {
        return false;
    }
    return true;
}

// The script is stopped before the end is announced. A memory play leaves after that: m_ended
// stays false and no end is sent from here.
void CAdvOwner::Finish() {
    CSubStage* game = GetGameStage();
    if (game) game->GetScriptHost().StopEverything();
    if (isMemory) return;
    m_ended = true;
    PauseGame();
    SendAdvEnd();
}

// Serves reading and choice alike. Everything above the test of the choice flag works in both
// modes, what follows it needs running text. HandleSkipRequest also sends its "System" through
// here.
bool CAdvOwner::HandleReadingRequest(const CCommand& request, bool choice) {
    const std::string& name = request.GetName();
    const double speed = GetAutoSpeed();
    if (name == "Auto") {
        // The first request starts auto at 1, and further ones go through 2, 4, 8 and 16 up to 32.
        // At 32 the request is still taken but changes nothing.
        if (!m_autoOn) SetAutoSpeed("ToAuto", 1.0);
        else if (speed < 32.0) SetAutoSpeed("ToAuto", FasterAutoSpeed(speed));
        return true;
    }
    if (name == "Auto_x1") {
        // A second press at the same speed switches auto off. At speed 4 the request goes down to
        // 1 while reading, but ends auto during a choice, where any speed from 1 up counts as on.
        const bool ends = m_autoOn && (choice ? speed >= 1.0 : speed == 1.0);
        if (ends) EndAuto(false);
        else SetAutoSpeed("ToAuto", 1.0);
        return true;
    }
    if (name == "Auto_x32") {
        const bool ends = m_autoOn && (choice ? speed >= 32.0 : speed == 32.0);
        if (ends) EndAuto(false);
        else SetAutoSpeed("ToAuto", 32.0);
        return true;
    }
    if (name == "RAuto") {
        if (!m_autoOn) return true;
        // The way down ends in off: from 8 the requests give 4, 2, 1 and then no auto. Only this
        // end passes true to EndAuto.
        if (speed <= 1.0) {
            EndAuto(true);
            return true;
        }
        SetAutoSpeed("ReverseAuto", SlowerAutoSpeed(speed));
        return true;
    }
    if (name == "Cancel") {
        // Without auto there is nothing to cancel, yet the request counts as answered and does not
        // reach the host.
        if (m_autoOn) EndAuto(false);
        return true;
    }
    if (name == "System") {
        CCommand arguments;
        // The locks travel with the transition, so that it can tell which entries apply to this
        // play. The menu is pushed on top of the present mode, and "SystemEnd" pops back to it.
        for (auto [key, on] : {std::pair{"IsMemory", isMemory}, std::pair{"IsSaveLock", isSaveLock},
                               std::pair{"IsLoadLock", isLoadLock}}) {
            CVariant value;
            value.SetBool(on);
            arguments.AddParam(key, value);
        }
        CCommand call(TransitionName("SystemBegin"));
        CCommand::MergeParams(call, arguments);
        Modes().PushMode(ModeNumber(EAdvMode::kSystemMenu), call);
        return true;
    }
    if (name == "QuickSave") {
        (void)QuickSave();
        return true;
    }
    // From here on requests advance or skip text. During a choice they are reported as not taken
    // and are offered to the common table.
    if (choice) return false;
    if (name == "OK") {
        if (m_autoOn) EndAuto(false);
        else EndWaits();
        return true;
    }
    if (name == "Skip" || name == "AutoSkip") {
        // Remembers whether the skip was asked for or began by itself. HandleSkipRequest
        // suppresses further auto skips only when the reader breaks off the second kind.
        m_skipKind = name == "Skip" ? 0 : 1;
        CSubStage* game = GetGameStage();
        CSoundManager* sounds = game ? game->GetScriptHost().GetSoundManager() : nullptr;
        CSoundGroup* voice = sounds ? sounds->GetVoiceGroup() : nullptr;
        // Clears the voices grouped under "System" before the skip starts. A missing stage,
        // manager or group simply leaves out this step.
        if (CSoundGroup* system = voice ? voice->FindChildGroup("System") : nullptr) system->Clear();
        StopSystemVoiceAndWaits();
        ChangeMode(EAdvMode::kSkip, "ToSkip");
        return true;
    }
    if (name == "ShortSkip") {
        if (!m_shortSkipEnabled) return true;
        UpdateButtons(true, true);
        SetStageFades(true, true, true);
        EndWaits();
        // A line still being typed is completed and the request ends there, so one press shows the
        // full text and the next one goes on.
        if (m_player && m_player->CompleteTyping() > 0) return true;
        StopSystemVoiceAndWaits();
        CSubStage* game = GetGameStage();
        // The short skip mode is entered only with a script that still runs. A stopped one would
        // bring nothing to skip through.
        const bool running = game && !game->GetScriptHost().IsStoppedConst();
        if (AdvSettings().IsShortSkipAll && running) Modes().PushModeNow(ModeNumber(EAdvMode::kShortSkip));
        return true;
    }
    if (name == "DisableControl") {
        // Stored before the mode changes, as in the other ways into kControlsOff. A request
        // without "hide" means true.
        m_hidePanelWhenOff = BoolParam(request, "hide", true);
        Modes().ChangeModeNow(ModeNumber(EAdvMode::kControlsOff));
        return true;
    }
    return false;
}

bool CAdvOwner::HandleSkipRequest(const CCommand& request) {
    const std::string& name = request.GetName();
    const double speed = GetAutoSpeed();
    // The end of a skip that no reader asked for: auto keeps its state and speed, and the panel is
    // not brought back as it is for "Cancel" and "Manual".
    if (name == "UnSkip") {
        m_skipKind = 0;
        const bool sound = false;
        const CCommand arguments = EndSkipArguments(m_autoOn, speed, &sound);
        ChangeMode(EAdvMode::kReading, "EndSkip", &arguments);
        WakeScript();
        return true;
    }
    if (name == "Cancel" || name == "Manual") {
        // A reader who breaks off an automatic skip does not want it to start again at once, so it
        // is marked as suppressed. A skip the reader chose leaves no such mark.
        if (m_skipKind == 1) {
            m_skipKind = 0;
            m_autoSkipSuppressed = true;
        }
        ShowPanel();
        const bool manual = name == "Manual";
        const bool sound = manual ? false : m_autoOn;
        // With auto on at speed 4, "Cancel" sends auto true, speed 4 and sound true. "Manual"
        // sends auto false and sound false with the same speed, and auto is ended right after.
        const CCommand arguments = EndSkipArguments(manual ? false : m_autoOn, speed, &sound);
        ChangeMode(EAdvMode::kReading, "EndSkip", &arguments);
        if (manual && m_autoOn) EndAuto(false);
        WakeScript();
        return true;
    }
    if (name == "DisableControl") {
        m_skipKind = 0;
        m_hidePanelWhenOff = BoolParam(request, "hide", true);
        ShowPanel();
        const CCommand arguments = EndSkipArguments(m_autoOn, speed, nullptr);
        ChangeMode(EAdvMode::kControlsOff, "EndSkip", &arguments);
        return true;
    }
    if (name == "System") return HandleReadingRequest(request, false);
    return false;
}

bool CAdvOwner::HandleOtherModeRequest(const CCommand& request) {
    const std::string& name = request.GetName();
    CModeMachine& modes = Modes();
    const int32_t controlsOff = ModeNumber(EAdvMode::kControlsOff);
    if (GetModeNumber() == CModeMachine::kChanging) {
        // Turning the controls off is the one request that may cut into a transition. The others
        // are left unanswered here.
        if (name != "DisableControl") return false;
        m_hidePanelWhenOff = BoolParam(request, "hide", true);
        // A transition already begun towards skipping or hiding has to be closed by its own end,
        // or what it set up would remain. Any other target can be replaced directly.
        const int32_t next = modes.GetNextMode();
        if (next == ModeNumber(EAdvMode::kSkip)) {
            CCommand call(TransitionName("EndSkip"));
            CCommand::MergeParams(call, EndSkipArguments(m_autoOn, GetAutoSpeed(), nullptr));
            modes.ForceChangeMode(call, controlsOff);
        } else if (next == ModeNumber(EAdvMode::kHide)) {
            modes.ForceChangeModeByName(controlsOff, TransitionName("HideEnd"));
        } else {
            modes.ForceChangeModeNow(controlsOff);
        }
        return true;
    }
    // Yes exchanges the question for the mode that acts, No pops back to the mode beneath. The
    // suffix must be the one PushConfirm was given: a memory play is asked with
    // "DialogBegin_GoGallery" and answered with "DialogOK_GoGallery".
    const auto confirm = [&](const char* what, EAdvMode target) {
        if (name == "Yes") {
            ChangeMode(target, std::string("DialogOK_") + what);
            return true;
        }
        if (name == "No") {
            modes.PopModeByName(TransitionName(std::string("DialogCancel_") + what));
            return true;
        }
        return false;
    };
    switch (GetMode()) {
    case EAdvMode::kControlsOff:
        if (name != "EnableControl") return false;
        modes.ChangeModeNow(ModeNumber(EAdvMode::kReading));
        if (CDecor* root = GetRootDecor()) {
            // Brings each direct child of the root back to full opacity, whatever it had while the
            // controls were off.
            for (const auto& entry : root->GetChildren()) entry.second->ApplyCommand(COpaqueCommand(500, nullptr, 1.0, false));
        }
        return true;
    case EAdvMode::kHide:
        if (name != "Cancel") return false;
        // The picture made by the "Hide" request covers the story and has to go before the windows
        // return.
        if (CDecor* root = GetRootDecor()) root->DestroyByPath("HideImage");
        modes.PopModeByName(TransitionName("HideEnd"));
        return true;
    case EAdvMode::kSystemMenu:
        if (name != "EndMenu" && name != "Cancel") return false;
        modes.PopModeByName(TransitionName("SystemEnd"));
        return true;
    case EAdvMode::kShortSkip:
        if (name != "DisableControl") return false;
        m_hidePanelWhenOff = BoolParam(request, "hide", true);
        (void)EndShortSkip(false);
        modes.ChangeModeNow(controlsOff);
        return true;
    case EAdvMode::kConfirmLeave: return confirm(isMemory ? "GoGallery" : "GoTitle", EAdvMode::kLeave);
    case EAdvMode::kConfirmEndGame: return confirm("EndGame", EAdvMode::kEndGame);
    case EAdvMode::kConfirmRestart: return confirm("Restart", EAdvMode::kRestart);
    case EAdvMode::kConfirmQuickLoad: return confirm("QuickLoad", EAdvMode::kQuickLoad);
    case EAdvMode::kLoadError:
        if (name != "OK") return false;
        modes.PopModeByName(TransitionName("LoadErrorEnd"));
        return true;
    default: return false;
    }
}

// Asks first or acts directly, as the reader's caution setting says. For "Restart" this is
// "DialogBegin_Restart" or "Instant_Restart". Both are pushed, so the mode beneath is kept to
// return to. The story is paused and its buttons are off in either case.
void CAdvOwner::PushConfirm(EAdvMode confirm, EAdvMode direct, const std::string& what, bool caution) {
    UpdateButtons(false, false);
    PauseGame();
    if (caution) Modes().PushModeByName(ModeNumber(confirm), TransitionName("DialogBegin_" + what));
    else Modes().PushModeByName(ModeNumber(direct), TransitionName("Instant_" + what));
}

bool CAdvOwner::HandleCommonRequest(const CCommand& request) {
    const std::string& name = request.GetName();
    const CGameConfig& config = AdvSettings();
    CModeMachine& modes = Modes();
    if (name == "BackLog") {
        modes.PushModeByName(ModeNumber(EAdvMode::kBackLogScene), TransitionName("BackLogBegin"));
    } else if (name == "Hide") {
        if (CDecor* root = GetRootDecor()) {
            // A still picture of the story stands in while the windows are hidden. Without a
            // player or a snapshot the mode is entered all the same, only without the picture.
            std::unique_ptr<CImage> snapshot = m_player ? m_player->MakeSnapshot() : nullptr;
            if (snapshot) {
                // A picture left under this name is removed first, so that the path leads to the
                // new one when "Cancel" destroys it.
                root->DestroyByPath("HideImage");
                auto* picture = new CDecorImage(0, 0, 1000, CPath(), 1, false);
                picture->AttachImage(std::move(snapshot));
                root->AddChild("HideImage", picture);
                picture->Activate();
                picture->Show();
            }
        }
        modes.PushModeByName(ModeNumber(EAdvMode::kHide), TransitionName("HideBegin"));
    } else if (name == "Save") {
        // A locked or memory play ignores the request but still counts it as answered. Passed on,
        // the host could open its own save screen in spite of the lock.
        if (!isMemory && !isSaveLock) {
            modes.PushModeByName(ModeNumber(EAdvMode::kSaveScene), TransitionName("SaveBegin"));
        }
    } else if (name == "Load") {
        if (!isMemory && !isLoadLock) {
            modes.PushModeByName(ModeNumber(EAdvMode::kLoadScene), TransitionName("LoadBegin"));
        }
    } else if (name == "Config") {
        modes.PushModeByName(ModeNumber(EAdvMode::kConfigScene), TransitionName("ConfigBegin"));
    } else if (name == "GoTitle") {
        if (isMemory) PushConfirm(EAdvMode::kConfirmLeave, EAdvMode::kLeave, "GoGallery", config.IsCautionGoGallery);
        else PushConfirm(EAdvMode::kConfirmLeave, EAdvMode::kLeave, "GoTitle", config.IsCautionGoTitle);
    } else if (name == "EndGame") {
        PushConfirm(EAdvMode::kConfirmEndGame, EAdvMode::kEndGame, "EndGame", config.IsCautionEndGame);
    } else if (name == "Restart") {
        PushConfirm(EAdvMode::kConfirmRestart, EAdvMode::kRestart, "Restart", config.IsCautionRestart);
    } else if (name == "QuickLoad") {
        // Checked before the question, so the reader is not asked about a load that has no file.
        // Without one the request ends quietly.
        if (QuickSaveExists()) {
            PushConfirm(EAdvMode::kConfirmQuickLoad, EAdvMode::kQuickLoad, "QuickLoad", config.IsCautionQuickLoad);
        }
    } else if (name == "Replay") {
        // "TextFinish" clears this flag, so a voice can be replayed only while its text still
        // stands.
        if (m_replayAvailable) {
            CSubStage* game = GetGameStage();
            CSoundManager* sounds = game ? game->GetScriptHost().GetSoundManager() : nullptr;
            (void)StartVoicePlayback(sounds, this, m_lastVoiceIds, m_lastVoices);
        }
    } else {
        return false;
    }
    return true;
}
