/*
 * Checks text drawing at three levels: the character tables, the measures of a font, and the
 * pixels it sets. Font asks for a face and Draw puts one line on a zeroed CCanvas, whose pixels
 * are then counted or compared one by one. Many checks set two renderings side by side, such as
 * bold against plain or a vertical face against the horizontal one, so they hold for whichever
 * face is installed. Tests that need a font are skipped when none is found.
 */
#include "platform/PlatformGlyphs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pixel counts as set when it is not 0, so text must be drawn in a nonzero colour.
struct CCanvas {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    CCanvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    // Does no bounds check: callers keep x and y inside the canvas.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int Count() const {
        int n = 0;
        for (uint32_t p : pixels) n += p != 0;
        return n;
    }
};

// Returns null when no font can be had, so callers test the result before using it.
std::shared_ptr<CPlatformFont> Font(const char* face, int height, int weight = 400, bool italic = false,
                                    bool underline = false) {
    CPlatformFontRequest request;
    request.face = face;
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    request.underline = underline;
    return CPlatformFont::Get(request);
}

CCanvas Draw(const CPlatformFont& font, const char* text, int w, int h, int x = 0, int y = 0) {
    CCanvas canvas(w, h);
    font.DrawLine(text, 0xFF0000FFu, canvas.pixels.data(), w, h, w, x, y);
    return canvas;
}

} // namespace

