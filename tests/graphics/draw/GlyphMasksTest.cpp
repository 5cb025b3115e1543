/*
 * Tests the pixel rules and picture routines that turn glyph masks into coloured text. The two
 * compositing functions are held against a floating-point reference over a grid of alphas and
 * coverages. The reductions are fed uniform masks, so the expected alpha can be worked out by
 * hand, and the rectangle routines get rectangles and offsets that reach far beyond the pictures.
 * The remaining routines run on pictures of a few pixels with exact results. Masks for the
 * reductions carry coverage in the low byte, while BlendMaskUnderAt is given it in the alpha byte.
 */
#include "graphics/draw/GlyphMasks.h"

#include "graphics/image/CImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
void Make(CImage& image, int w, int h, std::vector<uint32_t> pixels) {
    // A failed ASSERT here leaves only Make, not the calling test. A list shorter than the picture
    // leaves the remaining pixels as Create made them.
    ASSERT_EQ(image.Create(w, h), 0);
    for (size_t i = 0; i < pixels.size() && i < image.GetPixelCount(); ++i) image.GetPixels()[i] = pixels[i];
}

// Porter–Duff on non-premultiplied pixels in floating point.
void Reference(uint32_t pixel, uint32_t colour, uint32_t k, bool under, double out[4]) {
    const double da = (pixel >> 24) / 255.0, ka = k / 255.0;
    const double top = under ? da : ka, bottom = under ? ka : da;
    const uint32_t topPixel = under ? pixel : colour, bottomPixel = under ? colour : pixel;
    // The lower layer shows only through what the upper one leaves free: with both at 128 the
    // result is 0.502 + 0.502 × 0.498 = 0.752, or 191.75 of 255.
    const double a = top + bottom * (1 - top);
    out[3] = a * 255;
    for (int c = 0; c < 3; ++c) {
        const double t = (topPixel >> (8 * c) & 255), b = (bottomPixel >> (8 * c) & 255);
        // With both layers empty the division by a would be 0 / 0, so the pixel's own colour is
        // kept.
        out[c] = a == 0 ? (pixel >> (8 * c) & 255) : (t * top + b * bottom * (1 - top)) / a;
    }
}
} // namespace

TEST(GlyphMasks, UnderAndOverFollowPorterDuff) {
    const uint32_t levels[] = {0, 1, 64, 127, 128, 200, 254, 255};
    const uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0xFF3080C0};
    for (uint32_t da : levels)
        for (uint32_t k : levels)
            for (uint32_t colour : colours)
                for (bool under : {false, true}) {
                    const uint32_t pixel = da << 24 | 0x10A0F0;
                    const uint32_t got = under ? CompositeUnder(pixel, colour, k) : CompositeOver(pixel, colour, k);
                    double want[4];
                    Reference(pixel, colour, k, under, want);
                    // Colours compared premultiplied: at tiny alphas the integer
                    // rule may pick a different colour that nobody can see. The
                    // rule truncates twice (the weight e, then the channel).
                    const double gotAlpha = got >> 24;
                    EXPECT_NEAR(gotAlpha, want[3], 1.0 + 1e-9) << da << " " << k << " " << under;
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(double(got >> (8 * c) & 255) * gotAlpha / 255, want[c] * want[3] / 255, 2.0)
                            << da << " " << k << " " << std::hex << colour << " " << under << " channel " << c;
                }
    // Edge cases of the rules.
    EXPECT_EQ(CompositeUnder(0x00000000, 0xFF102030, 255), 0xFF102030u);
    // Under an opaque pixel nothing can show, so even full coverage leaves it unchanged.
    EXPECT_EQ(CompositeUnder(0xFF405060, 0xFF102030, 255), 0xFF405060u);
    // Black at 128 leaves white 255 × 127 / 255 = 127, which is 0x7F, and the alpha stays full.
    EXPECT_EQ(CompositeOver(0xFFFFFFFF, 0xFF000000, 128), 0xFF7F7F7Fu);
}

