#include "game/scenes/CGameScene.h"

#include "game/adventure/definitions/StoryCommandNodes.h"

#include "core/CPath.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/PathText.h"
#include "decor/CDecor.h"
#include "game/adventure/definitions/StoryCommandNodes.h"
#include "game/api/GameDataStore.h"
#include "game/api/GameModule.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/UserData.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ShareVariables.h"
#include "script/value/CCommand.h"

#include <memory>
#include <new>

namespace {

int32_t g_liveCount = 0;
bool g_dataLoaded = false;
CGameScene::LoadHook g_load = nullptr;
CGameScene::SceneHook g_save = nullptr;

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
    // Voice sets of the definition files name the story's voice units.
    SetVoiceUnitTable(&s_data->story.voices);
    (void)s_data->definitions.LoadAll(0, &scene.GetFunctionProvider(), &scene.GetVariableProvider());
    s_data->GetCollection().definitions = &s_data->definitions;
    s_data->GetPlay().NewGame(s_data->definitions, s_data->GetCollection());
    SetGameDataContext(s_data.get());
}

} // namespace

CGameScene::CGameScene(const CPath& scriptPath, const CCommand& call) : CModeStage(scriptPath, call) {
    EnterLiveScene(*this);
}

CGameScene::~CGameScene() {
    // A play looked at goes back before the scene that loaded it does.
    RestorePlay();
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
    }
    return copy;
}

void CGameScene::SetDataHooks(LoadHook load, SceneHook save) {
    g_load = load;
    g_save = save;
}

int32_t CGameScene::GetLiveCount() { return g_liveCount; }

bool CGameScene::IsDataLoaded() { return g_dataLoaded; }

const CModuleMap* CGameScene::GetModuleMap() const { return &GetGameBuiltins(); }

void CGameScene::ExecuteNode(const CVariant& operand, const CCodeNode& node) {
    if (node.Kind() != ENodeKind::kGameSceneCommand) {
        CModeStage::ExecuteNode(operand, node);
        return;
    }
    CDecor* parent = &GetRoot();
    if (operand.GetCode() == kTypeString && !operand.GetString().empty()) parent = GetRoot().FindByPath(operand.GetString());
    if (parent) static_cast<const CSceneCommandNode&>(node).ExecuteOnScene(*this, *parent);
}

void CGameScene::ExecuteSystemOrder(const CCommand& order) {
    if (order.GetName() == "LoadPlay") {
        LoadPlay(StringParam(order, "file"));
        return;
    }
    if (order.GetName() == "RestorePlay") {
        RestorePlay();
        return;
    }
    static const char* const kAddRequests[] = {"AddBack", "AddChar", "AddSprite", "AddFace"};
    for (int i = 0; i < 4; ++i) {
        if (order.GetName() == kAddRequests[i]) {
            const std::string name = StringParam(order, "name");
            m_names[i].insert(name);
            // The decor tells the scene when it goes, so its name leaves the set.
            if (CDecor* decor = GetRoot().FindByPath(name)) decor->SetReportDestroy(true);
            return;
        }
    }
}

void CGameScene::OnDecorDestroyed(CDecor* decor) {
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

void CGameScene::LoadPlay(const std::string& file) {
    CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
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
    if (CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr) user->current.TakeFrom(*m_keptPlay);
    m_keptPlay.reset();
}

CVariant CGameScene::EvaluateInScene(const CExpression& expression) {
    CScriptEnvironment environment(this, this);
    return EvaluateExpression(environment, expression);
}
