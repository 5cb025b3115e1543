/*
 * Runs a flow method node by node and lets the scene stack decide when to pause. StartCall
 * prepares the frame, globals and locals, and RunFlow steps until another stage is on top. When
 * that stage wants to close, AcceptReturn may first step on inside it through ContinueInChild, and
 * OnChildResult resumes RunFlow afterwards. They all share the frame's position, so each must
 * leave it at the node that is to run next. Compiled scripts live in a cache shared by all play
 * scenes, and the gallery functions append nodes to a scene's script instead.
 */
#include "game/adventure/flow/CEpisodePlayScene.h"

#include "core/CException.h"
#include "core/ErrorCause.h"
#include "core/ErrorBox.h"
#include "engine/CStageManager.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/flow/CFlowCompiler.h"
#include "game/adventure/flow/CFlowScript.h"
#include "game/adventure/flow/FlowEpisodeNodes.h"
#include "game/adventure/flow/FlowFaults.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptThread.h"

#include <map>

// The names a flow's expressions see, in order: the running method's
// locals, the globals of the flow file, then the scene's own variables.
class CEpisodePlayScene::CFlowLookup final : public CVariableProvider {
public:
    explicit CFlowLookup(CEpisodePlayScene& scene) : m_scene(scene) {}
    CTypedVariable* FindVariable(const CQualifiedName& name) override {
        // A qualified name skips the flow's locals and globals and goes straight to the scene.
        if (name.qualifier.empty()) {
            if (CTypedVariable* local = m_scene.m_state.scopes.Find(name.name)) return local;
            // Looked up anew on each call, so the globals seen are those of the present flowPath.
            // Before StartCall has stored them there may be none, and the name falls through to
            // the scene.
            if (CScriptStruct* globals = m_scene.m_state.store.Find(m_scene.flowPath)) {
                if (CTypedVariable* global = globals->Find(name.name)) return global;
            }
        }
        return m_scene.GetVariableProvider().FindVariable(name);
    }
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override {
        return m_scene.GetVariableProvider().FindGlobalVariable(name);
    }
    CScriptClass* FindStructType(const std::string& className) override {
        return m_scene.GetVariableProvider().FindStructType(className);
    }
    int32_t GetHostKind() const override { return m_scene.GetVariableProvider().GetHostKind(); }

private:
    CEpisodePlayScene& m_scene;
};

namespace {

std::map<std::string, std::unique_ptr<CFlowScript>>& FlowCache() {
    static std::map<std::string, std::unique_ptr<CFlowScript>> cache;
    return cache;
}

const CFilePathRegistry* StoryRegistry() { return &GetFilePathRegistry(); }

bool IsAdventureScene(CStageBase& stage) {
    auto* scene = dynamic_cast<CGameScene*>(&stage);
    // A stage that is not a game scene fails the cast and answers false before its kind is asked.
    return scene && scene->GetSceneKind() == 3;
}

} // namespace

CEpisodePlayScene::CEpisodePlayScene()
    : CGameScene(CPath(), CCommand("Main")), m_lookup(std::make_unique<CFlowLookup>(*this)) {}

// The lookup is built anew because it holds a reference to its scene; sharing it would resolve
// names in the other scene's state. The own script is shared, so a node added through one copy
// shows in the other. The step count and the resume flag start fresh.
CEpisodePlayScene::CEpisodePlayScene(const CEpisodePlayScene& other)
    : CGameScene(CPath(), CCommand("Main")), replay(other.replay), saveLock(other.saveLock),
      loadLock(other.loadLock), entry(other.entry), flowPath(other.flowPath), m_state(other.m_state),
      m_ownScript(other.m_ownScript), m_lookup(std::make_unique<CFlowLookup>(*this)) {}

CEpisodePlayScene::~CEpisodePlayScene() = default;

CStageBase* CEpisodePlayScene::Clone() const { return new (std::nothrow) CEpisodePlayScene(*this); }

CVariableProvider& CEpisodePlayScene::GetFlowLookup() { return *m_lookup; }

CFlowScript* CEpisodePlayScene::GetScript() {
    // An own script wins even when a flow path is set.
    if (m_ownScript) return m_ownScript.get();
    return GetCompiledFlowScript(*this);
}

void CEpisodePlayScene::TraceFlow(const std::string& line) {
    if (IsSceneTraceOn()) TraceScene("flow " + line);
}

// The first run happens inside Enter, so the first episode can already be on top when this
// returns.
void CEpisodePlayScene::Enter(CStageManager& manager) {
    CGameScene::Enter(manager);
    (void)GetCompiledFlowScript(*this);
    StartCall(entry);
    RunFlow();
}

