// A page of marked-up text (sizes, a rim, ruby, colours, wrapped lines)
// redraws in full without a trip to the heap once its glyphs are cached.
#include "text/static/StaticTextTestSupport.h"

#include "support/CountingNew.h"
#include "support/EveryVectorLevel.h"

#include <gtest/gtest.h>

TEST(StaticAllocations, RedrawOfAWarmPageTakesNothingFromTheHeap) {
    OnEveryLevel([] {
        CStaticTestHost host(320, 200);
        CDecorStaticText* decor = NewStatic(300);
        decor->styles[0].color = 0xFFE0E0E0u;
        decor->styles[1] = decor->styles[0];
        decor->styles[1].size = 22;
        decor->styles[1].rim = 0xFF204080u;
        decor->styles[1].rim_thick = 2;
        decor->SetPosition(10, 10);
        decor->SetScale(1.25, 1.25);
        AddStatic(host.Root(), "log", decor);
        uint32_t id = decor->AddTextEntry(0, 12, "航海(こうかい)日誌", nullptr, 1, 0, 300, 0);
        for (int i = 1; i <= 8; ++i) {
            std::string words = i % 2 ? "<FONT color=#80C0FFFF>灯台</FONT>の<RUBY text='ひかり'>光</RUBY>が見えた。"
                                      : "風が強く、帆を畳んで朝を待つ。長い夜の記録は次の行へ続く。";
            id = decor->AddTextEntry(0, decor->GetEntryRect(id).bottom + 10, words, nullptr, 0, i, 300, 0);
        }
        for (int frame = 0; frame < 3; ++frame) host.RunFrame(16);
        CImage out;
        host.RenderFull(out);
        EXPECT_EQ(CountAllocations([&] { host.RenderFull(out); }), 0);
    });
}
