#pragma once
#include "game/api/GameSceneLink.h"
#include "stage/CModeStage.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class CExpression;
class CPlayRecord;

// Source-file number of the game scenes' own faults.
constexpr int kGameSceneFile = 40203;

// The base of every game scene: a mode stage whose scripts see the game
// module (after the scene's own module, before the engine's), with the
// scene's kind, its system result and the names of the decors its script
// registered as backgrounds, characters, sprites and faces. The first game
// scene of a run loads the game data; the last one to go saves the user's
// files.
class CGameScene : public CModeStage, public CGameSceneLink {
public:
    CGameScene(const CPath& scriptPath, const CCommand& call);
    ~CGameScene() override;

    // Every game scene answers 23, so a caller can tell one from a stage.
    int GetStageKind() const override { return 23; }
    CStageBase* Clone() const override;
    int32_t GetSceneKind() const override { return 0; }
    const CVariant& GetSystemResult() const override { return m_systemResult; }
    void SetSystemResult(const CVariant& result) { m_systemResult = result; }

    // The requests every scene answers ("AddBack", "AddChar", "AddSprite",
    // "AddFace", "LoadPlay", "RestorePlay"); others are ignored.
    void ExecuteSystemOrder(const CCommand& order) override;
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

    // What the first game scene runs once per run (load, with the scene
    // being built) and the last one to go runs each time the count of live
    // scenes drops to zero (save). Without a hook the first scene registers
    // the game module and, unless game data is installed, loads the
    // definitions and starts a new play.
    using LoadHook = void (*)(CScriptHost& scene);
    using SceneHook = void (*)();
    static void SetDataHooks(LoadHook load, SceneHook save);
    static int32_t GetLiveCount();
    // The count of live scenes for a stage that stands for a game scene
    // (the title until the game has its own): entering runs the load when
    // it is the first of the run, leaving the save when it is the last.
    static void EnterLiveScene(CScriptHost& scene);
    static void LeaveLiveScene();
    // Whether a first scene has run the load in this run.
    static bool IsDataLoaded();

protected:
    const CModuleMap* GetModuleMap() const override;
    void EnterMode(int32_t) override {}
    void LeaveMode(int32_t) override {}

private:
    CVariant m_systemResult;
    std::set<std::string> m_names[4];
    std::unique_ptr<CPlayRecord> m_keptPlay;
};
