/*
 * Checks the solid fills, polygon fills and line drawing by painting small in-memory pictures and
 * comparing pixels with hand-worked values or with a plain loop written in the test. The `Fills`
 * tests flip the process-wide MMX and SSE switches, so they run on the `PixelSwitchTest` fixture,
 * whose `TearDown` turns both back on. The `Lines` tests leave the switches alone and use plain
 * `TEST`. Many checks paint with colour 1 on a zero picture, so that summing pixels counts the
 * ones written.
 */
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/ColorFills.h"
#include "graphics/pixel/LinesAndPlots.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/PixelFixtures.h"
#include "graphics/pixel/PolygonSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Fills = PixelSwitchTest;

using RectFill = void (*)(const IntRect&, const IntRect*, const PixelSurface&, uint32_t);

TEST_F(Fills, IdentityColoursLeaveThePicture) {
    // `fills` and `colours` are paired by index, so a new fill needs its neutral colour at the
    // same position. The pictures hold random alpha bytes, so a fill that let the colour's alpha
    // reach the destination alpha would fail as well.
    const RectFill fills[] = {FillRectAdd,     FillRectSub,           FillRectScreen,  FillRectMultiply,
                              FillRectOverlay, FillRectOverlayOpaque, FillRectAddAlpha};
    const uint32_t colours[] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu,
                                0x80808080u, 0x00808080u, 0x00FFFFFFu};
    for (bool mmx : {false, true}) {
        SetPixelSwitches(mmx, mmx);
        for (size_t i = 0; i < std::size(fills); ++i) {
            // A width of 7 is no multiple of 2, 4 or 8, so a loop that takes pixels in groups must
            // also get the leftover ones right.
            Pic p(7, 3);
            // Seeding with the fill's index gives both switch settings the same picture, and a
            // failure can be repeated.
            std::mt19937 gen{uint32_t(i)};
            for (uint32_t& x : p.pixels) x = gen();
            const std::vector<uint32_t> before = p.pixels;
            fills[i](IntRect{0, 0, 7, 3}, nullptr, p.view, colours[i]);
            EXPECT_EQ(p.pixels, before) << i;
        }
    }
}

TEST_F(Fills, FormsAndPaths) {
    Pic p(4, 2, 0x40102030u);
    FillRectAlpha(IntRect{0, 0, 4, 2}, nullptr, p.view, 0xFF0000FFu);
    // Alpha 255 does not quite replace the destination: (65025 + 48) >> 8 is 254, not 255.
    EXPECT_EQ(p.pixels[0] & 255, (255u * 255 + 0x30) >> 8);
    EXPECT_EQ(p.pixels[0] >> 24, 0x40u);
    FillRectOpaque(IntRect{0, 0, 4, 2}, nullptr, p.view, 0x12345678u);
    EXPECT_EQ(p.pixels[7], 0x12345678u);
    // Over: a transparent destination takes the colour word, an opaque one stays opaque.
    Pic o(2, 1);
    o.pixels = {0x00000000u, 0xFF000000u};
    FillRectOver(IntRect{0, 0, 2, 1}, nullptr, o.view, 0x80FF0000u);
    EXPECT_EQ(o.pixels[0], 0x80FF0000u);
    EXPECT_EQ(o.pixels[1] >> 24, 255u);
    // Halve: plain keeps the alpha, SSE rounds up on all bytes, MMX clears the alpha.
    const struct {
        bool mmx, sse;
        // From 0xFF030303, plain halving gives 3 >> 1 = 1 and leaves alpha at 0xFF. Rounding up
        // gives (3 + 1) >> 1 = 2 and (255 + 1) >> 1 = 0x80, alpha included.
        uint32_t want;
    } halves[] = {{false, false, 0xFF010101u}, {true, true, 0x80020202u}, {true, false, 0x00010101u}};
    for (const auto& h : halves) {
        SetPixelSwitches(h.mmx, h.sse);
        Pic q(1, 1, 0xFF030303u);
        FillRectHalve(IntRect{0, 0, 1, 1}, nullptr, q.view);
        EXPECT_EQ(q.pixels[0], h.want);
    }
    // Target outside, or a clip that misses, writes nothing.
    Pic n(3, 3, 7);
    const IntRect miss{5, 5, 9, 9};
    FillRectOpaque(IntRect{4, 4, 8, 8}, nullptr, n.view, 1);
    FillRectOpaque(IntRect{0, 0, 3, 3}, &miss, n.view, 1);
    FillPicture(PixelSurface(), 1);
    EXPECT_EQ(n.pixels, std::vector<uint32_t>(9, 7));
    FillPicture(n.view, 9);
    EXPECT_EQ(n.pixels, std::vector<uint32_t>(9, 9));
}

