// A font keeps a bounded number of bytes of set glyphs: kanji at the largest
// heights are megabytes each, and a text of them used to keep them all.
#include "platform/PlatformGlyphs.h"
#include "support/BoundedCost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PlatformGlyphBound, HugeKanjiAreNotAllKept) {
    CPlatformFontRequest request;
    request.face = "G";
    request.height = 2500;
    auto font = CPlatformFont::Get(request);
    if (!font) GTEST_SKIP() << "no Japanese face installed";
    // Fourteen kanji, two bytes each: 0x889F onwards.
    std::vector<std::string> kanji;
    for (int i = 0; i < 14; ++i) kanji.push_back(std::string{'\x88', static_cast<char>(0x9F + i)});
    ExpectBoundedCost("fourteen 2,500-pixel kanji", [&] {
        const int first = font->MeasureLine(kanji[0]);
        std::vector<uint32_t> pixels(64 * 64);
        for (const std::string& k : kanji) {
            if (font->MeasureLine(k) <= 0) return 1;
            font->DrawLine(k, 0xFF000000u, pixels.data(), 64, 64, 64, 0, 0);
        }
        // Set again when dropped: the same measure.
        return font->MeasureLine(kanji[0]) == first ? 0 : 2;
    });
}

} // namespace
