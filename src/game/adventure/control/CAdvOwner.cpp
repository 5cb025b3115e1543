/*
 * Carries the reader's control over a playing story: it reads the current mode, runs the matching
 * functions of the "System" stage's script, and sets buttons, fades, waits and time scale on the
 * "Game" stage. The story reports through hooks (text begun, key wait, choice), and these decide
 * whether it stops for the reader, runs on, or asks for a change of skip. Mode changes go to the
 * mode machine, which is given a script function to play as the transition. A derived owner
 * supplies the root decor, the machine, the mode base and the auto state, which may be shared
 * between owners. Stages, player and user data may be absent, so lookups are tested for null
 * before use.
 */
#include "game/adventure/control/CAdvOwner.h"

#include "game/adventure/control/AdvControlData.h"
#include "core/ErrorBox.h"
#include "decor/CDecor.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/commands/SubStageActions.h"
#include "decor/steps/HostSteps.h"
#include "decor/steps/Waits.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/CAdvGamePlayer.h"
#include "game/adventure/player/CAdvSystemPlayer.h"
#include "game/api/GameDataContext.h"
#include "graphics/image/CImage.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CReadTextRecord.h"
#include "game/campaign/UserData.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"
#include "stage/CModeMachine.h"
#include "text/decor/TextHost.h"
#include "widget/CSubStage.h"

#include <cmath>
#include <new>

namespace {

constexpr const char* kSystemScript = "ZELSysMain\\Script\\Adventure.txt";
constexpr const char* kTransitionThread = "@Transition";
constexpr const char* kActionThread = "@Control";
constexpr double kTiny = 2.220446049250313e-16; // 2^-52
constexpr int32_t kFadeMs = 300;

// Held but not owned: nothing here deletes it, and null turns tracing off.
CAdvControlTrace* g_trace = nullptr;

// The tolerance is absolute and tiny. Near 10.0 neighbouring doubles already lie about 1.8e-15
// apart, so there this amounts to exact equality; a speed reached by rounding arithmetic may not
// match.
bool IsSameSpeed(double a, double b) { return std::fabs(a - b) < kTiny; }

// The command has no name because it serves as a bag of parameters, merged into a named call by
// the caller.
CCommand SpeedArgument(double speed) {
    CCommand arguments;
    CVariant value;
    value.SetFloat(speed);
    arguments.AddParam("speed", value);
    return arguments;
}

void AddBool(CCommand& command, const char* name, bool on) {
    CVariant value;
    value.SetBool(on);
    command.AddParam(name, value);
}

// Gives null while the program is not in the stage's table, so a caller must test the result
// before asking it for functions.
CScriptProgram* FindSystemProgram(CSubStage& system) {
    return system.GetScriptHost().GetProgramTable().Find(CPath(kSystemScript));
}

// Accepts a null stage, and gives null as soon as one link of the chain (stage, sound manager,
// voice group) is missing.
CSoundGroup* FindVoiceGroup(CSubStage* stage, const char* name) {
    CSoundManager* sounds = stage ? stage->GetScriptHost().GetSoundManager() : nullptr;
    CSoundGroup* voice = sounds ? sounds->GetVoiceGroup() : nullptr;
    return voice ? voice->FindChildGroup(name) : nullptr;
}

bool HasFunction(CScriptProgram& program, const std::string& name) {
    return program.GlobalClass().FindMethod(name) || program.GlobalClass().FindFunction(name);
}

} // namespace

// Keeps the pointer itself, so the object must outlive its use here or be taken out again with
// null.
void SetAdvControlTrace(CAdvControlTrace* trace) { g_trace = trace; }

CUserData* FindAdvUser() { return HasGameData() ? GetGameData().FindUserData() : nullptr; }

const CGameConfig& AdvSettings() {
    if (const CGameConfig* config = FindAdvConfig()) return *config;
    // Made only without a play's configuration. Making one tells the main
    // window that the configuration changed; the control's handler then
    // leaves these alone (see HandleMessage), or it would wait on this
    // static's own guard.
    static const CGameConfig kDefaults;
    return kDefaults;
}

