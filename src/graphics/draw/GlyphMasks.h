#pragma once
#include "core/Rect.h"

#include <cstdint>

class CImage;

// Turning coverage masks into coloured pixels for text, rims, shadows and
// balloon outlines. A mask holds its coverage 0..255 in the low (blue) byte
// and zero in the other three; a supersampled mask has 2 × 2 or 4 × 4 samples
// per destination pixel, sample (2x, 2y) being the top-left one of pixel
// (x, y) counted from the region written. Plain integer loops; nothing is
// reported, and a size that does not fit (noted per routine) does nothing.
// Every routine stays inside both pictures.
//
// "Under" lays colour C with coverage k beneath pixel D of alpha Da:
//   e = (255 − Da)·k / 255, A = Da + e, ch = (D.ch·Da + C.ch·e) / A.
// "Over" lays it on top: e = Da·(255 − k) / 255, A = k + e,
//   ch = (D.ch·e + C.ch·k) / A. A = 0 leaves the pixel alone.

// A pixel's coverage from the sum of its 2 × 2 samples (each 0..255): the
// average every 2 × 2 reduction here stores, and what a painter standing
// for such a mask without building it must give.
constexpr uint32_t Reduce2x2Coverage(uint32_t sampleSum) { return sampleSum / 4; }

// Equal size: alpha := the mask's low byte, colours kept.
void CopyMaskToAlpha(CImage& dest, const CImage& mask);
// Double size: alpha |= the 2 × 2 average, colours kept.
void ReduceMaskToAlpha2x2(CImage& dest, const CImage& mask);
// Double size: pixel := the colour's rgb with the 2 × 2 average as alpha.
void ReduceMaskToColour2x2(CImage& dest, const CImage& mask, uint32_t colour);
// The colour under `dest` with the coverage of `mask`'s alpha bytes (scaled
// by the colour's alpha), the mask's top-left pixel at (x, y), cut to the
// clip and to both pictures.
void BlendMaskUnderAt(CImage& dest, const CImage& mask, int32_t x, int32_t y, const CIntRect& clip, uint32_t colour);
// Equal size: the colour under / over every pixel whose mask byte is not 0.
void BlendMaskUnder(CImage& dest, const CImage& mask, uint32_t colour);
void BlendMaskOver(CImage& dest, const CImage& mask, uint32_t colour);
// Double size: the colour over every pixel with the 2 × 2 average.
void BlendGlyph2x2(CImage& dest, const CImage& mask, uint32_t colour);
// Every pixel of the rectangle (none: the picture) takes the colour's rgb
// and its alpha scaled by the colour's alpha; alpha 0 stores the colour.
void RecolourMask(CImage& picture, const CIntRect* rect, uint32_t colour);
// Counts to the colour with alpha min(count × gain, 192) (scaled by a
// colour alpha below 255).
void CountToAlpha(CImage& picture, uint32_t gain, uint32_t colour);
// Fully transparent pixels take the average colour of their visible
// neighbours, alpha staying 0.
void BleedTransparentColours(CImage& picture);
// Equal size above 2 × 2: inner pixels := the sum of the 8 neighbours >> 3.
void BlurMask8(CImage& dest, const CImage& source, const CIntRect* rect);
// Equal size above 2 × 2: pixel := the mean of itself and its left, upper
// and upper-left neighbours (shifts the mask by half a pixel).
void BlurMask4(CImage& dest, const CImage& source, const CIntRect* rect);
// Every pixel := its alpha as the low byte.
void AlphaToMask(CImage& picture);
// The rectangle's pixels, the mask addressed from its top-left corner and
// the rectangle cut to both pictures:
void BlendGlyph2x2Under(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour);
void ReduceGlyph2x2(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour);
void ReduceGlyph2x2Bold(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour);
void ReduceGlyph4x4(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour);
void ReduceGlyph4x4Bold(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour);
// The 4 × 4 sum over six columns (its block and two of the next): a glyph
// half a pixel bolder on its right.
void ReduceGlyph4x4Wide(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour);
// A vertical gradient of red, green and blue from top to bottom colour over
// the rectangle moved into the picture; alpha kept.
void FillGradientRGB(CImage& picture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t top,
                     uint32_t bottom);

// The two rules for one pixel, for tests and callers with single pixels.
uint32_t CompositeUnder(uint32_t pixel, uint32_t colour, uint32_t coverage);
uint32_t CompositeOver(uint32_t pixel, uint32_t colour, uint32_t coverage);
