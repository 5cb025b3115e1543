/*
 * Builds raster fonts in memory, writes them to bytes with WriteRasterFont and parses these back,
 * so writer and reader are checked against each other. MakeFont supplies known sizes, metrics and
 * coverage patterns, from which the tests derive the expected widths and pixels. Later tests
 * damage or cut the bytes and check the codes that Parse, GetMetrics and Draw return. The expected
 * numbers depend on MakeFont's sizes, glyph order and strings, so a change there must be carried
 * through the tests.
 */
#include "graphics/image/CImage.h"
#include "graphics/text/CRasterFont.h"
#include "graphics/text/RasterFontWriter.h"

#include <gtest/gtest.h>

namespace {

// A glyph whose coverage is a known pattern: column c of row r has
// coverage ((r + c) % 16) × 17, so each depth's quantisation is exact.
CRasterGlyphData Glyph(int code, uint16_t width, uint32_t size, float ratio = 0) {
    // Row 3, column 4 gets 7 × 17 = 119, and the largest value is 15 × 17 = 255. The coverage is
    // stored row by row, width × size values in all.
    CRasterGlyphData g;
    g.code = code;
    g.width = width;
    g.ratio = ratio;
    for (uint32_t r = 0; r < size; ++r)
        for (int c = 0; c < width; ++c) g.coverage.push_back(static_cast<uint8_t>(((r + c) % 16) * 17));
    return g;
}

// The four metric blocks differ by k, so a wrong choice of block shows up in the numbers: at size
// 24 the double width runs from 24 to 27 and the single width from 12 to 15.
CRasterFontData MakeFont(bool proportional, uint8_t bits) {
    CRasterFontData font;
    font.proportional = proportional;
    font.bitsPerPixel = bits;
    font.strings = {"Sample", "", "x", "yz"};
    for (uint32_t size : {24u, 32u}) {
        CRasterSizeData s;
        s.size = size;
        for (int k = 0; k < 4; ++k) {
            CRasterMetricBlock& m = s.blocks[k];
            m.singleWidth = static_cast<uint16_t>(size / 2 + k);
            m.doubleWidth = static_cast<uint16_t>(size + k);
            m.ascent = static_cast<uint16_t>(size * 3 / 4);
            m.descent = static_cast<uint16_t>(size / 4);
            m.singleRatio = 0.5f + 0.01f * k;
            m.ascentRatio = 0.75f;
            m.descentRatio = 0.25f;
        }
        // Tests pick glyphs by position, 0 being 0x61 and 2 being 0x82A0, so this order must stay.
        for (int code : {0x61, 0x21, 0x82A0, 0x88A0, 0xE040}) {
            const uint16_t width = proportional ? static_cast<uint16_t>(size / 2 + code % 7) : 0;
            // The glyph is built twice: the first one only serves to ask for the stored width, the
            // second has coverage of exactly that width. Keeping the first would leave coverage
            // and width out of step whenever the two widths differ.
            CRasterGlyphData g = Glyph(code, width, size, 0.4f);
            g.width = StoredGlyphWidth(font, s, g);
            g = Glyph(code, g.width, size, 0.4f);
            s.glyphs.push_back(g);
        }
        font.sizes.push_back(s);
    }
    return font;
}

// A failed parse is reported but does not stop the test, so the font is returned in either case.
CRasterFont Parsed(const std::vector<uint8_t>& bytes) {
    CRasterFont font;
    EXPECT_EQ(font.Parse(bytes), 0);
    return font;
}

} // namespace

TEST(CRasterFont, TablesAndClasses) {
    // Single-byte codes index directly. Lead bytes 0x81 to 0x9F drop 0x8000 and those from 0xE0
    // drop 0xC000, which closes the gap between the two ranges: 0x9FFC gives 0x1FFC and 0xE040
    // gives 0x2040.
    EXPECT_EQ(GetRasterTableIndex(0x41), 0x41);
    EXPECT_EQ(GetRasterTableIndex(0x8140), 0x0140);
    EXPECT_EQ(GetRasterTableIndex(0x9FFC), 0x1FFC);
    EXPECT_EQ(GetRasterTableIndex(0xE040), 0x2040);
    EXPECT_EQ(GetRasterTableIndex(0xFCFC), 0x3CFC);
    EXPECT_EQ(GetRasterClass(0x61), ERasterClass::Alphanumeric);
    EXPECT_EQ(GetRasterClass(0x21), ERasterClass::Other);
    EXPECT_EQ(GetRasterClass(0x82A0), ERasterClass::Kana);
    // 0xB1 is a half-width katakana and 0x8260 below a full-width Latin A, so the class follows
    // the kind of character and not the byte count.
    EXPECT_EQ(GetRasterClass(0xB1), ERasterClass::Kana);
    EXPECT_EQ(GetRasterClass(0x88A0), ERasterClass::Kanji);
    EXPECT_EQ(GetRasterClass(0x8260), ERasterClass::Alphanumeric);
}

