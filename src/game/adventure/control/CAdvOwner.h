#pragma once
#include "game/adventure/control/AdvModes.h"
#include "game/campaign/CAdvData.h"
#include "game/adventure/player/CAdvPlayer.h"
#include "game/campaign/CPlayRecord.h"
#include "game/scenes/VoicePlayback.h"
#include "script/value/CCommand.h"
#include "widget/CSubStageOwner.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CGameConfig;
class CGameScene;
class CImage;
class CModeMachine;
class CUserData;

// The program-wide auto state of one owner class: the speed (1, 2, 4, 8, 16
// or 32) and whether a new owner of the class starts in auto.
struct CAdvAutoState {
    double speed = 1.0;
    bool continues = false;
};

// What the trace of the story control shows: every mode entered, request
// handled and file written, in order (the runner's --trace and the tests).
class CAdvControlTrace {
public:
    virtual ~CAdvControlTrace() = default;
    virtual void Line(const std::string& text) = 0;
};
void SetAdvControlTrace(CAdvControlTrace* trace);

// Makes the scene a system mode pushes (save, load, backlog, configuration)
// over `caller`, or null when there is none; the game's own scenes unless
// another maker is installed (tests record them). Null restores the game's.
class CStage;
using AdvSystemSceneFactory = CStage* (*)(EAdvMode mode, CGameScene& caller);
void SetAdvSystemSceneFactory(AdvSystemSceneFactory factory);

// The owners' built-ins ("IsSkip", "IsAuto", "IsLoadSkip"; the layer's also
// "GetNowSpeed" and "IsMemoryMode"), registered once; the scene's chain
// goes on to `next`.
const CModuleMap& GetAdvLayerModules();
const CModuleMap& GetAdvSceneModules(const CModuleMap* next);

// The reader's control of a story, the same for both owners (the layer a
// game scene holds and the story scene the episode flow pushes): auto at
// six speeds, skip of read text, the short skip, hiding, the control panel
// and its idle fade, the system menu and its scenes, the confirmations,
// quick save and load, the reserved auto save; the answers to the
// players' questions and to the hooks of the stages inside; requests of
// the scripts and input of the reader, both by mode. The owner gives its
// mode machine, its mode numbers and what differs between the two.
class CAdvOwner : public CAdvControl, public CSubStageOwner {
public:
    CAdvOwner();
    ~CAdvOwner() override;
    CAdvOwner(const CAdvOwner&) = delete;
    CAdvOwner& operator=(const CAdvOwner&) = delete;

    // ---- Set by the creator ----------------------------------------------------
    bool isMemory = false;
    bool isSaveLock = false;
    bool isLoadLock = false;
    bool finishAtOnce = false;
    bool exitThroughScript = true;

    // ---- CAdvControl -----------------------------------------------------------
    CSubStage* GetGameStage() override;
    CSubStage* GetSystemStage() override;
    CAdvPlayer* GetPlayer() override { return m_player.get(); }
    bool IsAuto() const override { return m_autoOn; }
    bool IsSkip() const override;
    bool IsLoadSkip() const override;
    double GetAutoSpeed() const override;
    bool IsWaitingForReader() const override { return m_waitingForReader; }
    bool IsChoice() const override { return IsMode(EAdvMode::kChoice); }
    bool IsControlsOff() const override { return IsMode(EAdvMode::kControlsOff); }
    bool WaitsForVoice(double speed) override;
    const CAdvData* GetLoadedAdvData() override { return &m_loaded; }
    void OnVoiceShown(const std::vector<std::string>& ids, const std::vector<std::string>& voices) override;
    void MarkTextRead(const std::string& script, int32_t version, const std::string& page, int32_t segment) override;
    void CheckTextRead(const std::string& script, int32_t version, const std::string& page, int32_t segment) override;
    void SetAdvPosition(int32_t segment) override;
    void BeginAdvScene(const std::string& name) override;
    void WakeScript() override;
    bool EndShortSkip(bool wake) override;

