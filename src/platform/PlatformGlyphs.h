#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Text drawn with the system's outline fonts. Faces are named the way the
// engine's data name them: "G" a gothic (sans-serif) Japanese face, "M" a
// mincho (serif) one; any other name is looked up as a family name. The
// font file is found through the font configuration, with a Japanese
// sans-serif face as the fallback.
class CPlatformGlyphFace {
public:
    // Null when no usable font file exists.
    static std::unique_ptr<CPlatformGlyphFace> Open(const std::string& faceName, int pixelSize);
    ~CPlatformGlyphFace();
    CPlatformGlyphFace(const CPlatformGlyphFace&) = delete;
    CPlatformGlyphFace& operator=(const CPlatformGlyphFace&) = delete;

    int GetAscent() const { return m_ascent; }
    int GetLineHeight() const { return m_lineHeight; }
    // Advance width of a CP932 text in pixels.
    int MeasureText(const std::string& cp932) const;
    // Blends a CP932 text in `colour` (0xAARRGGBB) into 32-bit pixels
    // (`pitch` in pixels), the pen starting at x on the baseline y. Drawing
    // is clipped to the picture.
    void DrawText(const std::string& cp932, uint32_t colour, uint32_t* pixels, int width, int height, int pitch,
                  int x, int baselineY) const;
    // The font file in use (native path).
    const std::string& GetFilePath() const { return m_filePath; }

private:
    CPlatformGlyphFace() = default;
    struct CState;
    std::unique_ptr<CState> m_state;
    std::string m_filePath;
    int m_ascent = 0;
    int m_lineHeight = 0;
};

// The font file fontconfig picks for a face name (see above); empty when none.
std::string PlatformFindFontFile(const std::string& faceName);

// ---------------------------------------------------------------------------
// Fonts for the engine's glyph sources: the jobs a Windows program gives its
// GDI fonts, on FreeType and fontconfig. Glyphs are drawn without
// anti-aliasing (the callers supersample and reduce), at a height that is the
// cell height (the font's Windows ascent plus descent), with simulated bold
// when the family has no bold face, an oblique slant for italic and underline
// and strikeout bars from the font's own metrics.
//
// Face names are CP932: "G" and "M" are the Japanese sans-serif and serif
// faces, "@G" and "@M" their vertical forms; any other name is a family name,
// vertical when it starts with "@".

// The Unicode character of a 16-bit CP932 code (a single byte is its own
// value, a double-byte character lead × 256 + trail); 0 when none.
char32_t PlatformCp932ToUnicode(uint16_t code);

// How a character stands in vertical text (Unicode's vertical orientation).
enum class EVerticalOrientation { Upright, Rotated, TransformedUpright, TransformedRotated };
EVerticalOrientation PlatformVerticalOrientation(char32_t character);
// The vertical presentation form Unicode gives a character, or 0.
char32_t PlatformVerticalPresentationForm(char32_t character);

struct CPlatformFontRequest {
    std::string face = "G";
    std::string file; // a font file (native path) to use instead of looking the face up
    int height = 16; // cell height in pixels
    int weight = 400; // 700 and above are bold
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator<(const CPlatformFontRequest& other) const;
};

struct CPlatformFontMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int averageWidth = 0; // average advance of the font (half an em for CJK faces)
    int maxWidth = 0;
    bool fixedPitch = false;
};

// A pixel offset of one drawing pass.
struct CPlatformGlyphOffset {
    int x = 0;
    int y = 0;
};

class CPlatformFont {
public:
    // Fonts are kept once opened; the cache is bounded. Null when no font
    // file exists for the face or the height is not positive.
    static std::shared_ptr<CPlatformFont> Get(const CPlatformFontRequest& request);
    static void ClearCache();
    // The bytes of the rendered glyphs the kept fonts hold (a profile's
    // figure: they are bounded per font and over the cache).
    static size_t GetCachedGlyphBytes();

    ~CPlatformFont();
    CPlatformFont(const CPlatformFont&) = delete;
    CPlatformFont& operator=(const CPlatformFont&) = delete;

    const CPlatformFontMetrics& GetMetrics() const { return m_metrics; }
    bool IsVertical() const { return m_vertical; }
    // The font file in use (native path).
    const std::string& GetFilePath() const;

    // Advance of a CP932 line along its direction in pixels (italic slant not
    // included).
    int MeasureLine(std::string_view cp932) const;

    // Draws a CP932 line: every pixel the glyphs cover becomes `colour`;
    // other pixels stay. (x, y) is the top-left corner of the line's cell. A
    // vertical font turns the line a quarter clockwise about (x, y): the
    // column lies left of x and the text runs down. The line is rasterised
    // once and set at (x, y) plus each offset (at (x, y) when there are
    // none). Drawing is clipped to the picture (`pitch` in pixels).
    void DrawLine(std::string_view cp932, uint32_t colour, uint32_t* pixels, int width, int height, int pitch,
                  int x, int y, const CPlatformGlyphOffset* offsets = nullptr, int offsetCount = 0) const;

private:
    CPlatformFont();
    // The glyph bytes the kept fonts hold between them; the caller holds the
    // cache's lock.
    static size_t SumCachedGlyphBytesLocked();
    struct CState;
    std::unique_ptr<CState> m_state;
    CPlatformFontMetrics m_metrics;
    bool m_vertical = false;
};
