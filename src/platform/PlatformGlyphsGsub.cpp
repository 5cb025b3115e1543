/*
 * Collects the one-to-one glyph replacements that a font's GSUB table offers for vertical text.
 * The table is loaded whole into memory and walked from the feature list to the lookups that
 * vertical features name, then to their subtables. Each single-substitution subtable pairs a
 * coverage list with its replacements and adds them to one shared map. Offsets are relative to the
 * structure that holds them, so each step adds its own base.
 */
#include "platform/PlatformGlyphsInternal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <vector>

namespace {

// Big-endian reads that give 0 past the end and remember it, so a damaged
// table yields fewer substitutions, never a read outside it.
class CTableReader {
public:
    explicit CTableReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint16_t U16(size_t at) const {
        // The second test catches an offset so large that adding 2 wraps round to a small number.
        if (at + 2 > m_bytes.size() || at + 2 < at) return 0;
        return static_cast<uint16_t>((m_bytes[at] << 8) | m_bytes[at + 1]);
    }
    uint32_t U32(size_t at) const { return (static_cast<uint32_t>(U16(at)) << 16) | U16(at + 2); }
    size_t Size() const { return m_bytes.size(); }

private:
    const std::vector<uint8_t>& m_bytes;
};

// Glyphs of a coverage table in coverage order.
std::vector<uint16_t> ReadCoverage(const CTableReader& t, size_t at) {
    std::vector<uint16_t> glyphs;
    const uint16_t format = t.U16(at);
    if (format == 1) {
        const uint16_t count = t.U16(at + 2);
        // The size test ends the list at the end of the table; without it the reader's zeros would
        // be added as glyph 0.
        for (size_t i = 0; i < count && at + 4 + 2 * i + 2 <= t.Size(); ++i) glyphs.push_back(t.U16(at + 4 + 2 * i));
    } else if (format == 2) {
        const uint16_t ranges = t.U16(at + 2);
        for (size_t i = 0; i < ranges && at + 4 + 6 * i + 6 <= t.Size(); ++i) {
            const size_t record = at + 4 + 6 * i;
            const uint16_t first = t.U16(record);
            // The loop counter below is 32 bits wide, so a range ending at 65535 ends there
            // instead of wrapping to 0.
            const uint16_t last = t.U16(record + 2);
            // Coverage can only name 65,536 glyphs; a hostile range may not
            // make the list grow beyond that.
            for (uint32_t g = first; g <= last && glyphs.size() < 0x10000; ++g) glyphs.push_back(static_cast<uint16_t>(g));
        }
    }
    return glyphs;
}

void ReadSingleSubstitution(const CTableReader& t, size_t at, std::unordered_map<uint32_t, uint32_t>& map) {
    const uint16_t format = t.U16(at);
    const std::vector<uint16_t> coverage = ReadCoverage(t, at + t.U16(at + 2));
    if (format == 1) {
        // The delta is signed and the sum is cut to 16 bits: glyph 5 with 0xFFFE (-2) gives 3, and
        // glyph 1 gives 65535.
        const auto delta = static_cast<int16_t>(t.U16(at + 4));
        for (uint16_t g : coverage) map.emplace(g, static_cast<uint16_t>(g + delta));
    } else if (format == 2) {
        const uint16_t count = t.U16(at + 4);
        // Replacements stand in coverage order, so the index pairs the two lists. The shorter one
        // ends the loop.
        for (size_t i = 0; i < coverage.size() && i < count && at + 8 + 2 * i <= t.Size(); ++i)
            map.emplace(coverage[i], t.U16(at + 6 + 2 * i));
    }
}

} // namespace

std::unordered_map<uint32_t, uint32_t> ReadVerticalSubstitutions(FT_Face face) {
    std::unordered_map<uint32_t, uint32_t> map;
    FT_ULong length = 0;
    // With no buffer and a length of 0, FreeType reports only the table's size. The 10 bytes reach
    // through the lookup list offset read below, and the upper limit bounds the allocation.
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) != 0 || length < 10 || length > (64u << 20))
        return map;
    std::vector<uint8_t> bytes(length);
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, bytes.data(), &length) != 0) return map;
    const CTableReader t(bytes);
    const size_t featureList = t.U16(6);
    const size_t lookupList = t.U16(8);
    const uint16_t lookupCount = t.U16(lookupList);
    // Several features may name the same lookup; each is read once.
    std::vector<bool> seen(lookupCount, false);
    const uint16_t featureCount = t.U16(featureList);
    for (size_t f = 0; f < featureCount; ++f) {
        const size_t record = featureList + 2 + 6 * f;
        if (record + 6 > t.Size()) break;
        const uint32_t tag = t.U32(record);
        if (tag != FT_MAKE_TAG('v', 'e', 'r', 't') && tag != FT_MAKE_TAG('v', 'r', 't', '2')) continue;
        const size_t feature = featureList + t.U16(record + 4);
        const uint16_t indexCount = t.U16(feature + 2);
        for (size_t k = 0; k < indexCount && feature + 4 + 2 * k + 2 <= t.Size(); ++k) {
            const uint16_t index = t.U16(feature + 4 + 2 * k);
            if (index >= lookupCount || seen[index]) continue;
            seen[index] = true;
            const size_t lookup = lookupList + t.U16(lookupList + 2 + 2 * index);
            const uint16_t type = t.U16(lookup);
            const uint16_t subtables = t.U16(lookup + 4);
            for (size_t s = 0; s < subtables && lookup + 6 + 2 * s + 2 <= t.Size(); ++s) {
                size_t subtable = lookup + t.U16(lookup + 6 + 2 * s);
                uint16_t subtableType = type;
                if (type == 7) { // extension: the real type and a 32-bit offset
                    subtableType = t.U16(subtable + 2);
                    // The 32-bit offset counts from the extension subtable itself, not from the
                    // lookup.
                    subtable += t.U32(subtable + 4);
                }
                if (subtableType == 1 && subtable < t.Size()) ReadSingleSubstitution(t, subtable, map);
            }
        }
    }
    return map;
}
