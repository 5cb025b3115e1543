/*
 * Checks the box, tent and quadratic blur passes pixel by pixel against a slow reference that
 * weights every tap separately. A pass blurs a source rectangle along one axis and places it in a
 * destination; with overflow it also writes a border as wide as the radius at both ends of that
 * axis. The reference works on one line of pixels, so the tests turn rows or columns into such
 * lines and use it for both directions. BlurPicture is then compared with the same passes run by
 * hand, horizontal first and vertical second.
 */
#include "WipeFixtures.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/BlurFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Pass = void (*)(CImage&, int32_t, int32_t, const CImage&, const CIntRect*, int32_t, bool);

// Ties a blur type to its two passes: the reference and BlurPicture choose by type, while the
// tests call the passes directly.
struct PassPair {
    BlurType type;
    Pass horizontal, vertical;
};
const PassPair kPairs[] = {{BlurType::Box, BlurBoxH, BlurBoxV},
                           {BlurType::Stack, BlurTentH, BlurTentV},
                           {BlurType::Gaus, BlurQuadH, BlurQuadV}};

// The direct sums: every tap read and weighted one by one.
uint32_t DirectPixel(BlurType type, const std::vector<uint32_t>& line, int u, int r, bool overflow, bool significant) {
    // The line must not be empty, since taps beyond its ends read its first or last pixel. With
    // overflow, u itself may lie up to r outside the line.
    const int n = int(line.size());
    // full adds up the weights of all taps, counted those of the taps not skipped; they differ
    // only when transparent pixels are left out.
    int64_t full = 0, counted = 0, sums[4] = {};
    for (int k = -r; k <= r; ++k) {
        // For r = 2, t runs 1, 2, 3, 2, 1. Box weighs each tap 1 (sum 5), Stack uses t (sum 9) and
        // Gaus t squared, 1, 4, 9, 4, 1 (sum 19).
        const int64_t t = r + 1 - (k < 0 ? -k : k);
        const int64_t weight = type == BlurType::Box ? 1 : type == BlurType::Stack ? t : t * t;
        full += weight;
        const int j = u + k;
        uint32_t pixel = line[j < 0 ? 0 : j > n - 1 ? n - 1 : j];
        // With overflow, taps beyond the ends keep the edge pixel's colour but get alpha 0, so the
        // blur fades out there. Taps inside count as opaque when the picture's alpha carries no
        // meaning.
        if (overflow) pixel = (j < 0 || j > n - 1) ? pixel & 0xFFFFFF : significant ? pixel : pixel | 0xFF000000u;
        // A skipped pixel adds neither colour nor weight, so the hidden colour of transparent
        // pixels does not bleed into visible ones.
        if (significant && (pixel >> 24) == 0) continue;
        counted += weight;
        for (int c = 0; c < 4; ++c) sums[c] += weight * ((pixel >> (8 * c)) & 255);
    }
    // Every tap was transparent; returning here also avoids dividing by zero below.
    if (counted == 0) return 0;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        // Colour is averaged over the counted taps alone, but alpha over the full window, so
        // skipped transparent taps still make the result fainter.
        const int64_t by = c == 3 ? full : counted;
        int64_t v;
        // The rounding must match the passes bit for bit. Box multiplies by a truncated reciprocal
        // when the whole window counts: white at r = 1 gives (765 * 21845) >> 16 = 254, not 255.
        // With taps skipped it divides plainly.
        if (type == BlurType::Box) v = by == full ? (sums[c] * (65535 / full)) >> 16 : sums[c] / by;
        else if (type == BlurType::Stack) v = (sums[c] * (65536 / by)) >> 16;
        else v = sums[c] / by;
        out |= uint32_t(v) << (8 * c);
    }
    return out;
}

// The noise depends on the seed alone, with unsigned arithmetic wrapping at 32 bits, so a failing
// case can be repeated. Transparent pixels are present under either flag; the flag decides whether
// they are skipped.
void FillNoise(CImage& image, uint32_t seed, bool significant) {
    for (size_t i = 0; i < image.GetPixelCount(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        uint32_t p = seed ^ (seed >> 15);
        if (i % 5 == 0) p &= 0x00FFFFFFu; // transparent pixels among the rest
        image.GetPixels()[i] = p;
    }
    image.SetAlphaSignificant(significant);
}

} // namespace

