#pragma once
#include "core/CPath.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CImage;

// The engine's own raster font files ("RASTFONT" version 101): glyph
// bitmaps of one font at one or more stored sizes, with metrics per
// character class. The file is untrusted input: it is read into memory once
// and every count, offset and width is checked against its length.

// Metrics of one character class at one stored size. The proportional layout
// fills only the ascent, descent and their ratios.
struct CRasterMetricBlock {
    uint16_t singleWidth = 0;
    uint16_t doubleWidth = 0;
    uint16_t ascent = 0;
    uint16_t descent = 0;
    float singleRatio = 0; // widths, ascent and descent per unit of target size
    float ascentRatio = 0;
    float descentRatio = 0;
};

enum class ERasterClass { Alphanumeric = 0, Other = 1, Kana = 2, Kanji = 3 };
ERasterClass GetRasterClass(int code);
// Index of a 16-bit Shift-JIS code in a size's character table; the table
// has kRasterTableSize entries.
int GetRasterTableIndex(int code);
constexpr int kRasterTableSize = 0x3D00;

struct CRasterSize {
    uint32_t size = 0;   // stored em height in pixels
    uint32_t offset = 0; // from the end of the size table
    std::array<CRasterMetricBlock, 4> blocks{};
    size_t tablePosition = 0; // of the "CHARTABL" tag
};

class CRasterFont {
public:
    static constexpr uint8_t kProportional = 2; // flag bit

    // Reads a whole file image. 0, or the line of the fault: 523 magic (or
    // the file cut before the version), 532 version 100, 536 another version,
    // 542 the info tag or a cut info block, 554 bits per pixel, 571 the size
    // table tag or a size table the file does not hold, 607 a size's metric
    // tag or metrics outside the file.
    [[nodiscard]] int Parse(std::vector<uint8_t> bytes);

    // The stored size chosen for a target size, or -1 when none fits.
    int ChooseSize(int target) const;

    // 0; 1 the character table tag is wrong or cut; 2 the glyph is missing
    // (or no stored size fits); 3 the glyph data tag is wrong (proportional
    // layout). The outputs change only on 0.
    [[nodiscard]] int GetMetrics(int target, int code, int& width, int& ascent, int& descent) const;

    // Decodes the glyph into `dest` with its top-left corner at (x, y) in
    // `colour` at the target size. 0 drawn; 1 missing glyph; 2 a chosen size
    // of 0 (proportional layout); 100 the glyph would pass the right or bottom
    // edge. A glyph left of or above the picture is clipped. A negative result
    // is a damaged section: -(the fault line).
    [[nodiscard]] int Draw(CImage& dest, int x, int y, uint32_t colour, int target, int code) const;

    bool IsProportional() const { return (m_flags & kProportional) != 0; }
    uint8_t GetBitsPerPixel() const { return m_bitsPerPixel; }
    const std::vector<CRasterSize>& GetSizes() const { return m_sizes; }
    const std::array<std::string, 4>& GetStrings() const { return m_strings; }

private:
    struct CGlyphPlace;
    int FindGlyph(int sizeIndex, int code, CGlyphPlace& place) const;

    std::vector<uint8_t> m_bytes;
    int32_t m_version = 0;
    uint8_t m_bitsPerPixel = 0;
    uint8_t m_flags = 0;
    uint16_t m_valueA = 0;
    uint16_t m_valueB = 0;
    std::array<std::string, 4> m_strings;
    std::vector<CRasterSize> m_sizes;
};

// The font of a file, read on first use and kept (keyed by the lower-cased
// full path). A file that cannot be read is the fatal load box; a damaged
// header the fatal box with its line.
CRasterFont& GetRasterFont(const CPath& path);
// Metrics and drawing for a Custom face of the font definitions, with the
// codes above; a damaged glyph section is the fatal box.
[[nodiscard]] int GetRasterGlyphMetrics(const std::string& face, int size, int code, int& width, int& ascent,
                                        int& descent);
[[nodiscard]] int DrawRasterGlyph(const std::string& face, CImage& dest, int x, int y, uint32_t colour, int size,
                                  int code);
// Engine shutdown: every font is dropped.
void ClearRasterFonts();