// The names are indexed by the enum's value, so their order must follow EAdvMode, and a new mode
// needs its name at the same place. Out-of-range values do occur, since GetMode() casts whatever
// number the machine holds less the base; they give "?".
const char* AdvModeName(EAdvMode mode) {
    static const char* const kNames[kAdvModeCount] = {
        "Reading",     "Skip",          "Choice",          "ControlsOff",      "Hide",          "SystemMenu",
        "ShortSkip",   "ConfirmLeave",  "ConfirmEndGame",  "ConfirmRestart",   "ConfirmQuickLoad", "Leave",
        "EndGame",     "Restart",       "QuickLoad",       "SaveScene",        "LoadScene",     "BackLogScene",
        "ConfigScene", "Ended",         "LoadError"};
    const int32_t index = static_cast<int32_t>(mode);
    return index >= 0 && index < kAdvModeCount ? kNames[index] : "?";
}

// Doubles the speed, then drops to the highest step not above the result: 1.0 gives 2.0, 3.0 gives
// 6.0 and so 4.0, and 32.0 gives 64.0 and so stays at 32.0. Results under 2.0 are returned
// unrounded, as 0.5 giving 1.0.
double FasterAutoSpeed(double speed) {
    const double doubled = speed * 2.0;
    if (doubled < 2.0) return doubled;
    for (double step : {32.0, 16.0, 8.0, 4.0, 2.0}) {
        if (step <= doubled) return step;
    }
    // Reached only for a NaN, as a number of 2.0 or more has met a step in the loop.
    return doubled;
}

// Takes the highest step strictly below the speed, so a step moves down by one (32.0 to 16.0) and
// a value between two steps drops to the lower (3.0 to 2.0). From 2.0 down the answer is 1.0, the
// speed EndAuto also sets.
double SlowerAutoSpeed(double speed) {
    for (double step : {32.0, 16.0, 8.0, 4.0, 2.0}) {
        if (step < speed) return step;
    }
    return 1.0;
}

CAdvOwner::CAdvOwner() = default;
CAdvOwner::~CAdvOwner() = default;

void CAdvOwner::Trace(const std::string& text) const {
    if (g_trace) g_trace->Line(text);
}