TEST_F(Fills, Polygons) {
    Pic p(30, 30);
    const FixedPoint square[4] = {Fx(10, 10), Fx(20, 10), Fx(20, 20), Fx(10, 20)};
    FillPolygonOpaque(0xFFFFFFFFu, PolyFillRequest{p.view, square, nullptr});
    int count = 0;
    for (uint32_t x : p.pixels) count += x != 0;
    // The far edges are exclusive: columns and rows 10 to 19 make 100 pixels, where inclusive
    // edges would give 121.
    EXPECT_EQ(count, 100);
    // A polygon whose rows are all empty fills nothing.
    Pic e(30, 30);
    const FixedPoint flat[4] = {Fx(2, 5), Fx(20, 5.2), Fx(20, 5.2), Fx(2, 5)};
    FillPolygonAdd(0xFFFFFFFFu, PolyFillRequest{e.view, flat, nullptr});
    FillPolygonWithOp(0xFFFFFFFFu, PolyFillRequest{e.view, flat, nullptr}, *GetBlendOp(1));
    // The picture must still be all zero here, because the blends below work out their results
    // over a zero destination.
    EXPECT_EQ(e.pixels, std::vector<uint32_t>(900, 0));
    // Operator fill and Gouraud fill through Normal.
    FillPolygonWithOp(0x80FF0000u, PolyFillRequest{e.view, square, nullptr}, *GetBlendOp(1));
    // Half-covering red over zero gives (255 * 128) >> 8 = 0x7F, and the destination's alpha byte
    // stays 0.
    EXPECT_EQ(e.pixels[size_t(15) * 30 + 15], 0x007F0000u);
    const uint32_t colours[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    FillPolygonGouraudWithOp(PolyFillRequest{e.view, square, nullptr}, *GetBlendOp(1), colours, 256);
    // Opaque blue at weight 256 leaves nothing of the 0x7F red from the fill before.
    EXPECT_EQ(e.pixels[size_t(15) * 30 + 15], 0x000000FFu);
}

// The opaque fills write the colour word over exactly the rows' spans (and
// the rectangle's pixels): random polygons crossing the clip, long rows past
// one gathered run, every pixel switch.
TEST_F(Fills, OpaqueFillsSetTheColourOverTheirSpans) {
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        // Rounds 0 to 3 already go through all four combinations of the two switches.
        SetPixelSwitches(round % 2 == 0, round % 3 == 0);
        Pic got(700, 40), want(700, 40);
        for (size_t i = 0; i < got.pixels.size(); ++i) got.pixels[i] = want.pixels[i] = rng();
        const uint32_t colour = rng();
        FixedPoint corners[4];
        // Corners fall in x from -30 to 730 and y from -10 to 50, so polygons can cross every side
        // of the 700 by 40 picture.
        for (FixedPoint& c : corners)
            c = {int32_t(rng() % (760 << 16)) - (30 << 16), int32_t(rng() % (60 << 16)) - (10 << 16)};
        const IntRect clip{int32_t(rng() % 20), int32_t(rng() % 5), 680 + int32_t(rng() % 20), 35 + int32_t(rng() % 5)};
        FillPolygonOpaque(colour, PolyFillRequest{got.view, corners, &clip});
        IntRect bounds;
        int32_t first = 0, last = -1;
        // `GetSpan` is handed no edges and depends on those `BuildPolygonEdges` has just set up,
        // so no other polygon may be drawn between this call and the end of the loop.
        if (PolygonClip(want.view, &clip, bounds) && BuildPolygonEdges(bounds, corners, first, last)) {
            for (int32_t y = first; y <= last; ++y) {
                PolySpan span;
                if (!GetSpan(y, bounds, span)) continue;
                for (int32_t x = span.x; x < span.end; ++x) want.pixels[size_t(y) * 700 + size_t(x)] = colour;
            }
        }
        ASSERT_EQ(got.pixels, want.pixels) << round;
        // Right may be less than left, or bottom less than top. Such a rectangle must paint
        // nothing, and the reference loops below then run zero times.
        const IntRect rect{int32_t(rng() % 700) - 20, int32_t(rng() % 40) - 5, int32_t(rng() % 720), int32_t(rng() % 45)};
        // Both pictures carry on from the polygon step, which is why the comparison above has to
        // stop the test on a mismatch.
        FillRectOpaque(rect, &clip, got.view, colour);
        for (int32_t y = std::max({rect.top, clip.top, 0}); y < std::min({rect.bottom, clip.bottom, 40}); ++y)
            for (int32_t x = std::max({rect.left, clip.left, 0}); x < std::min({rect.right, clip.right, 700}); ++x)
                want.pixels[size_t(y) * 700 + size_t(x)] = colour;
        ASSERT_EQ(got.pixels, want.pixels) << "rectangle, round " << round;
    }
}

