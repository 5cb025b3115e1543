/*
 * Renders single glyphs through CFont and checks their metrics and alpha values at three quality
 * settings. DrawOne measures a glyph, sizes an image from the result and draws into it; Alphas and
 * AlphaTotal then reduce such an image to its distinct alpha values or their sum. The tests need
 * an installed face, so the fixture clears the shared definitions and skips when the request finds
 * none. The last test renders the same characters with FreeType directly as an independent measure
 * of coverage.
 */
#include "core/Rect.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CTextStyle.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Text is passed as Shift-JIS bytes, written as escapes so that the encoding of the source file
// does not matter.
const char* const kA = "\x82\xA0"; // あ
const char* const kKan = "\x8A\xBF"; // 漢

bool HaveFaces() {
    CPlatformFontRequest request;
    request.face = "M";
    return CPlatformFont::Get(request) != nullptr;
}

CTextStyle Style(const char* face, int size, uint32_t colour = 0xFF000000u) {
    CTextStyle style;
    style.face = face;
    style.size = size;
    style.color = colour;
    return style;
}

struct CDrawn {
    CImage image;
    CGlyphMetrics metrics;
};

// The metrics come first because they set the image size, with four spare pixels each way beyond
// the cell. Quality 1 draws plain, 2 at 2x, and any other value at 4x.
CDrawn DrawOne(int quality, const CTextStyle& style, const char* text, bool horizontal = true) {
    CFont font(604, false);
    CDrawn out;
    font.GetGlyphMetrics(style, text, horizontal, out.metrics);
    EXPECT_EQ(out.image.Create(out.metrics.cellWidth + 4, out.metrics.cellHeight + 4), 0);
    const CIntRect cell{0, 0, out.metrics.cellWidth, out.metrics.cellHeight};
    if (quality == 1) font.DrawGlyphPlain(out.image, text, cell, style, horizontal);
    else if (quality == 2) font.DrawGlyph2x(out.image, text, cell, style, horizontal);
    else font.DrawGlyph4x(out.image, text, cell, style, horizontal);
    return out;
}

std::set<uint32_t> Alphas(const CImage& image) {
    std::set<uint32_t> values;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) values.insert(image.GetRow(y)[x] >> 24);
    return values;
}

long AlphaTotal(const CImage& image) {
    long total = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) total += image.GetRow(y)[x] >> 24;
    return total;
}

// A skip raised in SetUp keeps the test body from running, so the tests may assume that face M
// resolves.
struct FontTexts : testing::Test {
    void SetUp() override {
        ClearFontDefinitions();
        if (!HaveFaces()) GTEST_SKIP() << "no Japanese face installed";
    }
};

} // namespace

TEST_F(FontTexts, MetricsWithRimShadowAndDirection) {
    CFont font(604, false);
    CGlyphMetrics plain;
    font.GetGlyphMetrics(Style("M", 16), kA, true, plain);
    EXPECT_EQ(plain.glyphHeight, 16);
    EXPECT_NEAR(plain.glyphWidth, 16, 1);
    EXPECT_EQ(plain.ascent + plain.descent, 16);
    EXPECT_EQ(plain.originX, 0);

    // The two rims add up to 2 + 1 = 3 pixels on each side, which moves the origin by 3 and widens
    // the cell by 6. The shadow offset then adds 3 on the right and 4 at the bottom.
    CTextStyle effects = Style("M", 16);
    effects.rim = 0xFFFFFFFFu;
    effects.rim_thick = 2;
    effects.rim2 = 0x80000000u;
    effects.rim2_thick = 1;
    effects.shadow = 0xFF0000FFu;
    effects.shadow_x = 3;
    effects.shadow_y = 4;
    CGlyphMetrics m;
    font.GetGlyphMetrics(effects, kA, true, m);
    EXPECT_EQ(m.originX, 3);
    EXPECT_EQ(m.originY, 3);
    EXPECT_EQ(m.cellWidth, plain.cellWidth + 6 + 3);
    EXPECT_EQ(m.cellHeight, plain.cellHeight + 6 + 4);
    effects.shadow = 0x00FFFFFFu; // alpha 0: no shadow
    font.GetGlyphMetrics(effects, kA, true, m);
    EXPECT_EQ(m.cellWidth, plain.cellWidth + 6);

    // A Latin letter in vertical text lies on its side, so its width and height change places.
    CGlyphMetrics across, down;
    font.GetGlyphMetrics(Style("M", 16), "A", true, across);
    font.GetGlyphMetrics(Style("M", 16), "A", false, down);
    EXPECT_EQ(across.glyphWidth, down.glyphHeight);
    EXPECT_EQ(across.glyphHeight, down.glyphWidth);

    int32_t w = 0, h = 0;
    // Widths add up along the line: two full-width cells and one Latin cell, while the height
    // stays that of a single line. In the vertical call below, the sum moves to the height.
    font.MeasureText(Style("M", 16), true, true, std::string(kA) + kKan + "A", w, h);
    EXPECT_EQ(w, plain.cellWidth * 2 + across.cellWidth);
    EXPECT_EQ(h, 16);
    font.MeasureText(Style("M", 16), false, true, std::string(kA) + kKan, w, h);
    EXPECT_EQ(h, plain.cellWidth * 2);
    EXPECT_EQ(w, 16);
}