// The error is reported under the file number the derived class gives, so shared code shows up as
// the owner it ran for. The line is whatever number the caller passes.
void CAdvOwner::InternalError(int line) const {
    ThrowFatalError(GetSourceFile(), line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// ---- Modes ------------------------------------------------------------------------------------

EAdvMode CAdvOwner::GetMode() const { return static_cast<EAdvMode>(GetModeNumber() - GetModeBase()); }
// The machine's raw number, with the mode base still in it. Comparisons with
// CModeMachine::kChanging must use this one, as GetMode() has subtracted the base.
int32_t CAdvOwner::GetModeNumber() const { return Modes().GetCurrentMode(); }

// A layer owner prefixes every name, so "EndSkip" becomes "Action_EndSkip"; another owner leaves
// that one as it is and prefixes just the five listed here, so "Enter" becomes "Action_Enter" for
// both.
std::string CAdvOwner::TransitionName(const std::string& name) const {
    if (IsLayerOwner() || name == "Enter" || name == "EnterInstant" || name == "SilentAuto" || name == "Exit") {
        return "Action_" + name;
    }
    return name;
}

// Gives the machine both the script call to play and the raw number of the target mode.
// `arguments` may be null for a function without parameters.
void CAdvOwner::ChangeMode(EAdvMode mode, const std::string& transition, const CCommand* arguments) {
    CCommand command(TransitionName(transition));
    if (arguments) CCommand::MergeParams(command, *arguments);
    Modes().ChangeMode(command, ModeNumber(mode));
}

// Returns false, with nothing started, when the stage, its program or the function is missing. The
// check comes before the thread is made, so a story script without a given transition is no error.
bool CAdvOwner::RunSystemTransition(const CCommand& transition) {
    CSubStage* system = GetSystemStage();
    if (!system) return false;
    CScriptProgram* program = FindSystemProgram(*system);
    if (!program || !HasFunction(*program, transition.GetName())) return false;
    Trace("transition " + transition.GetName());
    CSubStageHost& host = system->GetScriptHost();
    auto thread = std::make_unique<CScriptThread>(&host, nullptr, CPath(kSystemScript), transition);
    host.GetThreadList().AddThread(kTransitionThread, std::move(thread));
    return true;
}

// Looks for the thread under the name RunSystemTransition gave it. A missing stage or thread
// counts as done, so a transition that cannot run does not hold up a mode change.
bool CAdvOwner::IsSystemTransitionDone() {
    CSubStage* system = GetSystemStage();
    if (!system) return true;
    CScriptThread* thread = system->GetScriptHost().GetThreadList().Find(kTransitionThread);
    return !thread || !thread->IsRunning();
}

// Runs under another thread name than the transitions, so IsSystemTransitionDone does not see it
// and no mode change waits for it. An empty name or an unknown function is passed over silently.
void CAdvOwner::RunSystemFunction(const CCommand& call) {
    CSubStage* system = GetSystemStage();
    if (!system || call.GetName().empty()) return;
    CScriptProgram* program = FindSystemProgram(*system);
    if (!program || !HasFunction(*program, call.GetName())) return;
    Trace("action " + call.GetName());
    CSubStageHost& host = system->GetScriptHost();
    host.GetThreadList().AddThread(kActionThread,
                                   std::make_unique<CScriptThread>(&host, nullptr, CPath(kSystemScript), call));
}

// ---- Stages, buttons, fades -------------------------------------------------------------------

namespace {
// The class id is tested before the static_cast; a decor of the same name but another class gives
// null instead of a wrongly typed pointer.
CSubStage* ChildSubStage(CDecor* root, const char* name) {
    CDecor* child = root ? root->FindByPath(name) : nullptr;
    if (!child || child->GetClassId() != kClassSubStage) return nullptr;
    return static_cast<CSubStage*>(child);
}
} // namespace

// Searched for afresh at each call and not cached, so a stage that is rebuilt or gone is not
// reached through an old pointer.
CSubStage* CAdvOwner::GetGameStage() { return ChildSubStage(GetRootDecor(), "Game"); }
CSubStage* CAdvOwner::GetSystemStage() { return ChildSubStage(GetRootDecor(), "System"); }

void CAdvOwner::SendToDecor(const std::string& path, const std::string& command) {
    CDecor* root = GetRootDecor();
    CDecor* decor = root ? root->FindByPath(path) : nullptr;
    if (decor) decor->Command(CCommand(command));
}

// `live` governs the panel's buttons and `gameInput` the controls inside the Game stage;
// m_controlsLocked overrides both. The button states depend on the mode, the auto state and the
// text's read state, so call this again when one of them has changed.
void CAdvOwner::UpdateButtons(bool live, bool gameInput) {
    static const char* const kOthers[] = {"System/Control/Skip",      "System/Control/System",
                                          "System/Control/QuickSave", "System/Control/QuickLoad",
                                          "System/Control/Hide",      "System/Control/BackLog",
                                          "System/Control/Replay"};
    if (m_controlsLocked || !live) {
        // The button is enabled for the release and disabled last, so it ends both released and
        // disabled, even if it was locked down by auto at full speed.
        SendToDecor("System/Control/Auto", "Enable");
        SendToDecor("System/Control/Auto", "ButtonPressRelease");
        SendToDecor("System/Control/Auto", "Disable");
        for (const char* path : kOthers) SendToDecor(path, "Disable");
    } else {
        SendToDecor("System/Control/Auto", "Enable");
        // Held down only at the top speed, 32.0; at 16.0 auto runs with the button released.
        // SetAuto applies the same rule.
        const bool locked = m_autoOn && GetAutoSpeed() >= 32.0;
        SendToDecor("System/Control/Auto", locked ? "ButtonPressLock" : "ButtonPressRelease");
        // Skipping needs text already read, or the setting that allows unread text, and a mode it
        // can start from. UpdateSkipButton repeats this condition, so the two must be changed
        // together.
        const bool skip = (AdvSettings().IsFullSkip || m_textRead) &&
                          (IsMode(EAdvMode::kReading) || IsMode(EAdvMode::kShortSkip));
        SendToDecor("System/Control/Skip", skip ? "Enable" : "Disable");
        SendToDecor("System/Control/System", "Enable");
        SendToDecor("System/Control/Hide", "Enable");
        SendToDecor("System/Control/BackLog", "Enable");
        SendToDecor("System/Control/QuickSave", !isMemory && CanQuickSave() ? "Enable" : "Disable");
        SendToDecor("System/Control/QuickLoad", QuickSaveExists() ? "Enable" : "Disable");
        SendToDecor("System/Control/Replay", m_replayAvailable ? "Enable" : "Disable");
    }
    if (CSubStage* game = GetGameStage()) {
        // Sent on every call, also with a live panel, since the story's own controls can be barred
        // while the buttons work.
        const bool ignore = m_controlsLocked || !gameInput;
        game->Command(CCommand(ignore ? "ControlLock" : "ControlRelease"));
    }
}

// Refreshes the one button that depends on the current text. BeginPassBlock calls it for each new
// block, without sending the other buttons their commands again.
void CAdvOwner::UpdateSkipButton() {
    const bool enable = (AdvSettings().IsFullSkip || m_textRead) &&
                        (IsMode(EAdvMode::kReading) || IsMode(EAdvMode::kShortSkip)) && !m_controlsLocked;
    SendToDecor("System/Control/Skip", enable ? "Enable" : "Disable");
}

// Uses "#Lock" and "#Unlock" and not "Enable" and "Disable", so the states UpdateButtons chose are
// not worked out anew here. BackLog and Replay are not among the buttons addressed.
void CAdvOwner::LockButtons(bool on) {
    for (const char* path : {"System/Control/Auto", "System/Control/Skip", "System/Control/System",
                             "System/Control/QuickSave", "System/Control/QuickLoad", "System/Control/Hide"}) {
        SendToDecor(path, on ? "#Lock" : "#Unlock");
    }
}

void CAdvOwner::SetStageFades(bool a, bool b, bool c) {
    if (CSubStage* game = GetGameStage()) {
        game->ApplyCommand(CSubStageValueFade(b ? 1.0 : 0.0, kFadeMs));
        // The story's voices follow the Game stage: heard while it shows.
        if (CSoundGroup* group = FindVoiceGroup(game, "Game")) {
            group->ApplyCommand(CSoundFadeCommand(a ? 1.0 : 0.0, false, kFadeMs, nullptr));
        }
    }
    if (CSubStage* system = GetSystemStage()) system->ApplyCommand(CSubStageValueFade(c ? 1.0 : 0.0, kFadeMs));
}

CDecor* CAdvOwner::FindPanel() {
    CSubStage* system = GetSystemStage();
    return system ? system->FindByPath("Control") : nullptr;
}

// A negative duration is taken as 0.
void CAdvOwner::FadePanel(double to, int32_t milliseconds) {
    CDecor* panel = FindPanel();
    if (!panel) return;
    panel->ApplyCommand(COpaqueCommand(milliseconds < 0 ? 0 : milliseconds, nullptr, to, false));
}

// ---- Time scale and waits ------------------------------------------------------------------------

void CAdvOwner::SetGameTimeScale(double scale, bool absolute) {
    // Both values are stored before they are applied, so ApplyTimeScale can work the tempo out
    // again later, when the stage exists or the player's factor has changed.
    m_gameTimeScale = scale;
    m_timeScaleAbsolute = absolute;
    ApplyTimeScale();
}

void CAdvOwner::ApplyTimeScale() {
    CSubStage* game = GetGameStage();
    if (!game) return;
    double scale = m_gameTimeScale;
    if (!m_timeScaleAbsolute && m_player) scale *= m_player->GetSpeedFactor();
    if (scale < 0) scale = 0;
    // The stage's time stands still at 0 and its script looks at its waits
    // again; a running main line is never resumed here, which would end
    // the wait it stands in.
    game->SetTempoRate(scale);
    if (scale == 0) game->GetScriptHost().YieldFrame();
}

void CAdvOwner::EndWaits() {
    if (CSubStage* system = GetSystemStage()) system->EndWaitKey();
    if (CSubStage* game = GetGameStage()) game->EndWaitKey();
}

// Beyond the key waits this ends a wait of the Game script only if it is a CWaitCommand; a wait of
// another kind, such as a choice, is left standing.
void CAdvOwner::StopSystemVoiceAndWaits() {
    EndWaits();
    CSubStage* game = GetGameStage();
    if (!game) return;
    CSubStageHost& host = game->GetScriptHost();
    if (host.GetCurrentWait() && host.GetWaitNodeId() == CWaitCommand::kClassId) host.EndWait(CVariant());
}

void CAdvOwner::WakeGame() {
    if (CSubStage* game = GetGameStage()) game->GetScriptHost().YieldFrame();
}

// Yields the owner's own script host, where WakeGame yields that of the Game stage.
void CAdvOwner::WakeScript() {
    if (CScriptHost* host = GetScriptHost()) host->YieldFrame();
}

// ---- Auto -------------------------------------------------------------------------------------

double CAdvOwner::GetAutoSpeed() const { return AutoState().speed; }

// Runs the script function first, then records the state twice: in AutoState(), which may outlive
// this owner and be shared, and in m_autoOn for this one. An empty `transition` changes the state
// without playing anything.
void CAdvOwner::SetAuto(const std::string& transition, const CCommand& arguments, bool on, double speed) {
    if (!transition.empty()) {
        CCommand call(TransitionName(transition));
        CCommand::MergeParams(call, arguments);
        RunSystemFunction(call);
    }
    AutoState().speed = speed;
    AutoState().continues = on;
    m_autoOn = on;
    Trace(on ? "auto " + std::to_string(static_cast<int>(speed)) : std::string("auto off"));
    SendToDecor("System/Control/Auto", on && speed >= 32.0 ? "ButtonPressLock" : "ButtonPressRelease");
    // In other modes the tempo and the waits belong to that mode, so only the state and the button
    // change here.
    if (!IsMode(EAdvMode::kReading)) return;
    SetGameTimeScale(speed, false);
    CSubStage* game = GetGameStage();
    if (!game) return;
    if (on) {
        // The story may be standing in a key wait begun before auto was on; without this it would
        // stay there until a click.
        game->EndWaitKey();
    } else if (game->IsPauseTimerRunning()) {
        // Auto was stopped during the timed pause ReaderWait starts. The pause becomes a key wait,
        // so the text stays for the reader instead of running on. If the script already stands in
        // some other wait, a new one is made only when the reader was being waited for.
        game->EndPauseTimer();
        if (m_waitingForReader || !game->GetScriptHost().GetCurrentWait()) game->GetScriptHost().ExecuteNode(CWaitKeyCommand(-1));
    }
}

// The speed goes out twice: as the "speed" argument for the script function and as the state to
// store. Setting a speed also turns auto on.
void CAdvOwner::SetAutoSpeed(const std::string& transition, double speed) {
    SetAuto(transition, SpeedArgument(speed), true, speed);
}

// "reverse" is just handed to the script function; the stored speed goes back to 1.0 either way.
void CAdvOwner::EndAuto(bool reverse) {
    CCommand arguments;
    AddBool(arguments, "reverse", reverse);
    SetAuto("EndAuto", arguments, false, 1.0);
}

// Setting 1 lets auto go on without the voice, 3 makes it wait, and 2 waits at normal speed only:
// true at 1.0, false at 2.0. Another value is a fatal error.
bool CAdvOwner::WaitsForVoice(double speed) {
    switch (AdvSettings().VoiceWait) {
    case 1: return false;
    case 2: return IsSameSpeed(speed, 1.0);
    case 3: return true;
    default: InternalError(IsLayerOwner() ? 1012 : 1012);
    }
}

// Once the replay reaches the saved segment the rest of it is played for
// the reader: its waits hold again, while the lines already in the loaded
// backlog are still not logged a second time (IsLoadSkip lasts to the end
// of the replay's frame).
bool CAdvOwner::IsSkip() const { return IsMode(EAdvMode::kSkip) || (m_player && m_player->IsFastForwarding()); }
// True during the replay of a loaded play. It keeps lines out of the backlog, choices from being
// reported again and automatic skipping from being requested.
bool CAdvOwner::IsLoadSkip() const { return m_player && m_player->IsReplaying(); }

// ---- Notices of the players ----------------------------------------------------------------------

void CAdvOwner::OnVoiceShown(const std::vector<std::string>& ids, const std::vector<std::string>& voices) {
    // A line without voices leaves the last voiced one in place, so Replay still has something to
    // play.
    if (voices.empty()) return;
    m_replayAvailable = true;
    m_lastVoiceIds = ids;
    m_lastVoices = voices;
    SendToDecor("System/Control/Replay", "Enable");
}

// Goes through the hook EndPassBlock, so text marked this way gets the same key as text the script
// passes by itself.
void CAdvOwner::MarkTextRead(const std::string& script, int32_t version, const std::string& page, int32_t segment) {
    CPassBlockRecord record;
    record.program = CPath(script);
    record.version = version;
    record.function = page;
    record.block = segment;
    EndPassBlock(record);
}

// Does more than look the text up: as BeginPassBlock it sets m_textRead, refreshes the Skip button
// and may post a request to start or stop skipping.
void CAdvOwner::CheckTextRead(const std::string& script, int32_t version, const std::string& page,
                              int32_t segment) {
    CPassBlockRecord record;
    record.program = CPath(script);
    record.version = version;
    record.function = page;
    record.block = segment;
    BeginPassBlock(record);
}

void CAdvOwner::SetAdvPosition(int32_t segment) {
    // The backlog's length goes beside the position: a play saved here and
    // loaded keeps the lines read before it (the replay logs none again).
    if (CUserData* user = FindAdvUser()) {
        user->current.adv.position = segment;
        user->current.playVariables.backlogLength = static_cast<int32_t>(user->current.backlog.entries.size());
    }
    // The player is told even without user data, after the record has been brought up to date.
    if (m_player) m_player->OnPosition(segment);
}

// Name, position and entries are reset before the checkpoint is taken; in another order the
// restart point would be made with the previous scene's record still in place.
void CAdvOwner::BeginAdvScene(const std::string& name) {
    CUserData* user = FindAdvUser();
    if (!user) return;
    user->current.adv.name = name;
    user->current.adv.position = -1;
    user->current.adv.entries.clear();
    // The restart point: the play variables and the backlog as they stand.
    user->current.TakeCheckpoint();
}

// Short skip lies on top of another mode, so it is popped and not changed away from. Returns
// false, with nothing touched, in every other mode; `wake` makes the Game script look at its waits
// again.
bool CAdvOwner::EndShortSkip(bool wake) {
    if (!IsMode(EAdvMode::kShortSkip)) return false;
    Modes().PopModeNow();
    if (wake) WakeGame();
    return true;
}

// ---- Hooks -------------------------------------------------------------------------------------------

bool CAdvOwner::AllowsBatch() { return !IsMode(EAdvMode::kSkip) && !IsMode(EAdvMode::kShortSkip); }

void CAdvOwner::BeginPassBlock(const CPassBlockRecord& record) {
    CUserData* user = FindAdvUser();
    const CTextPosition key = MakeTextPosition(record.program, record.version, record.function, record.block);
    // A replayed memory counts as read even without a record. It then matches neither branch
    // below, so it does not start or stop skipping by itself.
    m_textRead = (user && user->readText.IsRead(key)) || isMemory;
    Trace("hook text " + record.function + " " + std::to_string(record.block) + (m_textRead ? " read" : " unread"));
    UpdateSkipButton();
    const CGameConfig& config = AdvSettings();
    if (m_textRead && !isMemory) {
        if (!config.IsAutoSkip) {
            m_autoSkipSuppressed = false;
        } else if (!IsMode(EAdvMode::kSkip) && !m_autoSkipSuppressed && !IsLoadSkip()) {
            // Posted and not run here, because this hook is called from within the story's script;
            // the layer runs posted requests at the start of its update.
            PostRequest(CCommand("AutoSkip"));
        }
    } else if (!m_textRead && IsMode(EAdvMode::kSkip) && !(config.IsFullSkip && m_skipKind == 0)) {
        // Unread text stops skipping, except under full skip with m_skipKind 0. With IsFullSkip on
        // and m_skipKind 1, for instance, the skip still ends here.
        PostRequest(CCommand("UnSkip"));
    }
}

void CAdvOwner::EndPassBlock(const CPassBlockRecord& record) {
    if (CUserData* user = FindAdvUser()) {
        user->readText.MarkRead(MakeTextPosition(record.program, record.version, record.function, record.block));
    }
}

void CAdvOwner::GetTextRecordOptions(CTextRecordOptions& options) {
    options.writeLineBreaks = true;
    options.keepBlanks = true;
    options.applyBracket = true;
}

void CAdvOwner::OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                             const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) {
    (void)bracketed, (void)flags;
    if (IsLoadSkip() || logIds.empty()) return;
    if (CBackLog* backlog = FindAdvBackLog()) {
        backlog->AddEntry(GetAdvBackLogMeasure(), logIds, "Default", markup, &voiceFiles);
    }
}

// The voices are recorded for Replay before playback starts, so the button works even if no sound
// manager is found now.
void CAdvOwner::PlayTextVoices(const std::vector<std::string>& logIds, const std::vector<std::string>& voiceFiles) {
    OnVoiceShown(logIds, voiceFiles);
    CSubStage* game = GetGameStage();
    CSoundManager* sounds = game ? game->GetScriptHost().GetSoundManager() : nullptr;
    (void)StartVoicePlayback(sounds, this, logIds, voiceFiles);
}

void CAdvOwner::OnTextBegin(CDecor* decor) {
    if (m_player) m_player->OnHookObject(decor ? decor->GetChildHost() : nullptr);
}

void CAdvOwner::OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) {
    if (m_player) m_player->OnTextState(decor, tailX, tailY, glyphCount);
}

