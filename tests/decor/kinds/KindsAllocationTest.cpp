// A warmed-up scene of picture kinds draws in full without a trip to the
// heap: scaled, rotated and smooth pictures, a mask over a buffer, a copy,
// digits, outlines, lines, a frame and a window.
#include "KindsTestSupport.h"

#include "decor/kinds/CDecorBuffer.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorCopy.h"
#include "decor/kinds/CDecorFrame.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorLine.h"
#include "decor/kinds/CDecorMask.h"
#include "decor/kinds/CDecorNumber.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorWindow.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CDecorRef.h"
#include "support/CountingNew.h"
#include "support/EveryVectorLevel.h"

namespace {
// Draws one 640 x 360 scene until its storage has grown to size, then counts the heap allocations
// of one more full render and expects none. The pictures are written once, but the scene is built,
// warmed up and measured afresh on each level that OnEveryLevel visits. The order matters: three
// frames and one uncounted full render come before the counted one, which draws the unchanged
// scene into the same image.
class KindsAllocations : public CKindsTest {};

TEST_F(KindsAllocations, FullRedrawTakesNothingFromTheHeap) {
    const std::string sprite = WritePicture("sprite.png", 300, 40, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((x * 10) << 24 | (x * 9) << 16 | (y * 15) << 8 | 0x40) | 0x10000000u;
    });
    // Column x lies in cell x / 6, and rows 0 up to that cell's digit are lit: x = 20 is in cell 3
    // and lights rows 0 to 3. The 6 and 10 given to the CDecorNumber below match these cells.
    const std::string digits = WritePicture("digits.png", 60, 10, [](int32_t x, int32_t y) {
        return y <= x / 6 ? 0xFFFFE060u : 0x00000000u;
    });
    OnEveryLevel([&] {
        CSceneTestHost host(640, 360, 0xFF182838u);
        CDecor& root = host.Root();
        // Images 0 to 2 are scaled only; 3 to 5 are also turned, by 75, 100 and 125, and image 4
        // is half transparent.
        for (int i = 0; i < 6; ++i) {
            auto* image = AddShown(root, "image" + std::to_string(i),
                                   new CDecorImage(10 + 60 * i, 10 + 30 * i, i, sprite, 1 + i % 3, i % 2 == 1));
            image->SetScale(0.6 + 0.3 * i, 1.4 - 0.1 * i);
            image->SetAngle(i < 3 ? 0 : 25.0 * i);
            image->SetOpacity(i == 4 ? 0.5 : 1.0);
        }
        COutlineSettings outline;
        outline.style = ParseOutlineStyle("Fade");
        outline.colour = 0xFFFFFFFFu;
        outline.thickness = 3;
        outline.partMask = 15;
        AddShown(root, "frame", new CDecorFrame(400, 6, 20, sprite, 1, true, outline));
        AddShown(root, "outline", new CDecorOutline(40, 270, 21, 80, 40, 0xC0FF4080u, 4, ParseOutlineStyle("Round"),
                                                    1, false, false, 15, false));
        auto* line = AddShown(root, "line", new CDecorLine(22, CDecorLine::kBezier, CDecorLine::kNormal,
                                                           0xFF80FF80u, true, 1));
        AddNode(*line, "p0", 4, 310);
        AddNode(*line, "p1", 200, 60);
        AddNode(*line, "p2", 400, 350);
        AddNode(*line, "p3", 630, 90);
        auto* buffer = AddShown(root, "buffer", new CDecorBuffer(300, 200, 23, 120, 80, CDecorBuffer::kModeLayer,
                                                                 0xFF000000u, 1, false));
        AddShown(*buffer, "a", new CDecorColor(0, 0, 0, 90, 60, 0xFFFF0000u, 1));
        AddShown(*buffer, "b", new CDecorColor(30, 20, 1, 90, 60, 0x8000FF00u, 1));
        auto* mask = AddShown(root, "mask", new CDecorMask(460, 220, 24, CPath(), CDecorRef(buffer),
                                                           CDecorMask::kMaskAuto, 1, false));
        AddShown(*mask, "fill", new CDecorColor(0, 0, 0, 120, 80, 0xFF2040FFu, 1));
        // The target is found by path, so image1 must already be in the tree: Activate throws for
        // a missing name.
        AddShown(root, "copy", new CDecorCopy(25, "image1"));
        AddShown(root, "number", new CDecorNumber(500, 330, 26, 1, false, digits, MakeIntVariant(6),
                                                  MakeIntVariant(10), 98765, 5, true, true,
                                                  CDecorNumber::kAlignLeft, 0));
        auto* window = AddShown(root, "window", new CDecorWindow(560, 300, 27, 60, 40));
        // Spans -10 to 40 across and 5 to 55 down in a 60 x 40 window, so the window cuts its left
        // and bottom edges.
        AddShown(*window, "c", new CDecorColor(-10, 5, 0, 50, 50, 0xFFFFFF00u, 1));
        for (int frame = 0; frame < 3; ++frame) host.RunFrame(16);
        // Declared outside the count and rendered into once first, so that sizing the image is not
        // counted.
        CImage out;
        host.RenderFull(out);
        EXPECT_EQ(CountAllocations([&] { host.RenderFull(out); }), 0);
    });
}
} // namespace
