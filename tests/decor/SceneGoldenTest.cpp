/*
 * Renders one seeded scene for twelve frames and holds the checksum of each frame against a
 * recorded value. RunScene builds its own host, generator and commands, so every call starts from
 * the same state and its runs can be compared. RunOnEveryLevel repeats it over the pixel paths and
 * hands back one run, whose checksums meet the recorded list and whose trace gives the order in
 * which the motions ended.
 */
#include "decor/DecorTestSupport.h"
#include "support/CSceneTestHost.h"
#include "support/EveryVectorLevel.h"
#include "support/RecordedChecksums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
struct CSceneRun {
    std::vector<uint32_t> checksums;
    std::vector<std::string> trace;
};

// A small scene on a fixed clock: pictures that move, fade and turn through
// motion commands, in several blend modes, run for twelve frames.
CSceneRun RunScene() {
    CSceneRun run;
    CSceneTestHost host(160, 120, 0xFF182838u);
    std::mt19937 random(2026);
    // The pictures share one generator and take one number a pixel when opaque, two with alpha.
    // Adding, resizing or reordering a picture therefore changes the noise of those made after it,
    // and with it the recorded checksums.
    auto noise = [&](int32_t x, int32_t y, int32_t w, int32_t h, bool alpha, int32_t mode) {
        auto* p = new CTestPicture(x, y, 0, w, h, 0, alpha, mode);
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column)
                p->Pixels().GetRow(row)[column] = ((alpha ? random() & 0xFFu : 0xFFu) << 24) | (random() & 0xFFFFFFu);
        }
        return p;
    };
    CDecorNode* group = AddNode(host.Root(), "group", 20, 10);
    auto* back = AddShown(host.Root(), "back", noise(0, 0, 160, 120, false, 1));
    back->SetDepth(-1);
    auto* sprite = AddShown(*group, "sprite", noise(0, 0, 40, 30, true, 1));
    auto* glow = AddShown(*group, "glow", noise(60, 40, 32, 32, true, 2));
    auto* shade = AddShown(host.Root(), "shade", noise(90, 70, 50, 40, true, 4));
    // (16, 16) is the middle of the 32 x 32 picture, so the turn below goes around its centre. As
    // a child of group it is also under the zoom.
    glow->SetOrigin(16, 16);
    glow->GetSamplingSetting()->Set(true);

    CFakeCommand move(kCommandPosition, &run.trace, "move", 150, [](CDecor& d, double t) { d.SetPosition(70 * t, 5 * t); });
    CFakeCommand fade(kCommandOpacity, &run.trace, "fade", 120, [](CDecor& d, double t) { d.SetOpacity(1 - 0.6 * t); });
    CFakeCommand turn(kCommandRotation, &run.trace, "turn", 200, [](CDecor& d, double t) { d.SetAngle(90 * t); });
    CFakeCommand zoom(kCommandZoom, &run.trace, "zoom", 100, [](CDecor& d, double t) { d.SetScale(1 + t, 1 + 0.5 * t); });
    sprite->ApplyCommand(move);
    shade->ApplyCommand(fade);
    glow->ApplyCommand(turn);
    group->ApplyCommand(zoom);
    for (int frame = 0; frame < 12; ++frame) {
        host.RunFrame(16);
        run.checksums.push_back(host.Checksum());
    }
    return run;
}

// Every pixel path gives the same frames, and those frames are the ones
// recorded here; the motions end in the recorded order.
TEST(SceneGolden, FramesMatchOnEveryPixelPath) {
    const CSceneRun plain = RunOnEveryLevel(RunScene, &CSceneRun::checksums);
    const std::vector<uint32_t> golden = {
#include "SceneGolden.inc"
    };
    ExpectRecordedChecksums(plain.checksums, golden);
    // A missing entry gives the trace's size. The last check below thus proves that "end turn" was
    // found, and the chain of smaller positions proves the same for the other three.
    const auto ended = [&](const char* name) {
        return std::find(plain.trace.begin(), plain.trace.end(), std::string("end ") + name) - plain.trace.begin();
    };
    EXPECT_LT(ended("zoom"), ended("fade"));
    EXPECT_LT(ended("fade"), ended("move"));
    EXPECT_LT(ended("move"), ended("turn"));
    EXPECT_LT(ended("turn"), static_cast<std::ptrdiff_t>(plain.trace.size()));
}
} // namespace
