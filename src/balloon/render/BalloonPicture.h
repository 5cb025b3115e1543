#pragma once
#include "balloon/region/CSpanRegion.h"

#include <cstdint>

class CImage;
class CRandom;
struct CBalloonOutline;

// Rim effects of the outlined shapes.
enum : int32_t { kBalloonRimNone = 1, kBalloonRimVivide = 2, kBalloonRimFade = 3, kBalloonRimShadow = 4 };

// Source-file number of the picture's faults.
constexpr int32_t kBalloonPictureFile = 20018;

struct CBalloonPictureStyle {
    int32_t shapeId = 0;
    int32_t effect = kBalloonRimFade;
    uint32_t body = 0xF5FFFFFF; // ARGB
    uint32_t rim = 0xFF000000;
};

// Renders the picture (already created at the outline's picture size) from
// the outline: outlined shapes are filled and framed at double scale and
// reduced 2 × 2, then given their rim; drawn shapes paint a radial body and
// their strokes, whose randomness comes from `random`. Nothing happens
// without an outline. An effect outside 1..4 for an outlined shape and a
// mask that cannot be made are fatal.
void DrawBalloonPicture(CImage& picture, const CBalloonOutline& outline, const CBalloonPictureStyle& style,
                        CRandom& random);

// True when a picture of width × height with `style` can be drawn: the
// picture and the scratch masks its rim needs (two of the picture's size
// for the soft rims, one of twice its sides for the stroke rims) hold no
// more bytes together than one picture may, so a huge balloon costs no
// more memory or time than the largest picture the program loads.
bool BalloonPictureFits(int32_t width, int32_t height, const CBalloonPictureStyle& style);

// The samples of the vivid rim in a double-scale region: a frame one picture
// pixel wide inside the outline, but where a part is too thin to hold that
// frame on both sides and a body between (a tail's tip), the frame there is
// half a pixel wide, so the tip is drawn as a tail and not filled with rim.
CSpanRegion VividRimFrame(const CSpanRegion& doubleRegion);

// The radial body of the drawn shapes: alpha high in the middle and falling
// to 0 at the normalised radius √reach; a larger power falls off steeper.
void FillRadialBody(CImage& picture, int32_t power, double reach, uint32_t body);

// The stroke rims of the drawn shapes, in the rim colour.
void DrawBurstRim(CImage& picture, uint32_t rim, CRandom& random);
void DrawPeakedUrchinRim(CImage& picture, uint32_t rim, CRandom& random);
void DrawHuskyUrchinRim(CImage& picture, uint32_t rim, CRandom& random);
void DrawGasRim(CImage& picture, uint32_t rim, CRandom& random);
void DrawUrchinRim(CImage& picture, uint32_t rim, CRandom& random);
void DrawPopUrchinRim(CImage& picture, uint32_t rim);

// A solid line of `width` (1 or more) pixels into a mask: every touched
// pixel becomes `value`. Square pen; both ends included.
void DrawMaskLine(CImage& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value, int32_t width);

// A cleared mask kept between pictures, one per slot (0..3) and thread:
// memory of a picture's size costs more to map afresh than to clear. Masks
// above about two million pixels are freed again when the holder ends.
// `Code()` is the error of CImage::Create (0 when the mask is there).
class CScratchMask {
public:
    CScratchMask(int slot, int32_t width, int32_t height);
    ~CScratchMask();
    CScratchMask(const CScratchMask&) = delete;
    CScratchMask& operator=(const CScratchMask&) = delete;
    CImage& Image() { return *m_mask; }
    int Code() const { return m_code; }

private:
    CImage* m_mask;
    int m_code = 0;
};
