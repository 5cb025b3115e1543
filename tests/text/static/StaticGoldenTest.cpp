// A log page scrolled through a window: frame checksums on every pixel path,
// and the dirty frames against a full redraw.
#include "text/static/StaticTextTestSupport.h"

#include "graphics/pixel/PixelPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {
#include "text/static/StaticGolden.inc"

// Thirty lines with a heading in a rim, ruby, colours and a wrapped line;
// the page scrolls up 40 pixels a frame, then one entry more is added.
std::vector<uint32_t> RunLog(CImage* last = nullptr) {
    CStaticTestHost host(320, 200);
    CDecorStaticText* decor = NewStatic(300);
    decor->styles[0].color = 0xFFE0E0E0u;
    decor->styles[1] = decor->styles[0];
    decor->styles[1].size = 22;
    decor->styles[1].rim = 0xFF204080u;
    decor->styles[1].rim_thick = 2;
    decor->SetPosition(10, 10);
    AddStatic(host.Root(), "log", decor);
    uint32_t id = decor->AddTextEntry(0, 12, "航海(こうかい)日誌", nullptr, 1, 0, 300, 0);
    for (int i = 1; i <= 30; ++i) {
        std::string words = "星の海を進む。";
        if (i % 5 == 0) words = "<FONT color=#80C0FFFF>灯台</FONT>の<RUBY text='ひかり'>光</RUBY>が見えた。";
        if (i % 7 == 0) words = "風が強く、帆を畳んで朝を待つ。長い夜の記録は次の行へ続く。";
        // Each entry starts below the one before, wrapped lines included.
        id = decor->AddTextEntry(0, decor->GetEntryRect(id).bottom + 10,
                                 "<FONT color=#FFD060FF>" + std::to_string(i) + ".</FONT> " + words, nullptr, 0, i,
                                 300, 0);
    }
    std::vector<uint32_t> sums;
    for (int frame = 0; frame < 12; ++frame) {
        host.RunFrame(16);
        sums.push_back(host.Checksum());
        decor->SetPosition(10, 10 - 40 * (frame + 1));
    }
    decor->AddTextEntry(0, decor->GetBounds().bottom + 10, "<FONT color=red>追記</FONT>", nullptr, 0, 99, 300, 0);
    decor->SetPosition(10, 190 - decor->GetBounds().bottom);
    host.RunFrame(16);
    sums.push_back(host.Checksum());
    CImage full;
    host.RenderFull(full);
    const CImage& shown = host.Picture();
    for (int y = 0; y < full.GetHeight(); ++y) {
        for (int x = 0; x < full.GetWidth(); ++x) {
            if (full.GetRow(y)[x] != shown.GetRow(y)[x]) {
                ADD_FAILURE() << "pixel " << x << "," << y << " differs from a full redraw";
                return sums;
            }
        }
    }
    if (last) (void)last->CopyFrom(shown);
    return sums;
}
} // namespace

TEST(StaticGolden, AScrolledLogOnEveryPixelPath) {
    const VectorLevel best = GetBestVectorLevel();
    ForceVectorLevel(VectorLevel::Scalar);
    CImage last;
    const std::vector<uint32_t> plain = RunLog(&last);
    // For a look at the page: QM_STATIC_LOG_PPM=/some/file.ppm.
    if (const char* out = std::getenv("QM_STATIC_LOG_PPM")) {
        std::ofstream file(out, std::ios::binary);
        file << "P6\n" << last.GetWidth() << " " << last.GetHeight() << "\n255\n";
        for (int y = 0; y < last.GetHeight(); ++y)
            for (int x = 0; x < last.GetWidth(); ++x) {
                const uint32_t p = last.GetRow(y)[x];
                const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
                file.write(rgb, 3);
            }
    }
    for (VectorLevel level : {VectorLevel::Sse2, VectorLevel::Avx2}) {
        if (level > best) continue;
        ForceVectorLevel(level);
        EXPECT_EQ(RunLog(), plain) << static_cast<int>(level);
    }
    ForceVectorLevel(best);
    const std::vector<uint32_t> golden(std::begin(kStaticLogGolden), std::end(kStaticLogGolden));
    if (golden != plain) {
        for (uint32_t sum : plain) std::printf("0x%08Xu, ", sum);
        std::printf("\n");
    }
    EXPECT_EQ(plain, golden);
}