TEST(Lines, GeometryAndCoverage) {
    Pic p(20, 10);
    DrawLine(p.view, 1, nullptr, 0.4, 0, 9.6, 0);
    // The ends round to 0 and 10 and both are drawn, giving 11 pixels.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(p.pixels[size_t(x)], x <= 10 ? 1u : 0u);
    Pic q(20, 10);
    DrawLine(q.view, 1, nullptr, 5.2, 5.2, 5.4, 4.9); // rounded ends coincide: one pixel
    int count = 0;
    for (uint32_t x : q.pixels) count += int(x);
    EXPECT_EQ(count, 1);
    // A diagonal goes pixel by pixel; an x-major line takes one pixel per column.
    Pic r(20, 10);
    DrawLine(r.view, 1, nullptr, 0, 0, 5, 5);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(r.pixels[size_t(i) * 20 + i], 1u);
    Pic s(20, 10);
    DrawLine(s.view, 1, nullptr, 0, 0, 19, 4);
    for (int x = 0; x < 20; ++x) {
        int col = 0;
        for (int y = 0; y < 10; ++y) col += int(s.pixels[size_t(y) * 20 + x]);
        EXPECT_EQ(col, 1) << x;
    }
    // A line wholly outside the clip draws nothing, although its box overlaps it.
    Pic t(20, 20);
    const IntRect clip{10, 10, 20, 20};
    // Every point of this line has x + y = 12, while the clip's nearest corner already has 20.
    // Only the bounding boxes overlap, at x and y 10 to 12.
    DrawLine(t.view, 1, &clip, 0, 12, 12, 0);
    DrawLine(t.view, 1, nullptr, -1e300, 5, 1e300, 5.0001); // far ends are pulled in
    int outside = 0;
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) outside += int(t.pixels[size_t(y) * 20 + x]);
    // The second line has no clip and may paint near row 5, so only pixels inside the clip area
    // are counted.
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(LineTouchesRect(0, 12, 12, 0, clip));
    EXPECT_TRUE(LineTouchesRect(0, 0, 30, 30, clip));
    EXPECT_FALSE(LineTouchesRect(0, 0, 5, 30, clip));
    EXPECT_FALSE(LineTouchesRect(INT32_MIN, 0, INT32_MIN, 30, clip));
    // The ends lie 2^32 - 1 apart, more than a 32-bit signed difference can hold, yet the diagonal
    // does cross the clip.
    EXPECT_TRUE(LineTouchesRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, clip));
}

TEST(Lines, OperatorForms) {
    const CBlendOp& normal = *GetBlendOp(1);
    Pic p(10, 5, 0xFF000000u);
    PlotPixelWithOp(nullptr, normal, p.view, 2, 2, 0x00FFFFFFu);  // alpha 0: nothing
    // Without a bounds check, x 20 in row 2 would land on index 2 * 10 + 20 = 40, a real pixel in
    // row 4, so the comparison below would notice it.
    PlotPixelWithOp(nullptr, normal, p.view, 20, 2, 0xFFFFFFFFu); // outside: nothing
    EXPECT_EQ(p.pixels, std::vector<uint32_t>(50, 0xFF000000u));
    PlotPixelWithOp(nullptr, normal, p.view, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(p.pixels[22], 0xFFFFFFFFu);
    // Anti-aliased: y 2.0 to 2.3 is an x-major line spread over rows 1 and 2.
    Pic a(10, 5, 0xFF000000u);
    DrawLineWithOpF(nullptr, *GetBlendOp(2), a.view, 0, 2.0f, 9, 2.3f, 0xFFFFFFFFu);
    int row1 = 0, row2 = 0, others = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            // The background is black and the line white, so the low byte alone shows how much
            // coverage a pixel received.
            const int v = int(a.pixels[size_t(y) * 10 + x] & 255);
            (y == 1 ? row1 : y == 2 ? row2 : others) += v;
        }
    EXPECT_GT(row1, 0);
    EXPECT_GT(row2, 0);
    EXPECT_EQ(others, 0);
    // Coinciding but inexact end points draw nothing; exact ones one pixel.
    Pic b(10, 5, 0);
    DrawLineWithOpF(nullptr, normal, b.view, 3.1f, 3.1f, 3.2f, 3.2f, 0xFFFFFFFFu);
    EXPECT_EQ(b.pixels, std::vector<uint32_t>(50, 0));
    DrawLineWithOpF(nullptr, normal, b.view, 3.1f, 3.1f, 3.1f, 3.1f, 0xFFFFFFFFu);
    // Index 33 is column 3, row 3, where 3.1 lands. Alpha stays 0 because the picture began at
    // zero and Normal leaves that byte alone.
    EXPECT_EQ(b.pixels[33], 0x00FFFFFFu);
    Pic c(10, 5, 0);
    DrawLineWithOp(normal, c.view, 0, 0, 9, 0, nullptr, 0xFF0000FFu);
    FillRectWithOp(IntRect{0, 3, 10, 5}, nullptr, 0xFF00FF00u, normal, c.view);
    // Column 9 is the line's end point, so this also proves that the end is included.
    EXPECT_EQ(c.pixels[9], 0x000000FFu);
    EXPECT_EQ(c.pixels[49], 0x0000FF00u);
}

} // namespace