TEST(BlurFilters, PassesEqualTheDirectSums) {
    CImage source;
    ASSERT_EQ(source.Create(23, 17), 0);
    // The rectangle lies inside the picture, with noise around it, so a pass that read past its
    // edge instead of repeating the edge pixel would give different sums.
    const CIntRect rect{3, 2, 19, 15};
    for (const PassPair& pair : kPairs)
        for (bool significant : {false, true})
            for (bool overflow : {false, true})
                for (int r : {1, 2, 5}) {
                    FillNoise(source, uint32_t(r * 7 + significant), significant);
                    for (bool horizontal : {true, false}) {
                        CImage dest;
                        // A destination position partly outside the picture.
                        ASSERT_EQ(dest.CreateFilled(30, 24, 0x12345678u), 0);
                        // x and y place the rectangle's own corner; the overflow border starts r
                        // before it. For the horizontal pass at r = 5 the output spans columns -7
                        // to 18, of which those below 0 must be cut off.
                        const int x = horizontal ? -2 : 6, y = horizontal ? 5 : -3;
                        (horizontal ? pair.horizontal : pair.vertical)(dest, x, y, source, &rect, r, overflow);
                        const int o = overflow ? r : 0;
                        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
                        for (int dy = 0; dy < 24; ++dy)
                            for (int dx = 0; dx < 30; ++dx) {
                                // u runs along the blur axis and line across it, which lets one
                                // check serve both directions.
                                const int u = horizontal ? dx - x : dy - y, line = horizontal ? dy - y : dx - x;
                                const int n = horizontal ? w : h, lines = horizontal ? h : w;
                                uint32_t expected = 0x12345678u;
                                // Outside this range the fill value must survive, so a stray write
                                // fails as well as a wrong sum.
                                if (u >= -o && u < n + o && line >= 0 && line < lines) {
                                    std::vector<uint32_t> values(static_cast<size_t>(n));
                                    for (int j = 0; j < n; ++j)
                                        values[size_t(j)] = horizontal ? source.GetRow(rect.top + line)[rect.left + j]
                                                                       : source.GetRow(rect.top + j)[rect.left + line];
                                    expected = DirectPixel(pair.type, values, u, r, overflow, significant);
                                }
                                ASSERT_EQ(dest.GetRow(dy)[dx], expected)
                                    << int(pair.type) << " r" << r << " o" << overflow << " s" << significant << " h"
                                    << horizontal << " at " << dx << "," << dy;
                            }
                    }
                }
}

// The quadratic window's passes over random pictures, rectangles (partly
// outside the picture), destination places and radii up to beyond the
// limit, on every vector level, leave exactly the direct sums' pixels and
// nothing outside the written area.
TEST(BlurFilters, QuadPassesEqualTheDirectSumsOverRandomPictures) {
    // The fixed seed gives the same rounds on every run, and the round number in a failure message
    // identifies the case.
    std::mt19937 random(2024);
    for (int round = 0; round < 48; ++round) {
        const int sw = 1 + int(random() % 40), sh = 1 + int(random() % 30);
        const bool significant = random() % 2, overflow = random() % 2, horizontal = random() % 2;
        CImage source;
        ASSERT_EQ(source.Create(sw, sh), 0);
        FillNoise(source, uint32_t(random()), significant);
        if (round % 4 == 0) // runs of equal pixels, where the sums sit on whole quotients
            for (size_t i = 0; i < source.GetPixelCount(); ++i) source.GetPixels()[i] = i % 11 < 6 ? 0xFFFFFFFFu : 0xFF000000u;
        // The rectangle may start up to two pixels before the picture or just past its end. The
        // cut one can then be empty or even have a negative size, and nothing may be written.
        const int left = int(random() % (sw + 4)) - 2, top = int(random() % (sh + 4)) - 2;
        const CIntRect asked{left, top, left + 1 + int(random() % (sw + 2)), top + 1 + int(random() % (sh + 2))};
        const CIntRect cut{std::max(asked.left, 0), std::max(asked.top, 0), std::min(asked.right, sw),
                           std::min(asked.bottom, sh)};
        const uint32_t pick = random() % 10;
        // About half the rounds use radii 0 to 8, three in ten use 9 to 64 and the rest 60 to 359.
        const int r = pick < 5 ? int(random() % 9) : pick < 8 ? 9 + int(random() % 56) : 60 + int(random() % 300);
        const int dw = 1 + int(random() % 60), dh = 1 + int(random() % 60);
        const int x = int(random() % 50) - 20, y = int(random() % 50) - 20;
        // The reference works with the capped radius while the pass is handed r itself, so the cap
        // is checked for both the window and the overflow border.
        const int rr = std::min(r, int(kMaxBlurRadius)), o = overflow ? rr : 0;
        // Cutting the rectangle must not shift the image: if asked.left is -2, two columns are
        // lost and the output starts at x + 2.
        const int ax = x + (cut.left - asked.left), ay = y + (cut.top - asked.top);
        const int n = horizontal ? cut.right - cut.left : cut.bottom - cut.top;
        const int lines = horizontal ? cut.bottom - cut.top : cut.right - cut.left;
        // The cut may leave a negative number of lines, which would turn into a huge count if
        // converted to size_t.
        std::vector<std::vector<uint32_t>> values(size_t(std::max(lines, 0)));
        for (int line = 0; line < lines; ++line)
            for (int j = 0; j < n; ++j)
                values[size_t(line)].push_back(horizontal ? source.GetRow(cut.top + line)[cut.left + j]
                                                          : source.GetRow(cut.top + j)[cut.left + line]);
        CImage want;
        ASSERT_EQ(want.CreateFilled(dw, dh, 0x12345678u), 0);
        for (int dy = 0; dy < dh; ++dy)
            for (int dx = 0; dx < dw; ++dx) {
                const int u = horizontal ? dx - ax : dy - ay, line = horizontal ? dy - ay : dx - ax;
                // The test for n > 0 comes first because an empty line has no edge pixel for the
                // reference to repeat.
                if (n > 0 && u >= -o && u < n + o && line >= 0 && line < lines)
                    want.GetRow(dy)[dx] = DirectPixel(BlurType::Gaus, values[size_t(line)], u, rr, overflow, significant);
            }
        // The wanted picture is computed once and every level draws into a fresh destination. A
        // failed ASSERT returns only from this lambda, not from the test.
        OnEveryLevel([&] {
            CImage dest;
            ASSERT_EQ(dest.CreateFilled(dw, dh, 0x12345678u), 0);
            (horizontal ? BlurQuadH : BlurQuadV)(dest, x, y, source, &asked, r, overflow);
            for (int dy = 0; dy < dh; ++dy)
                for (int dx = 0; dx < dw; ++dx)
                    ASSERT_EQ(dest.GetRow(dy)[dx], want.GetRow(dy)[dx])
                        << "round " << round << " r" << r << " o" << overflow << " s" << significant << " h"
                        << horizontal << " at " << dx << "," << dy;
        });
    }
}

