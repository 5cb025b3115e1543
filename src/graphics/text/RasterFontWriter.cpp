/*
 * Builds a raster font file image in memory in the layout that CRasterFont::Parse and FindGlyph
 * read. Data is appended in file order, and offsets not yet known are written as placeholders and
 * patched once their target position is reached. Width, class and table index follow the reader's
 * rules, so a change to the format has to be made on both sides.
 */
#include "graphics/text/RasterFontWriter.h"

#include <cstring>

namespace {

class CBytes {
public:
    std::vector<uint8_t> bytes;
    // The tag must have at least 8 characters; exactly 8 are written, without a terminator.
    void Tag(const char* tag) { bytes.insert(bytes.end(), tag, tag + 8); }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // Overwrites four bytes that were already appended, so the placeholder must exist first.
    void PutU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// Must agree with the reader's own lead-byte test, or the stored row length would differ from the
// one Draw computes.
bool IsDoubleByte(int code) {
    const int lead = (code >> 8) & 0xFF;
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
}

void PutBitmap(CBytes& out, const std::vector<uint8_t>& coverage, int width, int rows, int bitsPerPixel) {
    // Pixels beyond the end of a short coverage array count as empty, so the bitmap always has its
    // full size.
    auto at = [&](int r, int c) -> uint8_t {
        const size_t i = static_cast<size_t>(r) * width + c;
        return i < coverage.size() ? coverage[i] : 0;
    };
    for (int r = 0; r < rows; ++r) {
        if (bitsPerPixel == 1) {
            for (int c = 0; c < width; c += 8) {
                uint8_t byte = 0;
                // The first pixel goes to the highest bit, and the unused bits of a row's last
                // byte stay 0.
                for (int k = 0; k < 8 && c + k < width; ++k)
                    if (at(r, c + k) >= 128) byte |= static_cast<uint8_t>(0x80 >> k);
                out.U8(byte);
            }
        } else if (bitsPerPixel == 4) {
            for (int c = 0; c < width; c += 2) {
                // Adding 8 rounds to the nearest of the 16 levels: 8 gives 0, 9 gives 1 and 255
                // gives 15. The reader multiplies by 17, so 128 is stored as 8 and comes back as
                // 136.
                const auto hi = static_cast<uint8_t>((at(r, c) + 8) / 17);
                // An odd width leaves the last low half at 0.
                const auto lo = static_cast<uint8_t>(c + 1 < width ? (at(r, c + 1) + 8) / 17 : 0);
                out.U8(static_cast<uint8_t>((hi << 4) | lo));
            }
        } else {
            for (int c = 0; c < width; ++c) out.U8(at(r, c));
        }
    }
}

} // namespace

uint16_t StoredGlyphWidth(const CRasterFontData& font, const CRasterSizeData& size, const CRasterGlyphData& glyph) {
    if (font.proportional) return glyph.width;
    const CRasterMetricBlock& block = size.blocks[static_cast<int>(GetRasterClass(glyph.code))];
    return IsDoubleByte(glyph.code) ? block.doubleWidth : block.singleWidth;
}

std::vector<uint8_t> WriteRasterFont(const CRasterFontData& font) {
    CBytes out;
    out.Tag("RASTFONT");
    // The only version number that Parse accepts.
    out.U32(101);
    out.Tag("FONTINFO");
    out.U8(font.proportional ? CRasterFont::kProportional : 0);
    out.U8(font.bitsPerPixel);
    out.U16(font.valueA);
    out.U16(font.valueB);
    for (const std::string& text : font.strings) {
        // The same 16-bit cast limits both the length and the bytes copied, so the two always
        // agree.
        out.U16(static_cast<uint16_t>(text.size()));
        out.bytes.insert(out.bytes.end(), text.begin(), text.begin() + static_cast<uint16_t>(text.size()));
    }
    out.Tag("SIZETABL");
    out.U32(static_cast<uint32_t>(font.sizes.size()));
    // Positions are kept as indices because the vector may move its storage while it grows.
    const size_t entries = out.bytes.size();
    for (const CRasterSizeData& size : font.sizes) {
        out.U32(size.size);
        out.U32(0); // offset, filled in below
    }
    const size_t end = out.bytes.size();
    for (size_t s = 0; s < font.sizes.size(); ++s) {
        const CRasterSizeData& size = font.sizes[s];
        // An entry is 8 bytes with the offset in its second half, so the second size's offset sits
        // at entries + 12.
        out.PutU32(entries + 8 * s + 4, static_cast<uint32_t>(out.bytes.size() - end));
        out.Tag("TEXTMTRC");
        for (const CRasterMetricBlock& m : size.blocks) {
            if (font.proportional) {
                out.U16(m.ascent);
                out.U16(m.descent);
                out.F32(m.ascentRatio);
                out.F32(m.descentRatio);
            } else {
                out.U16(m.singleWidth);
                out.U16(m.doubleWidth);
                out.U16(m.ascent);
                out.U16(m.descent);
                out.F32(m.singleRatio);
                out.F32(m.ascentRatio);
                out.F32(m.descentRatio);
            }
        }
        out.Tag("CHARTABL");
        const size_t table = out.bytes.size();
        // Every entry starts as "no glyph"; only the codes present are patched below.
        for (int i = 0; i < kRasterTableSize; ++i) out.U32(0xFFFFFFFFu);
        out.Tag("RASTDATA");
        const size_t data = out.bytes.size();
        for (const CRasterGlyphData& glyph : size.glyphs) {
            // If two glyphs share a table index, the later one wins and the earlier bytes stay in
            // the file unreferenced.
            out.PutU32(table + 4 * static_cast<size_t>(GetRasterTableIndex(glyph.code)),
                       static_cast<uint32_t>(out.bytes.size() - data));
            const uint16_t width = StoredGlyphWidth(font, size, glyph);
            if (font.proportional) {
                out.U16(width);
                out.F32(glyph.ratio);
            }
            PutBitmap(out, glyph.coverage, width, static_cast<int>(size.size), font.bitsPerPixel);
        }
    }
    // Returning a member would copy it, so the move hands over the buffer instead.
    return std::move(out.bytes);
}
