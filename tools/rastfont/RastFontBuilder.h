#pragma once
#include "graphics/text/RasterFontWriter.h"

#include <string>
#include <vector>

// Renders the characters of a CP932 text from an outline font file at each
// stored size: every glyph is drawn hard-edged at four times the size and
// reduced 4 × 4 to its coverage. False when the font cannot be opened at
// some size.
bool BuildRasterFont(const std::string& fontFile, const std::vector<int>& sizes, const std::string& cp932Chars,
                     int bitsPerPixel, bool proportional, CRasterFontData& out);
