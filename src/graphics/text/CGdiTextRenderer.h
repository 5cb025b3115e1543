#pragma once
#include <cstdint>
#include <string>

class CImage;
class CFontStyle;
struct CPlatformGlyphOffset;

// The text metrics a font reports, in pixels.
struct CGdiTextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t averageWidth = 0;
    int32_t maxWidth = 0;
};

// Draws and measures lines of text with the system's outline faces, the way
// the glyph sources ask for them: hard-edged (the callers supersample and
// reduce), a shadow pass and a text pass, lines split at line feeds. Colours
// are 0x00BBGGRR words with -1 for "no such pass"; in pictures a pass writes
// the colour's red, green and blue and leaves alpha 0.
class CGdiTextRenderer {
public:
    static constexpr int32_t kNone = -1;

    explicit CGdiTextRenderer(int32_t version);
    virtual ~CGdiTextRenderer() = default;

    // Prepares one character of `style` at `scale` (1, 2 or 4): the face
    // through the font definitions and the "C" rule, the height, weight and
    // flags, vertical faces for vertical text. Returns the bold flag the face
    // rule chose and the origin of the text inside the cell.
    void SetupForGlyph(const CFontStyle& style, const std::string& text, int scale, bool horizontal, bool& bold,
                       int32_t& originX, int32_t& originY);
    // Draws the passes with the lines' cells' top-left corner at (x, y);
    // with offsets, each pass is rasterised once and set at every offset
    // from (x, y), giving the pixels of one draw per offset.
    void Draw(CImage& target, int32_t x, int32_t y, const CPlatformGlyphOffset* offsets = nullptr,
              int offsetCount = 0) const;
    // 0, or 1 (sizes 0) for an empty text or a face that cannot be opened.
    int GetExtent(int32_t& width, int32_t& height) const;
    int GetTextMetrics(CGdiTextMetrics& metrics) const;

    // The face an alias stands for ("G", "M" and their "@" forms name the
    // Japanese sans-serif and serif faces); other names are kept.
    static std::string MapFace(const std::string& face);

    int32_t version;
    std::string text;
    int32_t quality = 3;
    int32_t textColor = 0x00FFFFFF;
    int32_t shadowColor = kNone;
    int32_t backColor = kNone;
    int32_t height = 16;
    std::string face;
    int32_t lineHeight = 20;
    int32_t weight = 300;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int32_t escapement = 0; // tenths of a degree; -900 for vertical faces
    int32_t shadowX = 1;
    int32_t shadowY = 1;
};

// The names the two Japanese faces go by after alias mapping.
extern const char* const kGothicFace;
extern const char* const kMinchoFace;
