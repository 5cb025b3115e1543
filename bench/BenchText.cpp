// A 2,000-character CP932 page (kanji, kana, punctuation) set in a
// 1,000-pixel column at size 24: ours measures every glyph and draws it at
// glyph quality 3 (4 × 4 supersampled) with a rim; the peer sets the same
// characters with plain FreeType (anti-aliased, advances, breaks at 1,000
// pixels, blended into the page, no shaping). Cold runs start from empty
// caches (ours: the glyph layer's fonts; FreeType: a new library and face),
// warm runs reuse them.
#include "core/Rect.h"
#include "core/SjisString.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CTextStyle.h"
#include "text/decor/CDecorText.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kSize = 24;
constexpr int kLineHeight = 28;
constexpr int kCharacters = 2000;

// CP932 characters of the page, each one or two bytes.
std::vector<std::string> PageCharacters() {
    const std::string sample = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
                               "何でも薄暗いじめじめした所で、ニャーニャー泣いていた事だけは記憶している。";
    std::vector<std::string> chars;
    for (size_t i = 0; chars.size() < kCharacters; i = (i + 2) % sample.size()) chars.push_back(sample.substr(i, 2));
    return chars;
}

int PageHeight() {
    return (kCharacters * kSize / kWidth + 4) * kLineHeight;
}

