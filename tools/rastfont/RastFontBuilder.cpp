/*
 * Rasterises one font file into a bitmap font at several pixel sizes. The character list is split
 * once into unique codes; then for each size the font is opened at four times the height, its
 * metrics are scaled back down, and each character is drawn large and averaged to 8-bit coverage.
 * Output settings and size metrics are filled in before the glyphs, because the stored glyph width
 * is worked out from them.
 */
#include "RastFontBuilder.h"

#include "platform/PlatformGlyphs.h"
#include "platform/PlatformText.h"

#include <algorithm>
#include <set>

namespace {

// Bytes 0x82 0xA0 become one entry with code 0x82A0; a lead byte that ends the string is kept as a
// single-byte code.
std::vector<std::pair<int, std::string>> Characters(const std::string& cp932) {
    std::set<int> seen;
    std::vector<std::pair<int, std::string>> out;
    for (size_t i = 0; i < cp932.size(); ++i) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        std::string text(1, cp932[i]);
        int code = lead;
        if (IsSjisLeadByte(lead) && i + 1 < cp932.size()) {
            text += cp932[i + 1];
            code = (lead << 8) | static_cast<unsigned char>(cp932[i + 1]);
            ++i;
        }
        // Control codes such as line breaks are dropped, and a repeated character keeps its first
        // position.
        if (code < 0x20 || !seen.insert(code).second) continue;
        out.emplace_back(code, text);
    }
    return out;
}

// Coverage of `text` in a w × size box, pen at the box's left edge.
std::vector<uint8_t> Coverage(const CPlatformFont& big, const std::string& text, int w, int size) {
    const int W = 4 * w;
    const int H = 4 * size;
    std::vector<uint32_t> samples(static_cast<size_t>(W) * H, 0);
    big.DrawLine(text, 1, samples.data(), W, H, W, 0, 0);
    std::vector<uint8_t> coverage(static_cast<size_t>(w) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < w; ++x) {
            int n = 0;
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx) n += samples[static_cast<size_t>(4 * y + dy) * W + 4 * x + dx] != 0;
            // Of 16 samples, 8 inked give 127 and all 16 give 255.
            coverage[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::min(255, n * 255 / 16));
        }
    return coverage;
}

} // namespace

bool BuildRasterFont(const std::string& fontFile, const std::vector<int>& sizes, const std::string& cp932Chars,
                     int bitsPerPixel, bool proportional, CRasterFontData& out) {
    // Cleared first, so a false return leaves just the sizes finished before the failure.
    out = CRasterFontData();
    out.proportional = proportional;
    out.bitsPerPixel = static_cast<uint8_t>(bitsPerPixel);
    const auto characters = Characters(cp932Chars);
    for (int size : sizes) {
        if (size <= 0 || size > 1024) return false;
        CPlatformFontRequest request;
        request.file = fontFile;
        request.height = 4 * size;
        auto big = CPlatformFont::Get(request);
        if (!big) return false;
        const CPlatformFontMetrics& m = big->GetMetrics();
        // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
        if (out.strings[0].empty()) out.strings[0] = Utf8ToCp932(fontFile.substr(fontFile.find_last_of('/') + 1));
        CRasterSizeData entry;
        entry.size = static_cast<uint32_t>(size);
        // Rounds to nearest: 57 becomes 14. Descent takes the remainder, so both add up to the
        // size.
        const int ascent = (m.ascent + 2) / 4;
        for (CRasterMetricBlock& block : entry.blocks) {
            block.singleWidth = static_cast<uint16_t>((size + 1) / 2);
            block.doubleWidth = static_cast<uint16_t>(size);
            block.ascent = static_cast<uint16_t>(ascent);
            block.descent = static_cast<uint16_t>(size - ascent);
            block.singleRatio = static_cast<float>(block.singleWidth) / static_cast<float>(size);
            block.ascentRatio = static_cast<float>(ascent) / static_cast<float>(size);
            block.descentRatio = static_cast<float>(size - ascent) / static_cast<float>(size);
        }
        for (const auto& [code, text] : characters) {
            CRasterGlyphData glyph;
            glyph.code = code;
            if (proportional) {
                glyph.width = static_cast<uint16_t>(std::max(1, (big->MeasureLine(text) + 2) / 4));
                glyph.ratio = static_cast<float>(glyph.width) / static_cast<float>(size);
            }
            const int w = StoredGlyphWidth(out, entry, glyph);
            // The width stored must match the row length of the coverage made next.
            glyph.width = static_cast<uint16_t>(w);
            glyph.coverage = Coverage(*big, text, w, size);
            entry.glyphs.push_back(std::move(glyph));
        }
        out.sizes.push_back(std::move(entry));
    }
    return true;
}
