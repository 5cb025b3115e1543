#pragma once

// Single-colour primitives: one pixel, lines (stored or through an
// operator, hard or anti-aliased) and operator fills of rectangles and
// polygons. The operator forms split the colour: its alpha byte is the
// weight and the colour with alpha 0 is the source; they draw nothing at
// alpha 0.

#include "graphics/pixel/ColorFills.h"
#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

class CBlendOp;

void PutPixelClipped(const PixelSurface& dest, int32_t x, int32_t y, uint32_t colour);
// Whether the segment reaches the rectangle's pixels (integer clipping).
bool LineTouchesRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const IntRect& rect);
void DrawLine(const PixelSurface& dest, uint32_t colour, const IntRect* clip, double x0, double y0, double x1,
              double y1);
void DrawLineWithOp(const CBlendOp& op, const PixelSurface& dest, float x0, float y0, float x1, float y1,
                    const IntRect* clip, uint32_t colour);
void DrawLineWithOpF(const IntRect* clip, const CBlendOp& op, const PixelSurface& dest, float x0, float y0, float x1,
                     float y1, uint32_t colour);
void PlotPixelWithOp(const IntRect* clip, const CBlendOp& op, const PixelSurface& dest, int32_t x, int32_t y,
                     uint32_t colour);
void FillRectWithOp(const IntRect& rect, const IntRect* clip, uint32_t colour, const CBlendOp& op,
                    const PixelSurface& dest);
void FillPolygonWithOp(uint32_t colour, const PolyFillRequest& request, const CBlendOp& op);
// Corner colours interpolated across the polygon; the weight of a pixel is
// (interpolated alpha in 16.16 * factor) >> 24.
void FillPolygonGouraudWithOp(const PolyFillRequest& request, const CBlendOp& op, const uint32_t* cornerColors,
                              uint32_t factor);
