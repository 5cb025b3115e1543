// A scene of every picture kind but Color and Movie (Image, a layered
// picture, Animation, Frame, Outline, Line, Buffer, Mask, Copy, Number,
// Window, Snapshot) moving for a few frames: the same frame checksums on
// every pixel path, and the recorded ones.
#include "KindsTestSupport.h"

#include "../../graphics/image/PsxWriter.h"
#include "decor/kinds/CDecorAnimation.h"
#include "script/defs/CAnimationCache.h"

#include "decor/kinds/CDecorBuffer.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorCopy.h"
#include "decor/kinds/CDecorFrame.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorLine.h"
#include "decor/kinds/CDecorMask.h"
#include "decor/kinds/CDecorNumber.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorSnapshot.h"
#include "decor/kinds/CDecorWindow.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "support/EveryVectorLevel.h"
#include "support/RecordedChecksums.h"

#include <vector>

namespace {
// Writes a small set of pictures, an animation script and a layered file, then plays a six-frame
// scene built from them and takes a checksum after each frame. RunScene builds everything anew on
// each call and advances in fixed steps of 16, so its checksums can be compared between pixel
// paths and with the recorded list. The test also requires neighbouring frames to differ, so a
// scene that stood still would not pass.
class KindsGolden : public CKindsTest {
protected:
    void SetUp() override {
        CKindsTest::SetUp();
        // The channels stay within a byte at this size: x = 23 gives 230 and 207, y = 15 gives
        // 225. The final OR keeps alpha at 16 or more, so even column 0 is faintly visible.
        m_sprite = WritePicture("sprite.png", 24, 16, [](int32_t x, int32_t y) {
            return static_cast<uint32_t>((x * 10) << 24 | (x * 9) << 16 | (y * 15) << 8 | 0x40) | 0x10000000u;
        });
        m_digits = WritePicture("digits.png", 60, 10, [](int32_t x, int32_t y) {
            // Ten cells of 6 x 10; cell d lights its first d + 1 rows.
            return y <= x / 6 ? 0xFFFFE060u : 0x00000000u;
        });
        m_frame = WritePicture("frame.png", 30, 20, [](int32_t x, int32_t y) {
            return 0xFF000000u | static_cast<uint32_t>(x * 8) << 8 | static_cast<uint32_t>(y * 12);
        }, false);
        WritePicture("walk0.png", 12, 12, [](int32_t x, int32_t) { return x < 6 ? 0xFFFF00FFu : 0x8000FFFFu; });
        WritePicture("walk1.png", 12, 12, [](int32_t, int32_t y) { return y < 6 ? 0xFF00FF80u : 0xC0FFFFFFu; });
        // WriteFile puts this where the scene later opens it as save\walk.def. The 6, 6 is the
        // middle of a 12 x 12 picture.
        WriteFile("walk.def", "image \"a\", \"walk0.png\", 6, 6\r\nimage \"b\", \"walk1.png\", 6, 6\r\n"
                              "action Main, interval = 32, repeat = true {\r\n    image \"a\"\r\n"
                              "    image \"b\", flip_h = true\r\n}\r\n");
        std::vector<CPsxLayer> layers(3);
        // Layer 0 covers 0 to 10 both ways and layer 1 covers 4 to 14, so they overlap from 4 to
        // 10. The 100 pixels must equal width times height.
        for (int i : {0, 1}) {
            layers[i].name = i == 0 ? "back" : "front";
            layers[i].rect[0] = layers[i].rect[1] = 4 * i;
            layers[i].rect[2] = layers[i].rect[3] = 4 * i + 10;
            layers[i].width = layers[i].height = 10;
            layers[i].opacity = i == 0 ? 255 : 160;
            layers[i].pixels.assign(100, i == 0 ? 0xFF4080C0u : 0xFFF0D020u);
        }
        // An exact copy of the translucent front layer but for its name and visibility: if it were
        // drawn, the front square would come out denser and change the checksums.
        layers[2] = layers[1];
        layers[2].name = "hidden";
        layers[2].visible = 0;
        const std::vector<uint8_t> psx = WritePsx(layers);
        WriteFile("logo.psx", std::string(psx.begin(), psx.end()));
    }
    // The scene's host is local to RunScene and gone by now, so the animation it loaded can be
    // purged before the base class tears down.
    void TearDown() override {
        GetAnimationCache().PurgeUnused();
        CKindsTest::TearDown();
    }

