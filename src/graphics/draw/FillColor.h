#pragma once
#include "core/Rect.h"

#include <cstdint>

class CBlendOp;
class CDrawState;
class CImage;

// Fills the local rectangle (0, 0, width, height), mapped through the state,
// with one colour in a blend mode (1..29) and a composition kind (1..4). The
// coverage is floor(colour alpha × opacity + 0.5) up to 255. In kind 2 the
// "Normal" fills keep the destination's alpha bytes even at full coverage.
// A rotated or mirrored state fills the mapped quad. The clip is in
// destination pixels; none means the whole destination. Fills nothing,
// silently, when the colour has no effect in the mode, the kind is outside
// 1..4, the state is invisible, the coverage is 0 or the rectangle is empty.
void FillColor(CImage& dest, const CDrawState& state, int32_t width, int32_t height, uint32_t colour, int mode = 1,
               int kind = 1, const CIntRect* clip = nullptr);

// The families behind FillColor.
enum class FillFamily { Normal, Add, Sub, Multiply, Screen, Overlay, Darken, Lighten, Over };

void FillColorFamily(FillFamily family, CImage& dest, const CDrawState& state, int32_t width, int32_t height,
                     uint32_t colour, bool keepAlpha, const CIntRect* clip);
void FillColorGeneric(CImage& dest, const CDrawState& state, int32_t width, int32_t height, uint32_t colour,
                      const CIntRect* clip, const CBlendOp& op);
