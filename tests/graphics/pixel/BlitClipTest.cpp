/*
 * Pins the geometry that runs before pixels are drawn: clipping rectangles, turning a scaled blit
 * into 16.16 start and step values, and turning polygons into row spans. The expected numbers are
 * worked out by hand for small surfaces. The polygon functions work in two phases: a build call
 * fills edge rows that are kept between calls, then a span getter reads one row at a time from
 * them. A span therefore belongs to the latest build, and rows have to be read before the next
 * polygon is built.
 */
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/PolygonSpans.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

bool Same(const IntRect& a, const IntRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// pixels must stay declared before view, since members are initialised in that order and view
// takes the vector's data pointer.
struct Picture {
    std::vector<uint32_t> pixels;
    PixelSurface view;
    Picture(int w, int h) : pixels(size_t(w) * h), view(pixels.data(), w, h) {}
};

TEST(BlitClip, IntersectRects) {
    struct Case {
        IntRect a, b;
        bool ok;
        IntRect want;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {}}, // touching along an edge
        {{0, 0, 0, 10}, {0, 0, 10, 10}, false, {}},   // empty input
        {{-5, -5, 3, 3}, {0, 0, 10, 10}, true, {0, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        // Starts with junk values so that a failed intersection is seen to overwrite the output
        // with the empty rectangle.
        IntRect out{1, 2, 3, 4};
        EXPECT_EQ(IntersectRects(c.a, c.b, out), c.ok);
        EXPECT_TRUE(Same(out, c.want));
    }
    IntRect a{0, 0, 10, 10};
    EXPECT_TRUE(IntersectRects(a, IntRect{2, 3, 4, 5}, a)); // output aliasing an input
    EXPECT_TRUE(Same(a, IntRect{2, 3, 4, 5}));
    DoubleRect r{0, 0, 10, 10};
    EXPECT_FALSE(IntersectRectsD(r, DoubleRect{20, 0, 30, 10}));
    // The double version works in place and keeps the raw result when it fails: left becomes
    // max(0, 20) = 20. Callers must go by the return value.
    EXPECT_EQ(r.left, 20); // not zeroed
}

TEST(BlitClip, ClipBlitRects) {
    Picture dest(20, 10), source(10, 10);
    IntRect d, s;
    const IntRect whole{0, 0, 10, 10};
    // Placed at x = -3, the first three source columns fall off the left, so the destination keeps
    // 0..7 and the source starts at 3.
    ASSERT_TRUE(ClipBlitRects(dest.view, nullptr, -3, 0, source.view, &whole, d, s));
    EXPECT_TRUE(Same(d, IntRect{0, 0, 7, 10}));
    EXPECT_TRUE(Same(s, IntRect{3, 0, 10, 10}));
    const IntRect outside{30, 0, 40, 10};
    EXPECT_FALSE(ClipBlitRects(dest.view, &outside, 0, 0, source.view, nullptr, d, s));
    EXPECT_TRUE(Same(d, IntRect{}));
    // The bottom, 20, is cut to the picture's 10, which leaves 4 x 5 pixels; at position (2, 1)
    // they fill {2, 1, 6, 6}.
    const IntRect part{4, 5, 8, 20};
    ASSERT_TRUE(ClipBlitRects(dest.view, nullptr, 2, 1, source.view, &part, d, s));
    EXPECT_TRUE(Same(d, IntRect{2, 1, 6, 6}));
    EXPECT_TRUE(Same(s, IntRect{4, 5, 8, 10}));
    // Far-away positions clip away instead of overflowing.
    EXPECT_FALSE(ClipBlitRects(dest.view, nullptr, INT32_MAX, INT32_MIN, source.view, &part, d, s));
    const BlitPointers p = GetBlitPointers(dest.view, source.view, IntRect{2, 1, 6, 6}, IntRect{4, 5, 8, 10});
    // Row 1 of a 20-wide surface plus 2 is 22, and row 5 of a 10-wide one plus 4 is 54. The skips
    // are what remains of a row after 4 pixels: 20 - 4 and 10 - 4.
    EXPECT_EQ(p.dest, dest.pixels.data() + 22);
    EXPECT_EQ(p.source, source.pixels.data() + 54);
    EXPECT_EQ(p.destSkip, 16);
    EXPECT_EQ(p.sourceSkip, 6);
}

TEST(BlitClip, ScaledSetup) {
    Picture dest(40, 40), source(10, 10);
    ScaledBlit b;
    // Edges rounded half up; the last sample stays inside the source.
    const DoubleRect r{10.5, 0, 20.5, 10};
    ASSERT_TRUE(SetupScaledBlit(&r, nullptr, dest.view, source.view, nullptr, b));
    EXPECT_TRUE(Same(b.dest, IntRect{11, 0, 21, 10}));
    EXPECT_EQ(b.stepX, 65535);
    // Walks the source as a row loop would. A step of 65535 falls one unit behind per pixel, so
    // the start fraction must be at least 9 for the ninth step to still land on column 9.
    int64_t col = b.source.left, frac = b.startX;
    for (int x = b.dest.left; x < b.dest.right; ++x) {
        EXPECT_EQ(col, x - b.dest.left);
        frac += b.stepX;
        col += frac >> 16;
        frac &= 0xFFFF;
    }
    // Narrower than a pixel: step 0 and fraction 0.
    const DoubleRect thin{5, 0, 5.5, 10};
    ASSERT_TRUE(SetupScaledBlit(&thin, nullptr, dest.view, source.view, nullptr, b));
    EXPECT_EQ(b.stepX, 0);
    EXPECT_EQ(b.startX, 0);
    // A source rectangle past the picture is cut, and the destination shrinks with it.
    const IntRect past{5, 0, 15, 10};
    const DoubleRect twice{0, 0, 20, 20};
    // The source is stretched twofold and only 5 of its 10 columns exist, so the destination
    // shrinks from 20 to 10 columns.
    ASSERT_TRUE(SetupScaledBlit(&twice, &past, dest.view, source.view, nullptr, b));
    EXPECT_TRUE(Same(b.dest, IntRect{0, 0, 10, 20}));
    // Sizes that do not fit 16.16 fail instead of overflowing.
    const DoubleRect huge{-1e12, 0, 1e12, 10}; // drawable; the step truncates to 0
    ASSERT_TRUE(SetupScaledBlit(&huge, nullptr, dest.view, source.view, nullptr, b));
    EXPECT_EQ(b.stepX, 0);
    EXPECT_EQ(b.source.left, 0);
    const IntRect tall{0, -(1 << 30), 10, 10};
    EXPECT_FALSE(SetupScaledBlit(nullptr, &tall, dest.view, source.view, nullptr, b));
    const DoubleRect nan{0, 0, std::nan(""), 10};
    EXPECT_FALSE(SetupScaledBlit(&nan, nullptr, dest.view, source.view, nullptr, b));
    const IntRect clipOut{50, 50, 60, 60};
    EXPECT_FALSE(SetupScaledBlit(nullptr, nullptr, dest.view, source.view, &clipOut, b));
}

TEST(BlitClip, SmoothSetup) {
    Picture dest(100, 100), source(48, 48);
    ScaledBlit b;
    const DoubleRect same{0, 0, 48, 48};
    ASSERT_TRUE(SetupScaledSmoothBlit(dest.view, &same, source.view, nullptr, nullptr, b));
    EXPECT_EQ(b.stepX, 65536);
    EXPECT_EQ(b.startX, 0);
    EXPECT_EQ(b.startY, 0);
    Picture wide(49, 49);
    const DoubleRect r49{0, 0, 49, 49};
    ASSERT_TRUE(SetupScaledSmoothBlit(dest.view, &r49, wide.view, nullptr, nullptr, b));
    // Equal sizes do not guarantee a step of 65536: 48 gives it exactly, 49 comes out one lower.
    // Code must not use the step alone to recognise an unscaled blit.
    EXPECT_EQ(b.stepX, 65535);
    const DoubleRect half{10.5, 0, 58.5, 48};
    ASSERT_TRUE(SetupScaledSmoothBlit(dest.view, &half, source.view, nullptr, nullptr, b));
    EXPECT_EQ(b.dest.left, 11);
    // The destination starts at 11 for an edge at 10.5, so sampling begins half a pixel in, which
    // is 128 in the 8-bit blend fraction.
    EXPECT_EQ((b.startX >> 8) & 255, 128);
    // Limits: a rectangle ending at the right edge samples the whole picture.
    const IntRect toEdge{8, 8, 48, 40}, inside{8, 8, 40, 40};
    const IntRect a = GetSmoothLimits(source.view, &toEdge), c = GetSmoothLimits(source.view, &inside);
    // Limits name the last usable sample, hence 47 for a 48-wide picture. Reaching one edge
    // releases all four limits, even though this rectangle starts at 8.
    EXPECT_TRUE(Same(a, IntRect{0, 0, 47, 47}));
    EXPECT_TRUE(Same(c, IntRect{8, 8, 39, 39}));
}

// Converts to 16.16, so 10.5 becomes 688128. The cast truncates, and coordinates must stay within
// about 32767 in size to fit.
FixedPoint Fx(double x, double y) { return FixedPoint{int32_t(x * 65536), int32_t(y * 65536)}; }

// Pixels of a polygon fill, as a count per pixel.
void Cover(std::vector<int>& counts, int w, int h, const FixedPoint* corners) {
    const IntRect clip{0, 0, w, h};
    int32_t first, last;
    // A false result means that first and last must not be used. Otherwise both rows are included,
    // while span.end is one past the last pixel.
    if (!BuildPolygonEdges(clip, corners, first, last)) return;
    for (int32_t r = first; r <= last; ++r) {
        PolySpan span;
        if (!GetSpan(r, clip, span)) continue;
        for (int x = span.x; x < span.end; ++x) ++counts[size_t(r) * w + x];
    }
}

TEST(PolygonSpans, SquareAndRounding) {
    std::vector<int> counts(40 * 40);
    const FixedPoint square[4] = {Fx(10, 10), Fx(20, 10), Fx(20, 20), Fx(10, 20)};
    Cover(counts, 40, 40, square);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(counts[size_t(y) * 40 + x], (x >= 10 && x < 20 && y >= 10 && y < 20) ? 1 : 0);
    std::fill(counts.begin(), counts.end(), 0);
    const FixedPoint centred[4] = {Fx(10.5, 10.5), Fx(20.5, 10.5), Fx(20.5, 20.5), Fx(10.5, 20.5)};
    Cover(counts, 40, 40, centred);
    // With edges at 10.5 and 20.5, pixels 11 to 20 are filled in both directions, the same half-up
    // rounding as the blits use.
    EXPECT_EQ(counts[size_t(10) * 40 + 15], 0);
    EXPECT_EQ(counts[size_t(11) * 40 + 11], 1);
    EXPECT_EQ(counts[size_t(20) * 40 + 20], 1);
    EXPECT_EQ(counts[size_t(21) * 40 + 15], 0);
    // Above the clip, degenerate, or far outside: nothing.
    int32_t first, last;
    const FixedPoint above[4] = {Fx(0, -20), Fx(5, -20), Fx(5, -10), Fx(0, -10)};
    EXPECT_FALSE(BuildPolygonEdges(IntRect{0, 0, 40, 40}, above, first, last));
    std::fill(counts.begin(), counts.end(), 0);
    const FixedPoint line[4] = {Fx(5, 5), Fx(30, 5), Fx(30, 5), Fx(5, 5)};
    Cover(counts, 40, 40, line);
    const FixedPoint huge[4] = {
        {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    Cover(counts, 40, 40, huge); // covers everything once, without overflow
    // The degenerate line and the huge square were added to the same counts, so a 1 everywhere
    // proves both that the line drew nothing and that the square drew each pixel once.
    for (int c : counts) EXPECT_EQ(c, 1);
}

// A strip of random quads sharing edges covers every pixel between its
// outer edges exactly once.
TEST(PolygonSpans, SharedEdgesCoverEachPixelOnce) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; ++trial) {
        const int w = 64, h = 64;
        std::vector<int> counts(size_t(w) * h);
        std::vector<FixedPoint> top, bottom;
        for (int i = 0; i <= 6; ++i) {
            // Inner corners move by -3 to +2.99 around a spacing of 10, so they stay in order; the
            // two ends get no such shift, which keeps columns 8 to 53 inside the strip.
            const double x = 2 + i * 10 + (i > 0 && i < 6 ? double(rng() % 600) / 100 - 3 : 0);
            top.push_back(Fx(x + double(rng() % 300) / 100, 3 + double(rng() % 500) / 100));
            bottom.push_back(Fx(x - double(rng() % 300) / 100, 50 + double(rng() % 900) / 100));
        }
        for (int i = 0; i < 6; ++i) {
            const FixedPoint quad[4] = {top[i], top[i + 1], bottom[i + 1], bottom[i]};
            Cover(counts, w, h, quad);
        }
        // A count of 2 would mean that neighbours both drew their shared edge; the band check
        // below catches the opposite, a gap between them.
        for (int c : counts) ASSERT_LE(c, 1);
        // A horizontal band safely inside the strip is covered in full.
        for (int x = 8; x < 54; ++x) EXPECT_EQ(counts[size_t(30) * w + x], 1) << x;
    }
}

TEST(PolygonSpans, TextureSteps) {
    const IntRect clip{0, 0, 40, 40};
    const FixedPoint corners[4] = {Fx(0, 0), Fx(20, 0), Fx(20, 20), Fx(0, 20)};
    const FixedPoint tex[4] = {Fx(0, 0), Fx(10, 0), Fx(10, 10), Fx(0, 10)};
    int32_t first, last;
    ASSERT_TRUE(BuildPolygonEdgesTex(clip, corners, tex, first, last));
    PolySpan span;
    ASSERT_TRUE(GetSpanTex(4, clip, span));
    // Ten texels over 20 pixels give a step of 0.5, or 32768. The first centre lies at 0.5 pixels,
    // so u is 0.25, or 16384, and row 4 has v = 4.5 * 0.5 = 2.25.
    EXPECT_EQ(span.x, 0);
    EXPECT_EQ(span.count, 20);
    EXPECT_EQ(span.du, 32768);
    EXPECT_EQ(span.u, 16384); // the first pixel's centre
    EXPECT_EQ(span.v >> 16, 2);
    // A row no edge reached stays empty.
    ResetEdgeRows(30, 30);
    EXPECT_FALSE(GetSpan(30, clip, span));
    // Colours interpolate per channel.
    const uint32_t colors[4] = {0xFF000000u, 0xFF0000FFu, 0xFF0000FFu, 0xFF000000u};
    ASSERT_TRUE(BuildPolygonEdgesColor(clip, corners, colors, first, last));
    ASSERT_TRUE(GetSpanColor(5, clip, span));
    // Channels run from alpha at index 0 to blue at index 3. The last centre is at 19.5 of 20
    // pixels, hence 39/40 of 255, with one level of tolerance.
    EXPECT_EQ(span.channel[0] >> 16, 255);
    EXPECT_NEAR(span.channel[3] + 19 * span.channelStep[3], 255 * 65536 * 39 / 40, 65536);
}

} // namespace