void CAdvOwner::OnTextDecorDestroyed(CDecor* decor) {
    if (m_player) m_player->OnDecorGoing(decor);
}

void CAdvOwner::KeyWaitBegin() {
    Trace("hook reader wait");
    ReaderWait();
}

// Undoes what ReaderWait set up for the reader, the icon and the flag. The time scale stays as it
// is.
void CAdvOwner::KeyWaitEnd() {
    Trace("hook reader wait end");
    if (m_player) m_player->ShowWaitIcon(false);
    m_waitingForReader = false;
}

bool CAdvOwner::IsKeyWaitClick(uint32_t message) {
    // The wheel comes as -1 (up) or 1 (down).
    CUserData* user = FindAdvUser();
    // The wheel is looked up in its own key map entries, 4 for down and 3 for up. Action 2 is the
    // one that ends a reader's wait, here and in IsKeyWaitKey.
    if (user && message == 1) return user->keyMap.entries[4] == 2;
    if (user && message == 0xFFFFFFFFu) return user->keyMap.entries[3] == 2;
    return message != 0 && ActionOfInput(message, 0) == 2;
}

bool CAdvOwner::IsKeyWaitKey(int32_t key) {
    CUserData* user = FindAdvUser();
    return user && user->keyMap.GetAction(key) == 2;
}

