/*
 * Keeps the one installed episode replay factory as an unowned pointer, null until set.
 */
#include "game/scenes/EpisodeReplayEntry.h"

namespace {
CEpisodeReplayFactory* g_episodeReplayFactory = nullptr;
} // namespace

void SetEpisodeReplayFactory(CEpisodeReplayFactory* factory) { g_episodeReplayFactory = factory; }

CEpisodeReplayFactory* GetEpisodeReplayFactory() { return g_episodeReplayFactory; }
