// What each episode node does when the flow reaches it, and when an
// adventure scene it started asks to close; the program's own stages.
#include "game/adventure/flow/FlowEpisodeNodes.h"

#include "game/adventure/control/CAdvScene.h"
#include "game/adventure/flow/CEpisodePlayScene.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/campaign/CBackLog.h"
#include "game/scenes/CMovieScene.h"
#include "script/runtime/CScriptProgram.h"
#include "engine/CStageManager.h"
#include "stage/CMovieController.h"

#include <new>

namespace {

// The adventure scene, the scripted scene and the movie stage themselves.
class CProgramEpisodeStages final : public CFlowEpisodeStages {
public:
    // Hands back a scene not yet pushed, with its flags already set, or null when the allocation
    // fails.
    CStage* CreateAdvScene(const CPath& script, int32_t playerKind, const CCommand& entry,
                           const CFlowAdvFlags& flags) override {
        auto* scene = new (std::nothrow) CAdvScene(script, nullptr, playerKind, entry);
        if (!scene) return nullptr;
        scene->isMemory = flags.isMemory;
        scene->isSaveLock = flags.isSaveLock;
        scene->isLoadLock = flags.isLoadLock;
        scene->exitThroughScript = flags.exitThroughScript;
        return scene;
    }
    void RestartAdvScene(CStageBase& stage, int32_t playerKind, const CPath& script, const CCommand& entry,
                         bool exitThroughScript) override {
        // Only an adventure scene can be restarted; a stage of another type is an internal fault.
        auto* scene = dynamic_cast<CAdvScene*>(&stage);
        if (!scene) ThrowRuntimeInternal(kFlowEpisodeFile, 60);
        scene->ClearFirstRunning();
        // Set anew because the next episode's fade may differ from the last one's. The memory and
        // lock flags are not touched here.
        scene->exitThroughScript = exitThroughScript;
        scene->Restart(playerKind, script, entry);
    }
    CStage* CreateScriptedScene(const CPath& script, const CCommand& call, bool skip, bool accel) override {
        auto* scene = new (std::nothrow) CMovieScene(call, script);
        if (!scene) return nullptr;
        scene->skipAllowed = skip;
        scene->speedUpAllowed = accel;
        return scene;
    }
    CStageBase* CreateMovieStage(const CFlowMovieSettings& settings) override {
        // The same construction as the scenes' "ExecuteMovie".
        auto* controller = new (std::nothrow) CMovieController(settings.movie, 2, true);
        if (!controller) return nullptr;
        controller->skippable = settings.skip;
        controller->autoScale = settings.autoScale;
        controller->x = settings.x;
        controller->y = settings.y;
        controller->ox = settings.ox;
        controller->oy = settings.oy;
        controller->sx = settings.sx;
        controller->sy = settings.sy;
        controller->background = settings.back;
        return controller;
    }
};

CProgramEpisodeStages g_programStages;
// Null means that g_programStages is used.
CFlowEpisodeStages* g_stages = nullptr;

// Three flags come from the play scene and hold for the whole play; the fourth is the episode
// node's own fade setting.
CFlowAdvFlags AdvFlagsOf(const CEpisodePlayScene& scene, bool fade) {
    CFlowAdvFlags flags;
    flags.isMemory = scene.replay;
    flags.isSaveLock = scene.saveLock;
    flags.isLoadLock = scene.loadLock;
    flags.exitThroughScript = fade;
    return flags;
}

} // namespace

// Only the pointer is kept: the caller still owns the object and must keep it alive until another
// one, or null, is set.
void SetFlowEpisodeStages(CFlowEpisodeStages* stages) { g_stages = stages; }

CFlowEpisodeStages& GetFlowEpisodeStages() { return g_stages ? *g_stages : g_programStages; }

// The play scene has to call Start instead; landing here means the node was run like an ordinary
// statement.
void CFlowEpisodeNode::Execute(CFlowRunner& runner) const {
    (void)runner;
    ThrowRuntimeInternal(kFlowEpisodeFile, 15);
}

void CFlowQZRNode::Start(CEpisodePlayScene& scene) const {
    scene.PushEpisode(GetFlowEpisodeStages().CreateScriptedScene(script, call, skip, accel));
}

// Unlike a scripted scene or a movie, an adventure marks its label as the episode's start, both
// here and when it goes on in an existing scene.
void CFlowAdvNode::Start(CEpisodePlayScene& scene) const {
    CStage* adventure = GetFlowEpisodeStages().CreateAdvScene(script, PlayerKind(), Entry(), AdvFlagsOf(scene, fade));
    scene.MarkEpisodeStart(label);
    scene.PushEpisode(adventure);
}

// Reuses the scene that asked to close instead of pushing a second one. When an AdvQZR is followed
// by an AdvMsg, the same scene restarts with player kind 2 from "Main", and the answer
// kFlowContinueInChild tells the play scene to keep it open.
int32_t CFlowAdvNode::ContinueAfter(CEpisodePlayScene& scene, CStageBase& closing) const {
    scene.MarkEpisodeStart(label);
    GetFlowEpisodeStages().RestartAdvScene(closing, PlayerKind(), script, Entry(), fade);
    return kFlowContinueInChild;
}

// Goes through PushEpisodeStage, not PushEpisode, as the movie is handed over as a CStageBase and
// not as a CStage.
void CFlowMovieNode::Start(CEpisodePlayScene& scene) const {
    scene.PushEpisodeStage(GetFlowEpisodeStages().CreateMovieStage(settings));
}

void CFlowEpisodeMarkNode::Start(CEpisodePlayScene& scene) const {
    (void)scene;
    // Without a backlog the title is simply dropped and the flow goes on. ContinueAfter comes
    // through here as well, so the title is logged on both ways into the node.
    if (CBackLog* backlog = FindAdvBackLog()) backlog->AddTitle(GetAdvBackLogMeasure(), episode);
}

void CFlowGameEndNode::Start(CEpisodePlayScene& scene) const {
    CStageManager* manager = scene.GetManager();
    // A scene without a manager has no stack to leave: it is neither popped nor finished.
    if (!manager) return;
    // Alone on the stack there is no caller to hear it: the flow ends as
    // at the end of its method (the title).
    if (manager->PopStage("GameEnd") == 1) scene.Finish();
}
