// The gallery's replays through play scenes, and the cache's reset when
// the game data loads.
#include "game/adventure/flow/CEpisodePlayScene.h"
#include "game/scenes/EpisodeReplayEntry.h"
#include "game/scenes/UserDataBoot.h"

#include <new>

namespace {

// Wraps a gallery item in a play scene marked as a replay, a mark that adventure episodes started
// from it receive as isMemory.
class CFlowReplayFactory final : public CEpisodeReplayFactory {
public:
    std::unique_ptr<CStage> CreateSceneReplay(const CPath& script) override {
        auto scene = std::make_unique<CEpisodePlayScene>();
        scene->replay = true;
        // A lone script has no flow file behind it, so the scene gets a flow script of its own to
        // hold the one node added next.
        CreateOwnFlowScript(*scene);
        AddGalleryQZRNode(*scene, "Scene01", script, true, true);
        return scene;
    }
    std::unique_ptr<CStage> CreateMovieReplay(const CPath& movie) override {
        auto scene = std::make_unique<CEpisodePlayScene>();
        scene->replay = true;
        CreateOwnFlowScript(*scene);
        AddGalleryMovieNode(*scene, movie);
        return scene;
    }
    std::unique_ptr<CStage> CreateFlowReplay(const CPath& flow) override {
        auto scene = std::make_unique<CEpisodePlayScene>();
        scene->replay = true;
        // Here a flow file exists, so its path is enough and no node is added by hand.
        scene->flowPath = flow;
        return scene;
    }
};

// Static because the installed factory is kept by address.
CFlowReplayFactory g_replays;

} // namespace

void InstallEpisodeFlows() {
    SetEpisodeReplayFactory(&g_replays);
    SetUserDataResetHook(&ClearFlowScriptCache);
}
