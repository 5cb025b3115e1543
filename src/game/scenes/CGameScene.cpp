#include "game/scenes/CGameScene.h"

#include "core/CFile.h"
#include "core/CPath.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "core/PathText.h"
#include "decor/CDecor.h"
#include "decor/focus/CFocusManager.h"
#include "engine/CStageManager.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/StoryCommandNodes.h"
#include "game/api/GameDataStore.h"
#include "game/api/GameModule.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/PlayerNameDialog.h"
#include "game/campaign/UserData.h"
#include "game/defs/TechDefinitions.h"
#include "game/scenes/EventLayer.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/UserDataBoot.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ShareVariables.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "sound/script/CSoundManager.h"
#include "stage/CMovieController.h"

#include <memory>
#include <new>

namespace {

int32_t g_liveCount = 0;
bool g_dataLoaded = false;
CGameScene::LoadHook g_load = nullptr;
CGameScene::SceneHook g_save = nullptr;
CScriptStruct* g_tempVariables = nullptr;
std::set<std::string> g_availableVoiceUnits;

constexpr int32_t kKeyControl = 17;

std::string StringParam(const CCommand& command, const char* name) {
    const CCommandParam* param = command.FindParam(name);
    const CVariant* value = param ? param->GetValue() : nullptr;
    return value && value->GetCode() == kTypeString ? value->GetString() : std::string();
}

// Registers the built-ins; unless data was installed already (a test's),
// loads the definitions with the scene's functions and variables, so that
// their conditions compile against the game's built-ins, and starts a new
// play. A fault shows its box and leaves no data installed.
void LoadGameData(CScriptHost& scene) {
    RegisterGameModule();
    if (HasGameData()) return;
    // The data the scenes share until the game's start-up owns it; it lives
    // for the rest of the run.
    static std::unique_ptr<CGameDataStore> s_data;
    s_data = std::make_unique<CGameDataStore>();
    if (CFile probe; probe.OpenRead(FindFilePathIndex(), true) == 0) {
        // The story as the program loads it (without the user's files), so
        // that events and class pictures find their characters and voices.
        LoadStoryData(*s_data, scene, nullptr);
    } else {
        // A data folder without a story (an engine test's): the definitions
        // alone, whose voice sets cannot be checked against voice units
        // nobody read.
        SetVoiceUnitTable(nullptr);
        (void)s_data->definitions.LoadAll(0, &scene.GetFunctionProvider(), &scene.GetVariableProvider());
    }
    s_data->GetCollection().definitions = &s_data->definitions;
    s_data->GetPlay().NewGame(s_data->definitions, s_data->GetCollection());
    SetGameDataContext(s_data.get());
}

CUserData* FindUser() { return HasGameData() ? GetGameData().FindUserData() : nullptr; }

} // namespace

CGameScene::CGameScene(const CPath& scriptPath, const CCommand& call) : CModeStage(scriptPath, call) {
    EnterLiveScene(*this);
}

CGameScene::~CGameScene() {
    // A play looked at goes back before the scene that loaded it does.
    RestorePlay();
    CSoundGroup& sounds = ::GetSoundManager().GetRoot();
    if (sounds.GetNotifyTarget() == this) sounds.ClearNotifyTarget();
    LeaveLiveScene();
}

void CGameScene::EnterLiveScene(CScriptHost& scene) {
    if (g_liveCount == 0 && !g_dataLoaded) {
        g_dataLoaded = true;
        // A fault here has shown its box already; it reaches the caller,
        // and the half-built scene is not counted.
        if (g_load) g_load(scene);
        else LoadGameData(scene);
    }
    ++g_liveCount;
}

void CGameScene::LeaveLiveScene() {
    if (--g_liveCount == 0 && g_save) g_save();
}

