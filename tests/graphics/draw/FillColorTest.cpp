/*
 * Exercises FillColor from two sides: which inner loop it picks for a colour, mode, kind, opacity
 * and angle, and which pixels come out. The loop choice is read back through the recorded name of
 * the last draw loop, which has to be reset before a draw. The other tests read the destination
 * directly, for exact values, a rotated square, clipping, and geometry far outside the integer
 * range. They share a small picture of 20 by 16 pixels that is built afresh for a case or a check.
 */
#include "graphics/draw/FillColor.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/DrawFixtures.h"
#include "graphics/draw/DrawGeometry.h"

#include <gtest/gtest.h>

namespace {
struct Filled {
    CImage dest;
    // EXPECT_EQ is used because GoogleTest's fatal ASSERT macros return from the function, which a
    // constructor does not allow. A failed creation is therefore reported, but the test runs on.
    explicit Filled(uint32_t fill = 0x80C8C8C8) { EXPECT_EQ(dest.CreateFilled(20, 16, fill), 0); }
    uint32_t At(int x, int y) const { return dest.GetRow(y)[x]; }
};
} // namespace

TEST(FillColor, PicksTheLoopOfEachRule) {
    struct Case {
        const char* what;
        uint32_t colour;
        int mode, kind;
        double opacity, degrees;
        const char* loop;
    };
    // Coverage is colour alpha times opacity, and it steers the choice for black. Full alpha at
    // 0.5 gives 128, a halving. Alpha 192 leaves 64/256 of the destination, a shift by two, while
    // 191 leaves no power of two and needs the scaling loop. Alpha 1 at opacity 0.3 rounds to 0.
    const Case cases[] = {
        {"store", 0xFF102030, 1, 1, 1.0, 0, "FillRectOpaque"},
        {"half black", 0xFF000000, 1, 1, 0.5, 0, "FillRectHalve"},
        {"black 192", 0xC0000000, 1, 1, 1.0, 0, "FillRectShift"},
        {"black 191", 0xBF000000, 1, 1, 1.0, 0, "FillRectScale"},
        {"half colour", 0xFF102030, 1, 1, 0.5, 0, "FillRectHalf"},
        {"colour alpha", 0x60102030, 1, 1, 1.0, 0, "FillRectAlpha"},
        {"kind 2 keeps alpha", 0xFFFF0000, 1, 2, 1.0, 0, "FillRectAlpha"},
        {"kind 2 black", 0xFF000000, 1, 2, 1.0, 0, "FillRectScale"},
        {"add white is a store", 0xFFFFFFFF, 2, 1, 1.0, 0, "FillRectOpaque"},
        {"screen white is a store", 0xFFFFFFFF, 5, 1, 1.0, 0, "FillRectOpaque"},
        {"sub white is black", 0xFFFFFFFF, 3, 1, 1.0, 0, "FillRectOpaque"},
        {"multiply black", 0xFF000000, 4, 1, 1.0, 0, "FillRectOpaque"},
        {"add", 0xFF203040, 2, 1, 1.0, 0, "FillRectAdd"},
        {"add alpha", 0xFF203040, 2, 1, 0.5, 0, "FillRectAddAlpha"},
        {"overlay", 0xFF203040, 6, 1, 1.0, 0, "FillRectOverlayOpaque"},
        {"darken alpha", 0x80203040, 18, 1, 1.0, 0, "FillRectDarkenAlpha"},
        {"lighten", 0xFF203040, 19, 1, 1.0, 0, "FillRectLighten"},
        {"generic", 0xFF203040, 7, 1, 1.0, 0, "FillRectWithOp"},
        {"kind 3", 0xFF203040, 4, 3, 1.0, 0, "FillRectOverOpaque"},
        {"kind 4 normal", 0x80203040, 1, 4, 1.0, 0, "FillRectOver"},
        {"kind 4 other", 0xFF203040, 2, 4, 1.0, 0, "FillRectWithOp"},
        {"rotated store", 0xFF203040, 1, 1, 1.0, 45, "FillPolygonOpaque"},
        {"rotated kind 2", 0xFF203040, 1, 2, 1.0, 45, "FillPolygonNormalAlpha"},
        {"rotated add", 0xFF203040, 2, 1, 0.5, 45, "FillPolygonAddAlpha"},
        {"rotated over", 0xFF203040, 1, 3, 1.0, 45, "FillPolygonOpaque"},
        {"rotated generic", 0xFF203040, 9, 1, 1.0, 45, "FillPolygonWithOp"},
        {"multiply white", 0xFFFFFFFF, 4, 1, 1.0, 0, ""},
        {"alpha 0", 0x00FFFFFF, 1, 1, 1.0, 0, ""},
        {"coverage rounds to 0", 0x01FFFFFF, 1, 1, 0.3, 0, ""},
        {"negative opacity", 0xFFFFFFFF, 1, 1, -1.0, 0, ""},
        {"kind 5", 0xFF203040, 1, 5, 1.0, 0, ""},
    };
    for (const Case& c : cases) {
        Filled f;
        // Without the reset, a case that runs no loop would read the name left by the case before
        // it.
        ResetLastDrawLoop();
        FillColor(f.dest, Placed(2, 2, c.opacity, 1, 1, c.degrees), 8, 8, c.colour, c.mode, c.kind);
        EXPECT_STREQ(GetLastDrawLoop(), c.loop) << c.what;
    }
}

