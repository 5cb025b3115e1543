#pragma once
#include <cstdint>
#include <memory>
#include <string>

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