void CAdvOwner::SelectBegin(CWaitObject* wait) {
    (void)wait;
    Trace("hook choice");
    ChoiceBegin();
}

void CAdvOwner::SelectDecided(CWaitObject* wait, const std::string& name) {
    (void)wait;
    Trace("hook chosen " + name);
    // During a replay the choice comes from the play already recorded, so it is not reported to
    // the player as a new one.
    if (!IsLoadSkip() && m_player) m_player->OnChoice(name);
    Modes().ChangeModeNow(ModeNumber(EAdvMode::kReading));
}

void CAdvOwner::SelectEnded(CWaitObject* wait) {
    (void)wait;
    Trace("hook choice end");
    Modes().ChangeModeNow(ModeNumber(EAdvMode::kReading));
}

// Called when the script begins to wait for the reader. By mode it either keeps the wait, setting
// m_waitingForReader, or ends it at once so that the story runs on.
void CAdvOwner::ReaderWait() {
    m_autoSkipSuppressed = false;
    const CGameConfig& config = AdvSettings();
    CSubStage* game = GetGameStage();
    // A change under way ends the wait, but not one into Reading: a story
    // entering through its transition (a loaded play back at its saved
    // line) or leaving skip waits for its reader as Reading does.
    const bool intoReading = GetModeNumber() == CModeMachine::kChanging &&
                             Modes().GetNextMode() == ModeNumber(EAdvMode::kReading);
    if (GetModeNumber() == CModeMachine::kChanging && !intoReading) {
        EndWaits();
        return;
    }
    switch (intoReading ? EAdvMode::kReading : GetMode()) {
    case EAdvMode::kReading:
        if (!m_autoOn) {
            SetGameTimeScale(1.0, false);
            if (m_player) m_player->ShowWaitIcon(true);
            m_waitingForReader = true;
            return;
        }
        EndWaits();
        // At message speed 10.0 with no auto wait the script is woken at once. With an auto wait
        // above 0 the ended key wait is replaced by a timed pause; a GetAutoWait() below 1 sets
        // none.
        if (IsSameSpeed(config.MessageSpeed, 10.0) && config.AutoWait == 0) {
            WakeGame();
        } else if (config.AutoWait > 0 && game && m_player) {
            m_rememberedAutoWait = config.AutoWait;
            m_rememberedActionSpeed = config.ActionSpeed;
            const int32_t wait = m_player->GetAutoWait();
            if (wait >= 1) game->ApplyCommand(CSubStageScriptPause(wait));
        }
        return;
    case EAdvMode::kSkip:
        EndWaits();
        WakeGame();
        return;
    case EAdvMode::kControlsOff:
        // Absolute, so the player's speed factor is left out, and no wait icon is shown while the
        // controls are off.
        SetGameTimeScale(1.0, true);
        m_waitingForReader = true;
        return;
    case EAdvMode::kShortSkip:
        // Short skip lasts until the next reader wait. It is popped first, and the second call
        // then treats the wait by the rules of the mode that lay beneath.
        EndShortSkip(true);
        ReaderWait();
        return;
    default:
        SetGameTimeScale(1.0, false);
        if (m_player) m_player->ShowWaitIcon(true);
        m_waitingForReader = true;
        return;
    }
}

