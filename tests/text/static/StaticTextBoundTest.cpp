// A StaticText keeps a bounded number of bytes of styled glyph pictures:
// huge underlined characters in many colours are dropped least recently
// used first, and drawn again, the same, when they show once more.
#include "text/static/StaticTextTestSupport.h"

#include "support/BoundedCost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 32 pictures of 400 x 400 pixels hold 20 MB, more than the bound.
constexpr int kEntries = 32;
constexpr int kSize = 400;
// Entries far enough apart that each frame shows one of them.
constexpr int kStep = 2000;

TEST(StaticTextBound, HugeStyledGlyphsInManyColoursStayWithinTheBound) {
    CStaticTestHost host(320, 200);
    CDecorStaticText* decor = NewStatic(1000);
    for (int i = 0; i < kEntries; ++i) {
        CFontStyle& style = decor->styles[i];
        style.face = "G";
        style.size = kSize;
        style.color = 0xFF000000u | static_cast<uint32_t>(i * 3 + 1);
        style.under = true;
    }
    AddStatic(host.Root(), "log", decor);
    for (int i = 0; i < kEntries; ++i) decor->AddTextEntry(0, i * kStep, "一", nullptr, i, 0, 0, 0);
    const auto show = [&](int i) {
        decor->SetPosition(0, -i * kStep);
        host.RunFrame(16);
    };
    show(0);
    CImage first;
    ASSERT_EQ(first.CopyFrom(host.Picture()), 0);
    ASSERT_GT(decor->GetStyledGlyphBytes(), size_t{0});
    ExpectBoundedCost(std::to_string(kEntries) + " colours of an underlined " + std::to_string(kSize) + "-pixel glyph", [&] {
        for (int i = 1; i < kEntries; ++i) {
            show(i);
            if (decor->GetStyledGlyphBytes() > CDecorStaticText::kMaxStyledGlyphBytes) return 1;
        }
        // The first colour, long dropped, comes back the same.
        show(0);
        return std::memcmp(host.Picture().GetPixels(), first.GetPixels(), first.GetByteSize()) == 0 ? 0 : 2;
    // Each picture is drawn at four times its size and reduced: the time
    // is the drawing asked for, a third of a second a glyph under the
    // sanitizers.
    }, kBoundedGrowthBytes, 3.0);
}

} // namespace
