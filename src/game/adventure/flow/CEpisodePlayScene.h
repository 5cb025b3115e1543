#pragma once
#include "game/adventure/flow/CEpisodeFlowState.h"
#include "game/scenes/CGameScene.h"
#include "script/runtime/FlowNodes.h"

#include <cstdint>
#include <memory>
#include <string>

class CFlowEpisodeNode;
class CFlowScript;

// The game scene that runs an episode flow: it starts "Main" of a flow
// script, steps through its nodes, pushes each episode over itself (an
// adventure scene, a scripted scene, a movie) and goes on when that closes,
// until the method ends and the scene returns to its caller. Consecutive
// adventure episodes play in one adventure scene: when it asks to close,
// the flow goes on inside it. Stepping happens in Enter and in the close
// notices; a flow that runs too long without an episode shows the endless-
// loop question and, when told to go on, steps on in the next frame.
class CEpisodePlayScene : public CGameScene, public CFlowRunner {
public:
    CEpisodePlayScene();
    // The flags, the entry call, the flow path, the own script (shared) and
    // a copy of the flow state.
    CEpisodePlayScene(const CEpisodePlayScene& other);
    ~CEpisodePlayScene() override;
    CStageBase* Clone() const override;

    // Set by the gallery: what "Load" does, and the adventure episodes'
    // replay (isMemory) flag.
    bool replay = false;
    // Always clear: the adventure episodes' save and load locks.
    bool saveLock = false;
    bool loadLock = false;
    CCommand entry{"Main"};
    // The flow file to run; empty when the scene has a flow of its own.
    CPath flowPath;

    void Enter(CStageManager& manager) override;
    // Asked before a pushed episode closes: an adventure scene may be kept
    // for the next episodes instead.
    bool AcceptReturn(CStageBase* returning, const std::string& result) override;
    void OnChildResult(const std::string& result) override;
    void UpdateFrame(uint32_t elapsedMs) override;

    // The method of the call becomes the frame's, from its first node.
    void StartCall(const CCommand& call);
    // Steps from the frame's position until an episode is pushed, the scene
    // leaves the top of the stack or the method ends.
    void RunFlow();

    // ---- The flow context ---------------------------------------------------------------------
    CFlowFrame& GetFlowState() override { return m_state.frame; }
    void Evaluate(CVariant& result, const CExpression& expression) override;
    CLocalScopes& GetLocalScopes() override { return m_state.scopes; }
    void Finish() override { EndOfMethod(); }
    void Trace(const std::string& text) override;

    // ---- What the episode nodes and the builders use ---------------------------------------------
    CEpisodeFlowState& GetState() { return m_state; }
    // The own script or the cached one of the flow path; null when neither.
    CFlowScript* GetScript();
    CFlowScript* GetOwnScript() const { return m_ownScript.get(); }
    void SetOwnScript(std::shared_ptr<CFlowScript> script) { m_ownScript = std::move(script); }
    // Names the flow's expressions see: the method's locals, the flow
    // file's globals, then the scene's own.
    CVariableProvider& GetFlowLookup();
    // The current play's restart point: its variables and backlog length.
    void MarkEpisodeStart(const std::string& label);
    // `stage` pushed over this scene with the carried decors.
    void PushEpisode(CStage* stage);
    void PushEpisodeStage(CStageBase* stage);
    void TraceFlow(const std::string& line);

private:
    class CFlowLookup;
    void ExecuteNode(const CFlowNode& node);
    int32_t ContinueNode(const CFlowNode& node, CStageBase& closing);
    // A deferred call built now, with the values of this moment.
    std::unique_ptr<CFlowNode> BuildDeferred(const CFlowNode& node);
    // Runs the nodes an adventure scene's close passes over: true lets it
    // close.
    bool ContinueInChild(CStageBase& closing);
    // The title when this scene is alone, else back to the caller with "".
    void EndOfMethod();
    // Counts one step; true when the endless-loop question was answered
    // with going on, and the flow waits for the next frame.
    bool CountStep(const CStatementBlock& method);
    // One more statement of `method` at the frame's position stepped in
    // this update; the endless-loop box, when it comes, names where that
    // statement was written.
    void CountLoopStepAt(const CStatementBlock& method, int line);

    CEpisodeFlowState m_state;
    std::shared_ptr<CFlowScript> m_ownScript;
    std::unique_ptr<CFlowLookup> m_lookup;
    int32_t m_steps = 0;
    bool m_resumeNextFrame = false;
};

// ---- The compiled flow-script cache and the gallery's builders ------------------------------------
// The cached script of the scene's flow path, compiled on first use with
// the scene's lookups and the story definitions; null without a path.
CFlowScript* GetCompiledFlowScript(CEpisodePlayScene& scene);
// Every cached script is forgotten (the game data was loaded anew).
void ClearFlowScriptCache();
int32_t GetFlowScriptCacheSize();
void CreateOwnFlowScript(CEpisodePlayScene& scene);
// The node appended to "Main" of the scene's script (made when missing).
void AddGalleryEpisodeNode(CEpisodePlayScene& scene, std::unique_ptr<CFlowNode> node);
void AddGalleryQZRNode(CEpisodePlayScene& scene, const std::string& label, const CPath& script, bool skip, bool accel);
void AddGalleryMovieNode(CEpisodePlayScene& scene, const CPath& movie);

// The gallery's replays of scripted scenes, movies and flows, and the
// cache's reset when the game data loads. Idempotent.
void InstallEpisodeFlows();
