#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <memory>

class CMoviePlayer;

// Plugs the sound layer into the engine: the run's sound manager made with
// the first stage and emptied at shutdown, the synchronised sound as the
// frame clock, and the movie players as the stage's movie factory.
void InstallSoundSubsystem();

// The stage's view of a movie of this system's players; null when no
// player suits the file's extension for `type`.
std::unique_ptr<CMoviePlayer> CreateStageMoviePlayer(const CPath& path, int32_t type);

// The frame clock's reader of the synchronised sound named `name`.
bool ReadSoundClock(const std::string& name, uint32_t& positionMs);