TEST(FillColor, Results) {
    struct Case {
        const char* what;
        uint32_t fill, colour;
        int mode, kind;
        double opacity;
        uint32_t want;
        uint32_t mask; // the shift and scale loops' processor forms may clear or scale alpha
    };
    // The destination byte 0xC8 is 200. Black at 192 leaves a quarter, 50 or 0x32; black at 100
    // leaves 200 × 156 / 256 = 121.9, cut to 121 or 0x79. Those rows mask the alpha byte out of
    // the comparison, the others compare all four bytes.
    const Case cases[] = {
        {"white add stores alpha too", 0x10102030, 0xFFFFFFFF, 2, 1, 1.0, 0xFFFFFFFF, 0xFFFFFFFF},
        {"black 192: shift by 2", 0xFFC8C8C8, 0xC0000000, 1, 1, 1.0, 0x323232, 0x00FFFFFF},
        {"black 191", 0xFFC8C8C8, 0xBF000000, 1, 1, 1.0, 0x323232, 0x00FFFFFF},
        {"black 100", 0xFFC8C8C8, 0x64000000, 1, 1, 1.0, 0x797979, 0x00FFFFFF},
        // (255·255 + d) >> 8 in the colour bytes; the alpha byte stays.
        {"kind 2 red keeps alpha", 0x40102030, 0xFFFF0000, 1, 2, 1.0, 0x40FE0000, 0xFFFFFFFF},
        {"kind 3 multiply is normal over", 0x00000000, 0xFF203040, 4, 3, 1.0, 0xFF203040, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        Filled f(c.fill);
        FillColor(f.dest, Placed(0, 0, c.opacity), 4, 4, c.colour, c.mode, c.kind);
        EXPECT_EQ(f.At(1, 1) & c.mask, c.want) << c.what << std::hex << " got " << f.At(1, 1);
        // Pixel (5, 5) lies outside the 4 × 4 fill, so it must keep the starting colour in full,
        // alpha included.
        EXPECT_EQ(f.At(5, 5), c.fill) << c.what;
    }
    // Coverage: colour alpha 128 at opacity 0.5 is 64; 255 at 0.5 is 128.
    Filled g(0xFF000000);
    FillColor(g.dest, Placed(0, 0, 0.5), 2, 2, 0x80FFFFFF, 1, 1);
    // White over black at coverage 64 gives 16320 >> 8 = 63 in the blue byte, the fraction being
    // cut off.
    EXPECT_EQ(g.At(0, 0) & 255, (255u * 64 + 0) >> 8);
}

TEST(FillColor, RotatedFillsTheRotatedSquare) {
    Filled f(0xFF000000);
    // A 8 × 8 square turned 45° about its corner at (10, 2).
    FillColor(f.dest, Placed(10, 2, 1, 1, 1, -45), 8, 8, 0xFFFFFFFF);
    // The turned square hangs from its corner like a diamond, with its diagonal running straight
    // down from (10, 2) for about 11.3 pixels. At row 3 it is only about three pixels wide, so x =
    // 14 and x = 5 are both outside it.
    EXPECT_EQ(f.At(10, 6), 0xFFFFFFFFu);  // on the diagonal
    EXPECT_EQ(f.At(14, 3), 0xFF000000u);  // inside the bounding box, outside the square
    EXPECT_EQ(f.At(5, 3), 0xFF000000u);
}

TEST(FillColor, NoClipMeansTheWholeDestinationAndClipsLimit) {
    Filled f(0xFF000000);
    FillColor(f.dest, Placed(-5, -5), 100, 100, 0xFF0000FF);
    for (size_t i = 0; i < f.dest.GetPixelCount(); ++i) ASSERT_EQ(f.dest.GetPixels()[i], 0xFF0000FFu);
    Filled g(0xFF000000);
    // The right and bottom edges are exclusive: the clip covers x = 3 to 5 on row 4 alone, three
    // pixels.
    const CIntRect clip{3, 4, 6, 5};
    FillColor(g.dest, CDrawState(), 20, 16, 0xFF808080, 21, 1, &clip);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(g.At(x, y) != 0xFF000000u, x >= 3 && x < 6 && y == 4) << x << "," << y;
}

TEST(FillColor, FarAndHugeGeometryIsSafe) {
    // These positions and sizes leave the 32-bit range once combined: 2147483000 + 2000000000 is
    // past the largest int, and 1e300 does not fit at all. The loop below checks no pixels; it
    // passes if the calls return.
    const CDrawState states[] = {Placed(2147483000.0, 0), Placed(-2147483000.0, -2147483000.0, 1, 1e6, 1e6),
                                 Placed(-3e6, -3e6, 1, 1e6, 1e6, 30), Placed(1e300, 1e300, 1, 1, 1, 10)};
    for (const CDrawState& s : states) {
        Filled f;
        FillColor(f.dest, s, 2000000000, 2000000000, 0xFF123456, 1, 1);
        FillColor(f.dest, s, 7, 7, 0x80123456, 9, 1);
    }
    // A huge rotated fill must still draw. The square's side is 100 × 1e6 = 1e8 pixels, and from
    // its corner at (-3e6, -3e6) the picture lies between the two turned edges, so the whole
    // destination is covered.
    Filled big(0xFF000000);
    FillColor(big.dest, Placed(-3e6, -3e6, 1, 1e6, 1e6, 30), 100, 100, 0xFF123456);
    for (size_t i = 0; i < big.dest.GetPixelCount(); ++i) ASSERT_EQ(big.dest.GetPixels()[i], 0xFF123456u) << i;
}