TEST(PlatformGlyphs, Cp932TableFollowsCp932) {
    struct Case { uint16_t code; char32_t want; };
    // Covers the single bytes (0xA1 to 0xDF map in step to U+FF61 to U+FF9F), the signs on which
    // Shift-JIS tables differ, and vendor additions such as 0x8740. The last two have trail bytes
    // that no character uses, and 0 stands for no mapping.
    const Case cases[] = {
        {0x41, U'A'}, {0x5C, 0x5C}, {0x7E, 0x7E}, {0xA1, 0xFF61}, {0xDF, 0xFF9F},
        {0x8160, 0xFF5E}, // plain Shift-JIS says U+301C
        {0x815F, 0xFF3C}, {0x817C, 0xFF0D}, {0x8191, 0xFFE0}, {0x8192, 0xFFE1}, {0x81CA, 0xFFE2},
        {0x82A0, 0x3042}, {0x889F, 0x4E9C}, {0x8740, 0x2460}, {0xED40, 0x7E8A},
        {0x8100, 0}, {0x82FF, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<uint32_t>(PlatformCp932ToUnicode(c.code)), static_cast<uint32_t>(c.want)) << std::hex << c.code;
}

TEST(PlatformGlyphs, VerticalOrientations) {
    using E = EVerticalOrientation;
    struct Case { char32_t ch; E want; };
    // Width matters as well as the letter: halfwidth katakana (U+FF76) is turned while fullwidth
    // (U+30A2) stands, and U+FF21 stands while a plain A is turned. Small kana, commas and full
    // stops stay upright but change shape or place; brackets and the long vowel mark turn.
    const Case cases[] = {
        {U'A', E::Rotated},          {U'1', E::Rotated},         {0x03B1, E::Rotated},
        {0x2192, E::Rotated},        {0xFF61, E::Rotated},       {0xFF76, E::Rotated},
        {0x3042, E::Upright},        {0x6F22, E::Upright},       {0x30A2, E::Upright},
        {0x2460, E::Upright},        {0x25CB, E::Upright},       {0x00D7, E::Upright},
        {0xFF21, E::Upright},        {0x3000, E::Upright},
        {0x3041, E::TransformedUpright}, {0x30C3, E::TransformedUpright}, {0x3001, E::TransformedUpright},
        {0x3002, E::TransformedUpright}, {0xFF0C, E::TransformedUpright},
        {0x300C, E::TransformedRotated}, {0x30FC, E::TransformedRotated}, {0xFF5E, E::TransformedRotated},
        {0xFF08, E::TransformedRotated}, {0x301C, E::TransformedRotated},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformVerticalOrientation(c.ch), c.want) << std::hex << static_cast<uint32_t>(c.ch);
    EXPECT_EQ(static_cast<uint32_t>(PlatformVerticalPresentationForm(0x3001)), 0xFE11u);
    EXPECT_EQ(static_cast<uint32_t>(PlatformVerticalPresentationForm(0xFF08)), 0xFE35u);
    // Zero means that the character has no vertical form of its own.
    EXPECT_EQ(static_cast<uint32_t>(PlatformVerticalPresentationForm(U'A')), 0u);
}

TEST(PlatformGlyphs, CellHeightAndHardEdges) {
    auto font = Font("G", 16);
    if (!font) GTEST_SKIP() << "no Japanese face installed";
    const CPlatformFontMetrics& m = font->GetMetrics();
    EXPECT_EQ(m.height, 16);
    // The requested height is that of the whole cell, ascent and descent together, not of the em
    // alone.
    EXPECT_EQ(m.ascent + m.descent, 16);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_NEAR(font->MeasureLine("\x8A\xBF"), 16, 1); // a kanji is about one em
    EXPECT_EQ(font->MeasureLine(""), 0);

    // The literal is split because A is a hex digit: written together, \xBFA would be read as one
    // escape.
    CCanvas canvas = Draw(*font, "\x8A\xBF" "A", 40, 16);
    EXPECT_GT(canvas.Count(), 20);
    for (uint32_t p : canvas.pixels) EXPECT_TRUE(p == 0 || p == 0xFF0000FFu); // no anti-aliasing
    // Clipped, never written outside: a line far off the canvas leaves it empty.
    EXPECT_EQ(Draw(*font, "\x8A\xBF", 40, 16, -100, -100).Count(), 0);
    // From (39, 15) only the top left pixel of the glyph's cell still falls on the 40 by 16
    // canvas.
    EXPECT_EQ(Draw(*font, "\x8A\xBF", 40, 16, 39, 15).Count() <= 1, true);
    EXPECT_EQ(Font("G", 0), nullptr);
}

// One call with four offsets must set the same pixels as four calls with the offset added to the
// origin: {4, 2} from (3, 1) draws at (7, 3). A single colour is used, so it doesn't matter which
// pass comes last where copies overlap.
TEST(PlatformGlyphs, SeveralOffsetsEqualSeveralPasses) {
    auto font = Font("M", 20);
    if (!font) GTEST_SKIP() << "no Japanese face installed";
    const CPlatformGlyphOffset offsets[] = {{0, 2}, {4, 2}, {2, 0}, {2, 4}};
    CCanvas once(60, 30);
    font->DrawLine("\x82\xA0" "g", 7, once.pixels.data(), 60, 30, 60, 3, 1, offsets, 4);
    CCanvas each(60, 30);
    for (const CPlatformGlyphOffset& o : offsets)
        font->DrawLine("\x82\xA0" "g", 7, each.pixels.data(), 60, 30, 60, 3 + o.x, 1 + o.y);
    EXPECT_EQ(once.pixels, each.pixels);
}

TEST(PlatformGlyphs, BoldItalicUnderline) {
    auto plain = Font("G", 24);
    auto bold = Font("G", 24, 700);
    auto italic = Font("G", 24, 400, true);
    auto under = Font("G", 24, 400, false, true);
    if (!plain || !bold || !italic || !under) GTEST_SKIP() << "no Japanese face installed";
    CCanvas p = Draw(*plain, "l", 30, 24);
    CCanvas b = Draw(*bold, "l", 30, 24);
    // The same file for both weights means there is no separate bold face, and the bold must then
    // be made from the plain glyph. With a real bold face the pixels can't be foretold, so nothing
    // is compared.
    if (bold->GetFilePath() == plain->GetFilePath()) {
        // Simulated: the glyph OR-ed one pixel to the right, one pixel wider.
        EXPECT_EQ(bold->MeasureLine("l"), plain->MeasureLine("l") + 1);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 30; ++x) {
                // The x > 0 test keeps At from reading the last pixel of the row above.
                const bool want = p.At(x, y) != 0 || (x > 0 && p.At(x - 1, y) != 0);
                EXPECT_EQ(b.At(x, y) != 0, want) << x << "," << y;
            }
    }
    // Oblique: the top of a vertical stroke leans right of its foot.
    CCanvas i = Draw(*italic, "l", 30, 24);
    // The leftmost set pixel of a row, or -1 when the row is blank.
    auto firstX = [](const CCanvas& c, int y) {
        for (int x = 0; x < c.width; ++x)
            if (c.At(x, y)) return x;
        return -1;
    };
    int top = 0;
    while (top < 24 && firstX(i, top) < 0) ++top;
    // The last row above the baseline, where the stroke of an l ends.
    const int foot = plain->GetMetrics().ascent - 1;
    // On a blank canvas top runs on to 24, which is not above the foot, so the test stops here.
    ASSERT_LT(top, foot);
    EXPECT_GT(firstX(i, top), firstX(i, foot));
    // Underline: a full row below the baseline across the advance.
    CCanvas u = Draw(*under, "ll", 40, 24);
    const int advance = under->MeasureLine("ll");
    bool found = false;
    for (int y = under->GetMetrics().ascent; y < 24 && !found; ++y) {
        int n = 0;
        for (int x = 0; x < advance; ++x) n += u.At(x, y) != 0;
        // Only a row set at each x from 0 to advance - 1 counts, so a gap between the two letters
        // would fail.
        found = n == advance;
    }
    EXPECT_TRUE(found);
}