CStageBase* CGameScene::Clone() const {
    auto* copy = new (std::nothrow) CGameScene(GetPath(), GetCall());
    if (copy) {
        copy->m_systemResult = m_systemResult;
        for (int i = 0; i < 4; ++i) copy->m_names[i] = m_names[i];
        copy->m_sharesScripts = m_sharesScripts;
    }
    return copy;
}

void CGameScene::SetDataHooks(LoadHook load, SceneHook save) {
    g_load = load;
    g_save = save;
}

int32_t CGameScene::GetLiveCount() { return g_liveCount; }

bool CGameScene::IsDataLoaded() { return g_dataLoaded; }

void CGameScene::SetTempVariables(CScriptStruct* table) { g_tempVariables = table; }

const CModuleMap* CGameScene::GetModuleMap() const {
    if (const CModuleMap* own = GetSceneModule()) return own;
    return &GetGameBuiltins();
}

void CGameScene::ExecuteNode(const CVariant& operand, const CCodeNode& node) {
    if (node.Kind() != ENodeKind::kGameSceneCommand) {
        CModeStage::ExecuteNode(operand, node);
        return;
    }
    CDecor* parent = &GetRoot();
    if (operand.GetCode() == kTypeString && !operand.GetString().empty()) parent = GetRoot().FindByPath(operand.GetString());
    if (parent) static_cast<const CSceneCommandNode&>(node).ExecuteOnScene(*this, *parent);
}

void CGameScene::Enter(CStageManager& manager) {
    m_eventLayer = nullptr;
    if (CSoundGroup* voice = ::GetSoundManager().GetVoiceGroup()) {
        for (const char* name : {"System", "Game"}) {
            if (!voice->FindChildGroup(name)) (void)voice->CreateGroup(name, false, voice->GetType(), 1.0);
        }
    }
    ::GetSoundManager().GetRoot().SetNotifyTarget(this);
    CModeStage::Enter(manager);
    Start();
}

void CGameScene::Resume() {
    CModeStage::Resume();
    ::GetSoundManager().GetRoot().SetNotifyTarget(this);
}

void CGameScene::Suspend() {
    CSoundGroup& sounds = ::GetSoundManager().GetRoot();
    if (sounds.GetNotifyTarget() == this) sounds.ClearNotifyTarget();
    CModeStage::Suspend();
}

void CGameScene::UpdateFrame(uint32_t elapsedMs) {
    m_updating = true;
    CModeStage::UpdateFrame(elapsedMs);
    m_updating = false;
    // Requests the script sent during the update, in their order; a request
    // may replace the scene, which then goes no further.
    std::vector<CCommand> deferred;
    deferred.swap(m_deferred);
    CStageManager* manager = GetManager();
    for (const CCommand& order : deferred) {
        if (!manager || manager->GetCurrentStage() != this) break;
        ExecuteSystemOrder(order);
    }
    if (m_eventLayer && m_eventLayer->TakeEnd()) ExecuteSystemOrder(CCommand("AdvEnd"));
}

bool CGameScene::DeferDuringUpdate(const CCommand& order) {
    if (!m_updating) return false;
    m_deferred.push_back(order);
    return true;
}

void CGameScene::OnCalleeReturned(CStageBase* returned, const std::string& result) {
    CModeStage::OnCalleeReturned(returned, result);
    if (m_eventLayer) m_eventLayer->OnChildResult(returned, result);
    OnChildResult(result);
}

void CGameScene::OnModeChange(int32_t from, int32_t to, const CCommand* transition) {
    TraceModeChange(*this, from, to, transition);
}

void CGameScene::ResetState() {
    for (std::set<std::string>& names : m_names) names.clear();
}

bool CGameScene::IsSpeedUpHeld() { return IsKeyDownWhileActive(kKeyControl); }

void CGameScene::StopSceneScript() {
    EndWait(CVariant());
    StopScript();
    GetThreadList().DeleteAll();
}