    // ---- The hooks of the stages inside (CSubStageOwner) ---------------------------
    bool AllowsBatch() override;
    void BeginPassBlock(const CPassBlockRecord& record) override;
    void EndPassBlock(const CPassBlockRecord& record) override;
    void GetTextRecordOptions(CTextRecordOptions& options) override;
    void OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                      const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) override;
    void PlayTextVoices(const std::vector<std::string>& logIds, const std::vector<std::string>& voiceFiles) override;
    void OnTextBegin(CDecor* decor) override;
    void OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) override;
    void OnTextDecorDestroyed(CDecor* decor) override;
    void KeyWaitBegin() override;
    void KeyWaitEnd() override;
    bool IsKeyWaitClick(uint32_t message) override;
    bool IsKeyWaitKey(int32_t key) override;
    void SelectBegin(CWaitObject* wait) override;
    void SelectDecided(CWaitObject* wait, const std::string& name) override;
    void SelectEnded(CWaitObject* wait) override;

    // ---- Requests, input, saves ------------------------------------------------------
    // A request of a script (or of the owner itself): the stage requests,
    // then the current mode's; false when neither consumed it.
    bool HandleRequest(const CCommand& request);
    // Queues a request for the owner's next step.
    void PostRequest(const CCommand& request);
    // Handles the queued requests (each step, before the stages move).
    void RunPostedRequests();
    // A window message of the owner's scene; non-zero when it was taken.
    int32_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The action a mouse message, wheel code or key has in the key map.
    static int32_t ActionOfInput(uint32_t message, uintptr_t wParam);
    // Handles an action index (0 … 23) in the current mode.
    void HandleAction(int32_t action, bool leftClickInCaution);
    // The panel idle rule over `milliseconds`.
    void StepPanel(uint32_t milliseconds);
    // Whether the owner's step (posted requests, the mode machine, the
    // panel idle rule, the end test) has nothing to do this frame nor in
    // any frame after while nothing reaches the owner: no request waits,
    // no mode change is under way, the panel's idle time does not count
    // (or it is hidden) and the end test finds nothing.
    bool IsStepIdle();
    // at once: the pointer came onto the panel itself, so a press that
    // follows the move finds its buttons showing instead of still faded out.
    void ShowPanel(bool atOnce = false);
    // 0 saved, 1 nothing to do, 2 the rotation failed.
    int QuickSave();
    bool QuickSaveExists() const;
    // 0 loaded, 1 none, 2 read error (reported).
    int QuickLoad(int32_t n);
    void AutoSave();
    // A system scene the owner pushed has closed with `message`.
    void OnSystemSceneClosed(const std::string& message);

    // ---- State for the owners and the tests ----------------------------------------
    EAdvMode GetMode() const;
    int32_t GetModeNumber() const;
    bool IsMode(EAdvMode mode) const { return GetModeNumber() == ModeNumber(mode); }
    int32_t ModeNumber(EAdvMode mode) const { return GetModeBase() + static_cast<int32_t>(mode); }
    double GetGameTimeScale() const { return m_gameTimeScale; }
    bool IsTextRead() const { return m_textRead; }
    int32_t GetSkipKind() const { return m_skipKind; }
    bool IsAutoSkipSuppressed() const { return m_autoSkipSuppressed; }
    bool IsPanelHidden() const { return m_panelHidden; }
    int32_t GetPanelIdle() const { return m_panelIdleMs; }
    bool IsAutoSaveReserved() const { return m_autoSaveReserved; }
    bool IsEnded() const { return m_ended; }
    bool IsShortSkipEnabled() const { return m_shortSkipEnabled; }
    bool IsControlsLocked() const { return m_controlsLocked; }
    bool IsReplayAvailable() const { return m_replayAvailable; }
    // The name a transition has for this owner: the layer's are
    // "Action_" + name; the scene drops the prefix but for the four
    // entry and exit names.
    std::string TransitionName(const std::string& name) const;
    int32_t GetPlayerKind() const { return m_playerKind; }
    // The story record kept to resume from after a load.
    void LoadAdvData(const CAdvData& record);
    const CAdvData& GetLoadedRecord() const { return m_loaded; }
    // The owner's own built-ins module.
    const CModuleMap* GetOwnModules() const override;

    // Runs a function of the System stage's script as a transition (a
    // thread of that stage); false without the stage or the function.
    bool RunSystemTransition(const CCommand& transition);
    bool IsSystemTransitionDone();
    // The entering and leaving of modes (the mode machine's).
    void EnterAdvMode(int32_t mode);
    void LeaveAdvMode(int32_t mode);

