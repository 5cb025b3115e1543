// A headless scene driven by a script of motion statements: frame
// checksums on a fixed clock, identical on every pixel path, against the
// recorded ones.
#include "CommandTestSupport.h"

#include "core/ProcessRand.h"
#include "decor/DecorTestSupport.h"
#include "support/EveryVectorLevel.h"
#include "support/RecordedChecksums.h"

#include <random>

namespace {
constexpr const char* kScript = R"SCRIPT(method Main() {
    Move(to = "sprite", x = 120, y = 60, time = 400, step = "AccDec2");
    MoveBezier(to = "bird", points = "(10,100){40,0}{100,140}(150,20)", time = 480, uniform = true);
    RotateDirective(to = "bird", speed = 360);
    Zoom(to = "box", sx = 150%, sy = 50%, time = 300);
    Rotate(to = "box", angle = 45, time = 300, step = "Dec2");
    Opaque(to = "veil", alpha = 30%, time = 200);
    Shake(to = "veil", x = 6, y = 4, interval = 32);
    Enter(to = "prompt", effect = "Bound", time = 320);
    wait(320);
    Exit(to = "prompt", effect = "Fade", time = 160);
    Trace(text = "done");
}
)SCRIPT";

struct CSceneRun {
    std::vector<uint32_t> checksums;
    std::vector<std::string> log;
};

CSceneRun RunScene() {
    SeedProcessRand(2026);
    CCommandSceneHost host(kScript, 160, 120);
    std::mt19937 random(77);
    auto picture = [&](const char* name, int32_t x, int32_t y, int32_t w, int32_t h, bool show) {
        auto* p = new CTestPicture(x, y, 0, w, h, 0, true, 1);
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                p->Pixels().GetRow(row)[column] = 0xFF000000u | (random() & 0xFFFFFFu);
            }
        }
        host.Root().AddChild(name, p);
        p->Activate();
        if (show) p->Show();
        return p;
    };
    picture("sprite", 0, 0, 24, 16, true);
    picture("bird", 10, 100, 16, 8, true)->SetOrigin(8, 4);
    picture("box", 100, 20, 30, 30, true)->SetOrigin(15, 15);
    picture("veil", 40, 70, 60, 30, true);
    picture("prompt", 50, 40, 50, 12, false)->SetOrigin(25, 6);
    host.Start();
    CSceneRun run;
    for (int frame = 0; frame < 36; ++frame) {
        host.RunFrame(16);
        if (frame % 4 == 3) run.checksums.push_back(host.Checksum());
    }
    run.log = host.log;
    return run;
}

class MotionScene : public CCommandTest {};

TEST_F(MotionScene, FramesMatchOnEveryPixelPath) {
    const CSceneRun plain = RunOnEveryLevel(RunScene, &CSceneRun::checksums);
    const std::vector<uint32_t> golden = {
#include "MotionSceneGolden.inc"
    };
    ExpectRecordedChecksums(plain.checksums, golden);
    // Channels end in time order: zoom and rotation (300 ms) after opacity
    // (200), the prompt's entry (320) before the sprite's move (400), the
    // curve (480) and the prompt's exit (320 + 160); the shake and the
    // directive never end.
    const std::vector<std::string> want = {"ended veil 5", "ended box 3", "ended box 4", "ended prompt 6",
                                           "ended sprite 2", "ended bird 2", "ended prompt 6"};
    EXPECT_EQ(plain.log, want);
}
} // namespace