TEST_F(FontTexts, ReductionFollowsSizeFaceAndWeight) {
    // Plain averages of 4 or 16 hard samples give multiples of 255/4 or
    // 255/16; the strong reduction for small serif text lifts partial
    // coverage by a quarter.
    auto plain2 = [](uint32_t a) { return a == 0 || a == 63 || a == 127 || a == 191 || a == 255; };
    // One sample of four gives 255 / 4 = 63.75, which a quarter more lifts to 79; two give 159 and
    // three 239. Four would pass 255 and are capped.
    auto strong2 = [](uint32_t a) { return a == 0 || a == 79 || a == 159 || a == 239 || a == 255; };
    for (uint32_t a : Alphas(DrawOne(2, Style("M", 16), kKan).image)) EXPECT_TRUE(strong2(a)) << a;
    for (uint32_t a : Alphas(DrawOne(2, Style("M", 17), kKan).image)) EXPECT_TRUE(plain2(a)) << a;
    for (uint32_t a : Alphas(DrawOne(2, Style("G", 16), kKan).image)) EXPECT_TRUE(plain2(a)) << a;

    std::set<uint32_t> plain4, strong4;
    for (uint32_t n = 0; n <= 16; ++n) {
        plain4.insert(n * 255 / 16);
        // With n = 1 this is (63 + 255) >> 4 = 19 against 15 in the plain set. From n = 13 the sum
        // exceeds the range, (828 + 3315) >> 4 = 258, hence the cap.
        strong4.insert(std::min<uint32_t>(255, ((n * 255 / 4) + n * 255) >> 4));
    }
    for (uint32_t a : Alphas(DrawOne(3, Style("M", 16), kKan).image)) EXPECT_TRUE(strong4.count(a)) << a;
    for (uint32_t a : Alphas(DrawOne(3, Style("M", 17), kKan).image)) EXPECT_TRUE(plain4.count(a)) << a;
    CTextStyle bold = Style("M", 17);
    bold.bold = true;
    // Bold must add more than a tenth to the total coverage, a margin that rounding differences
    // alone would not reach.
    EXPECT_GT(AlphaTotal(DrawOne(3, bold, kKan).image), AlphaTotal(DrawOne(3, Style("M", 17), kKan).image) * 11 / 10);

    // Quality 1 is hard-edged.
    for (uint32_t a : Alphas(DrawOne(1, Style("M", 16), kKan).image)) EXPECT_TRUE(a == 0 || a == 255) << a;
}