// Used for the first start and for a replay's restart. The file's globals are inserted only when
// missing, so a second call keeps their current values, while position and locals begin anew. A
// missing script or method is a fault, which lets RunFlow rely on the frame set here.
void CEpisodePlayScene::StartCall(const CCommand& call) {
    CFlowFrame& frame = m_state.frame;
    frame.method = call.GetName();
    frame.position = 0;
    CFlowScript* script = GetScript();
    if (!script) PlaySceneFault(432, "the play scene has no flow to run");
    if (!m_state.store.Find(flowPath)) m_state.store.Insert(flowPath, script->globals);
    const CStatementBlock* method = script->FindMethod(frame.method);
    if (!method) PlaySceneFault(474, "the flow has no method " + frame.method);
    // A call starts its method afresh: locals of an earlier run are gone.
    m_state.scopes = CLocalScopes();
    EnterFlowScope(*this, *method, call);
    TraceFlow("call " + frame.method);
}

void CEpisodePlayScene::CountLoopStepAt(const CStatementBlock& method, int line) {
    // The source position is recorded only for the step that reaches the limit: with a limit of
    // 1000, a count of 998 skips it and 999 records it. It must come before the counting call,
    // which may raise the box that shows it.
    if (m_steps + 1 >= GetInfiniteLoopStepLimit()) KeepFaultPosition(method.GetSource(m_state.frame.position));
    CountLoopStep(m_steps, kEpisodePlaySceneFile, line);
}

bool CEpisodePlayScene::CountStep(const CStatementBlock& method) {
    CountLoopStepAt(method, 310);
    // A count of zero after counting is the sign that the question was answered with going on;
    // otherwise the count has grown and the flow steps on.
    if (m_steps != 0) return false;
    TraceFlow("yields to the next frame");
    // The position has not moved yet, so the node about to run is the first one of the next frame.
    m_resumeNextFrame = true;
    return true;
}

void CEpisodePlayScene::RunFlow() {
    // Clearing the flag and the count gives each run a full allowance of steps.
    m_resumeNextFrame = false;
    m_steps = 0;
    CStageManager* manager = GetManager();
    CFlowFrame& frame = m_state.frame;
    CFlowScript* script = GetScript();
    if (!script) PlaySceneFault(303, "the play scene has no flow to run");
    const CStatementBlock* method = script->FindMethod(frame.method);
    if (!method) PlaySceneFault(306, "the flow has no method " + frame.method);
    // A pushed episode becomes the current stage and so ends the loop without any signal from the
    // node. Without a manager the method simply runs to its end.
    while (!manager || manager->GetCurrentStage() == this) {
        if (frame.position < 0 || frame.position >= method->GetCount()) {
            EndOfMethod();
            return;
        }
        if (CountStep(*method)) return;
        const CFlowNode& node = *method->GetAt(frame.position);
        TraceFlow("step " + frame.method + " " + std::to_string(frame.position) + " kind " +
                  std::to_string(node.GetKind()));
        // Moved on before the node runs, for two reasons. An episode started at position 2 leaves
        // 3 in the frame, where RunFlow resumes after it closes, and a node that sets the position
        // itself has the last word.
        ++frame.position;
        ExecuteNode(node);
    }
}