void OursPage(benchmark::State& state, bool cold) {
    const std::vector<std::string> chars = PageCharacters();
    CTextStyle style;
    style.face = "M";
    style.size = kSize;
    style.color = 0xFF202020u;
    style.rim = 0xFFFFFFFFu;
    CFont font(604, false);
    CImage page;
    if (page.Create(kWidth, PageHeight()) != 0) return state.SkipWithError("no page");
    for (auto _ : state) {
        if (cold) CPlatformFont::ClearCache();
        page.FillRect(0);
        int x = 0, y = 0;
        for (const std::string& c : chars) {
            CGlyphMetrics m;
            font.GetGlyphMetrics(style, c, true, m);
            if (x + m.cellWidth > kWidth) {
                x = 0;
                y += kLineHeight;
            }
            font.DrawGlyph4x(page, c, CIntRect{x, y, x + m.cellWidth, y + m.cellHeight}, style, true);
            x += m.cellWidth;
        }
        benchmark::DoNotOptimize(page.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The same page as marked-up text in a 1,000-pixel Text decor: parsed, laid
// out (ruby over the first kanji of every sentence) and rendered whole into
// its text image at quality 3 with a rim.
void DecorPage(benchmark::State& state, bool cold) {
    std::string markup;
    int sentence = 0;
    for (const std::string& c : PageCharacters()) {
        const bool kanji = static_cast<unsigned char>(c[0]) >= 0x88;
        if (kanji && sentence++ % 12 == 0) {
            markup += "(" + c + "/" + "かん)";
        } else {
            markup += c == "。" || c == "、" ? "&" + c : c;
        }
    }
    for (auto _ : state) {
        if (cold) CPlatformFont::ClearCache();
        CDecorText decor(0, 0, 0, kWidth, 0, markup);
        decor.glyphQuality = 3;
        decor.baseStyle.face = "M";
        decor.baseStyle.size = kSize;
        decor.baseStyle.color = 0xFF202020u;
        decor.baseStyle.rim = 0xFFFFFFFFu;
        decor.Layout();
        decor.RenderAll();
        benchmark::DoNotOptimize(decor.GetTextImage().GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The page as a message window receives it: `characters` characters in
// appends of 100 to a 1,000-pixel DynamicText with forbidden-character
// lists, ruby over the first kanji of every twelfth sentence and a rim at
// quality 3, every glyph picture rendered by its append. Twice the page
// length costs twice the time when nothing is laid out again.
void AppendPage(benchmark::State& state, int characters) {
    std::vector<std::string> units;
    int sentence = 0;
    const std::vector<std::string> page = PageCharacters();
    for (int n = 0; n < characters; ++n) {
        const std::string& c = page[static_cast<size_t>(n) % page.size()];
        const bool kanji = static_cast<unsigned char>(c[0]) >= 0x88;
        if (kanji && sentence++ % 12 == 0) {
            units.push_back("(" + c + "/" + "かん)");
        } else {
            units.push_back(c == "。" || c == "、" ? "&" + c : c);
        }
    }
    std::vector<std::string> appends;
    for (size_t i = 0; i < units.size(); i += 100) {
        std::string markup;
        for (size_t k = i; k < std::min(units.size(), i + 100); ++k) markup += units[k];
        appends.push_back(markup);
    }
    for (auto _ : state) {
        CDecorDynamicText decor(0, 0, 0, kWidth, 0);
        decor.glyphQuality = 3;
        decor.baseStyle.face = "M";
        decor.baseStyle.size = kSize;
        decor.baseStyle.color = 0xFF202020u;
        decor.baseStyle.rim = 0xFFFFFFFFu;
        decor.forbidHeadMode = 3;
        SjisSplitChars("、。」ー", decor.forbidHead);
        SjisSplitChars("「", decor.forbidTail);
        decor.Activate();
        for (const std::string& markup : appends) decor.AppendMarkup(markup, std::string());
        benchmark::DoNotOptimize(decor.GetTokens().data());
    }
    state.SetItemsProcessed(state.iterations() * characters);
}

uint32_t BlendOver(uint32_t d, uint32_t colour, uint32_t k) {
    const uint32_t inv = 255 - k;
    uint32_t out = (k + ((d >> 24) * inv) / 255) << 24;
    for (int s = 0; s <= 16; s += 8) out |= ((((colour >> s) & 255) * k + ((d >> s) & 255) * inv) / 255) << s;
    return out;
}

void FreeTypePage(benchmark::State& state, bool cold) {
    CPlatformFontRequest request;
    request.face = "M";
    auto platform = CPlatformFont::Get(request);
    if (!platform) return state.SkipWithError("no face");
    const std::string file = platform->GetFilePath();
    std::vector<char32_t> chars;
    for (const std::string& c : PageCharacters())
        chars.push_back(PlatformCp932ToUnicode(static_cast<uint16_t>((static_cast<unsigned char>(c[0]) << 8) |
                                                                     static_cast<unsigned char>(c[1]))));
    std::vector<uint32_t> page(static_cast<size_t>(kWidth) * PageHeight());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    auto open = [&] {
        FT_Init_FreeType(&library);
        FT_New_Face(library, file.c_str(), 0, &face);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        FT_Size_RequestRec size{};
        size.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        size.height = std::lround(kSize * 64.0 * face->units_per_EM / (os2->usWinAscent + os2->usWinDescent));
        FT_Request_Size(face, &size);
    };
    auto close = [&] {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    };
    if (!cold) open();
    for (auto _ : state) {
        if (cold) open();
        std::fill(page.begin(), page.end(), 0);
        const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        int x = 0, y = 0;
        for (char32_t ch : chars) {
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            const int advance = static_cast<int>((g->advance.x + 32) >> 6);
            if (x + advance > kWidth) {
                x = 0;
                y += kLineHeight;
            }
            const FT_Bitmap& b = g->bitmap;
            for (unsigned r = 0; r < b.rows; ++r) {
                const int py = y + ascent - g->bitmap_top + static_cast<int>(r);
                if (py < 0 || py >= PageHeight()) continue;
                for (unsigned c = 0; c < b.width; ++c) {
                    const int px = x + g->bitmap_left + static_cast<int>(c);
                    const uint8_t k = b.buffer[r * b.pitch + c];
                    if (k && px >= 0 && px < kWidth) {
                        uint32_t& d = page[static_cast<size_t>(py) * kWidth + px];
                        d = BlendOver(d, 0xFF202020u, k);
                    }
                }
            }
            x += advance;
        }
        benchmark::DoNotOptimize(page.data());
        if (cold) close();
    }
    if (!cold) close();
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

} // namespace

BENCHMARK_CAPTURE(OursPage, warm, false)->Name("BM_TextPage/ours/warm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreeTypePage, warm, false)->Name("BM_TextPage/freetype/warm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecorPage, warm, false)->Name("BM_TextPage/ours_decor/warm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecorPage, cold, true)->Name("BM_TextPage/ours_decor/cold")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursPage, cold, true)->Name("BM_TextPage/ours/cold")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreeTypePage, cold, true)->Name("BM_TextPage/freetype/cold")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(AppendPage, page, kCharacters)->Name("BM_AppendPage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppendPage, five_pages, 5 * kCharacters)
    ->Name("BM_AppendPage/ours/10000")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
