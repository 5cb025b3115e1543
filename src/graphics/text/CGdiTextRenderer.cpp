/*
 * Turns a style and one character into font settings, then draws or measures the stored text with
 * a platform font opened from those settings. SetupForGlyph overwrites the text, face, height and
 * flags but leaves the colours and shadow offsets as the caller set them. Draw and the measuring
 * methods change none of this state, and each asks for the font anew, so a changed field takes
 * effect at the next call.
 */
#include "graphics/text/CGdiTextRenderer.h"

#include "core/SjisString.h"
#include "core/TextLines.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CTextStyle.h"

#include <algorithm>
#include <memory>
#include <vector>

// The platform's glyph layer knows these two names as the Japanese faces.
const char* const kGothicFace = "G";
const char* const kMinchoFace = "M";

namespace {

// 0x00BBGGRR to the pixel word 0x00RRGGBB.
uint32_t PixelOf(int32_t colorRef) {
    const auto c = static_cast<uint32_t>(colorRef);
    // Red and blue swap places and the top byte becomes 0: 0x00FF8040 gives 0x004080FF.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The height is a separate argument because GetExtent may measure at twice the renderer's own
// height.
std::shared_ptr<CPlatformFont> OpenFont(const CGdiTextRenderer& r, int32_t height) {
    CPlatformFontRequest request;
    request.face = CGdiTextRenderer::MapFace(r.face);
    request.height = height;
    request.weight = r.weight;
    request.italic = r.italic;
    request.underline = r.underline;
    request.strikeout = r.strikeout;
    return CPlatformFont::Get(request);
}

} // namespace

CGdiTextRenderer::CGdiTextRenderer(int32_t version_) : version(version_), face(MapFace(kGothicFace)) {}

std::string CGdiTextRenderer::MapFace(const std::string& name) {
    // The glyph layer resolves the aliases itself; they pass unchanged.
    return name;
}

void CGdiTextRenderer::SetupForGlyph(const CFontStyle& style, const std::string& glyphText, int scale,
                                     bool horizontal, bool& bold, int32_t& originX, int32_t& originY) {
    std::string name = style.face;
    // Only a system entry swaps in its own face; a raster font's name or an unknown name goes on
    // unchanged.
    if (const CFontDefinition* definition = FindFontDefinition(style.face); definition && !definition->isCustom)
        name = definition->face;
    height = style.size * scale;
    bold = style.bold;
    // The first byte picks the face, for "C" and for "G" itself. Shift-JIS lead bytes from 0x88 to
    // 0x9F and 0xE0 to 0xFC count as kanji and take "G" with the style's own bold. The rest,
    // including kana under 0x82 and 0x83, take "M" and are forced bold: "A" (0x41) ends up at
    // weight 700.
    if (name == "C" || name == MapFace(kGothicFace)) {
        const auto first = glyphText.empty() ? 0 : static_cast<unsigned char>(glyphText[0]);
        const bool kanji = (first >= 0x88 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
        if (kanji) {
            name = kGothicFace;
        } else {
            name = kMinchoFace;
            bold = true;
        }
    }
    if (horizontal) {
        originX = 0;
        originY = 0;
        escapement = 0;
    } else {
        // The prefix goes on after the face rule, whose comparisons expect the bare name.
        name = "@" + name;
        escapement = -900;
        // Vertical text extends leftwards from its x position, so it starts at the cell's right
        // edge: size 20 at scale 4 gives 80.
        originX = height;
        originY = 0;
    }
    lineHeight = height;
    weight = bold ? 700 : 400;
    italic = style.italic;
    underline = style.under;
    strikeout = style.strike;
    text = glyphText;
    face = MapFace(name);
}

void CGdiTextRenderer::Draw(CImage& target, int32_t x, int32_t y, const CPlatformGlyphOffset* offsets,
                            int offsetCount) const {
    if (text.empty() || !target.GetPixels()) return;
    const auto font = OpenFont(*this, height);
    if (!font) return;
    const std::vector<std::string> lines = SplitLines(text);
    auto pass = [&](int32_t colour, int32_t px, int32_t py, bool opaque) {
        const uint32_t pixel = PixelOf(colour);
        for (size_t k = 0; k < lines.size(); ++k) {
            // At most 255 bytes of a line are drawn.
            const std::string line = lines[k].substr(0, 255);
            const int32_t along = static_cast<int32_t>(k) * lineHeight;
            // Lines follow each other down the page, or leftwards for a
            // vertical face turned a quarter clockwise.
            const int32_t lx = font->IsVertical() ? px - along : px;
            const int32_t ly = font->IsVertical() ? py : py + along;
            // The background is filled at every offset before the line is drawn, so no later
            // rectangle can cover glyph pixels already set. Without offsets the loop still runs
            // once, at (0, 0).
            if (opaque) {
                const int advance = font->MeasureLine(line);
                const int h = font->GetMetrics().height;
                for (int k = 0; k < std::max(1, offsetCount); ++k) {
                    const int dx = offsets && offsetCount > 0 ? offsets[k].x : 0;
                    const int dy = offsets && offsetCount > 0 ? offsets[k].y : 0;
                    if (font->IsVertical()) target.FillRect(lx + dx - h, ly + dy, lx + dx, ly + dy + advance, PixelOf(backColor));
                    else target.FillRect(lx + dx, ly + dy, lx + dx + advance, ly + dy + h, PixelOf(backColor));
                }
            }
            font->DrawLine(line, pixel, target.GetPixels(), target.GetWidth(), target.GetHeight(),
                           target.GetWidth(), lx, ly, offsets, offsetCount);
        }
    };
    const bool shadowPass = shadowColor != kNone;
    if (shadowPass) pass(shadowColor, x + shadowX, y + shadowY, backColor != kNone);
    // The background belongs to whichever pass comes first. Filling it again here would wipe out
    // the shadow just drawn.
    if (textColor != kNone) pass(textColor, x, y, !shadowPass && backColor != kNone);
}

int CGdiTextRenderer::GetExtent(int32_t& width, int32_t& extentHeight) const {
    width = 0;
    extentHeight = 0;
    if (text.empty()) return 1;
    // The oldest scripts measured at twice the height and halved the result.
    const bool doubled = version == 100;
    const auto font = OpenFont(*this, doubled ? 2 * height : height);
    if (!font) return 1;
    for (const std::string& line : SplitLines(text)) {
        int32_t w = font->MeasureLine(line);
        int32_t h = font->GetMetrics().height;
        if (italic) w += height / 4;
        if (doubled) {
            w /= 2;
            h /= 2;
        }
        extentHeight += h;
        width = std::max(width, w);
    }
    // The shadow is counted once for the whole block, not per line: a width of 50 with shadowX 2
    // becomes 52.
    if (shadowColor != kNone) {
        width += shadowX;
        extentHeight += shadowY;
    }
    return 0;
}

int CGdiTextRenderer::GetTextMetrics(CGdiTextMetrics& metrics) const {
    const auto font = OpenFont(*this, height);
    // On failure the caller's metrics are left untouched, whereas GetExtent zeroes its results
    // first.
    if (!font) return 1;
    const CPlatformFontMetrics& m = font->GetMetrics();
    metrics.height = m.height;
    metrics.ascent = m.ascent;
    metrics.descent = m.descent;
    metrics.averageWidth = m.averageWidth;
    metrics.maxWidth = m.maxWidth;
    return 0;
}