TEST(BlurFilters, UniformAndEdgeValues) {
    struct Case {
        Pass pass;
        int r;
        uint32_t value;
    };
    // White shows each filter's rounding. Tent at r = 1 has a weight sum of 4, which divides 65536
    // evenly and keeps 255; at r = 2 the sum is 9, and (2295 * 7281) >> 16 gives 254. Quad divides
    // the sum itself and keeps 255 at any radius.
    const Case cases[] = {{BlurBoxH, 1, 0xFEFEFEFEu},  {BlurTentH, 1, 0xFFFFFFFFu}, {BlurTentH, 2, 0xFEFEFEFEu},
                          {BlurQuadH, 1, 0xFFFFFFFFu}, {BlurQuadH, 7, 0xFFFFFFFFu}, {BlurBoxV, 1, 0xFEFEFEFEu}};
    CImage source, dest;
    ASSERT_EQ(source.CreateFilled(12, 6, 0xFFFFFFFFu), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(dest.Create(12, 6), 0);
        c.pass(dest, 0, 0, source, nullptr, c.r, false);
        EXPECT_EQ(dest.GetRow(3)[5], c.value);
    }
    // A row of width 1 reads its one pixel at every tap.
    ASSERT_EQ(source.CreateFilled(1, 1, 0x80402010u), 0);
    ASSERT_EQ(dest.Create(1, 1), 0);
    BlurQuadH(dest, 0, 0, source, nullptr, 3, false);
    EXPECT_EQ(dest.GetPixels()[0], 0x80402010u);
    BlurBoxH(dest, 0, 0, source, nullptr, 1, false);
    // 21845 is 65535 / 3, the reciprocal for three taps. Its truncation costs one step: 0x80 comes
    // out as 0x7F, whereas the quadratic pass above returned the pixel unchanged.
    EXPECT_EQ(dest.GetPixels()[0], uint32_t((3 * 0x80 * 21845) >> 16) << 24 | uint32_t((3 * 0x40 * 21845) >> 16) << 16 |
                                       uint32_t((3 * 0x20 * 21845) >> 16) << 8 | uint32_t((3 * 0x10 * 21845) >> 16));
    // Overflow: the outermost pixel of an opaque picture has alpha 50.
    ASSERT_EQ(source.CreateFilled(8, 1, 0xFF804020u), 0);
    for (bool significant : {true, false}) {
        source.SetAlphaSignificant(significant);
        ASSERT_EQ(dest.Create(12, 1), 0);
        BlurBoxH(dest, 2, 0, source, nullptr, 2, true);
        const uint32_t edge = dest.GetPixels()[0];
        // Column 0 is two pixels before the picture, so one of its five taps lies inside: (255 *
        // 13107) >> 16 = 50.
        EXPECT_EQ(edge >> 24, 50u);
        // With significant alpha only the inside tap counts and the colour stays exact. Otherwise
        // all five taps count, and the truncated reciprocal turns 0x20 into 31.
        if (significant) EXPECT_EQ(edge & 0xFFFFFF, 0x804020u);
        else EXPECT_EQ(edge & 0xFF, uint32_t((5 * 0x20 * 13107) >> 16));
    }
}