protected:
    // ---- What each owner gives ------------------------------------------------------
    virtual CModeMachine& Modes() = 0;
    virtual const CModeMachine& Modes() const = 0;
    virtual int32_t GetModeBase() const = 0;
    virtual bool IsLayerOwner() const = 0;
    virtual int GetSourceFile() const = 0;
    virtual CAdvAutoState& AutoState() const = 0;
    // A request neither table consumed: the layer's host, the scene's own.
    virtual void PassOnRequest(const CCommand& request) = 0;
    // The story is over: "AdvEnd" to the host, or the scene's own end.
    virtual void SendAdvEnd() = 0;
    // The owner's stage can take a quick save now (the scene never).
    virtual bool CanQuickSave() const = 0;
    // A scene the owner pushes (save, load, backlog, configuration), with
    // the menu's decors carried; null when it cannot be made.
    virtual void PushSystemScene(EAdvMode mode);

    // Enter: resets the control state and the modes (step 3 of the owner's
    // start); the owner then builds the stages.
    void ResetControl();
    // Makes the player of `kind` (1 system, 2 game); other kinds are the
    // owner's "Internal Error" at `line`.
    void MakePlayer(int32_t kind, int line);
    void DeletePlayer() { m_player.reset(); }
    // What the creator gives: the player's kind, the story and its entry,
    // the optional picture (with one the story ends at once).
    void SetStory(int32_t kind, const CPath& script, const CCommand& entry, std::unique_ptr<CImage> image);
    // Builds the stages of the story (with the picture as "Back") and
    // finishes the start.
    void StartStory(int missingGameLine);
    // Starts over on another script with a player of `kind`: the same kind
    // reloads the Game stage, another is made anew.
    void RestartStory(int32_t kind, const CPath& script, const CCommand& entry, int kindLine, int gameLine);
    // The rest of the start once the stages exist: the first mode, auto
    // carried over, the story's version, the replay of a loaded play (or
    // its head, after the version warning) and the panel.
    void FinishEnter(const CPath& script, int missingGameLine);
    void ShowVersionWarning();
    // The end test of each step.
    void TestEnd();
    // Pauses or scales the Game stage.
    void SetGameTimeScale(double scale, bool absolute);
    void PauseGame() { SetGameTimeScale(0.0, false); }
    [[noreturn]] void InternalError(int line) const;
    // Runs a function of the System stage's script beside its main line
    // (not a transition); nothing without the stage or the function.
    void RunSystemFunction(const CCommand& call);

    std::unique_ptr<CAdvPlayer> m_player;
    int32_t m_playerKind = 2;
    CPath m_story;
    CCommand m_storyEntry;
    // Shown as "Back" at the start; with one the story ends at once.
    std::unique_ptr<CImage> m_image;
    int32_t m_modeBeforeEnd = 0;
    bool m_advEndSent = false;

private:
    // ---- Requests by table ----------------------------------------------------------
    bool HandleStageRequest(const CCommand& request);
    bool HandleReadingRequest(const CCommand& request, bool choice);
    bool HandleSkipRequest(const CCommand& request);
    bool HandleOtherModeRequest(const CCommand& request);
    bool HandleCommonRequest(const CCommand& request);
    void Finish();
    // ---- Helpers -----------------------------------------------------------------------
    void Trace(const std::string& text) const;
    void ApplyTimeScale();
    void SetAuto(const std::string& transition, const CCommand& arguments, bool on, double speed);
    void SetAutoSpeed(const std::string& transition, double speed);
    void EndAuto(bool reverse);
    void SendToDecor(const std::string& path, const std::string& command);
    void UpdateButtons(bool live, bool gameInput);
    void UpdateSkipButton();
    void LockButtons(bool on);
    void SetStageFades(bool a, bool b, bool c);
    // The story's button panel ("Control" on the System stage), or null.
    CDecor* FindPanel();
    void FadePanel(double to, int32_t milliseconds);
    // Whether a pointer at lParam's point stands on the panel's buttons.
    bool IsOverPanel(intptr_t lParam);
    // Whether the keys' light stands on one of the panel's buttons.
    bool PanelHoldsFocus();
    void EndWaits();
    void StopSystemVoiceAndWaits();
    void PushConfirm(EAdvMode confirm, EAdvMode direct, const std::string& what, bool caution);
    void ReaderWait();
    void ChoiceBegin();
    void ChangeMode(EAdvMode mode, const std::string& transition, const CCommand* arguments = nullptr);
    void WakeGame();
    void TakeThumbnail(CPlayRecord& record, bool hideMenu);
    void EnterQuickLoad();
    int QuickLoadLine() const;

    CAdvData m_loaded;
    bool m_autoOn = false;
    double m_gameTimeScale = 1.0;
    bool m_timeScaleAbsolute = false;
    bool m_textRead = false;
    int32_t m_skipKind = 0;
    bool m_autoSkipSuppressed = false;
    bool m_shortSkipEnabled = true;
    bool m_hidePanelWhenOff = true;
    bool m_waitingForReader = false;
    bool m_controlsLocked = false;
    bool m_panelHiddenByScript = false;
    bool m_panelHidden = false;
    int32_t m_panelIdleMs = 0;
    bool m_panelAutoHidden = false;
    bool m_autoSaveReserved = false;
    bool m_replayAvailable = false;
    std::vector<std::string> m_lastVoiceIds;
    std::vector<std::string> m_lastVoices;
    bool m_ended = false;
    double m_rememberedAutoWait = 0;
    double m_rememberedActionSpeed = 0;
    std::deque<CCommand> m_posted;
    double m_rememberedSpeed = 1.0;
    // The play a quick load replaced, until the map has taken the new one.
    std::unique_ptr<CPlayRecord> m_replacedPlay;
};
