#pragma once
#include "game/api/GameSceneLink.h"
#include "sound/script/CSoundGroup.h"
#include "stage/CModeStage.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CEventLayer;
class CExpression;
class CPlayRecord;
struct CRangeDiagram;

// Source-file number of the game scenes' own faults.
constexpr int kGameSceneFile = 40203;

// The base of every game scene: a mode stage whose scripts see the scene's
// own module (when it has one), then the game module, then the engine's;
// whose persistent variables are the play's, then the share data's, then
// the temp table's, then the engine's; with the scene's kind, its system
// result, its event layer and the names of the decors its script registered
// as backgrounds, characters, sprites and faces. The first game scene of a
// run loads the game data; the last one to go saves the user's files.
// Pictures shown and sounds played while a scene runs are marked seen and
// heard in the share data.
class CGameScene : public CModeStage, public CGameSceneLink, public CSoundNotifyTarget {
public:
    CGameScene(const CPath& scriptPath, const CCommand& call);
    ~CGameScene() override;

    // Every game scene answers 23, so a caller can tell one from a stage.
    int GetStageKind() const override { return 23; }
    CStageBase* Clone() const override;

    // ---- What the concrete scenes replace ----------------------------------
    // Made current by the manager: the event layer forgotten, the voice
    // groups "System" and "Game" made under "Voice", the modes cleared, then
    // the stage start (the entry function) and the scene's Start.
    void Enter(CStageManager& manager) override;
    // Runs after the stage start has run the entry function; the scenes
    // set their first mode here.
    virtual void Start() {}
    // Empties the name sets.
    virtual void ResetState();
    // The requests every scene answers (see the .cpp table); others are
    // ignored. Overrides handle theirs first and pass the rest here.
    void ExecuteSystemOrder(const CCommand& order) override;
    // A scene this one called returned with `result` ("", "Load",
    // "GoTitle", "EndGame").
    virtual void OnChildResult(const std::string& result) { (void)result; }
    // 0 a plain game scene, 1 the strategy map, 2 a battle, 3 an adventure.
    int32_t GetSceneKind() const override { return 0; }
    // Whether the event layer may quick-save now.
    virtual bool CanQuickSave() const { return false; }
    // Input before the controls (the base: the window menu's opening
    // rebuilds the available voice units) and input the controls left;
    // non-zero when taken.
    virtual int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam);
    virtual int32_t HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam);
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // The mode-stage update, then the event layer's end ("AdvEnd").
    void UpdateFrame(uint32_t elapsedMs) override;
    // A called scene returned: the event layer hears it, then OnChildResult.
    void OnCalleeReturned(CStageBase* returned, const std::string& result) override;
    // While suspended under a called scene, the sounds report to that one.
    void Resume() override;
    void Suspend() override;

    // ---- Results, names, events ---------------------------------------------
    const CVariant& GetSystemResult() const override { return m_systemResult; }
    void SetSystemResult(const CVariant& result) { m_systemResult = result; }
    // The adventure layer of the running event ("Event" under the root), or
    // null.
    CEventLayer* GetEventLayer() const { return m_eventLayer; }
    // While a layer runs, the keys' light stays on its controls: the
    // scene's own controls under the story page neither hold nor take it.
    void SetEventLayer(CEventLayer* layer);
    // The keys' reach as the scene stands: the story layer while it runs,
    // else what the current mode (the one being entered, during a change)
    // keeps in or out of it. Taken before each key goes to the controls.
    void ApplyKeyScope();

    // A saved play looked at for a while: the play file `file` (a name in
    // the data folder) becomes the current play the way a quick load makes
    // it so (read whole into a record of its own, handed over only when it
    // read; else the "Data Error" box and the play stays). The play it
    // replaced is kept, once, until RestorePlay or the scene's end puts it
    // back; nothing of the share data is counted or changed.
    void LoadPlay(const std::string& file);
    void RestorePlay();
    // A registered decor that goes or is renamed leaves, or follows, the
    // first name set that holds it.
    void OnDecorDestroyed(CDecor* decor) override;
    void OnDecorNameChanged(CDecor* decor, const std::string& formerPath) override;
    // Pictures shown and sounds played are marked in the share data.
    void OnPictureShown(const CPath& path) override;
    void OnSoundPlayed(const CPath& path) override;

    enum class ENameSet { kBack, kChar, kSprite, kFace };
    // Decor paths relative to the scene's root.
    const std::set<std::string>& GetNames(ENameSet set) const { return m_names[static_cast<int>(set)]; }
    const std::set<std::string>& GetNameSet(int set) const override { return m_names[set & 3]; }
    void HandToScript(const CCommand& command) override { (void)CallSceneFunctionNow(command); }
    // The game's own commands (kind 45) run on the scene, over the decor
    // the instruction addresses (the root when none).
    void ExecuteNode(const CVariant& operand, const CCodeNode& node) override;
    using CScriptHost::ExecuteNode;

    // A condition of the definitions, evaluated with the scene's built-ins
    // and variables.
    CVariant EvaluateInScene(const CExpression& expression);
    // The persistent variable of that name: the current play's variables,
    // the share data's, the temp table's, then the engine's share variables.
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override;
    // Sends one "OnCreateRange_Panel" per cell of the grid, row by row, to
    // `target` (a decor path under the root or a decor; another type is the
    // "Internal Error"; a path naming no decor sends nothing).
    void ReportRange(const CVariant& target, const CRangeDiagram& range, const std::string& size);

    // ---- The run's data ------------------------------------------------------
    // What the first game scene runs once per run (load, with the scene
    // being built) and the last one to go runs each time the count of live
    // scenes drops to zero (save). Without a hook the first scene registers
    // the game module and, unless game data is installed, loads the
    // definitions and starts a new play.
    using LoadHook = void (*)(CScriptHost& scene);
    using SceneHook = void (*)();
    static void SetDataHooks(LoadHook load, SceneHook save);
    static int32_t GetLiveCount();
    // The count of live scenes for a stage that stands for a game scene:
    // entering runs the load when it is the first of the run, leaving the
    // save when it is the last.
    static void EnterLiveScene(CScriptHost& scene);
    static void LeaveLiveScene();
    // Whether a first scene has run the load in this run.
    static bool IsDataLoaded();
    // The temp variables of the story (null: none); the story's start-up
    // installs its table.
    static void SetTempVariables(CScriptStruct* table);

    // `scene` is pushed above this one, with the carried decors (null:
    // nothing happens).
    void PushScene(CStage* scene);

