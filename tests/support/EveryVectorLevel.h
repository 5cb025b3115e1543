#pragma once
#include "graphics/pixel/PixelPaths.h"

#include <gtest/gtest.h>

#include <functional>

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

// Runs `run` on the plain path, then again on each vector level the
// processor has, expecting `compared` of every result to equal that of the
// plain one; goes back to the best level and returns the plain result.
template <class Run, class Compared = std::identity>
auto RunOnEveryLevel(Run run, Compared compared = {}) {
    const VectorLevel best = GetBestVectorLevel();
    ForceVectorLevel(VectorLevel::Scalar);
    auto plain = run();
    for (int level = int(VectorLevel::Scalar) + 1; level <= int(best); ++level) {
        ForceVectorLevel(VectorLevel(level));
        EXPECT_EQ(std::invoke(compared, run()), std::invoke(compared, plain)) << "vector level " << level;
    }
    ForceVectorLevel(best);
    return plain;
}