// Compiles the stored call into a real node at the moment it is reached, through the same lookup
// the flow's expressions use. A failed parse ends as a script error and an unknown call name as a
// flow fault, so the result is never null.
std::unique_ptr<CFlowNode> CEpisodePlayScene::BuildDeferred(const CFlowNode& node) {
    const auto* deferred = dynamic_cast<const CFlowDeferredEpisodeNode*>(&node);
    if (!deferred) ThrowRuntimeInternal(20548, 151);
    CFlowCompiler compiler(m_lookup.get(), &GetFunctionProvider(), StoryRegistry());
    // Set before parsing, so that the call is compiled with the base path kept in its node and not
    // with that of some later directive.
    compiler.SetBasePath(deferred->GetBasePath());
    std::unique_ptr<CFlowNode> real;
    try {
        real = compiler.ParseEpisodeKind(deferred->GetCall(), deferred->GetLabel());
    } catch (const CException&) {
        ThrowFatalError(kFlowCompilerFile, 846, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
    if (!real) FlowFault(840, "\"" + deferred->GetCall().GetName() + "\" is no call kind (QZR, AdvQZR, AdvMsg, Movie, Trace)");
    return real;
}

void CEpisodePlayScene::ExecuteNode(const CFlowNode& node) {
    switch (node.GetKind()) {
    // The built node is a temporary that lives until the inner call returns, so nothing started by
    // it may keep a pointer to it.
    case kFlowDeferred: ExecuteNode(*BuildDeferred(node)); return;
    case kFlowEpisode: {
        const auto& episode = static_cast<const CFlowEpisodeNode&>(node);
        TraceFlow("start " + episode.Describe());
        episode.Start(*this);
        return;
    }
    default: node.Execute(*this); return;
    }
}

int32_t CEpisodePlayScene::ContinueNode(const CFlowNode& node, CStageBase& closing) {
    switch (node.GetKind()) {
    case kFlowDeferred: return ContinueNode(*BuildDeferred(node), closing);
    case kFlowEpisode: {
        const auto& episode = static_cast<const CFlowEpisodeNode&>(node);
        const int32_t answer = episode.ContinueAfter(*this, closing);
        TraceFlow("continue-after " + episode.Describe() + " -> " + std::to_string(answer));
        return answer;
    }
    // The flow ends once the adventure scene has closed: ending it here
    // would pop the closing scene instead of this one.
    case kFlowFinish: return kFlowStepStop;
    default: return node.Step(*this);
    }
}

// Steps the flow while the closing scene is still on top. Unlike in RunFlow, the position moves
// after the node: if the node at 3 answers stop, the scene closes and RunFlow executes 3 from this
// scene. If it goes on inside the child, the position becomes 4 and the close is refused. Running
// past the last node lets the scene close, and RunFlow then ends the method.
bool CEpisodePlayScene::ContinueInChild(CStageBase& closing) {
    m_steps = 0;
    CFlowFrame& frame = m_state.frame;
    CFlowScript* script = GetScript();
    if (!script) PlaySceneFault(334, "the play scene has no flow to run");
    const CStatementBlock* method = script->FindMethod(frame.method);
    if (!method) PlaySceneFault(337, "the flow has no method " + frame.method);
    while (frame.position >= 0 && frame.position < method->GetCount()) {
        CountLoopStepAt(*method, 340);
        if (m_steps == 0) {
            // Told to go on: the adventure scene closes and the flow steps
            // on in the next frame.
            TraceFlow("yields to the next frame");
            // The flag makes OnChildResult leave the flow alone once the scene has closed, and
            // UpdateFrame picks it up.
            m_resumeNextFrame = true;
            return true;
        }
        const CFlowNode& node = *method->GetAt(frame.position);
        TraceFlow("step " + frame.method + " " + std::to_string(frame.position) + " kind " +
                  std::to_string(node.GetKind()));
        const int32_t answer = ContinueNode(node, closing);
        if (answer == kFlowContinueStop) return true;
        // Must come before the check below: an episode playing on in the child has already been
        // started and would otherwise run a second time.
        ++frame.position;
        if (answer == kFlowContinueInChild) return false;
    }
    return true;
}

bool CEpisodePlayScene::AcceptReturn(CStageBase* returning, const std::string& result) {
    TraceFlow("closing result \"" + result + "\"");
    // These cases close at once without stepping the flow, since OnChildResult handles the two
    // results itself and other stages cannot take over the next episode. The null test has to come
    // first, as the last test dereferences the stage.
    if (!returning || result == "GoTitle" || result == "Load" || !IsAdventureScene(*returning)) return true;
    const bool allow = ContinueInChild(*returning);
    if (!allow) TraceFlow("the adventure scene plays on");
    return allow;
}

void CEpisodePlayScene::OnChildResult(const std::string& result) {
    TraceFlow("closed result \"" + result + "\"");
    if (result == "GoTitle") {
        GoTitle(*this);
        return;
    }
    if (result == "Load") {
        // A replay starts over from its entry call, while a normal play leaves the flow for the
        // map scene.
        if (replay) {
            StartCall(entry);
            RunFlow();
        } else {
            (void)EnterMapScene(*this);
        }
        return;
    }
    // The flow is waiting for the next frame after a long run; stepping now would defeat that
    // pause.
    if (m_resumeNextFrame) return;
    RunFlow();
}

void CEpisodePlayScene::UpdateFrame(uint32_t elapsedMs) {
    CGameScene::UpdateFrame(elapsedMs);
    if (!m_resumeNextFrame) return;
    CStageManager* manager = GetManager();
    // The flag stays set while another stage is on top, so the flow resumes in the first update
    // after this scene is current again.
    if (manager && manager->GetCurrentStage() != this) return;
    RunFlow();
}

void CEpisodePlayScene::EndOfMethod() {
    CStageManager* manager = GetManager();
    if (!manager) return;
    // Counts this stack's current stage and the suspended ones below it. With nothing suspended
    // the count is 1 and there is no caller, so the title replaces the scene; with one suspended
    // it is 2 and the scene returns to it.
    const size_t stages = (manager->GetCurrentStage() ? 1 : 0) + manager->GetSuspendedCount();
    if (stages <= 1) {
        TraceFlow("ends: the title");
        ReplaceByScene(new CTitleScene(true));
        return;
    }
    TraceFlow("ends: back to the caller");
    (void)ReturnToCaller("");
}

void CEpisodePlayScene::Evaluate(CVariant& result, const CExpression& expression) {
    CScriptEnvironment environment(&GetFunctionProvider(), m_lookup.get());
    expression.Evaluate(result, environment);
    // An expression without a value is a fault, so a node calling this can use the result without
    // testing for empty.
    if (result.IsEmpty()) PlaySceneFault(166, "the expression " + expression.ToText() + " gives no value");
}

void CEpisodePlayScene::Trace(const std::string& text) { TraceFlow("trace " + text); }

void CEpisodePlayScene::MarkEpisodeStart(const std::string& label) {
    // The label is checked even when there is no game data; the checkpoint itself is skipped when
    // there is no data or no user.
    if (label.empty()) PlaySceneFault(221, "an episode without a label");
    if (!HasGameData()) return;
    if (CUserData* user = GetGameData().FindUserData()) user->current.TakeCheckpoint();
}

void CEpisodePlayScene::PushEpisode(CStage* stage) { PushScene(stage); }

void CEpisodePlayScene::PushEpisodeStage(CStageBase* stage) {
    CStageManager* manager = GetManager();
    if (!stage) return;
    if (!manager) {
        // The stage is owned from the call on, so with no manager to take it, it is freed here.
        delete stage;
        return;
    }
    (void)manager->PushStage(stage);
}

// ---- The cache and the builders -------------------------------------------------------------------------

CFlowScript* GetCompiledFlowScript(CEpisodePlayScene& scene) {
    if (scene.flowPath.IsEmpty()) return nullptr;
    auto& cache = FlowCache();
    const std::string key = scene.flowPath.GetKeyString();
    if (const auto it = cache.find(key); it != cache.end()) return it->second.get();
    // The entry goes into the cache before compiling. The map holds a pointer, so the script keeps
    // its address when other flows are added.
    CFlowScript& script = *(cache[key] = std::make_unique<CFlowScript>());
    try {
        CFlowCompiler compiler(&scene.GetFlowLookup(), &scene.GetFunctionProvider(), StoryRegistry());
        compiler.Compile(scene.flowPath, script);
    } catch (...) {
        // A half-compiled script is never used again.
        cache.erase(key);
        throw;
    }
    return &script;
}

// Frees the scripts themselves. RunFlow and ContinueInChild hold plain pointers into a script
// while stepping, so this must not be called from within a node.
void ClearFlowScriptCache() { FlowCache().clear(); }

int32_t GetFlowScriptCacheSize() { return static_cast<int32_t>(FlowCache().size()); }

void CreateOwnFlowScript(CEpisodePlayScene& scene) { scene.SetOwnScript(std::make_shared<CFlowScript>()); }

// The nodes run in the order they are added. A scene without a flow path needs CreateOwnFlowScript
// first, or this faults. With a cached script, the node would appear for every scene using the
// same path.
void AddGalleryEpisodeNode(CEpisodePlayScene& scene, std::unique_ptr<CFlowNode> node) {
    CFlowScript* script = scene.GetScript();
    if (!script) PlaySceneFault(550, "a gallery episode for a scene without a flow");
    std::unique_ptr<CStatementBlock>& main = script->methods["Main"];
    if (!main) main = std::make_unique<CStatementBlock>();
    main->Add(std::move(node));
}

void AddGalleryQZRNode(CEpisodePlayScene& scene, const std::string& label, const CPath& script, bool skip,
                       bool accel) {
    auto node = std::make_unique<CFlowQZRNode>();
    node->label = label;
    node->script = script;
    node->call = CCommand("Main");
    node->skip = skip;
    node->accel = accel;
    AddGalleryEpisodeNode(scene, std::move(node));
}

void AddGalleryMovieNode(CEpisodePlayScene& scene, const CPath& movie) {
    auto node = std::make_unique<CFlowMovieNode>();
    node->settings.movie = movie;
    // Both flags are fixed on here, whereas the builder above takes its flags from the caller.
    node->settings.skip = true;
    node->settings.autoScale = true;
    AddGalleryEpisodeNode(scene, std::move(node));
}
