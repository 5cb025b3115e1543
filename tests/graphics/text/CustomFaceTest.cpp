/*
 * Builds a small raster font and a character picture, packs them into an archive in a temporary
 * folder and registers them as a custom face, then measures and draws glyphs through CFont with
 * and without its cache. Font definitions, raster fonts, cached glyphs and known archives are
 * shared state that outlives a test, so both SetUp and TearDown clear them. The archive must be
 * written before ForgetArchives, and the definition added after that, for the face to find its
 * files.
 */
#include "core/ArchiveReader.h"
#include "core/Rect.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CGlyphCache.h"
#include "graphics/text/CRasterFont.h"
#include "graphics/text/CTextStyle.h"
#include "graphics/text/RasterFontWriter.h"

#include "ArchivePacker.h"
#include "core/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A Custom face "Title" over a 4-bit raster font of sizes 24 and 32 with a
// few glyphs, and a 10 × 40 character picture for ♪ (0x81F4), packed in
// the "Font" folder's archive.
class CustomFace : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ClearFontDefinitions();
        ClearRasterFonts();
        CGlyphCache::Get().Clear();
        CRasterFontData data;
        data.proportional = true;
        data.bitsPerPixel = 4;
        for (uint32_t size : {24u, 32u}) {
            CRasterSizeData entry;
            entry.size = size;
            for (CRasterMetricBlock& m : entry.blocks) {
                // Size 24 gets an ascent of 18 and a descent of 6, size 32 gets 24 and 8, so the
                // two always add up to the size.
                m.ascent = static_cast<uint16_t>(size * 3 / 4);
                m.descent = static_cast<uint16_t>(size / 4);
                m.ascentRatio = 0.75f;
                m.descentRatio = 0.25f;
            }
            for (int code : {0x41, 0x82A0}) {
                CRasterGlyphData g;
                g.code = code;
                // "A" is half as wide as it is high, 12 columns at size 24, while 0x82A0 fills the
                // whole square.
                g.width = static_cast<uint16_t>(code == 0x41 ? size / 2 : size);
                g.ratio = code == 0x41 ? 0.5f : 1.0f;
                // Full coverage everywhere gives each glyph pixel the plain text colour, which
                // lets the drawing checks compare exact values.
                g.coverage.assign(static_cast<size_t>(g.width) * size, 255);
                entry.glyphs.push_back(g);
            }
            data.sizes.push_back(entry);
        }
        CImage picture;
        ASSERT_EQ(picture.CreateFilled(10, 40, 0xFF00FF00u), 0);
        std::vector<uint8_t> png;
        ASSERT_EQ(EncodePng(picture, png), 0);
        const std::vector<uint8_t> archive =
            BuildArchive("Font.dat", {{"Title.rfn", WriteRasterFont(data)}, {"Note.png", png}});
        WriteNative("Font.dat", std::string(archive.begin(), archive.end()));
        ForgetArchives();

        auto definition = std::make_unique<CFontDefinition>();
        definition->isCustom = true;
        definition->file = CPath("Font\\Title.rfn");
        auto note = std::make_unique<CCharPicture>();
        note->code = 0x81F4;
        note->picture = CPath("Font\\Note.png");
        // With scaling on, the picture's height follows the text size, and its width and descent
        // shrink or grow with it.
        note->scale = true;
        note->descent = 8;
        ASSERT_TRUE(definition->AddCharPicture(std::move(note)));
        ASSERT_TRUE(CFontManager::Get().Add("Title", std::move(definition)));
        CFontManager::Get().SetLoaded(true);
    }
    void TearDown() override {
        ClearFontDefinitions();
        ClearRasterFonts();
        CGlyphCache::Get().Clear();
        ForgetArchives();
        CTempFolderTest::TearDown();
    }
    // Shadow and rim colours stay at their default of 0, so a style from here draws the bare glyph
    // in opaque red.
    static CTextStyle Style(int size) {
        CTextStyle style;
        style.face = "Title";
        style.size = size;
        style.color = 0xFFFF0000u;
        return style;
    }
};

} // namespace

TEST_F(CustomFace, PicturesAndRasterGlyphs) {
    // The uncached round comes first; the cached one must then give the same numbers and pixels.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        CFont font(604, cached);
        CGlyphMetrics m;
        // A picture 40 high drawn at size 20 is half its stored width.
        font.GetGlyphMetrics(Style(20), "\x81\xF4", true, m);
        EXPECT_EQ(m.glyphWidth, 5);
        EXPECT_EQ(m.glyphHeight, 20);
        // The descent of 8 is scaled by 20 / 40 to 4, and the ascent takes the other 16 of the 20
        // rows.
        EXPECT_EQ(m.descent, 4);
        EXPECT_EQ(m.ascent, 16);
        font.GetGlyphMetrics(Style(24), "\x82\xA0", true, m);
        EXPECT_EQ(m.glyphWidth, 24);
        EXPECT_EQ(m.ascent, 18);
        font.GetGlyphMetrics(Style(12), "A", true, m); // scaled from the 24-pixel glyphs
        EXPECT_EQ(m.glyphWidth, 6);

        // Without rim or shadow the cell is not cleared first.
        CImage dest;
        ASSERT_EQ(dest.CreateFilled(40, 40, 0x12345678u), 0);
        // The cell is 14 columns wide but the glyph only 12, so column 13 shows whether the
        // background survives.
        font.DrawGlyph4x(dest, "A", CIntRect{0, 0, 14, 24}, Style(24), true);
        EXPECT_EQ(dest.GetRow(0)[0], 0xFFFF0000u);
        EXPECT_EQ(dest.GetRow(0)[13], 0x12345678u); // beyond the glyph's 12 columns
        // With a rim, the cell starts cleared and the rim lies around the glyph.
        CTextStyle rimmed = Style(24);
        rimmed.rim = 0xFF0000FFu;
        font.GetGlyphMetrics(rimmed, "A", true, m);
        // The 12 glyph columns plus a rim of the default thickness 1 on both sides make 14.
        EXPECT_EQ(m.cellWidth, 14);
        font.DrawGlyphPlain(dest, "A", CIntRect{0, 0, m.cellWidth, m.cellHeight}, rimmed, true);
        // The rim shifts the glyph by one pixel each way: it covers columns 1 to 12, and columns 0
        // and 13 belong to the rim.
        EXPECT_EQ(dest.GetRow(1)[1], 0xFFFF0000u);
        EXPECT_EQ(dest.GetRow(1)[0], 0xFF0000FFu);
        EXPECT_EQ(dest.GetRow(1)[13], 0xFF0000FFu);

        CImage note;
        ASSERT_EQ(note.Create(20, 40), 0);
        font.DrawGlyph2x(note, "\x81\xF4", CIntRect{0, 0, 5, 20}, Style(20), true);
        // Only the colour is compared, with alpha masked off. Column 2 lies inside the
        // 5-pixel-wide scaled picture, column 6 outside it.
        EXPECT_EQ(note.GetRow(10)[2] & 0x00FFFFFFu, 0x00FF00u);
        EXPECT_EQ(note.GetRow(10)[6], 0u);
    }
    // SetUp emptied the cache, so whatever it holds now was put there by the calls above.
    EXPECT_GT(CGlyphCache::Get().GetCount(), 0u);
}
