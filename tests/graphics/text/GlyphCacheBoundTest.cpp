// The shared glyph cache holds a bounded number of bytes: huge glyphs in
// many colours are dropped least recently used first and drawn again, the
// same, when asked for anew.
#include "core/ArchiveReader.h"
#include "core/Rect.h"
#include "graphics/image/CImage.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CGlyphCache.h"
#include "graphics/text/CRasterFont.h"
#include "graphics/text/CTextStyle.h"
#include "graphics/text/RasterFontWriter.h"

#include "ArchivePacker.h"
#include "core/TempFolder.h"
#include "support/BoundedCost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A Custom face "Big" over a raster font whose one glyph, あ, is scaled to
// whatever size is asked.
class GlyphCacheBound : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ClearFontDefinitions();
        ClearRasterFonts();
        CGlyphCache::Get().Clear();
        CRasterFontData data;
        data.proportional = true;
        data.bitsPerPixel = 4;
        CRasterSizeData entry;
        entry.size = 24;
        for (CRasterMetricBlock& m : entry.blocks) {
            m.ascent = 18;
            m.descent = 6;
            m.ascentRatio = 0.75f;
            m.descentRatio = 0.25f;
        }
        CRasterGlyphData glyph;
        glyph.code = 0x82A0;
        glyph.width = 24;
        glyph.ratio = 1.0f;
        for (int i = 0; i < 24 * 24; ++i) glyph.coverage.push_back(static_cast<uint8_t>(i % 24 < 12 ? 255 : i % 7 * 36));
        entry.glyphs.push_back(glyph);
        data.sizes.push_back(entry);
        const std::vector<uint8_t> archive = BuildArchive("Font.dat", {{"Big.rfn", WriteRasterFont(data)}});
        WriteNative("Font.dat", std::string(archive.begin(), archive.end()));
        ForgetArchives();
        auto definition = std::make_unique<CFontDefinition>();
        definition->isCustom = true;
        definition->file = CPath("Font\\Big.rfn");
        ASSERT_TRUE(CFontManager::Get().Add("Big", std::move(definition)));
        CFontManager::Get().SetLoaded(true);
    }
    void TearDown() override {
        ClearFontDefinitions();
        ClearRasterFonts();
        CGlyphCache::Get().Clear();
        ForgetArchives();
        CTempFolderTest::TearDown();
    }
    static CTextStyle Style(int size, uint32_t colour) {
        CTextStyle style;
        style.face = "Big";
        style.size = size;
        style.color = colour;
        return style;
    }
};

constexpr int kSize = 700;

TEST_F(GlyphCacheBound, HugeGlyphsInManyColoursStayWithinTheBound) {
    const CFont font(604, true);
    CImage first, dest;
    ASSERT_EQ(first.CreateFilled(kSize, kSize, 0), 0);
    ASSERT_EQ(dest.CreateFilled(kSize, kSize, 0), 0);
    const CIntRect cell{0, 0, kSize, kSize};
    font.DrawGlyph4x(first, "\x82\xA0", cell, Style(kSize, 0xFF000001u), true);
    ExpectBoundedCost("60 colours of a 700-pixel glyph", [&] {
        for (uint32_t colour = 0xFF000002u; colour < 0xFF000002u + 60; ++colour) {
            font.DrawGlyph4x(dest, "\x82\xA0", cell, Style(kSize, colour), true);
            if (CGlyphCache::Get().GetBytes() > CGlyphCache::kMaxBytes) return 1;
        }
        // The first colour, long dropped, comes back the same.
        dest.FillRect(0);
        font.DrawGlyph4x(dest, "\x82\xA0", cell, Style(kSize, 0xFF000001u), true);
        return std::memcmp(dest.GetPixels(), first.GetPixels(), first.GetByteSize()) == 0 ? 0 : 2;
        // Drawing 60 glyphs of half a million pixels each at four samples a
        // pixel is the work asked for, whatever the cache keeps.
    }, kBoundedGrowthBytes, 4 * kBoundedCpuSeconds);
}

// Within the bound nothing is dropped: every glyph is drawn once.
TEST_F(GlyphCacheBound, SmallGlyphsAreKept) {
    const CFont font(604, true);
    CImage dest;
    ASSERT_EQ(dest.CreateFilled(32, 32, 0), 0);
    for (uint32_t colour = 0; colour < 500; ++colour)
        font.DrawGlyph4x(dest, "\x82\xA0", CIntRect{0, 0, 32, 32}, Style(32, 0xFF000000u + colour), true);
    EXPECT_EQ(CGlyphCache::Get().GetCount(), 500u);
    EXPECT_LE(CGlyphCache::Get().GetBytes(), CGlyphCache::kMaxBytes);
}

} // namespace
