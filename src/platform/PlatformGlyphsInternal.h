#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <unordered_map>

// The glyph substitutions a face gives for vertical writing (glyph index to
// glyph index); empty when the face has none or its table is damaged.
std::unordered_map<uint32_t, uint32_t> ReadVerticalSubstitutions(FT_Face face);

// The font file and face index fontconfig picks for a family name (CP932,
// "G"/"M" for the Japanese sans-serif and serif faces) and weight; `isBold`
// tells whether the file itself is bold. False when there is none.
bool FindFaceFile(const std::string& family, bool bold, std::string& file, int& index, bool& isBold);