void CGameScene::ReplaceByScene(CStage* scene) {
    if (!scene) return;
    TraceScene("replace " + TraceSceneName(*this) + " -> " + TraceSceneName(*scene));
    (void)ReplaceKeepingCarriedDecors(scene);
}

void CGameScene::PushScene(CStage* scene) {
    CStageManager* manager = GetManager();
    if (!scene) return;
    if (!manager) {
        delete scene;
        return;
    }
    TraceScene("push " + TraceSceneName(*scene) + " over " + TraceSceneName(*this));
    TakeCarriedDecors();
    (void)manager->PushStage(scene);
    AttachCarriedDecors(*scene);
}

int32_t CGameScene::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool key = message == WM_KEY_PRESSED || message == WM_KEY_REPEATED || message == WM_KEY_RELEASED;
    if (key) ApplyKeyScope();
    if (const int32_t taken = HandleInput(message, wParam, lParam)) return taken;
    // The scene's own handling may have changed the mode (Escape opening a
    // menu) and passed the key on: the controls see it within the reach of
    // the mode it opened, not of the one it left.
    if (key) ApplyKeyScope();
    if (const int32_t taken = CModeStage::OnMessage(window, message, wParam, lParam)) return taken;
    return HandleInputLate(message, wParam, lParam);
}

int32_t CGameScene::HandleInput(UINT message, WPARAM, LPARAM) {
    if (message == WM_ENTERMENULOOP) RebuildAvailableVoiceUnits(*this);
    return 0;
}

int32_t CGameScene::HandleInputLate(UINT, WPARAM, LPARAM) { return 0; }

void CGameScene::SetEventLayer(CEventLayer* layer) {
    m_eventLayer = layer;
    ApplyKeyScope();
}

void CGameScene::ApplyKeyScope() {
    CFocusManager* focus = GetFocusKeyDispatcher();
    if (!focus) return;
    std::string scope, fence;
    // The layer's decor stands under the root as "Event".
    if (m_eventLayer) {
        scope = m_eventLayer->GetKeyScope();
        if (scope.empty()) scope = "Event";
    } else {
        // While a change runs its transition (a panel coming in, a result
        // waiting for its key), the keys already belong to the mode being
        // entered: the controls of the one left are on their way out.
        const int32_t current = GetCurrentMode();
        GetModeKeyScope(current == kChanging ? GetNextMode() : current, scope, fence);
    }
    if (focus->GetKeyScope() != scope) focus->SetKeyScope(scope);
    if (focus->GetKeyFence() != fence) focus->SetKeyFence(fence);
}