TEST(PlatformGlyphs, VerticalFaces) {
    auto across = Font("G", 20);
    // The @ before the face name asks for its vertical variant.
    auto down = Font("@G", 20);
    if (!across || !down) GTEST_SKIP() << "no Japanese face installed";
    EXPECT_TRUE(down->IsVertical());
    EXPECT_FALSE(across->IsVertical());
    // A Latin letter is turned a quarter clockwise about the column's
    // top-right corner: (u, v) across becomes (19 - v, u) down.
    CCanvas h = Draw(*across, "A", 20, 20);
    // For a vertical face x is the right edge of the column, so 20 puts the cell on columns 0 to
    // 19.
    CCanvas v = Draw(*down, "A", 20, 20, 20, 0);
    // Two blank canvases would match each other, so some ink is required first.
    ASSERT_GT(h.Count(), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(h.At(x, y) != 0, v.At(19 - y, x) != 0) << x << "," << y;
    // A kana stands upright in the column.
    CCanvas kh = Draw(*across, "\x82\xA0", 20, 20);
    CCanvas kv = Draw(*down, "\x82\xA0", 20, 20, 20, 0);
    // Compares only the amount of ink, so the glyph may sit a little differently in the column.
    EXPECT_EQ(kh.Count(), kv.Count());
    // The ideographic comma takes its vertical form (upper right of the cell).
    CCanvas ch = Draw(*across, "\x81\x41", 20, 20);
    CCanvas cv = Draw(*down, "\x81\x41", 20, 20, 20, 0);
    // A blank canvas has its centre at -1, which would pass the check for the upper half below.
    ASSERT_GT(cv.Count(), 0);
    // The mean x or y of the set pixels; 10 is the middle of the 20-pixel cell.
    auto centre = [](const CCanvas& c, bool wantX) {
        long sum = 0, n = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (c.At(x, y)) { sum += wantX ? x : y; ++n; }
        return n ? static_cast<double>(sum) / n : -1.0;
    };
    EXPECT_LT(centre(ch, true), 10);
    EXPECT_GT(centre(cv, true), 10);
    EXPECT_LT(centre(cv, false), 10);
    // The measure runs along the line, so a column of upright kana is as long as the same text
    // across.
    EXPECT_EQ(down->MeasureLine("\x82\xA0\x82\xA0"), across->MeasureLine("\x82\xA0\x82\xA0"));
}