TEST_F(FontTexts, RimMovesTheBodyAndAlphaZeroLeavesRimAndShadow) {
    for (int quality : {2, 3}) {
        SCOPED_TRACE(quality);
        CTextStyle withRim = Style("G", 20);
        withRim.rim = 0x01FFFFFFu; // active, but almost no coverage of its own
        const CDrawn bare = DrawOne(quality, Style("G", 20), kKan);
        const CDrawn rimmed = DrawOne(quality, withRim, kKan);
        int compared = 0;
        for (int y = 0; y < bare.metrics.cellHeight; ++y)
            for (int x = 0; x < bare.metrics.cellWidth; ++x) {
                const uint32_t a = bare.image.GetRow(y)[x] >> 24;
                // Only fully covered body pixels are compared, since partly covered ones may also
                // take something from the rim. Each must reappear one pixel right and one down,
                // the room the rim takes at the left and top.
                if (a != 255) continue;
                EXPECT_EQ(rimmed.image.GetRow(y + 1)[x + 1] >> 24, 255u) << x << "," << y;
                ++compared;
            }
        // Guards against passing with nothing compared, as would happen if the glyph came out
        // blank.
        EXPECT_GT(compared, 8);

        // The body colour has alpha 0 while the rim is pure red and the shadow pure blue, so the
        // colour channels tell which layer a pixel came from.
        CTextStyle ghost = Style("G", 20, 0x00000000u);
        ghost.rim = 0xFFFF0000u;
        ghost.shadow = 0xFF0000FFu;
        const CDrawn g = DrawOne(quality, ghost, kKan);
        int visible = 0;
        for (int y = 0; y < g.image.GetHeight(); ++y)
            for (int x = 0; x < g.image.GetWidth(); ++x) {
                const uint32_t p = g.image.GetRow(y)[x];
                if ((p >> 24) == 0) continue;
                ++visible;
                EXPECT_EQ(p & 0x00FF00u, 0u); // only red rim and blue shadow, never the body's black mixed in as green
                EXPECT_NE(p & 0x00FF00FFu, 0u);
            }
        EXPECT_GT(visible, 30);
    }
}

TEST_F(FontTexts, QualityThreeCoverageMatchesSmoothRendering) {
    CPlatformFontRequest request;
    request.face = "IPAGothic"; // not "G": that name switches kana and Latin to the serif face
    request.height = 32;
    auto platform = CPlatformFont::Get(request);
    ASSERT_TRUE(platform);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, platform->GetFilePath().c_str(), 0, &face), 0);
    // The em our glyph layer gives a cell of 32 pixels.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    FT_Size_RequestRec size{};
    size.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    // FreeType takes the em size in 1/64 pixel, while the cell spans the font's Windows ascent
    // plus descent. The em is therefore scaled by units_per_EM over that sum: with 1000 units and
    // a sum of 1250, a 32-pixel cell needs an em of 25.6 pixels, or 1638.
    size.height = std::lround(32.0 * 64 * face->units_per_EM / (os2->usWinAscent + os2->usWinDescent));
    ASSERT_EQ(FT_Request_Size(face, &size), 0);
    const struct { const char* text; char32_t ch; } cases[] = {{kA, 0x3042}, {kKan, 0x6F22}, {"\x83\x41", 0x30A2}, {"W", U'W'}};
    for (const auto& c : cases) {
        const long ours = AlphaTotal(DrawOne(3, Style("IPAGothic", 32, 0xFF000000u), c.text).image);
        // Embedded bitmaps and hinting are switched off so that FreeType measures the unaltered
        // outline.
        ASSERT_EQ(FT_Load_Char(face, c.ch, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        long smooth = 0;
        // Rows are pitch bytes apart, which may be more than the width, so indexing by width could
        // read the wrong pixels.
        for (unsigned r = 0; r < bitmap.rows; ++r)
            for (unsigned col = 0; col < bitmap.width; ++col) smooth += bitmap.buffer[r * bitmap.pitch + col];
        ASSERT_GT(smooth, 0);
        // Totals are compared rather than pixels, so a different placement of the glyph in its
        // image does not matter; the two may differ by 5 percent.
        EXPECT_NEAR(static_cast<double>(ours) / smooth, 1.0, 0.05) << static_cast<uint32_t>(c.ch);
    }
    // The face is released before the library, because closing the library also discards the faces
    // still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