// The requests every scene answers:
//   "ExecuteBattle"            only the map and the battle answer it: here
//                              the "Internal Error"
//   "ExecuteMovie"             movie, skip (false), back (opaque black): the
//                              movie stage pushed above the scene
//   "PlaySystemVoice"          kind, unit, channel, continue
//   "PlaySystemBGM"            kind, volume (percent, 100)
//   "AttachShareDecor"         the decors the scene below carries, attached
//   "AddBack" ... "AddFace"    name: into the name set
//   "CreateRange_TechSelect"   target, tech: the tech's selection range, "Mini"
//   "CreateRange_TechEffect"   target, tech: its effect range, "Mini"
//   "CreateRange_AbilityEffect" target, ability, size
//   "InputPlayerName"          default, last: the name dialog; its name is the play's
//                              (with last it starts from the name chosen last)
//   "SetPlayerName"            default: the play's player name
//   "SetPlayMode"              PlayMode (0 to 3)
//   "LoadPlay", "RestorePlay"  a saved play looked at, and put back
//   "StartEvent"               script, page ("Main"): the story plays in the
//                              scene's own layer; its "AdvEnd" removes it
void CGameScene::ExecuteSystemOrder(const CCommand& order) {
    const std::string& name = order.GetName();
    TraceRequest(*this, order);
    if (name == "ExecuteBattle") SceneFault(kGameSceneFile, 393);
    if (name == "ExecuteMovie") return AnswerExecuteMovie(order);
    if (name == "PlaySystemVoice") return PlaySystemVoice(*this, order);
    if (name == "PlaySystemBGM") return PlaySystemBgm(*this, order);
    if (name == "AttachShareDecor") return AnswerAttachShareDecor();
    if (name.rfind("CreateRange_", 0) == 0) return AnswerRange(order);
    if (name == "InputPlayerName") return AnswerPlayerName(order, true);
    if (name == "SetPlayerName") return AnswerPlayerName(order, false);
    if (name == "SetPlayMode") {
        int32_t mode = 0;
        GetParams(order, {ParamInt("PlayMode", mode), ParamEnd()});
        GetGameData().GetPlay().SetPlayMode(mode);
        return;
    }
    if (name == "LoadPlay") return LoadPlay(StringParam(order, "file"));
    if (name == "RestorePlay") return RestorePlay();
    if (name == "StartEvent") return AnswerStartEvent(order);
    if (name == "AdvEnd" && m_scriptEvent) {
        m_scriptEvent = false;
        EndEvent(*this);
        if (CUserData* user = FindUser())
            TraceScene(TraceSceneName(*this) + " story ended, backlog " +
                       std::to_string(user->current.backlog.entries.size()));
        return;
    }
    static const char* const kAddRequests[] = {"AddBack", "AddChar", "AddSprite", "AddFace"};
    for (int i = 0; i < 4; ++i) {
        if (name != kAddRequests[i]) continue;
        std::string decorName;
        GetParams(order, {ParamString("name", decorName), ParamEnd()});
        m_names[i].insert(decorName);
        // The decor tells the scene when it goes, so its name leaves the set.
        if (CDecor* decor = GetRoot().FindByPath(decorName)) decor->SetReportDestroy(true);
        return;
    }
}

void CGameScene::AnswerExecuteMovie(const CCommand& order) {
    std::string movie;
    bool skip = false;
    uint32_t back = 0xFF000000u;
    GetParams(order, {ParamString("movie", movie), ParamBool("skip", skip), ParamColor("back", back), ParamEnd()});
    CStageManager* manager = GetManager();
    if (!manager) return;
    auto* controller = new (std::nothrow) CMovieController(CPath(movie), 2, true);
    if (!controller) return;
    controller->skippable = skip;
    controller->background = back;
    (void)manager->PushStage(controller);
}

// A scene that is no map or battle plays a story of its own choosing (the
// tour's cast shows the story's styles and backlog this way). The layer is
// attached after the frame's update, not under the script that asked.
void CGameScene::AnswerStartEvent(const CCommand& order) {
    std::string script;
    std::string page = "Main";
    GetParams(order, {ParamString("script", script), ParamString("page", page), ParamEnd()});
    if (script.empty()) {
        SetErrorCause("StartEvent names no story script");
        SceneFault(kGameSceneFile, 3300);
    }
    if (DeferDuringUpdate(order)) return;
    CEventStart start;
    start.script = CPath(script);
    start.entry = CCommand(page.empty() ? std::string("Main") : page);
    start.saveLock = true;
    StartEvent(start, *this);
    m_scriptEvent = GetEventLayer() != nullptr;
}

void CGameScene::AnswerAttachShareDecor() {
    CStageManager* manager = GetManager();
    if (!manager || manager->GetSuspendedCount() == 0) return;
    if (auto* below = dynamic_cast<CStage*>(manager->GetTopSuspended())) below->AttachCarriedDecors(*this);
}

