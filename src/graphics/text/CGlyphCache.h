#pragma once
#include "graphics/image/CImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

// Measured and rendered glyphs by face, direction, size, colour and
// character (cleared at engine shutdown). The cache holds at most kMaxBytes:
// beyond that the glyphs used longest ago are dropped and made again when
// next asked for, so text in huge sizes or endless colours cannot fill
// memory.
class CGlyphCache {
public:
    static constexpr size_t kMaxBytes = size_t{16} << 20;

    struct CEntry {
        int32_t width = 0;
        int32_t ascent = 0;
        int32_t descent = 0;
        std::unique_ptr<CImage> image; // rendered on first request
        uint64_t lastUse = 0;
        size_t bytes = 0; // what the entry holds, its picture included
    };

    static CGlyphCache& Get();
    virtual ~CGlyphCache() = default;

    // Created and measured on first request. The reference lasts until the
    // next call that adds to the cache.
    CEntry& GetEntry(const std::string& face, bool horizontal, int32_t size, uint32_t colour, uint16_t code,
                     int32_t version);
    // The entry's picture (width × size, alpha significant), drawn at glyph
    // quality 3 on first request. An entry never measured is an internal
    // fault (fatal box).
    const CImage& GetImage(const std::string& face, bool horizontal, uint32_t colour, uint16_t code, int32_t version,
                           int32_t size);
    void Clear();
    size_t GetCount() const { return m_entries.size(); }
    size_t GetBytes() const { return m_bytes; }

private:
    using CKey = std::tuple<std::string, bool, int32_t, uint32_t, uint16_t>;
    // Drops the entries used longest ago, never `keep`, until the cache
    // holds at most three quarters of kMaxBytes: dropping in bulk keeps the
    // sort rare.
    void Trim(const CEntry& keep);

    std::map<CKey, CEntry> m_entries;
    size_t m_bytes = 0;
    uint64_t m_clock = 0;
};