    std::vector<uint32_t> RunScene() {
        // Resets the cache for each run, so that pictures prepared on one pixel path are not
        // carried over to the next.
        ResetImageCache(64u << 20);
        CSceneTestHost host(160, 120, 0xFF182838u);
        std::vector<std::string> log;
        CDecor& root = host.Root();
        auto* image = AddShown(root, "image", new CDecorImage(10, 10, 1, m_sprite, 1, true));
        // The middle of the 24 x 16 sprite, so the turn below spins it about its centre.
        image->SetOrigin(12, 8);
        COutlineSettings outline;
        outline.style = ParseOutlineStyle("Fade");
        outline.colour = 0xFFFFFFFFu;
        outline.thickness = 3;
        outline.partMask = 15;
        AddShown(root, "frame", new CDecorFrame(90, 6, 2, m_frame, 1, false, outline));
        AddShown(root, "outline",
                 new CDecorOutline(40, 70, 3, 40, 24, 0xC0FF4080u, 4, ParseOutlineStyle("Round"), 1, false, false,
                                   15, false));
        auto* line = AddShown(root, "line", new CDecorLine(4, CDecorLine::kBezier, CDecorLine::kNormal, 0xFF80FF80u,
                                                           true, 1));
        AddNode(*line, "p0", 4, 110);
        AddNode(*line, "p1", 40, 60);
        CDecorNode* moving = AddNode(*line, "p2", 80, 118);
        AddNode(*line, "p3", 150, 90);
        auto* buffer = AddShown(root, "buffer", new CDecorBuffer(100, 60, 5, 40, 30, CDecorBuffer::kModeLayer,
                                                                 0xFF000000u, 1, false));
        buffer->SetOpacity(0.75);
        AddShown(*buffer, "a", new CDecorColor(0, 0, 0, 30, 20, 0xFFFF0000u, 1));
        auto* inner = AddShown(*buffer, "b", new CDecorColor(10, 10, 1, 30, 20, 0x8000FF00u, 1));
        // Uses the buffer shown above as its shape, so moving inner at frame 3 affects both the
        // buffer and the mask.
        auto* mask = AddShown(root, "mask",
                              new CDecorMask(60, 20, 6, CPath(), CDecorRef(buffer), CDecorMask::kMaskAuto, 1, false));
        AddShown(*mask, "fill", new CDecorColor(0, 0, 0, 40, 30, 0xFF2040FFu, 1));
        AddShown(root, "copy", new CDecorCopy(7, "image"));
        auto* number = AddShown(root, "number",
                                new CDecorNumber(4, 40, 8, 1, false, m_digits, MakeIntVariant(6), MakeIntVariant(10),
                                                 1234, 5, true, true, CDecorNumber::kAlignLeft, 0));
        auto* window = AddShown(root, "window", new CDecorWindow(120, 96, 9, 30, 16));
        // 20 high in a window 16 high, so its bottom is cut throughout. The slide takes x from
        // -10, cut on the left, to 20, where its right edge at 40 passes the window's 30.
        auto* sliding = AddShown(*window, "c", new CDecorColor(0, 0, 0, 20, 20, 0xFFFFFF00u, 1));
        AddShown(root, "walker", new CDecorAnimation(60, 50, 11, CPath("save\\walk.def"), true,
                                                     CDecorAnimation::kSyncNormal, 1, false));
        auto* logo = AddShown(root, "logo", new CDecorImage(130, 40, 12, CPath("save\\logo.psx"), 1, false));
        logo->SetScale(1.5, 1.5);
        auto* snapshot = AddShown(root, "snap", new CDecorSnapshot(0, 0, 10, 1, false));
        snapshot->SetScale(0.25, 0.25);
        snapshot->SetPosition(0, 90);

        // The lengths are 96, 80 and 64, or six, five and four frames of 16: the turn is still
        // running in the last frame, after the others have ended.
        CFakeCommand turn(kCommandRotation, &log, "turn", 96, [](CDecor& d, double t) { d.SetAngle(90 * t); });
        CFakeCommand slide(kCommandPosition, &log, "slide", 80, [](CDecor& d, double t) { d.SetPosition(-10 + 30 * t, 0); });
        CFakeCommand drift(kCommandPosition, &log, "drift", 64, [](CDecor& d, double t) { d.SetPosition(80, 118 - 60 * t); });
        image->ApplyCommand(turn);
        sliding->ApplyCommand(slide);
        moving->ApplyCommand(drift);
        std::vector<uint32_t> sums;
        // Each change is made before RunFrame, so it counts towards that same frame's checksum:
        // the new number, one digit longer, first shows in sums[2].
        for (int frame = 0; frame < 6; ++frame) {
            if (frame == 2) number->SetValue(98765);
            if (frame == 3) inner->SetPosition(4, 4);
            if (frame == 4) snapshot->Command(CCommand("Snapshot"));
            host.RunFrame(16);
            sums.push_back(host.Checksum());
        }
        return sums;
    }

    std::string m_sprite, m_digits, m_frame;
};

TEST_F(KindsGolden, FramesMatchOnEveryPixelPath) {
    const std::vector<uint32_t> plain = RunOnEveryLevel([this] { return RunScene(); });
    // Every frame differs from the one before: the scene really moves.
    for (size_t i = 1; i < plain.size(); ++i) EXPECT_NE(plain[i], plain[i - 1]) << i;
    // The included text lands between the braces, so it may hold only comma-separated values, one
    // for each of the six frames in order. A change to the scene or its pictures that alters
    // pixels needs new values there.
    const std::vector<uint32_t> golden = {
#include "KindsGolden.inc"
    };
    ExpectRecordedChecksums(plain, golden);
}
} // namespace
