#pragma once
// The strongest check of the dirty passes, shared by the tests of every
// decor kind: a seeded random scene changes for a number of frames, and
// after each frame the picture built from dirty regions, and the window
// that received only the presented rectangles, must equal a full redraw of
// the same tree; the presented rectangles must cover every area that was
// marked and not hidden by an opaque decor.
#include "support/CSceneTestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

class CDecor;

// Makes a decor to add under `parent` (the root or an existing decor), or
// null to add a plain group instead. It is added, activated and shown by
// the check.
using DirtySceneMaker = std::function<CDecor*(std::mt19937& random, CSceneTestHost& host, CDecor& parent)>;
// A change of the scene beyond the common ones (move, enter, depth, opacity,
// re-parent, destroy, scale, angle), for kinds with changes of their own;
// called with one decor of the scene.
using DirtySceneChange = std::function<void(std::mt19937& random, CSceneTestHost& host, CDecor& decor)>;

struct CDirtySceneSettings {
    int32_t width = 320;
    int32_t height = 240;
    uint32_t background = 0xFF203040u;
    int decors = 14;
    int frames = 60;
    // Frames without any change after each frame of changes: subtrees rest
    // and must wake to one change.
    int restFrames = 0;
    // Deep trees: a new decor goes under an existing one four times in
    // five (else one in three), and a frame makes one change (else 1 to 4).
    bool deep = false;
};

// Runs the scene of `seed`; failures are reported through gtest with the
// seed and frame.
void CheckDirtyFramesEqualFullRedraws(uint32_t seed, const DirtySceneMaker& make, const DirtySceneChange& change = {},
                                      const CDirtySceneSettings& settings = {});

// Whether the picture the frames built from dirty regions equals a full
// redraw of the same tree; a failure names the first pixel that differs.
::testing::AssertionResult MatchesFullRedraw(CSceneTestHost& host);
