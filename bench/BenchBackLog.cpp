// BM_BackLogOpen: a 5,000-entry story log to the backlog's first frame: the
// column filled from the entries as they were measured when the story added
// them, then the lines in view (the end of the log) laid out and drawn.
// The peer lays out and draws the same text once with plain FreeType (size
// 20, advances, breaks at 460 pixels, blended into a page). Only the shown
// entries are laid out, so ours should stay far below the peer.
#include "core/Rect.h"
#include "game/campaign/CBackLog.h"
#include "game/scenes/gallery/BackLogLayout.h"
#include "game/scenes/gallery/CBackLogScene.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"
#include "text/static/CDecorStaticText.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 5000;
constexpr int kScreenWidth = 1280, kScreenHeight = 720;

// Sentences of 20 to 60 characters, each two bytes.
std::string Sentence(int n) {
    const std::string sample = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
                               "何でも薄暗いじめじめした所で、ニャーニャー泣いていた事だけは記憶している。";
    const size_t characters = 20 + static_cast<size_t>(n * 7 % 41);
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += sample.substr((static_cast<size_t>(n) * 6 + i * 2) % sample.size(), 2);
    return text;
}

// Messages of three speakers (plates by name), a border every fifty entries.
const CBackLog& SampleLog() {
    static const CBackLog log = [] {
        CBackLog built;
        CBackLogLayoutMeasure measure;
        static const char* const kNames[] = {"旅人", "語り", "None"};
        for (int i = 0; i < kEntries; ++i) {
            if (i % 50 == 49) {
                (void)built.AddBorder(measure);
                continue;
            }
            const std::vector<std::string> voices{"None"};
            built.AddEntry(measure, {"X"}, kNames[(i / 3) % 3], Sentence(i), &voices);
        }
        return built;
    }();
    return log;
}

void BackLogOpenOurs(benchmark::State& state) {
    const CBackLog& log = SampleLog();
    CImage frame;
    if (frame.Create(kScreenWidth, kScreenHeight) != 0) return state.SkipWithError("no frame");
    for (auto _ : state) {
        std::unique_ptr<CDecorStaticText> text(MakeBackLogText());
        std::map<int32_t, uint32_t> items;
        const int32_t column = FillBackLogColumn(text.get(), &log, items);
        // The view opens at the end: the last screen of the column.
        const int32_t top = std::max(column - kScreenHeight, 0);
        text->PrepareVisible(CIntRect{0, top, kScreenWidth, top + kScreenHeight});
        frame.FillRect(0);
        CTransformBlock view(0.0, -static_cast<double>(top));
        text->DrawSelf(frame, view.GetDrawState(), CIntRect{0, 0, kScreenWidth, kScreenHeight}, 1);
        benchmark::DoNotOptimize(frame.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

uint32_t BlendOver(uint32_t d, uint32_t colour, uint32_t k) {
    const uint32_t inv = 255 - k;
    uint32_t out = (k + ((d >> 24) * inv) / 255) << 24;
    for (int s = 0; s <= 16; s += 8) out |= ((((colour >> s) & 255) * k + ((d >> s) & 255) * inv) / 255) << s;
    return out;
}

void BackLogOpenFreeType(benchmark::State& state) {
    CPlatformFontRequest request;
    request.face = "G";
    auto platform = CPlatformFont::Get(request);
    if (!platform) return state.SkipWithError("no face");
    std::vector<char32_t> chars;
    for (const CBackLogEntry& entry : SampleLog().entries) {
        for (size_t i = 0; i + 1 < entry.text.size(); i += 2) {
            chars.push_back(PlatformCp932ToUnicode(static_cast<uint16_t>(
                (static_cast<unsigned char>(entry.text[i]) << 8) | static_cast<unsigned char>(entry.text[i + 1]))));
        }
        chars.push_back(U'\n');
    }
    constexpr int kWidth = 460, kSize = 20, kLine = 28;
    // A page of the whole column's width and height is not needed: the
    // lines wrap round a screen-high page, so every glyph is still drawn.
    std::vector<uint32_t> page(static_cast<size_t>(kWidth) * kScreenHeight);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, platform->GetFilePath().c_str(), 0, &face);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    FT_Size_RequestRec size{};
    size.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    size.height = std::lround(kSize * 64.0 * face->units_per_EM / (os2->usWinAscent + os2->usWinDescent));
    FT_Request_Size(face, &size);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    for (auto _ : state) {
        std::fill(page.begin(), page.end(), 0);
        int x = 0, y = 0;
        for (char32_t ch : chars) {
            if (ch == U'\n') {
                x = 0;
                y = (y + kLine) % (kScreenHeight - kLine);
                continue;
            }
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            const int advance = static_cast<int>((g->advance.x + 32) >> 6);
            if (x + advance > kWidth) {
                x = 0;
                y = (y + kLine) % (kScreenHeight - kLine);
            }
            const FT_Bitmap& b = g->bitmap;
            for (unsigned r = 0; r < b.rows; ++r) {
                const int py = y + ascent - g->bitmap_top + static_cast<int>(r);
                if (py < 0 || py >= kScreenHeight) continue;
                for (unsigned c = 0; c < b.width; ++c) {
                    const int px = x + g->bitmap_left + static_cast<int>(c);
                    const uint8_t k = b.buffer[r * b.pitch + c];
                    if (k && px >= 0 && px < kWidth) {
                        uint32_t& d = page[static_cast<size_t>(py) * kWidth + px];
                        d = BlendOver(d, 0xFF000000u, k);
                    }
                }
            }
            x += advance;
        }
        benchmark::DoNotOptimize(page.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

BENCHMARK(BackLogOpenOurs)->Name("BM_BackLogOpen/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BackLogOpenFreeType)->Name("BM_BackLogOpen/freetype")->Unit(benchmark::kMillisecond);