TEST(CRasterFont, ChoosesStoredSizes) {
    const CRasterFont font = Parsed(WriteRasterFont(MakeFont(false, 4)));
    struct Case { int target; int want; };
    // An exact size wins: 24 stays 24 although its double, 48, is nearer 32. Otherwise the size
    // nearest twice the target is taken, and a tie goes to the smaller: 14 doubles to 28, midway
    // between 24 and 32, and gets 24. A target of 6000 finds none.
    const Case cases[] = {{12, 24}, {16, 32}, {14, 24}, {32, 32}, {24, 24}, {6000, -1}};
    for (const Case& c : cases) {
        const int index = font.ChooseSize(c.target);
        EXPECT_EQ(index < 0 ? -1 : static_cast<int>(font.GetSizes()[index].size), c.want) << c.target;
    }
    // A font without sizes still parses; the lookups fail instead, and the width passed in keeps
    // its value of -7.
    CRasterFontData none = MakeFont(false, 4);
    none.sizes.clear();
    const CRasterFont empty = Parsed(WriteRasterFont(none));
    int w = -7, a = -7, d = -7;
    EXPECT_EQ(empty.GetMetrics(16, 0x61, w, a, d), 2);
    EXPECT_EQ(w, -7);
    CImage dest;
    ASSERT_EQ(dest.Create(40, 40), 0);
    EXPECT_EQ(empty.Draw(dest, 0, 0, 0xFFFFFFFFu, 16, 0x61), 1);
}

TEST(CRasterFont, Metrics) {
    const CRasterFont cls = Parsed(WriteRasterFont(MakeFont(false, 1)));
    int w = 0, a = 0, d = 0;
    ASSERT_EQ(cls.GetMetrics(24, 0x61, w, a, d), 0);
    EXPECT_EQ(w, 12); // alphanumeric single width at the stored size
    EXPECT_EQ(a, 18);
    EXPECT_EQ(d, 6);
    ASSERT_EQ(cls.GetMetrics(24, 0x88A0, w, a, d), 0);
    // 24 + 3, from the block with k = 3.
    EXPECT_EQ(w, 27); // kanji double width
    ASSERT_EQ(cls.GetMetrics(20, 0x82A0, w, a, d), 0); // scaled from 24? no: 2×20 = 40 is nearer 32
    // Scaled widths come from the ratio of the kana block, 0.5 + 0.02. The single width is rounded
    // first and then doubled: 20 × 0.52 + 0.5 cuts to 10, giving 20.
    EXPECT_EQ(w, 2 * static_cast<int>(20 * 0.52f + 0.5f));
    EXPECT_EQ(a, 15);
    EXPECT_EQ(d, 5);

    const CRasterFont prop = Parsed(WriteRasterFont(MakeFont(true, 4)));
    ASSERT_EQ(prop.GetMetrics(32, 0x21, w, a, d), 0);
    // 0x21 is 33, and 33 % 7 = 5, so the glyph's own width is 21.
    EXPECT_EQ(w, 16 + 0x21 % 7);
    ASSERT_EQ(prop.GetMetrics(10, 0x21, w, a, d), 0);
    EXPECT_EQ(w, 4); // ⌊10 × 0.4 + 0.5⌋
    // The font has no glyph for 0x22, and in a proportional font the width belongs to the glyph.
    EXPECT_EQ(prop.GetMetrics(32, 0x22, w, a, d), 2);
}

TEST(CRasterFont, DrawsAtStoredAndScaledSizes) {
    for (bool proportional : {false, true}) {
        for (uint8_t bits : {1, 4}) {
            SCOPED_TRACE(testing::Message() << proportional << " " << int(bits));
            const CRasterFontData data = MakeFont(proportional, bits);
            const CRasterFont font = Parsed(WriteRasterFont(data));
            CImage dest;
            ASSERT_EQ(dest.Create(80, 80), 0);
            ASSERT_EQ(font.Draw(dest, 3, 2, 0xFF102030u, 24, 0x82A0), 0);
            const CRasterGlyphData& g = data.sizes[0].glyphs[2];
            for (uint32_t r = 0; r < 24; ++r)
                for (int c = 0; c < g.width; ++c) {
                    const uint32_t coverage = g.coverage[r * g.width + c];
                    // One-bit fonts keep only whether coverage reaches 128, so 7 × 17 = 119
                    // becomes 0 and 8 × 17 = 136 becomes 255. Four bits hold every multiple of 17
                    // exactly.
                    const uint32_t alpha = bits == 1 ? (coverage >= 128 ? 255 : 0) : coverage;
                    // Pixels without coverage are expected to hold the colour with alpha 0, so
                    // Draw writes the whole glyph box and not just the visible part.
                    ASSERT_EQ(dest.GetRow(2 + r)[3 + c], (alpha << 24) | 0x102030u) << r << "," << c;
                }
            // Scaled: the box is the target size, nothing is written outside it.
            CImage scaled;
            ASSERT_EQ(scaled.Create(80, 80), 0);
            int w = 0, a = 0, d = 0;
            ASSERT_EQ(font.GetMetrics(20, 0x82A0, w, a, d), 0);
            ASSERT_EQ(font.Draw(scaled, 0, 0, 0xFFFFFFFFu, 20, 0x82A0), 0);
            int written = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x)
                    if (scaled.GetRow(y)[x] != 0) {
                        ++written;
                        // The whole pixel is tested and not just its alpha, so a colour written
                        // with alpha 0 outside the box would fail too.
                        EXPECT_TRUE(x < w && y < 20) << x << "," << y;
                    }
            EXPECT_GT(written, 0);
            // Right or bottom edge: 100 and nothing drawn. Left or top: clipped.
            EXPECT_EQ(font.Draw(scaled, 80 - w + 1, 0, 0xFFFFFFFFu, 20, 0x82A0), 100);
            // 61 + 20 = 81 passes the 80-pixel edge by one, as 80 - w + 1 + w does in the call
            // above.
            EXPECT_EQ(font.Draw(scaled, 0, 61, 0xFFFFFFFFu, 20, 0x82A0), 100);
            EXPECT_EQ(font.Draw(scaled, -5, -7, 0xFFFFFFFFu, 24, 0x82A0), 0);
            EXPECT_EQ(font.Draw(scaled, 0, 0, 0xFFFFFFFFu, 24, 0x8140), 1);
        }
    }
}