TEST(GlyphMasks, Reductions) {
    struct Case {
        const char* what;
        void (*fn)(CImage&, const CImage&, const CIntRect&, uint32_t);
        int factor;
        uint32_t sample;
        uint32_t alpha;
    };
    // A uniform mask makes the plain reductions return the sample itself. The bold ones add a
    // quarter, 100 to 125, and stop at 255. The wide one gives an inner pixel half as much again,
    // 100 to 150.
    const Case cases[] = {
        {"2x2", ReduceGlyph2x2, 2, 100, 100},        {"2x2 bold full", ReduceGlyph2x2Bold, 2, 255, 255},
        {"2x2 bold", ReduceGlyph2x2Bold, 2, 100, 125}, {"4x4", ReduceGlyph4x4, 4, 77, 77},
        {"4x4 bold", ReduceGlyph4x4Bold, 4, 100, 125}, {"4x4 wide inner", ReduceGlyph4x4Wide, 4, 100, 150},
    };
    for (const Case& c : cases) {
        CImage dest, mask;
        ASSERT_EQ(dest.Create(3, 2), 0);
        ASSERT_EQ(mask.CreateFilled(3 * c.factor, 2 * c.factor, c.sample), 0);
        c.fn(dest, mask, CIntRect{0, 0, 3, 2}, 0x00123456);
        EXPECT_EQ(dest.GetRow(0)[0], c.alpha << 24 | 0x123456) << c.what;
    }
    // The wide reduction's last pixel has only its own block: 1600 >> 3.
    CImage dest, mask;
    ASSERT_EQ(dest.Create(2, 1), 0);
    ASSERT_EQ(mask.CreateFilled(8, 4, 10), 0);
    ReduceGlyph4x4Wide(dest, mask, CIntRect{0, 0, 2, 1}, 0);
    // With samples of 10, a block of sixteen sums to 160. The inner pixel works from 240, giving
    // 15, and the last one from its own 160 with a smaller shift, giving 20.
    EXPECT_EQ(dest.GetRow(0)[0] >> 24, (240u >> 4));
    EXPECT_EQ(dest.GetRow(0)[1] >> 24, (160u >> 3));
}

TEST(GlyphMasks, RectangleRoutinesStayInsideBothPictures) {
    CImage dest, mask;
    ASSERT_EQ(dest.Create(10, 10), 0);
    ASSERT_EQ(mask.CreateFilled(4, 4, 255), 0); // covers 2 × 2 destination pixels
    // The rectangles overhang on all sides, start near or past the mask's end, or are so wide that
    // right minus left does not fit in an int.
    const CIntRect rects[] = {{-5, -5, 50, 50}, {8, 8, 20, 20}, {3, 3, 9, 9}, {INT32_MIN, 0, INT32_MAX, 1}};
    for (const CIntRect& r : rects) {
        // Cleared for each rectangle, since touched counts whatever is nonzero and would otherwise
        // include earlier rounds.
        ASSERT_EQ(dest.FillRect(0), 0);
        ReduceGlyph2x2(dest, mask, r, 0xFFFFFF);
        BlendGlyph2x2Under(dest, mask, r, 0xFF00FF00);
        ReduceGlyph4x4Wide(dest, mask, r, 0xFFFFFF);
        int touched = 0;
        for (size_t i = 0; i < dest.GetPixelCount(); ++i) touched += dest.GetPixels()[i] != 0;
        EXPECT_LE(touched, 4) << r.left;
    }
    // The mask laid under at any offset never leaves the destination.
    CImage text;
    ASSERT_EQ(text.CreateFilled(6, 6, 0xFF000000), 0);
    // Offsets -4, 7 and 9 overlap the 10 × 10 destination by two, three and one pixels a side; the
    // two extremes miss it and would overflow if the mask's size were simply added or subtracted.
    for (int offset : {-4, 7, 9, INT32_MAX, INT32_MIN})
        BlendMaskUnderAt(dest, text, offset, offset, CIntRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0xFFFFFFFF);
    ASSERT_EQ(dest.FillRect(0), 0);
    BlendMaskUnderAt(dest, text, 8, 8, CIntRect{0, 0, 10, 10}, 0xFF0000FF);
    EXPECT_EQ(dest.GetRow(9)[9], 0xFF0000FFu);
}

