/*
 * Loads bitmap font files, measures their glyphs and paints them into images, scaling from a
 * stored size when none matches the requested one. Parse checks the header, size table and metric
 * blocks up front, while a size's character table and glyph data are read by FindGlyph when a
 * glyph is asked for. GetMetrics and Draw both start from ChooseSize and share the rounding in
 * ScaleBy, so measured and drawn widths agree. The free functions at the end turn a face name into
 * its file and keep one parsed font per path until ClearRasterFonts.
 */
#include "graphics/text/CRasterFont.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/PixelTypes.h"
#include "graphics/text/CFontManager.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr int kSourceFile = 10286;
const char* const kInternalCaption = "Internal Error";
const char* const kInternalMessage = "内部で不正な処理を行いました";

// Little-endian reads from the file image; every read is checked, so a
// damaged file makes the reader stop at the section it is in.
class CCursor {
public:
    // Keeps a reference to the bytes, not a copy, so the vector must outlive the cursor and must
    // not be resized meanwhile.
    CCursor(const std::vector<uint8_t>& bytes, size_t at) : m_bytes(bytes), m_at(at) {}
    // Comparing with the bytes left, rather than adding count to the position, keeps a huge count
    // from wrapping around. The first test keeps that subtraction from going below zero.
    bool Has(size_t count) const { return m_at <= m_bytes.size() && count <= m_bytes.size() - m_at; }
    // Compares exactly 8 characters without a terminator, and the cursor advances only on a match.
    bool Tag(const char* tag) {
        if (!Has(8) || std::memcmp(m_bytes.data() + m_at, tag, 8) != 0) return false;
        m_at += 8;
        return true;
    }
    bool U8(uint8_t& v) {
        if (!Has(1)) return false;
        v = m_bytes[m_at++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (!Has(2)) return false;
        v = static_cast<uint16_t>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Has(4)) return false;
        // Each byte is widened before the shift because a byte of 0x80 or more shifted by 24 would
        // not fit a signed int. The bytes 65 00 00 00 (hex) give 101.
        v = static_cast<uint32_t>(m_bytes[m_at]) | (static_cast<uint32_t>(m_bytes[m_at + 1]) << 8) |
            (static_cast<uint32_t>(m_bytes[m_at + 2]) << 16) | (static_cast<uint32_t>(m_bytes[m_at + 3]) << 24);
        m_at += 4;
        return true;
    }
    bool F32(float& v) {
        uint32_t bits = 0;
        if (!U32(bits)) return false;
        // Copying the bits reinterprets them as a float without breaking the aliasing rules.
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool Skip(size_t count) {
        if (!Has(count)) return false;
        m_at += count;
        return true;
    }
    size_t At() const { return m_at; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at;
};

// Tests the high byte against the Shift-JIS lead-byte ranges. A half-width katakana such as 0xB1
// has a high byte of 0 and so counts as single width.
bool IsDoubleByteCode(int code) {
    const int lead = (code >> 8) & 0xFF;
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
}

// ⌊T × ratio + 0.5⌋ as an int, with damaged ratios (not-a-number, huge)
// kept inside the int range.
int ScaleBy(int target, float ratio) {
    const double v = std::floor(static_cast<double>(target) * static_cast<double>(ratio) + 0.5);
    // Written as a negated comparison so that not-a-number, which fails every comparison, also
    // ends up as 0.
    if (!(v > 0)) return 0;
    return v > 1e6 ? 1000000 : static_cast<int>(v);
}

} // namespace

// Sorts a Shift-JIS code into the class whose number indexes CRasterSize::blocks, so the enum
// values must keep the order of the blocks in the file. The ranges do not overlap, and a code
// outside them, such as a space or punctuation mark, falls to Other.
ERasterClass GetRasterClass(int c) {
    if ((c >= 0x00A1 && c <= 0x00DF) || (c >= 0x829F && c <= 0x82F1) || (c >= 0x8340 && c <= 0x8396))
        return ERasterClass::Kana;
    if ((c >= 0x889F && c <= 0x9872) || (c >= 0x989F && c <= 0x9FFF) || (c >= 0xE000 && c <= 0xEEFC) ||
        (c >= 0xFA40 && c <= 0xFC4B))
        return ERasterClass::Kanji;
    if ((c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) ||
        (c >= 0x824F && c <= 0x8258) || (c >= 0x8260 && c <= 0x8279) || (c >= 0x8281 && c <= 0x829A))
        return ERasterClass::Alphanumeric;
    return ERasterClass::Other;
}

int GetRasterTableIndex(int code) {
    const int c = code & 0xFFFF;
    int i = c;
    // The two subtractions close the gaps between the lead-byte ranges: 0x8100 maps to 0x0100,
    // 0x9FFF to 0x1FFF, and 0xE000 follows directly at 0x2000. The second test looks at c, not the
    // already reduced i.
    if (c >= 0x8100) i -= 0x8000;
    if (c >= 0xE000) i -= 0x4000;
    // Codes beyond the last lead byte (0xFD00 and up) would index past the
    // table; they have no glyph, and the last entry stands in for them.
    return i < kRasterTableSize ? i : kRasterTableSize - 1;
}

// Takes over the file image and reads it front to back. The bytes stay in m_bytes because glyphs
// are later decoded straight from them. On a fault the fields read so far keep their new values,
// so the object should not be used.
int CRasterFont::Parse(std::vector<uint8_t> bytes) {
    m_bytes = std::move(bytes);
    m_sizes.clear();
    CCursor in(m_bytes, 0);
    uint32_t version = 0;
    if (!in.Tag("RASTFONT") || !in.U32(version)) return 523;
    m_version = static_cast<int32_t>(version);
    if (m_version == 100) return 532;
    if (m_version != 101) return 536;
    if (!in.Tag("FONTINFO")) return 542;
    if (!in.U8(m_flags) || !in.U8(m_bitsPerPixel)) return 542;
    if (m_bitsPerPixel != 1 && m_bitsPerPixel != 4) return 554;
    if (!in.U16(m_valueA) || !in.U16(m_valueB)) return 542;
    for (std::string& text : m_strings) {
        uint16_t length = 0;
        // The length is checked before the assign below, which reads the bytes directly and not
        // through the cursor.
        if (!in.U16(length) || !in.Has(length)) return 542;
        text.assign(reinterpret_cast<const char*>(m_bytes.data() + in.At()), length);
        in.Skip(length);
    }
    uint32_t count = 0;
    if (!in.Tag("SIZETABL") || !in.U32(count)) return 571;
    // Each entry takes 8 bytes of the file: a count the file cannot hold is
    // refused before anything is reserved.
    if (!in.Has(static_cast<size_t>(count) * 8)) return 571;
    m_sizes.resize(count);
    for (CRasterSize& entry : m_sizes) {
        // These results can be ignored because the check above already covers every entry.
        in.U32(entry.size);
        in.U32(entry.offset);
    }
    // Size offsets count from here, the first byte after the size table.
    const size_t end = in.At();
    for (CRasterSize& entry : m_sizes) {
        // Comparing with the remaining length avoids adding an offset that has not been checked
        // yet.
        if (entry.offset > m_bytes.size() - end) return 607;
        CCursor block(m_bytes, end + entry.offset);
        if (!block.Tag("TEXTMTRC")) return 607;
        for (CRasterMetricBlock& m : entry.blocks) {
            // The && chain reads strictly left to right, so its order is the file's field order,
            // and it stops at the first field that is cut off. A block takes 12 bytes in the
            // proportional layout and 20 in the other.
            const bool ok = IsProportional()
                                ? block.U16(m.ascent) && block.U16(m.descent) && block.F32(m.ascentRatio) &&
                                      block.F32(m.descentRatio)
                                : block.U16(m.singleWidth) && block.U16(m.doubleWidth) && block.U16(m.ascent) &&
                                      block.U16(m.descent) && block.F32(m.singleRatio) &&
                                      block.F32(m.ascentRatio) && block.F32(m.descentRatio);
            if (!ok) return 607;
        }
        // The character table follows the four blocks directly. Its tag is not checked here, so
        // damage there shows up in FindGlyph.
        entry.tablePosition = block.At();
    }
    return 0;
}

// An exact match wins; otherwise the stored size nearest to twice the target is taken, which
// favours shrinking a larger bitmap. For target 20 and sizes 16, 32 and 48 the distances are 24, 8
// and 8, and the tie goes to the smaller size, 32.
int CRasterFont::ChooseSize(int target) const {
    for (size_t i = 0; i < m_sizes.size(); ++i)
        if (static_cast<int64_t>(m_sizes[i].size) == target) return static_cast<int>(i);
    int best = -1;
    // Also a limit: a size 10000 or more away from twice the target is not chosen, which can leave
    // the result at -1.
    int64_t bestDistance = 10000;
    for (size_t i = 0; i < m_sizes.size(); ++i) {
        const int64_t distance = std::llabs(2 * static_cast<int64_t>(target) - m_sizes[i].size);
        if (distance < bestDistance ||
            (distance == bestDistance && best >= 0 && m_sizes[i].size < m_sizes[best].size)) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Where a glyph's record lies: the position after its optional width and
// ratio, and those two for the proportional layout.
struct CRasterFont::CGlyphPlace {
    size_t bitmap = 0;
    uint16_t width = 0;
    float ratio = 0;
};

// 0; 1 the table tag is wrong or the table is cut; 2 no glyph; 3 the data
// tag is wrong or cut.
int CRasterFont::FindGlyph(int sizeIndex, int code, CGlyphPlace& place) const {
    // sizeIndex must come from a ChooseSize result that is not negative, since it is not checked
    // here.
    CCursor in(m_bytes, m_sizes[sizeIndex].tablePosition);
    if (!in.Tag("CHARTABL") || !in.Has(static_cast<size_t>(kRasterTableSize) * 4)) return 1;
    const size_t tableStart = in.At();
    // Each entry is a 4-byte offset, so code 0x8340 has index 0x0340 and lies 0x0D00 bytes into
    // the table.
    in.Skip(static_cast<size_t>(GetRasterTableIndex(code)) * 4);
    uint32_t offset = 0;
    in.U32(offset);
    // Tested before the data tag, so a glyph marked absent gives 2 even when the data section is
    // damaged.
    if (offset == 0xFFFFFFFFu) return 2;
    CCursor data(m_bytes, tableStart + static_cast<size_t>(kRasterTableSize) * 4);
    if (!data.Tag("RASTDATA")) return 3;
    // Glyph offsets count from the byte after the data tag. An offset past the end of the file is
    // treated as a missing glyph.
    CCursor glyph(m_bytes, data.At());
    if (!glyph.Skip(offset)) return 2;
    if (IsProportional() && !(glyph.U16(place.width) && glyph.F32(place.ratio))) return 2;
    place.bitmap = glyph.At();
    return 0;
}

int CRasterFont::GetMetrics(int target, int code, int& width, int& ascent, int& descent) const {
    const int s = ChooseSize(target);
    if (s < 0) return 2;
    const CRasterSize& entry = m_sizes[s];
    const CRasterMetricBlock& m = entry.blocks[static_cast<int>(GetRasterClass(code))];
    const bool exact = static_cast<int64_t>(entry.size) == target;
    // The class layout answers from the metric block alone, so a character without a glyph still
    // gets metrics here, although Draw will report it missing.
    if (!IsProportional()) {
        if (exact) {
            width = IsDoubleByteCode(code) ? m.doubleWidth : m.singleWidth;
            ascent = m.ascent;
            descent = m.descent;
        } else {
            // The single width is rounded first and then doubled, so a double-byte character is
            // exactly two single ones wide. For target 15 and ratio 0.5, 7.5 rounds up to 8 and
            // the double width is 16, not 15.
            width = ScaleBy(target, m.singleRatio) * (IsDoubleByteCode(code) ? 2 : 1);
            ascent = ScaleBy(target, m.ascentRatio);
            descent = ScaleBy(target, m.descentRatio);
        }
        return 0;
    }
    // Proportional widths are stored with each glyph, so the lookup must succeed before any output
    // is written.
    CGlyphPlace place;
    const int found = FindGlyph(s, code, place);
    if (found != 0) return found;
    width = exact ? place.width : ScaleBy(target, place.ratio);
    ascent = exact ? m.ascent : ScaleBy(target, m.ascentRatio);
    descent = exact ? m.descent : ScaleBy(target, m.descentRatio);
    return 0;
}

namespace {

// Writes the whole w × h box of coverage as `colour` pixels, row by row,
// keeping only rows and columns inside the picture.
void DecodeBitmap(const uint8_t* bits, int bitsPerPixel, int w, int h, uint32_t colour, uint32_t* pixels,
                  int pitch, int pictureWidth, int pictureHeight, int x, int y) {
    // Rows start on a whole byte: a width of 13 takes 2 bytes at 1 bit and 7 bytes at 4 bits. Draw
    // uses the same formula for its bounds check, so the two must change together.
    const size_t rowBytes = bitsPerPixel == 1 ? (static_cast<size_t>(w) + 7) / 8
                          : bitsPerPixel == 4 ? (static_cast<size_t>(w) + 1) / 2
                                              : static_cast<size_t>(w);
    const uint32_t rgb = colour & 0x00FFFFFFu;
    const uint32_t alpha = colour >> 24;
    for (int r = 0; r < h; ++r) {
        if (y + r < 0 || y + r >= pictureHeight) continue;
        const uint8_t* row = bits + rowBytes * r;
        uint32_t* out = pixels + static_cast<ptrdiff_t>(y + r) * pitch;
        for (int c = 0; c < w; ++c) {
            if (x + c < 0 || x + c >= pictureWidth) continue;
            uint32_t a;
            if (bitsPerPixel == 1) {
                // The leftmost pixel is the highest bit of the byte.
                a = (row[c >> 3] >> (7 - (c & 7))) & 1 ? alpha : 0;
            } else {
                // The left pixel of a pair is the high half of the byte. Multiplying by 17 spreads
                // 0..15 over 0..255, so 15 becomes 255.
                const uint32_t coverage = bitsPerPixel == 4 ? ((row[c >> 1] >> ((c & 1) ? 0 : 4)) & 0xF) * 17 : row[c];
                // Adding 1 lets full coverage reach the full alpha: 255 with alpha 128 gives (256
                // × 128) >> 8 = 128, while coverage 0 still gives 0.
                a = alpha == 255 ? coverage : ((coverage + 1) * alpha) >> 8;
            }
            // Pixels are replaced, not blended, so zero coverage also overwrites what was there,
            // with alpha 0.
            out[x + c] = (a << 24) | rgb;
        }
    }
}

} // namespace

int CRasterFont::Draw(CImage& dest, int x, int y, uint32_t colour, int target, int code) const {
    const int s = ChooseSize(target);
    if (s < 0) return 1; // no usable stored size: as a missing glyph
    const CRasterSize& entry = m_sizes[s];
    CGlyphPlace place;
    const int found = FindGlyph(s, code, place);
    // The negative values are fault numbers that DrawRasterGlyph negates and passes to the fatal
    // box.
    if (found == 1) return IsProportional() ? -249 : -197;
    if (found == 3) return IsProportional() ? -270 : -218;
    if (found == 2) return 1;
    const CRasterMetricBlock& m = entry.blocks[static_cast<int>(GetRasterClass(code))];
    const bool wide = IsDoubleByteCode(code);
    int w = IsProportional() ? place.width : (wide ? m.doubleWidth : m.singleWidth);
    if (IsProportional() && entry.size == 0) return 2;
    const bool exact = static_cast<int64_t>(entry.size) == target;
    // w is the width of the stored bitmap and W the width on the picture. W follows the same rule
    // as GetMetrics, so a change to one needs the other.
    const int W = exact ? w : IsProportional() ? ScaleBy(target, place.ratio)
                                               : ScaleBy(target, m.singleRatio) * (wide ? 2 : 1);
    // Widened to 64 bits so that a large x or y cannot overflow the sum.
    if (static_cast<int64_t>(x) + W > dest.GetWidth() || static_cast<int64_t>(y) + target > dest.GetHeight())
        return 100;
    if (m_bitsPerPixel != 1 && m_bitsPerPixel != 4 && m_bitsPerPixel != 8) return -319;
    // The stored bitmap must lie wholly inside the file; else the glyph is
    // as good as missing.
    const size_t rowBytes = m_bitsPerPixel == 1 ? (static_cast<size_t>(w) + 7) / 8
                          : m_bitsPerPixel == 4 ? (static_cast<size_t>(w) + 1) / 2
                                                : static_cast<size_t>(w);
    const size_t S = entry.size;
    // Dividing the bytes left by the row count avoids a product that could overflow. The S != 0
    // test guards the division.
    if (S != 0 && rowBytes > (m_bytes.size() - place.bitmap) / S) return 1;
    // An empty box counts as drawn. Beyond this point a row has at least one byte, so S cannot
    // exceed the bytes left in the file.
    if (w == 0 || S == 0 || W <= 0 || target <= 0) return 0;
    const uint8_t* bits = m_bytes.data() + place.bitmap;
    if (exact) {
        DecodeBitmap(bits, m_bitsPerPixel, w, static_cast<int>(S), colour, dest.GetPixels(), dest.GetWidth(),
                     dest.GetWidth(), dest.GetHeight(), x, y);
        return 0;
    }
    if (!CImage::IsValidSize(w, static_cast<int>(S))) return 1;
    // The glyph is decoded at its stored size first and then scaled. DecodeBitmap fills this whole
    // image, so its initial contents do not matter.
    CImage stored;
    if (stored.CreateForOverwrite(w, static_cast<int>(S)) != CImage::kCreateOk) return 1;
    DecodeBitmap(bits, m_bitsPerPixel, w, static_cast<int>(S), colour, stored.GetPixels(), w, w,
                 static_cast<int>(S), 0, 0);
    const DoubleRect box{static_cast<double>(x), static_cast<double>(y), static_cast<double>(x) + W,
                         static_cast<double>(y) + target};
    if (m_bitsPerPixel == 1) BlitCopyScaled(&box, nullptr, PixelSurface(dest), PixelSurface(stored), nullptr);
    else BlitScaledSmooth(PixelSurface(dest), &box, PixelSurface(stored), nullptr, nullptr);
    return 0;
}

namespace {

// Built on first call, so it does not depend on the initialisation order of other globals.
std::map<std::string, std::unique_ptr<CRasterFont>>& Fonts() {
    static std::map<std::string, std::unique_ptr<CRasterFont>> fonts;
    return fonts;
}

const CFontDefinition& CustomDefinition(const std::string& face, int line) {
    const CFontDefinition* definition = FindFontDefinition(face);
    if (!definition || !definition->isCustom)
        ThrowFatalError(kSourceFile, line, 0, kInternalCaption, kInternalMessage);
    // Relies on ThrowFatalError not returning, since definition may be null above.
    return *definition;
}

} // namespace

CRasterFont& GetRasterFont(const CPath& path) {
    const std::string key = path.GetLowerString();
    auto& fonts = Fonts();
    auto it = fonts.find(key);
    if (it != fonts.end()) return *it->second;
    std::vector<uint8_t> bytes;
    const int code = LoadFileToBuffer(bytes, path, false);
    if (code != 0) ThrowLoadError(kSourceFile, 514, static_cast<uint32_t>(code));
    auto font = std::make_unique<CRasterFont>();
    // Parse's fault code becomes the line number of the fatal box. The font enters the map only
    // after it parsed, so a failed one is never kept.
    const int fault = font->Parse(std::move(bytes));
    if (fault != 0) ThrowFatalError(kSourceFile, fault, 0, kInternalCaption, kInternalMessage);
    return *fonts.emplace(key, std::move(font)).first->second;
}

int GetRasterGlyphMetrics(const std::string& face, int size, int code, int& width, int& ascent, int& descent) {
    const CFontDefinition& definition = CustomDefinition(face, 46);
    // Codes 1, 2 and 3 go back to the caller unchanged, whereas drawing turns damaged sections
    // into the fatal box.
    return GetRasterFont(definition.file).GetMetrics(size, code, width, ascent, descent);
}

int DrawRasterGlyph(const std::string& face, CImage& dest, int x, int y, uint32_t colour, int size, int code) {
    const CFontDefinition& definition = CustomDefinition(face, 156);
    const int result = GetRasterFont(definition.file).Draw(dest, x, y, colour, size, code);
    if (result < 0) ThrowFatalError(kSourceFile, -result, 0, kInternalCaption, kInternalMessage);
    return result;
}

// References obtained from GetRasterFont dangle after this; a later request reads the file again.
void ClearRasterFonts() {
    Fonts().clear();
}
