/*
 * Finds one outline font, opens it with FreeType and blends its grey-scale glyphs into 32-bit
 * pixels. Open turns the face name into a file through PlatformFindFontFile, sizes the face and
 * hands the finished CState to the new object. MeasureText and DrawText both take CP932 through
 * UTF-8 to code points and load one character at a time. They share the face's single glyph slot,
 * which each load overwrites, so calls on one face must not overlap even though both are const.
 */
#include "platform/PlatformGlyphs.h"

#include "platform/PlatformText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>

namespace {

// UTF-8 to code points; a malformed byte becomes U+FFFD and is skipped.
std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) { cp = c; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence cut off by the end of the text gives one U+FFFD for the whole tail, and the
        // loop below never reads past the end.
        if (extra > 0 && i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) { good = false; break; }
            // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Only the lead byte is dropped, so decoding resumes at the very next byte: E3 41 42 gives
        // U+FFFD, "A", "B".
        if (!good) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Coverage (0..255) scales the colour's own alpha, and adding 127 rounds the division: alpha 128
// at coverage 128 gives 64, so 255 over 0 becomes 64. The result keeps the larger of the two
// alphas.
uint32_t BlendPixel(uint32_t dst, uint32_t colour, uint32_t coverage) {
    const uint32_t alpha = ((colour >> 24) * coverage + 127) / 255;
    const uint32_t inv = 255 - alpha;
    uint32_t out = std::max(dst >> 24, alpha) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (colour >> shift) & 0xFF;
        const uint32_t d = (dst >> shift) & 0xFF;
        out |= ((s * alpha + d * inv + 127) / 255) << shift;
    }
    return out;
}

} // namespace

// Owns the FreeType handles. The face goes first because closing the library frees its faces too;
// the null checks let a half-opened state be destroyed.
struct CPlatformGlyphFace::CState {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~CState() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::string PlatformFindFontFile(const std::string& faceName) {
    // Looked up once per name. The configuration is loaded for the lookup
    // and released after it, so nothing of the font library stays behind.
    static std::map<std::string, std::string> found;
    const auto known = found.find(faceName);
    if (known != found.end()) return known->second;

    std::string pattern;
    if (faceName == "G") pattern = "IPAGothic:lang=ja";
    else if (faceName == "M") pattern = "IPAMincho:lang=ja";
    else pattern = Cp932ToUtf8(faceName) + ":lang=ja";
    FcConfig* config = FcInitLoadConfigAndFonts();
    // This failure is not remembered, so a later call tries again; an empty result stored at the
    // end is kept.
    if (!config) return {};
    std::string file;
    // FcFontMatch gives the closest font rather than only an exact one, so the second pattern
    // matters only when the first yields no file.
    for (const std::string& candidate : {pattern, std::string("sans-serif:lang=ja")}) {
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(candidate.c_str()));
        if (!p) continue;
        FcConfigSubstitute(config, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, p, &result);
        FcPatternDestroy(p);
        if (!match) continue;
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            // The path belongs to the match, so it is copied before the match is destroyed.
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
        if (!file.empty()) break;
    }
    FcConfigDestroy(config);
    found[faceName] = file;
    return file;
}

std::unique_ptr<CPlatformGlyphFace> CPlatformGlyphFace::Open(const std::string& faceName, int pixelSize) {
    const std::string file = PlatformFindFontFile(faceName);
    if (file.empty() || pixelSize <= 0) return nullptr;
    auto state = std::make_unique<CState>();
    // From here on, an early return frees whatever was opened through CState's destructor.
    if (FT_Init_FreeType(&state->library) != 0) return nullptr;
    if (FT_New_Face(state->library, file.c_str(), 0, &state->face) != 0) return nullptr;
    if (FT_Set_Pixel_Sizes(state->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return nullptr;
    std::unique_ptr<CPlatformGlyphFace> face(new CPlatformGlyphFace());
    face->m_filePath = file;
    // FreeType's metrics are in 1/64 pixel; the shift drops the fraction, so 900 becomes 14.
    face->m_ascent = static_cast<int>(state->face->size->metrics.ascender >> 6);
    face->m_lineHeight = static_cast<int>(state->face->size->metrics.height >> 6);
    face->m_state = std::move(state);
    return face;
}

// Defined here because unique_ptr needs the complete CState to delete it.
CPlatformGlyphFace::~CPlatformGlyphFace() = default;

int CPlatformGlyphFace::MeasureText(const std::string& cp932) const {
    int width = 0;
    for (char32_t cp : DecodeUtf8(Cp932ToUtf8(cp932))) {
        if (FT_Load_Char(m_state->face, cp, FT_LOAD_DEFAULT) != 0) continue;
        // Each advance is cut to whole pixels before adding, just as DrawText moves its pen, so
        // both must change together.
        width += static_cast<int>(m_state->face->glyph->advance.x >> 6);
    }
    return width;
}

void CPlatformGlyphFace::DrawText(const std::string& cp932, uint32_t colour, uint32_t* pixels, int width,
                                  int height, int pitch, int x, int baselineY) const {
    if (!pixels || width <= 0 || height <= 0) return;
    int pen = x;
    for (char32_t cp : DecodeUtf8(Cp932ToUtf8(cp932))) {
        if (FT_Load_Char(m_state->face, cp, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = m_state->face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = pen + glyph->bitmap_left;
        const int top = baselineY - glyph->bitmap_top;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const int rows = static_cast<int>(bitmap.rows);
            const int cols = static_cast<int>(bitmap.width);
            // Starting at -top skips rows above the picture: with top -3, 10 rows and height 5,
            // rows 3 to 7 land on 0 to 4. Columns are clipped likewise.
            for (int row = std::max(0, -top); row < rows && top + row < height; ++row) {
                const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                uint32_t* dst = pixels + static_cast<ptrdiff_t>(top + row) * pitch;
                for (int col = std::max(0, -left); col < cols && left + col < width; ++col) {
                    if (src[col] != 0) dst[left + col] = BlendPixel(dst[left + col], colour, src[col]);
                }
            }
        }
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
}
