#pragma once
#include <cstdint>
#include <string>

class CImage;
class CTextStyle;
class CFontStyle;
struct CIntRect;

// The metrics of one character with its rim and shadow: the cell is the
// rectangle the glyph needs with them, the origin where the glyph itself
// starts inside the cell.
struct CGlyphMetrics {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t glyphWidth = 0;
    int32_t glyphHeight = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
};

// The glyph sources as one text decor sees them. Per character the source
// follows the style's face: a character picture or a raster font file of a
// Custom font definition, else the system faces, supersampled at glyph
// quality 2 (2 × 2) or 3 (4 × 4) and reduced. Glyphs are written as the
// style colour's RGB with the coverage as alpha; rim and shadow composited
// behind them.
class CFont {
public:
    explicit CFont(int32_t version = 604, bool useCache = true) : version(version), useCache(useCache) {}
    virtual ~CFont() = default;

    // Extent of a whole string. `rasterEffects`: whether raster glyphs get
    // the rim and shadow room (character pictures decide for themselves).
    void MeasureText(const CTextStyle& style, bool horizontal, bool rasterEffects, const std::string& text,
                     int32_t& width, int32_t& height) const;
    // Metrics of the first character of `text`.
    void GetGlyphMetrics(const CTextStyle& style, const std::string& text, bool horizontal, CGlyphMetrics& out) const;

    // Draw the first character of `text` into the cell rectangle of `dest`
    // at glyph quality 1, 2 and 3. An empty rectangle draws nothing.
    void DrawGlyphPlain(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                        bool horizontal) const;
    void DrawGlyph2x(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                     bool horizontal) const;
    void DrawGlyph4x(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                     bool horizontal) const;
    // Character pictures and raster glyphs, every quality.
    void DrawCustomGlyph(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                         bool horizontal) const;

    int32_t version;
    bool useCache;
};

// The glyph cache is used only when the machine has the memory for it; the
// engine decides once at start-up.
void SetGlyphCacheEnabled(bool enabled);
bool IsGlyphCacheEnabled();
