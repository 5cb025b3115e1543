/*
 * Measures each glyph once and draws its picture only when that is first asked for, keeping both
 * under one key. GetEntry must come before GetImage for the same face, direction, size, colour and
 * code, since GetImage never creates an entry. The version is not part of the key, so an existing
 * entry or picture is returned whatever version is passed.
 */
#include "graphics/text/CGlyphCache.h"

#include "core/ErrorBox.h"
#include "core/Rect.h"
#include "core/SjisString.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CTextStyle.h"

namespace {

// Glyphs in the cache are measured and drawn with the face, size and colour
// alone, every other field at its default.
CTextStyle PlainStyle(const std::string& face, int32_t size, uint32_t colour) {
    CTextStyle style;
    style.face = face;
    style.size = size;
    style.color = colour;
    return style;
}

std::string CharacterOf(uint16_t code) {
    return CharCodeToString(code);
}

} // namespace

CGlyphCache& CGlyphCache::Get() {
    static CGlyphCache cache;
    return cache;
}

CGlyphCache::CEntry& CGlyphCache::GetEntry(const std::string& face, bool horizontal, int32_t size, uint32_t colour,
                                           uint16_t code, int32_t version) {
    const CKey key{face, horizontal, size, colour, code};
    auto it = m_entries.find(key);
    if (it != m_entries.end()) return it->second;
    CGlyphMetrics metrics;
    CFont(version, false).GetGlyphMetrics(PlainStyle(face, size, colour), CharacterOf(code), horizontal, metrics);
    // The entry is inserted only after measuring, so an exception there leaves no half-filled
    // entry. Map references stay valid through later insertions, until Clear.
    CEntry& entry = m_entries[key];
    // The bare glyph's width, not the cell's; GetImage uses it as the picture's width.
    entry.width = metrics.glyphWidth;
    entry.ascent = metrics.ascent;
    entry.descent = metrics.descent;
    return entry;
}

const CImage& CGlyphCache::GetImage(const std::string& face, bool horizontal, uint32_t colour, uint16_t code,
                                    int32_t version, int32_t size) {
    auto it = m_entries.find(CKey{face, horizontal, size, colour, code});
    if (it == m_entries.end()) ThrowFatalError(10280, 121, 0, "Internal Error", "内部で不正な処理を行いました");
    CEntry& entry = it->second;
    if (!entry.image) {
        // The picture is stored before its size is checked, so a glyph with an unusable size keeps
        // an empty picture and is not tried again. Otherwise a width of 12 at size 24 gives a 12 ×
        // 24 picture that the glyph's cell fills entirely.
        entry.image = std::make_unique<CImage>();
        if (CImage::IsValidSize(entry.width, size) && entry.image->Create(entry.width, size) == CImage::kCreateOk) {
            // Create clears the flag: the coverage lives in the alpha channel.
            entry.image->SetAlphaSignificant(true);
            CFont(version, false).DrawGlyph4x(*entry.image, CharacterOf(code), CIntRect{0, 0, entry.width, size},
                                              PlainStyle(face, size, colour), horizontal);
        }
    }
    return *entry.image;
}

void CGlyphCache::Clear() {
    m_entries.clear();
}
