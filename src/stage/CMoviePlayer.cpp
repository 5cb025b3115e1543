/*
 * Forwards movie player creation to the factory installed last.
 */
#include "stage/CMoviePlayer.h"

namespace {
MoviePlayerFactory g_factory = nullptr;
}

void SetMoviePlayerFactory(MoviePlayerFactory factory) { g_factory = factory; }

std::unique_ptr<CMoviePlayer> CreateMoviePlayer(const CPath& path, int32_t type) {
    // Without a factory the caller gets null.
    return g_factory ? g_factory(path, type) : nullptr;
}