TEST(BlurFilters, HostileSizesAreSafe) {
    CImage source, dest;
    ASSERT_EQ(source.CreateFilled(40, 30, 0xFF336699u), 0);
    ASSERT_EQ(dest.Create(50, 40), 0);
    const CIntRect oversized{-1000, -2000, 1000000, 2000000};
    for (const PassPair& pair : kPairs) {
        // A huge radius is capped; an oversized rectangle is cut to the picture.
        pair.horizontal(dest, -100000, 5, source, &oversized, 2000000000, true);
        // No pixels are compared after these direct calls, which also try a negative radius and
        // places far outside the destination.
        pair.vertical(dest, 5, 5, source, &oversized, -5, false);
        pair.horizontal(dest, 2000000000, 2000000000, source, nullptr, 3, true);
        CImage result;
        ASSERT_TRUE(BlurPicture(result, source, &oversized, pair.type, 1000000, 3, true));
        // The size comes from the cut rectangle, 40 by 30, and the capped radius: kMaxBlurRadius
        // on the left and right, 3 above and below.
        EXPECT_EQ(result.GetWidth(), 40 + 2 * kMaxBlurRadius);
        EXPECT_EQ(result.GetHeight(), 30 + 6);
    }
}

TEST(BlurFilters, TwoPassesMakeOneBlur) {
    CImage source;
    ASSERT_EQ(source.Create(21, 13), 0);
    for (const PassPair& pair : kPairs)
        for (bool overflow : {false, true}) {
            FillNoise(source, 77, true);
            const CIntRect rect{2, 1, 18, 12};
            CImage result;
            ASSERT_TRUE(BlurPicture(result, source, &rect, pair.type, 3, 2, overflow, 1, 1));
            // With overflow the border equals the radius, not the radius plus the requested margin
            // of 1, so the 16 by 11 rectangle becomes 22 by 15. Without overflow only the margin
            // is added.
            const int mx = overflow ? 3 : 1, my = overflow ? 2 : 1;
            ASSERT_EQ(result.GetWidth(), 16 + 2 * mx);
            ASSERT_EQ(result.GetHeight(), 11 + 2 * my);
            EXPECT_TRUE(result.IsAlphaSignificant());
            // The same passes by hand.
            CImage scratch, expected;
            ASSERT_EQ(scratch.Create(result.GetWidth(), result.GetHeight()), 0);
            ASSERT_EQ(expected.Create(result.GetWidth(), result.GetHeight()), 0);
            // The second pass reads this flag from its source. Were it off, overflow would treat
            // the faded ends left by the first pass as opaque.
            scratch.SetAlphaSignificant(true);
            pair.horizontal(scratch, mx, my, source, &rect, 3, overflow);
            const int ox = overflow ? 3 : 0;
            // The band is exactly what the first pass wrote, including its overflow columns. It
            // has no extra rows, because the vertical pass adds those itself.
            const CIntRect band{mx - ox, my, mx + 16 + ox, my + 11};
            // Passing band.left as the destination column keeps the columns in place between the
            // two passes.
            pair.vertical(expected, band.left, my, scratch, &band, 2, overflow);
            EXPECT_EQ(0, memcmp(result.GetPixels(), expected.GetPixels(), result.GetByteSize())) << int(pair.type);
            // One radius alone is one pass.
            ASSERT_TRUE(BlurPicture(result, source, &rect, pair.type, 0, 2, overflow));
            ASSERT_EQ(expected.Create(result.GetWidth(), result.GetHeight()), 0);
            // A horizontal radius of 0 adds no columns, so the rectangle is expected at column 0
            // and only the vertical overflow of 2 moves it down.
            pair.vertical(expected, 0, overflow ? 2 : 0, source, &rect, 2, overflow);
            EXPECT_EQ(0, memcmp(result.GetPixels(), expected.GetPixels(), result.GetByteSize())) << int(pair.type);
        }
}