// Brings the machine into the choice mode from wherever it stands. A pending change into Reading
// or Skip is overridden by force, as the choice is already on screen; a pending change to another
// mode is left to finish.
void CAdvOwner::ChoiceBegin() {
    m_autoSkipSuppressed = false;
    const int32_t choice = ModeNumber(EAdvMode::kChoice);
    if (GetModeNumber() == CModeMachine::kChanging && Modes().IsPending()) {
        const int32_t next = Modes().GetNextMode();
        if (next == ModeNumber(EAdvMode::kReading)) {
            Modes().ForceChangeModeNow(choice);
        } else if (next == ModeNumber(EAdvMode::kSkip)) {
            // The change into Skip was already under way, so the panel is shown again and
            // "EndSkip" is played, told the auto state and speed to return to.
            ShowPanel();
            CCommand arguments;
            AddBool(arguments, "auto", m_autoOn);
            CCommand::MergeParams(arguments, SpeedArgument(GetAutoSpeed()));
            CCommand call(TransitionName("EndSkip"));
            CCommand::MergeParams(call, arguments);
            Modes().ForceChangeMode(call, choice);
        }
    } else if (IsMode(EAdvMode::kSkip)) {
        CCommand arguments;
        AddBool(arguments, "auto", m_autoOn);
        CCommand::MergeParams(arguments, SpeedArgument(GetAutoSpeed()));
        ChangeMode(EAdvMode::kChoice, "EndSkip", &arguments);
    } else if (IsMode(EAdvMode::kShortSkip)) {
        // Popped before the change, so that the choice replaces the mode beneath and does not
        // leave short skip on the stack.
        EndShortSkip(true);
        Modes().ChangeModeNow(choice);
    } else {
        Modes().ChangeModeNow(choice);
    }
    // Comes after the mode is settled, because a replay may answer the choice here, and
    // SelectDecided then changes the mode to Reading.
    if (m_player) (void)m_player->CheckReplayStep();
}
