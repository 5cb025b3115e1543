#pragma once
#include "graphics/pixel/PixelPaths.h"

#include <gtest/gtest.h>

// Runs `check` on every vector level the processor has, then goes back to
// the best.
template <class F>
void OnEveryLevel(F check) {
    const VectorLevel best = GetBestVectorLevel();
    for (int level = 0; level <= int(best); ++level) {
        ForceVectorLevel(VectorLevel(level));
        SCOPED_TRACE(level);
        check();
    }
    ForceVectorLevel(best);
}