void CGameScene::AnswerRange(const CCommand& order) {
    CVariant target;
    std::string id;
    std::string size = "Mini";
    const std::string& name = order.GetName();
    if (name == "CreateRange_AbilityEffect") {
        size.clear();
        GetParams(order, {ParamValue("target", target), ParamString("ability", id), ParamString("size", size),
                          ParamEnd()});
        ReportRange(target, GetGameData().GetDefinitions().GetAbility(id).effectRange, size);
        return;
    }
    if (name != "CreateRange_TechSelect" && name != "CreateRange_TechEffect") return;
    GetParams(order, {ParamValue("target", target), ParamString("tech", id), ParamEnd()});
    const CTechDefinition& tech = GetGameData().GetDefinitions().GetTech(id);
    ReportRange(target, name == "CreateRange_TechSelect" ? tech.selectionRange : tech.effectRange, size);
}

void CGameScene::ReportRange(const CVariant& target, const CRangeDiagram& range, const std::string& size) {
    CDecor* decor = nullptr;
    if (target.GetCode() == kTypeString) decor = GetRoot().FindByPath(target.GetString());
    else if (target.GetCode() == kTypeDecor) decor = target.GetDecor() ? target.GetDecor()->GetDecor() : nullptr;
    else SceneFault(kGameSceneFile, 619);
    // A path that names no decor leaves the panels without a receiver.
    if (!decor) return;
    const int64_t cells = static_cast<int64_t>(range.width) * range.height;
    if (range.width <= 0 || range.height <= 0 || static_cast<int64_t>(range.cells.size()) < cells) return;
    for (int32_t y = 0; y < range.height; ++y) {
        for (int32_t x = 0; x < range.width; ++x) {
            CCommand panel("OnCreateRange_Panel");
            panel.AddIntParam("w", range.width);
            panel.AddIntParam("h", range.height);
            panel.AddIntParam("x", x);
            panel.AddIntParam("y", y);
            panel.AddIntParam("kind", range.cells[static_cast<size_t>(y) * range.width + x]);
            panel.AddStringParam("size", size);
            decor->Command(panel);
        }
    }
}

void CGameScene::AnswerPlayerName(const CCommand& order, bool dialog) {
    if (!HasGameData()) return;
    std::string& name = GetGameData().GetPlay().player.name;
    std::string given = dialog ? name : std::string();
    // With "last" the box starts from the name last chosen in any play, the
    // default only before any was: a second new game's box went back to
    // the hero's title.
    bool last = false;
    GetParams(order, {ParamString("default", given), ParamBool("last", last), ParamEnd()});
    if (dialog && last) {
        if (const CUserData* user = FindUser(); user && !user->share.heroName.empty()) given = user->share.heroName;
    }
    if (!dialog) {
        name = given;
        return;
    }
    CPlayerNameDialog nameDialog(given, given);
    const int32_t answer = nameDialog.Run();
    if (answer == IDOK) {
        name = nameDialog.GetName();
        if (CUserData* user = FindUser()) user->share.heroName = name;
    }
    // The script asks GetSystemResult whether the player went on: false
    // once the box was cancelled (a new game goes back to the title). With
    // no box to show, the default stands and the game goes on.
    CVariant goesOn;
    goesOn.SetBool(answer != IDCANCEL);
    SetSystemResult(goesOn);
    TraceScene(answer == IDCANCEL ? "player name cancelled: " + name : "player name: " + name);
}

void CGameScene::OnDecorDestroyed(CDecor* decor) {
    if (m_eventLayer && &m_eventLayer->GetDecor() == decor) m_eventLayer = nullptr;
    const std::string name = decor->GetPathRelativeTo(this);
    for (std::set<std::string>& names : m_names) {
        if (names.erase(name)) return;
    }
}

void CGameScene::OnDecorNameChanged(CDecor* decor, const std::string& formerPath) {
    for (std::set<std::string>& names : m_names) {
        if (names.erase(formerPath)) {
            names.insert(decor->GetPathRelativeTo(this));
            return;
        }
    }
}

void CGameScene::OnPictureShown(const CPath& path) {
    CUserData* user = FindUser();
    CFilePathRegistry* story = HasGameData() ? GetGameData().FindStory() : nullptr;
    if (user && story) MarkGraphicsFileUsed(user->share, story->gallery, path);
}

