#include "game/scenes/UserDataBoot.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "engine/CProductInfo.h"
#include "engine/UserFolders.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/api/GameModule.h"
#include "game/api/TableFiles.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/SceneTrace.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/ShareVariables.h"

#include <memory>
#include <new>

CScriptStruct& RunTempVariables() {
    // Never destroyed: scenes still running at exit reach it.
    static CScriptStruct* s_temp = new CScriptStruct();
    return *s_temp;
}

namespace {
void (*g_userDataReset)() = nullptr;
} // namespace

void SetUserDataResetHook(void (*hook)()) { g_userDataReset = hook; }

void LoadStoryData(CGameDataStore& store, CScriptHost& scene, CGameConfig* config) {
    CUserData& user = store.user;
    CFilePathRegistry& story = store.story;
    // The galleries' conditions and the built-ins reach the story through
    // the installed data while it loads.
    SetFilePathRegistry(&story);
    SetGameDataContext(&store);
    story.classes = nullptr;
    story.share = &user.share;
    story.files.Clear();
    story.adventure.Clear();
    story.voices.Clear();
    story.gallery.Clear();
    // Voice sets of the definition files name the story's voice units.
    SetVoiceUnitTable(&story.voices);
    LoadFilePathRegistry(story, &user.share, &user.current);
    if (config) (void)ReadConfigIni(*config, CPath(GetShareDataFolder() + kConfigFile), &story.voices.allUnits);
    // Scripts change the run's temporary variables, never the declarations:
    // each load starts them afresh from the temp scope.
    RunTempVariables() = story.temp;
    CGameScene::SetTempVariables(&RunTempVariables());
    CResourceClassRegistry& classes = GetResourceClassRegistry();
    const CFileDefinitions& files = story.files;
    classes.LoadAll(files.Get(CFileDefinitions::kResourceBack), files.Get(CFileDefinitions::kResourceChar),
                    files.Get(CFileDefinitions::kResourceFace), files.Get(CFileDefinitions::kResourceSprite), &scene);
    LoadGalleryDefinitions(story, &classes, &scene.GetVariableProvider(), &scene.GetFunctionProvider());
    (void)store.definitions.LoadAll(0, &scene.GetFunctionProvider(), &scene.GetVariableProvider());
}

void InitUserData(CGameDataStore& store, CScriptHost& scene) {
    RegisterGameModule();
    ClearTableCache();
    if (g_userDataReset) g_userDataReset();
    CUserData& user = store.user;
    CFilePathRegistry& story = store.story;
    try {
        LoadStoryData(store, scene, &user.config);
    } catch (const CException_Abort&) {
        // The box is shown; the run ends rather than going on without
        // definitions, and no user file is touched.
        store.definitions.Clear();
        SetGameDataContext(nullptr);
        throw;
    } catch (const CException&) {
        store.definitions.Clear();
        SetGameDataContext(nullptr);
        ThrowFatalError(kGameSceneFile, 1607, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    user.share.collection.definitions = &store.definitions;
    const CStorySource source{&store.definitions, &story.scopes};
    try {
        LoadUserFiles(user, source, &story.voices.allUnits);
    } catch (const CException&) {
        // A run that ends here leaves no half-loaded data installed.
        SetGameDataContext(nullptr);
        throw;
    }
}

CGameDataStore& GetRunUserData() {
    // Never destroyed: scenes still running at exit reach it.
    static CGameDataStore* s_store = new CGameDataStore();
    return *s_store;
}

void InstallGameSubsystem() {
    CGameScene::SetDataHooks([](CScriptHost& scene) { InitUserData(GetRunUserData(), scene); },
                             [] {
                                 const int failed = SaveUserData(GetRunUserData().user);
                                 TraceScene("user files written (" + std::to_string(failed) + " failed)");
                             });
    SetTitleStageFactory(CreateTitleScene);
}
