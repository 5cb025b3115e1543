#pragma once
#include "core/Rect.h"

#include <cstdint>

class CBlendOp;
class CDrawState;
class CImage;

// Draws `source` (or its source rectangle, whose top-left corner sits at the
// local origin) through the draw state in a blend mode (1..29) and a
// composition kind (1..4, see BlendModes.h), picking the fastest pixel loop:
// the fast families for "Normal", "Add", "Sub", "Multiply", "Screen",
// "Overlay", "HardLight", "Darken" and "Lighten" (smooth: "Normal", "Add"),
// the generic operator loops for everything else, unscaled, scaled or
// polygon-mapped. A tint colour with an effect in its tint mode is blended onto
// every source pixel first. Clips: destination pixels and local coordinates;
// none means the destination's bounds. Draws nothing, silently, when there is
// nothing to draw (kind outside 1..4, invisible state, a picture not created,
// alpha 0, empty rectangles). Nothing is allocated per draw.
void DrawImage(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect = nullptr,
               int mode = 1, bool smooth = false, bool flipX = false, bool flipY = false, uint32_t tint = 0,
               int tintMode = 1, int kind = 1, const CIntRect* destClip = nullptr,
               const CIntRect* localClip = nullptr);

// DrawImage, unsmoothed and unflipped, of the local columns [edges[2i],
// edges[2i + 1]) only (ascending, not overlapping), walked row after row:
// each pixel drawn is the one DrawImage of that column gives. False, drawing
// nothing, where the state does not place the picture unscaled (the caller
// then draws column by column).
bool DrawImageColumns(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect,
                      int mode, uint32_t tint, int tintMode, int kind, const CIntRect* destClip,
                      const CIntRect* localClip, const int32_t* edges, int32_t count);

// Whether DrawImage, unsmoothed and unflipped, of a picture (its alpha
// significant or not) under a state that places it unscaled writes every
// source pixel it reaches to its destination pixel unchanged: a plain copy.
bool DrawImageCopiesPixels(bool sourceAlpha, const CDrawState& state, int mode, uint32_t tint, int tintMode, int kind);
// Whether DrawImage, unsmoothed and unflipped, gives a destination pixel the
// same value from a source pixel whether the picture is drawn scaled
// (nearest) or unscaled. Not so for an opaque picture at about half
// opacity (the unscaled loops' half blends), nor at partial opacity in the
// over composition (its unscaled loop mixes with the vector path's
// arithmetic, its scaled loop with the plain one).
bool DrawImageScaledBlendsAsUnscaled(bool sourceAlpha, const CDrawState& state, int mode, uint32_t tint,
                                     int tintMode, int kind);

// One source pixel onto one destination pixel through the mode's operator
// for the kind (tinted when the tint has an effect). The coverage comes from
// the opacity × 255 truncated; nothing happens outside either picture or at
// coverage 0 or less.
void DrawImagePixel(CImage& dest, int32_t destX, int32_t destY, const CImage& source, int32_t sourceX,
                    int32_t sourceY, int kind, int mode, double opacity, uint32_t tint, int tintMode);

// The families behind DrawImage, for callers that already know theirs.
enum class DrawFamily { Normal, Add, Sub, Multiply, Screen, Overlay, HardLight, Darken, Lighten, Over };
enum class SmoothFamily { Normal, Add };

void DrawImageFamily(DrawFamily family, CImage& dest, const CImage& source, const CDrawState& state,
                     const CIntRect* sourceRect, bool flipX, bool flipY, const CIntRect* destClip,
                     const CIntRect* localClip);
void DrawImageSmoothFamily(SmoothFamily family, CImage& dest, const CImage& source, const CDrawState& state,
                           const CIntRect* sourceRect, bool flipX, bool flipY, const CIntRect* destClip,
                           const CIntRect* localClip);
void DrawImageGeneric(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect,
                      bool flipX, bool flipY, const CIntRect* destClip, const CIntRect* localClip, const CBlendOp& op);
void DrawImageGenericSmooth(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect,
                            bool flipX, bool flipY, const CIntRect* destClip, const CIntRect* localClip,
                            const CBlendOp& op);