TEST(GlyphMasks, WholePictureRoutines) {
    CImage dest, mask;
    Make(dest, 2, 1, {0xFF102030, 0x00405060});
    Make(mask, 2, 1, {0, 200});
    CopyMaskToAlpha(dest, mask);
    EXPECT_EQ(dest.GetRow(0)[0], 0x00102030u);
    EXPECT_EQ(dest.GetRow(0)[1], 0xC8405060u);

    CImage counts;
    Make(counts, 4, 1, {0, 10, 64, 100});
    // Counts stop at 64 before the factor applies: 10 gives 30, 64 gives 192, and 100 gives 192
    // too instead of 300, which would not fit in the alpha byte.
    CountToAlpha(counts, 3, 0xFF112233);
    const uint32_t alphas[] = {0, 30, 192, 192};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counts.GetRow(0)[i], alphas[i] << 24 | 0x112233u) << i;

    CImage blur, blurred;
    Make(blur, 3, 3, {8, 8, 8, 8, 100, 8, 8, 8, 8});
    Make(blurred, 3, 3, {});
    // The result is the mean of the eight neighbours, 64 / 8 = 8; the centre's own 100 does not
    // count.
    BlurMask8(blurred, blur, nullptr);
    EXPECT_EQ(blurred.GetRow(1)[1], 8u);
    EXPECT_EQ(blurred.GetRow(0)[0], 0u); // only the centre is written
    // In a picture two pixels wide no pixel has neighbours on both sides, so the routine must
    // leave the output alone, here the marker 7.
    CImage narrow, narrowOut;
    Make(narrow, 2, 5, {});
    Make(narrowOut, 2, 5, {});
    narrowOut.GetPixels()[3] = 7;
    BlurMask8(narrowOut, narrow, nullptr);
    EXPECT_EQ(narrowOut.GetPixels()[3], 7u);

    CImage grad;
    ASSERT_EQ(grad.CreateFilled(1, 4, 0x80000000), 0);
    FillGradientRGB(grad, 0, 0, 1, 4, 0x000000, 0xFFFFFF);
    // The step is 255 / 4 per row, cut down: 63.75 becomes 63 and 191.25 becomes 191. The last row
    // therefore stops short of the end colour, and the alpha 0x80 is kept.
    const uint32_t greys[] = {0, 63, 127, 191};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(grad.GetRow(r)[0], 0x80000000u | greys[r] * 0x010101u) << r;

    CImage bleed;
    Make(bleed, 3, 1, {0xFF0000FF, 0x00000000, 0xFFFF0000});
    // The transparent middle pixel takes the mean of its two neighbours' colours, 255 / 2 = 127 or
    // 0x7F in red and blue, while its alpha stays 0.
    BleedTransparentColours(bleed);
    EXPECT_EQ(bleed.GetRow(0)[1], 0x007F007Fu);

    CImage recolour;
    Make(recolour, 2, 1, {0x80FFFFFF, 0xFF000000});
    // The mask's own colour is dropped and the alphas multiply: 128 × 128 / 255 = 64 (0x40), and
    // 255 × 128 / 255 = 128 (0x80).
    RecolourMask(recolour, nullptr, 0x80102030);
    EXPECT_EQ(recolour.GetRow(0)[0], 0x40102030u);
    EXPECT_EQ(recolour.GetRow(0)[1], 0x80102030u);

    CImage alpha;
    Make(alpha, 1, 1, {0xAB123456});
    AlphaToMask(alpha);
    EXPECT_EQ(alpha.GetRow(0)[0], 0xABu);
}