TEST(CRasterFont, CoverageTimesColourAlpha) {
    CRasterFontData data = MakeFont(false, 4);
    CRasterGlyphData& g = data.sizes[0].glyphs[0];
    // The pattern has coverage 0 at the first pixel, so it is filled with 255 before writing; the
    // result is then the colour's own alpha, 0x80.
    std::fill(g.coverage.begin(), g.coverage.end(), 255);
    const CRasterFont font = Parsed(WriteRasterFont(data));
    CImage dest;
    ASSERT_EQ(dest.Create(40, 40), 0);
    ASSERT_EQ(font.Draw(dest, 0, 0, 0x80FFFFFFu, 24, 0x61), 0);
    EXPECT_EQ(dest.GetRow(0)[0], 0x80FFFFFFu);
}

TEST(CRasterFont, HeaderFaults) {
    std::vector<uint8_t> good = WriteRasterFont(MakeFont(false, 4));
    struct Case { size_t at; uint8_t value; int want; };
    const Case cases[] = {
        {0, 'X', 523}, {8, 100, 532}, {8, 102, 536}, {12, 'X', 542}, {21, 2, 554}, {21, 8, 554},
    };
    // Each case damages one byte of a fresh copy, so the code returned belongs to that fault
    // alone.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        CRasterFont font;
        EXPECT_EQ(font.Parse(bytes), c.want) << c.at;
    }
    // A size count far beyond what the file holds is refused before anything is reserved.
    std::vector<uint8_t> bytes = good;
    // Each string takes two bytes besides its characters, so the count lies at 26 + 8 + 2 + 3 + 4
    // + 8 = 51. The check that it reads 2, the number of sizes in MakeFont, catches a change of
    // layout.
    const size_t count = 26 + (2 + 6) + 2 + (2 + 1) + (2 + 2) + 8; // strings "Sample", "", "x", "yz", then the tag
    ASSERT_EQ(bytes[count], 2);
    // This is the top byte of the little-endian count, which becomes 0x7F000002.
    bytes[count + 3] = 0x7F;
    CRasterFont font;
    EXPECT_EQ(font.Parse(bytes), 571);
}

// Every cut and a damaged byte in every section: a code, never a read
// outside the file (the sanitizer build checks).
TEST(CRasterFont, CutAndCorruptedFiles) {
    for (bool proportional : {false, true}) {
        const std::vector<uint8_t> good = WriteRasterFont(MakeFont(proportional, 1));
        // Damaged bytes may still parse, in which case the font must also survive measuring and
        // drawing. The codes include 0x41, which MakeFont does not store, and size 20 takes the
        // scaled path.
        auto exercise = [](const std::vector<uint8_t>& bytes) {
            CRasterFont font;
            if (font.Parse(bytes) != 0) return;
            CImage dest;
            ASSERT_EQ(dest.Create(64, 64), 0);
            for (int code : {0x61, 0x21, 0x82A0, 0x88A0, 0xE040, 0x41}) {
                for (int size : {24, 20, 32}) {
                    int w = 0, a = 0, d = 0;
                    const int m = font.GetMetrics(size, code, w, a, d);
                    EXPECT_TRUE(m >= 0 && m <= 3);
                    const int r = font.Draw(dest, 1, 1, 0xFFFFFFFFu, size, code);
                    EXPECT_TRUE(r == 0 || r == 1 || r == 2 || r == 100 || r == -197 || r == -218 ||
                                r == -249 || r == -270);
                }
            }
        };
        // Cuts: every byte through the header and metrics, then coarser.
        for (size_t n = 0; n < good.size(); n += n < 400 ? 1 : 997) {
            std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
            exercise(cut);
        }
        for (size_t at = 0; at < good.size(); at += at < 400 ? 1 : 509) {
            std::vector<uint8_t> bad = good;
            // Flipping all eight bits changes the byte whatever its value was.
            bad[at] ^= 0xFF;
            exercise(bad);
        }
    }
}