protected:
    // The scene's own built-in module, searched before the game module; its
    // chain must go on to the game module. Null: none.
    virtual const CModuleMap* GetSceneModule() const { return nullptr; }
    // The decors (comma-separated full names) the keys stay inside and
    // those they stay out of in `mode`: a panel over the scene's own
    // buttons keeps the keys. Asked for the mode being entered while a
    // change is under way. Both empty by default.
    virtual void GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const {
        (void)mode, (void)scope, (void)fence;
    }
    const CModuleMap* GetModuleMap() const override;
    // Game scenes share compiled scripts through the cache; the movie scene
    // clears this.
    bool SharesPrograms() const override { return m_sharesScripts; }
    void SetSharesScripts(bool shares) { m_sharesScripts = shares; }
    void EnterMode(int32_t) override {}
    void LeaveMode(int32_t) override {}
    void OnModeChange(int32_t from, int32_t to, const CCommand* transition) override;
    // Ctrl held while the main window is active.
    static bool IsSpeedUpHeld();
    // Stops every thread of the scene script, its waits and timers and the
    // held transition, so the next function starts clean.
    void StopSceneScript();
    // A request that changes the mode while the scene's script runs (the
    // script sent it) waits for the end of the frame's update, so the
    // script that sent it is not stopped under its own feet: true when it
    // was kept for then.
    bool DeferDuringUpdate(const CCommand& order);
    // The new scene takes this one's place, with the carried decors.
    void ReplaceByScene(CStage* scene);

private:
    void AnswerExecuteMovie(const CCommand& order);
    void AnswerAttachShareDecor();
    void AnswerRange(const CCommand& order);
    void AnswerPlayerName(const CCommand& order, bool dialog);
    void AnswerStartEvent(const CCommand& order);

    CVariant m_systemResult;
    CEventLayer* m_eventLayer = nullptr;
    std::set<std::string> m_names[4];
    std::unique_ptr<CPlayRecord> m_keptPlay;
    bool m_sharesScripts = true;
    bool m_updating = false;
    // The running story was started by the scene's own script, which owns
    // it: its end takes the layer away.
    bool m_scriptEvent = false;
    std::vector<CCommand> m_deferred;
};

// The voice units whose availability condition held when the window menu
// was last opened (the settings dialog's voice page).
const std::set<std::string>& GetAvailableVoiceUnits();
// Rebuilds that set with the conditions evaluated in `scene`.
void RebuildAvailableVoiceUnits(CGameScene& scene);
