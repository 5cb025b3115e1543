// A scene of transitions on a fixed clock: the frames are equal on every
// pixel path and equal to the recorded ones, and the decors' channel-6
// actions end when their transitions do.
#include "core/CException.h"
#include "core/Easing.h"
#include "decor/DecorTestSupport.h"
#include "stage/transitions/CBlurTransition.h"
#include "stage/transitions/CTransformTransition.h"
#include "stage/transitions/CTransitTransition.h"
#include "support/CSceneTestHost.h"
#include "support/EveryVectorLevel.h"
#include "support/MessageBoxScript.h"
#include "support/RecordedChecksums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

namespace {
// Builds the scene afresh, runs eight frames of 40 ms and answers one checksum per frame. If
// `acting` is given, it receives one entry per frame as well.
std::vector<uint32_t> RunScene(std::vector<bool>* acting = nullptr) {
    CSceneTestHost host(160, 120, 0xFF102030u);
    // The standard fixes the sequence of this generator for a given seed, and its raw values are
    // masked instead of going through a distribution, whose results may differ between libraries.
    // All pictures draw from it in turn, so changing their order or size changes the recorded
    // checksums.
    std::mt19937 random(2026);
    auto noise = [&](const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, bool shown) {
        auto* p = new CTestPicture(x, y, 0, w, h, 0, false, 1);
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) p->Pixels().GetRow(row)[column] = 0xFF000000u | (random() & 0xFFFFFFu);
        }
        host.Root().AddChild(name, p);
        p->Activate();
        if (shown) p->Show();
        return p;
    };
    CTestPicture* wipe = noise("wipe", 4, 4, 60, 40, true);
    CTestPicture* rule = noise("rule", 0, 0, 60, 40, false);
    CTestPicture* fade = noise("fade", 80, 4, 60, 40, true);
    CTestPicture* in = noise("in", 0, 0, 60, 40, false);
    CTestPicture* cross = noise("cross", 4, 60, 60, 40, true);
    CTestPicture* blur = noise("blur", 90, 64, 40, 30, true);
    // A radial rule: the centre changes first.
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 60; ++column) {
            // The distance from the centre becomes the level: 0 at column 30, row 20, and
            // int(36.06 * 7) = 252 in the far corner at column 0, row 0.
            const int d = std::min(255, int(std::hypot(column - 30.0, row - 20.0) * 7));
            rule->Pixels().GetRow(row)[column] = 0xFF000000u | (0x010101u * uint32_t(d));
        }
    }
    wipe->ApplyCommand(CTransformTransition(200, "CircleCenter", 0.0, 1.0, EaseLinear));
    fade->ApplyCommand(CUniversalTransitTransition(240, MakeStringVariant("in"), 0, 0, MakeStringVariant("rule"), 0,
                                                   0, false, 0.0, 1.0, EaseLinear, 48));
    cross->ApplyCommand(CTransitTransition(160, MakeStringVariant("in"), 20, 10, 0.0, 1.0, EaseLinear));
    blur->ApplyCommand(CBlurTransition(120, 2, true, 0, 0, 3, 2, 0.0, 1.0, EaseLinear));
    std::vector<uint32_t> sums;
    for (int frame = 0; frame < 8; ++frame) {
        host.RunFrame(40);
        sums.push_back(host.Checksum());
        // Sampled after the frame has run, so the frame that reaches 240 ms, the sixth, already
        // counts as not acting.
        if (acting) acting->push_back(host.Root().IsActingTree(6, false));
    }
    return sums;
}

TEST(TransitionScene, FramesMatchOnEveryPixelPath) {
    CMessageBoxScript boxes;
    std::vector<bool> acting;
    // True for the first run only. Later runs get a null pointer; otherwise each would append
    // eight more entries to `acting` and the comparison below would fail.
    bool first = true;
    // The plain run also records which frames were acting.
    const std::vector<uint32_t> plain = RunOnEveryLevel([&] { return RunScene(std::exchange(first, false) ? &acting : nullptr); });
    const std::vector<uint32_t> golden = {
#include "TransitionGolden.inc"
    };
    ExpectRecordedChecksums(plain, golden);
    // The longest transition runs 240 ms: six frames of 40.
    EXPECT_EQ(acting, (std::vector<bool>{true, true, true, true, true, false, false, false}));
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}
} // namespace
