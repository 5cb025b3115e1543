/*
 * Turns an installed outline face into raster font data, writes that out and parses it back, then
 * checks metrics and drawn pixels through the reader. Each pairing of proportional or fixed
 * spacing with 1 or 4 bits makes the whole round trip.
 */
#include "RastFontBuilder.h"

#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"
#include "graphics/text/CRasterFont.h"

#include <gtest/gtest.h>

namespace {

std::string InstalledFace() {
    CPlatformFontRequest request;
    request.face = "G";
    auto font = CPlatformFont::Get(request);
    return font ? font->GetFilePath() : std::string();
}

} // namespace

TEST(RastFontBuilder, WritesAReadableFontFromAnOutlineFace) {
    const std::string file = InstalledFace();
    if (file.empty()) GTEST_SKIP() << "no Japanese face installed";
    for (bool proportional : {true, false}) {
        for (int bits : {1, 4}) {
            SCOPED_TRACE(testing::Message() << proportional << " " << bits);
            CRasterFontData data;
            // The literal is split after \xA0 because a hex escape would swallow the following "A"
            // as another digit. The byte pairs are the Shift-JIS codes 0x82A0 and 0x8ABF looked up
            // below.
            ASSERT_TRUE(BuildRasterFont(file, {24, 32}, "\x82\xA0" "Ai\x8A\xBF", bits, proportional, data));
            CRasterFont font;
            ASSERT_EQ(font.Parse(WriteRasterFont(data)), 0);
            ASSERT_EQ(font.GetSizes().size(), 2u);
            int w = 0, a = 0, d = 0;
            ASSERT_EQ(font.GetMetrics(24, 0x82A0, w, a, d), 0);
            EXPECT_NEAR(w, 24, 2);
            EXPECT_EQ(a + d, 24);
            ASSERT_EQ(font.GetMetrics(24, 'i', w, a, d), 0);
            EXPECT_LT(w, 14);
            CImage dest;
            ASSERT_EQ(dest.Create(40, 40), 0);
            ASSERT_EQ(font.Draw(dest, 0, 0, 0xFFFFFFFFu, 24, 0x8ABF), 0);
            int set = 0, partial = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 40; ++x) {
                    const uint32_t alpha = dest.GetRow(y)[x] >> 24;
                    set += alpha != 0;
                    partial += alpha != 0 && alpha != 255;
                }
            EXPECT_GT(set, 60);
            // One bit leaves only alpha 0 or 255; four bits must yield some values between.
            EXPECT_EQ(partial > 0, bits == 4);
            EXPECT_EQ(font.GetMetrics(24, 0x82A2, w, a, d) == 2, proportional); // not written
        }
    }
}
