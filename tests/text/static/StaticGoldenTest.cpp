// A log page scrolled through a window: frame checksums on every pixel path,
// and the dirty frames against a full redraw.
#include "text/static/StaticTextTestSupport.h"

#include "support/DirtySceneCheck.h"
#include "support/EveryVectorLevel.h"
#include "support/RecordedChecksums.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>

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
    EXPECT_TRUE(MatchesFullRedraw(host));
    if (last) (void)last->CopyFrom(host.Picture());
    return sums;
}
} // namespace

TEST(StaticGolden, AScrolledLogOnEveryPixelPath) {
    CImage last;
    bool first = true;
    // The plain run also keeps its last frame.
    const std::vector<uint32_t> plain = RunOnEveryLevel([&] { return RunLog(std::exchange(first, false) ? &last : nullptr); });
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
    ExpectRecordedChecksums(plain, kStaticLogGolden);
}