void CGameScene::OnSoundPlayed(const CPath& path) {
    CUserData* user = FindUser();
    CFilePathRegistry* story = HasGameData() ? GetGameData().FindStory() : nullptr;
    if (user && story) MarkMusicFileUsed(user->share, story->gallery, path);
}

CTypedVariable* CGameScene::FindGlobalVariable(const CQualifiedName& name) {
    if (!name.qualifier.empty() && name.qualifier != kGlobalQualifier) return nullptr;
    if (CUserData* user = FindUser()) {
        if (CTypedVariable* play = user->current.playVariables.variables.Find(name.name)) return play;
        if (CTypedVariable* share = user->share.variables.Find(name.name)) return share;
    }
    if (g_tempVariables) {
        if (CTypedVariable* temp = g_tempVariables->Find(name.name)) return temp;
    }
    return CModeStage::FindGlobalVariable(name);
}

void CGameScene::LoadPlay(const std::string& file) {
    CUserData* user = FindUser();
    if (!user) return;
    // A name leading outside the data folder is the "Load Error" box.
    const std::string path = RequireDataPath(kGameSceneFile, 131, std::string(), file);
    if (path.empty()) return;
    const CStorySource source{&GetGameData().GetDefinitions(), &GetPersistentDeclarations()};
    auto loaded = std::make_unique<CPlayRecord>();
    if (const int code = LoadPlayFile(&user->share, &source, *loaded, CPath(path), nullptr); code != 0) {
        SetErrorCause("the play file \"" + file + "\" did not read (code " + std::to_string(code) +
                      "): the play stays as it was");
        ShowDataError(kGameSceneFile, 137, static_cast<uint32_t>(code), MakeFullPath(path));
        return;
    }
    if (!m_keptPlay) {
        m_keptPlay = std::make_unique<CPlayRecord>();
        m_keptPlay->TakeFrom(user->current);
    }
    user->current.TakeFrom(*loaded);
}

void CGameScene::RestorePlay() {
    if (!m_keptPlay) return;
    if (CUserData* user = FindUser()) user->current.TakeFrom(*m_keptPlay);
    m_keptPlay.reset();
}

CVariant CGameScene::EvaluateInScene(const CExpression& expression) {
    CScriptEnvironment environment(this, this);
    return EvaluateExpression(environment, expression);
}

const std::set<std::string>& GetAvailableVoiceUnits() { return g_availableVoiceUnits; }

void RebuildAvailableVoiceUnits(CGameScene& scene) {
    g_availableVoiceUnits.clear();
    CFilePathRegistry* story = HasGameData() ? GetGameData().FindStory() : nullptr;
    if (!story) return;
    CScriptEnvironment environment(&scene, &scene);
    for (auto& [id, unit] : story->voices.units) {
        // Units shown always are not listed: the page shows them anyway. A
        // unit the voice file marks false has no condition: never listed
        // (compiling its empty text ended the run at the menu's opening).
        if (unit.visible || unit.condition.empty()) continue;
        if (unit.compiledCondition.IsEmpty()) {
            unit.compiledCondition = CompileExpressionText(environment, unit.condition, false);
            if (unit.compiledCondition.IsEmpty()) {
                SetErrorCause("the availability condition \"" + unit.condition + "\" of the voice unit " + id +
                              " does not compile");
                SceneFault(kGameSceneFile, 726);
            }
        }
        const CVariant value = EvaluateExpression(environment, unit.compiledCondition);
        if (value.GetCode() != kTypeBool) {
            SetErrorCause("the availability condition \"" + unit.condition + "\" of the voice unit " + id +
                          " gives no bool");
            SceneFault(kGameSceneFile, 729);
        }
        if (value.GetBool()) g_availableVoiceUnits.insert(id);
    }
}
