#pragma once
#include "graphics/text/CRasterFont.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a raster font file holds, for writing one (the font tool, tests).
struct CRasterGlyphData {
    int code = 0;          // 16-bit Shift-JIS code
    uint16_t width = 0;    // stored width; the class layout takes its block's width instead
    float ratio = 0;       // width per unit of target size (proportional layout)
    std::vector<uint8_t> coverage; // width × size bytes, 0..255, rows top down
};

struct CRasterSizeData {
    uint32_t size = 0;
    std::array<CRasterMetricBlock, 4> blocks{}; // alphanumeric, other, kana, kanji
    std::vector<CRasterGlyphData> glyphs;
};

struct CRasterFontData {
    bool proportional = false;
    uint8_t bitsPerPixel = 4; // 1 or 4
    uint16_t valueA = 0;
    uint16_t valueB = 0;
    std::array<std::string, 4> strings;
    std::vector<CRasterSizeData> sizes;
};

// The stored width of a glyph as the file will give it.
uint16_t StoredGlyphWidth(const CRasterFontData& font, const CRasterSizeData& size, const CRasterGlyphData& glyph);

// The file image. Coverage is quantised to the depth (1 bit: 128 and above
// set; 4 bits: the nearest sixteenth).
std::vector<uint8_t> WriteRasterFont(const CRasterFontData& font);
