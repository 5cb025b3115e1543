#pragma once
#include "graphics/image/CImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

// Measured and rendered glyphs by face, direction, size, colour and
// character, kept for the whole run (cleared at engine shutdown).
class CGlyphCache {
public:
    struct CEntry {
        int32_t width = 0;
        int32_t ascent = 0;
        int32_t descent = 0;
        std::unique_ptr<CImage> image; // rendered on first request
    };

    static CGlyphCache& Get();
    virtual ~CGlyphCache() = default;

    // Created and measured on first request.
    CEntry& GetEntry(const std::string& face, bool horizontal, int32_t size, uint32_t colour, uint16_t code,
                     int32_t version);
    // The entry's picture (width × size, alpha significant), drawn at glyph
    // quality 3 on first request. An entry never measured is an internal
    // fault (fatal box).
    const CImage& GetImage(const std::string& face, bool horizontal, uint32_t colour, uint16_t code, int32_t version,
                           int32_t size);
    void Clear();
    size_t GetCount() const { return m_entries.size(); }

private:
    using CKey = std::tuple<std::string, bool, int32_t, uint32_t, uint16_t>;
    std::map<CKey, CEntry> m_entries;
};
