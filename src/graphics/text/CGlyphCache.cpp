#include "graphics/text/CGlyphCache.h"

#include "core/ErrorBox.h"
#include "core/Rect.h"
#include "core/SjisString.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CTextStyle.h"
#include "graphics/text/DropLeastUsed.h"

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

// A map node with its key and entry, as the allocator hands it out.
size_t EntryBytes(const std::string& face) { return 160 + (face.size() > 15 ? face.size() + 1 : 0); }

} // namespace

CGlyphCache& CGlyphCache::Get() {
    static CGlyphCache cache;
    return cache;
}

CGlyphCache::CEntry& CGlyphCache::GetEntry(const std::string& face, bool horizontal, int32_t size, uint32_t colour,
                                           uint16_t code, int32_t version) {
    const CKey key{face, horizontal, size, colour, code};
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        it->second.lastUse = ++m_clock;
        return it->second;
    }
    CGlyphMetrics metrics;
    CFont(version, false).GetGlyphMetrics(PlainStyle(face, size, colour), CharacterOf(code), horizontal, metrics);
    CEntry& entry = m_entries[key];
    entry.width = metrics.glyphWidth;
    entry.ascent = metrics.ascent;
    entry.descent = metrics.descent;
    entry.lastUse = ++m_clock;
    entry.bytes = EntryBytes(face);
    m_bytes += entry.bytes;
    if (m_bytes > kMaxBytes) Trim(entry);
    return entry;
}

const CImage& CGlyphCache::GetImage(const std::string& face, bool horizontal, uint32_t colour, uint16_t code,
                                    int32_t version, int32_t size) {
    auto it = m_entries.find(CKey{face, horizontal, size, colour, code});
    if (it == m_entries.end()) ThrowFatalError(10280, 121, 0, "Internal Error", "内部で不正な処理を行いました");
    CEntry& entry = it->second;
    entry.lastUse = ++m_clock;
    if (!entry.image) {
        entry.image = std::make_unique<CImage>();
        if (CImage::IsValidSize(entry.width, size) && entry.image->Create(entry.width, size) == CImage::kCreateOk) {
            // Create clears the flag: the coverage lives in the alpha channel.
            entry.image->SetAlphaSignificant(true);
            CFont(version, false).DrawGlyph4x(*entry.image, CharacterOf(code), CIntRect{0, 0, entry.width, size},
                                              PlainStyle(face, size, colour), horizontal);
            const size_t pictureBytes = entry.image->GetByteSize();
            entry.bytes += pictureBytes;
            m_bytes += pictureBytes;
            if (m_bytes > kMaxBytes) Trim(entry);
        }
    }
    return *entry.image;
}

void CGlyphCache::Trim(const CEntry& keep) { m_bytes = DropLeastUsed(m_entries, m_bytes, kMaxBytes / 4 * 3, &keep); }

void CGlyphCache::Clear() {
    m_entries.clear();
    m_bytes = 0;
}
