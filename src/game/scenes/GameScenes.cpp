/*
 * Connects the game's scenes to the engine's hooks, with a factory that builds movie scenes from
 * script orders.
 */
#include "game/scenes/GameScenes.h"

#include "game/scenes/CMovieScene.h"
#include "game/scenes/SystemScreens.h"
#include "stage/CTitleStage.h"

#include <new>

namespace {

CStageBase* MakeMovieScene(const CPath& script, const CCommand& call, const CCommand& order) {
    auto* scene = new (std::nothrow) CMovieScene(call, script);
    if (!scene) return nullptr;
    // A missing "skip", one without a value or one that is not a boolean all count as false.
    const CCommandParam* skip = order.FindParam("skip");
    const CVariant* value = skip ? skip->GetValue() : nullptr;
    scene->skipAllowed = value && value->GetCode() == kTypeBool && value->GetBool();
    scene->speedUpAllowed = true;
    return scene;
}

} // namespace

void InstallGameScenes() {
    SetScriptSceneFactory(MakeMovieScene);
    InstallSystemScreens();
}
