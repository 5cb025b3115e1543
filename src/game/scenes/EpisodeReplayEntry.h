#pragma once
#include <memory>

class CPath;
class CStage;

// What the gallery's scene replay asks of the episode flows: a play scene,
// marked as a replay and not yet pushed, for one entry. The gallery pushes
// it with its carried decors and rebuilds its entries when it returns.
// Map-layer replays ("AdvQZR", "AdvMsg") go through the map scene instead.
class CEpisodeReplayFactory {
public:
    virtual ~CEpisodeReplayFactory() = default;
    // "QZR": one scripted scene, played as the episode "Scene01" with skip
    // and speed-up allowed.
    virtual std::unique_ptr<CStage> CreateSceneReplay(const CPath& script) = 0;
    // "Movie": one movie, centred, skippable.
    virtual std::unique_ptr<CStage> CreateMovieReplay(const CPath& movie) = 0;
    // "Scene": a whole flow file from its "Main".
    virtual std::unique_ptr<CStage> CreateFlowReplay(const CPath& flow) = 0;
};

// Null uninstalls; the factory must outlive every replay it builds. Without
// one the gallery cannot replay those kinds and says so.
void SetEpisodeReplayFactory(CEpisodeReplayFactory* factory);
CEpisodeReplayFactory* GetEpisodeReplayFactory();
