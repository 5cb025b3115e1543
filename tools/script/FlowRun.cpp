/*
 * Plays an episode flow over the running title scene, or only compiles one to check it. For a
 * play, InstallFlowRun must come first; StepFlowRun may then be called every frame and pushes the
 * flow once, as soon as the current stage is a game scene. The check uses none of that state and
 * reports through its exit status.
 */
#include "FlowRun.h"

#include "AdvCheck.h"

#include "core/CException.h"
#include "core/CPath.h"
#include "engine/CStageManager.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/flow/CEpisodePlayScene.h"
#include "game/adventure/flow/CFlowCompiler.h"
#include "game/adventure/flow/CFlowScript.h"
#include "game/scenes/SceneTrace.h"

namespace {

std::string g_flow;
bool g_pushed = false;

CPath Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return CPath(path);
}

} // namespace

void InstallFlowRun(const std::string& flow) {
    g_flow = flow;
    g_pushed = false;
    InstallEpisodeFlows();
}

void StepFlowRun(CStageManager& manager) {
    // An empty path means that no flow was asked for, which is also the state EndFlowRun restores.
    if (g_flow.empty() || g_pushed) return;
    auto* title = dynamic_cast<CGameScene*>(manager.GetCurrentStage());
    // A stage of another kind leaves g_pushed false, so the next call tries again.
    if (!title) return;
    g_pushed = true;
    auto* scene = new CEpisodePlayScene;
    // The replay flag and path are set before the push, so the scene has both when it starts.
    scene->replay = true;
    scene->flowPath = Backslashed(g_flow);
    TraceScene("flow play " + scene->flowPath.GetText());
    title->PushScene(scene);
}

void EndFlowRun() {
    g_flow.clear();
    g_pushed = false;
}

int CheckFlowScript(const std::string& file, CScriptHost& host) {
    try {
        // Episode ids are checked against the folder's story definitions
        // when it has them.
        CFilePathRegistry* registry = nullptr;
        if (HasStoryIndex()) {
            registry = &GetFilePathRegistry();
            LoadFilePathRegistry(*registry, nullptr, nullptr);
        }
        CFlowScript script;
        CFlowCompiler compiler(&host.GetVariableProvider(), &host.GetFunctionProvider(), registry);
        compiler.Compile(Backslashed(file), script);
        std::printf("%zu methods, %d globals\n", script.methods.size(), script.globals.GetMemberCount());
        return 0;
    } catch (const CException_Abort&) {
        return 2; // the box is printed already
    }
}
