#include "game/scenes/UserDataBoot.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "engine/CProductInfo.h"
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

void InitUserData(CGameDataStore& store, CScriptHost& scene) {
    RegisterGameModule();
    ClearTableCache();
    CUserData& user = store.user;
    // The story registry's stand-in: the share and play declarations the
    // engine read from "System/Data.def" at start.
    const CStorySource source{&store.definitions, &GetPersistentDeclarations()};
    // Voice sets of the definition files name the story's voice units.
    SetVoiceUnitTable(&store.story.voices);
    try {
        (void)store.definitions.LoadAll(0, &scene.GetFunctionProvider(), &scene.GetVariableProvider());
    } catch (const CException_Abort&) {
        // The box is shown; the run ends rather than going on without
        // definitions.
        store.definitions.Clear();
        throw;
    } catch (const CException&) {
        store.definitions.Clear();
        ThrowFatalError(kGameSceneFile, 1607, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    user.share.collection.definitions = &store.definitions;
    LoadUserFiles(user, source, nullptr);
    SetGameDataContext(&store);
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
