#pragma once
#include "core/Rect.h"
#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

class CImage;

// Quads given by their corners (top-left, top-right, bottom-right,
// bottom-left) in 16.16 destination pixels, for callers that map corners
// themselves. Source corners are 16.16 pixel coordinates of the first and last
// sampled pixels (a whole source of width w spans 0 to w × 65536 − 1). Alphas
// are 0..255, already multiplied by the caller's opacity. The clip may be
// none (the destination's bounds). The blend-mode and kind dispatch follows
// DrawImage and FillColor.

// The colour over the quad, its alpha the coverage. Kinds outside 1..4 fill
// nothing.
void FillPolygon(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, uint32_t colour, int mode,
                 int kind);
// Four corner colours interpolated across the quad (fatal box for a kind
// outside 1..4).
void FillPolygonGouraud(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const uint32_t colours[4],
                        int mode, int kind);
// The same at an opacity 0..255 over the interpolated alphas (255 draws as
// the form above, 0 draws nothing).
void FillPolygonGouraud(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const uint32_t colours[4],
                        int32_t alpha, int mode, int kind);
// The source quad onto the destination quad, nearest sampling; upright
// rectangles take the scaled rectangle loops.
void DrawImagePolygon(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                      const FixedPoint sourceCorners[4], int32_t alpha, int mode, int kind);
// Bilinear sampling; always polygon-mapped.
void DrawImagePolygonSmooth(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                            const FixedPoint sourceCorners[4], int32_t alpha, int mode, int kind);
// Every sample's colour bytes multiplied by the colour's ((s × c) >> 8), the
// coverage by its alpha.
void DrawImagePolygonColor(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                           const FixedPoint sourceCorners[4], uint32_t colour, int mode, int kind);
void DrawImagePolygonColorSmooth(CImage& dest, const FixedPoint corners[4], const CIntRect* clip,
                                 const CImage& source, const FixedPoint sourceCorners[4], uint32_t colour, int mode,
                                 int kind);
// Samples modulated by the four corner colours interpolated across the quad.
void DrawImagePolygonGouraud(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                             const FixedPoint sourceCorners[4], const uint32_t colours[4], int32_t alpha, int mode,
                             int kind);

// Whether both pairs of sides are upright and in order (left ≤ right, top ≤
// bottom).
bool IsUprightQuad(const FixedPoint corners[4]);
