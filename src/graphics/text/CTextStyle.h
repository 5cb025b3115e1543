#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <string>

// The face every style starts with until a definition or tag names another.
extern const std::string kDefaultFaceName;

// The font part of a text style: what the glyph sources need to measure and
// draw a run, plus the frames the text decors draw around a whole run. The
// field names are the keys of the style definitions.
class CFontStyle {
public:
    CFontStyle();
    // Global default styles of other subsystems: everything else at its default.
    CFontStyle(int32_t size, const uint32_t& colour, const std::string& face);
    CFontStyle(const CFontStyle&) = default;
    CFontStyle& operator=(const CFontStyle&) = default;

    std::string face;            // font definition entry name, else a system face name
    int32_t size = 16;           // em height in pixels
    uint32_t color = 0xFF000000; // its alpha scales the glyph coverage
    uint32_t color2 = 0;         // bottom of a raster-font gradient; any non-zero word enables it
    uint32_t shadow = 0;         // drawn only when its alpha is non-zero
    int32_t shadow_x = 1;
    int32_t shadow_y = 1;
    uint32_t rim = 0;            // drawn only when its alpha is non-zero
    int32_t rim_thick = 1;
    uint32_t rim2 = 0;           // a second rim outside the first
    int32_t rim2_thick = 1;
    int32_t frame_mode = 1;      // 1 "Vivid", 2 "Fade"
    uint32_t frame_color = 0;
    int32_t frame_thick = 2;
    int32_t frame_blend = 0;     // blend mode number, 0 when none was named
    int32_t frame2_mode = 1;
    uint32_t frame2_color = 0;
    int32_t frame2_thick = 2;
    int32_t frame2_blend = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool under = false;
};

// The typing part of a text style: how each character appears.
class CTextEffect {
public:
    CTextEffect() = default;
    CTextEffect(const CTextEffect&) = default;
    // Copies the numbers and shares the source's sound path body.
    CTextEffect& operator=(const CTextEffect&) = default;

    int32_t effect = 1;     // text motion id, 1 Normal to 13 Splash
    int32_t interval = 100; // typing interval between characters
    int32_t speed = 200;    // speed of each character's motion
    CPath sound;            // empty for none
};

// One style record. Assigning it as a CFontStyle or as a CTextEffect copies
// only that part, which is how the markup applies partial styles.
class CTextStyle : public CFontStyle, public CTextEffect {
public:
    CTextStyle() = default;
    CTextStyle(const CTextStyle&) = default;
    CTextStyle& operator=(const CTextStyle&) = default;

    CFontStyle& Font() { return *this; }
    const CFontStyle& Font() const { return *this; }
    CTextEffect& Effect() { return *this; }
    const CTextEffect& Effect() const { return *this; }
};

// The fields of a style in record order; the given flags of a partial style
// are indexed by it.
enum class EStyleField : int {
    Face, Size, Color, Color2, Shadow, ShadowX, ShadowY, Rim, RimThick, Rim2, Rim2Thick,
    FrameMode, FrameColor, FrameThick, FrameBlend, Frame2Mode, Frame2Color, Frame2Thick, Frame2Blend,
    Bold, Italic, Strike, Under,
    Effect, Interval, Speed, Sound,
};
constexpr int kStyleFieldCount = 27;
constexpr int kFontFieldCount = 23;

// The key name of a field ("face" ... "sound"); Find gives -1 for a name
// that is none of them.
const char* StyleFieldName(EStyleField field);
int FindStyleField(const std::string& name);
