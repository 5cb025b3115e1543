#pragma once

// Colour fills of a whole picture, a rectangle or a four-cornered polygon,
// in the blend-mode families of the drawing layer. Rectangle fills take
// (target rectangle, clip or null, picture, colour) and fill target ∩ clip ∩
// picture; polygon fills take (colour, request) and fill the polygon's spans
// inside the picture and the request's clip. The alpha forms weigh by the
// colour's alpha byte and draw nothing at 0; the opaque forms ignore it.

#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

struct PolyFillRequest {
    PixelSurface dest;
    const FixedPoint* corners = nullptr; // four, 16.16 destination pixels
    const IntRect* clip = nullptr;
};

// Every pixel of the picture becomes the colour word.
void FillPicture(const PixelSurface& dest, uint32_t colour);

void FillRectOpaque(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectAlpha(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectHalf(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
// "Normal" fills of black: d * f >> 8, d >> 1, d >> n.
void FillRectScale(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t factor);
void FillRectHalve(const IntRect& rect, const IntRect* clip, const PixelSurface& dest);
void FillRectShift(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t count);
void FillRectAdd(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectAddAlpha(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectSub(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectSubAlpha(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectMultiply(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectMultiplyAlpha(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectScreen(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectScreenAlpha(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectOverlayOpaque(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectOverlay(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectDarken(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectDarkenAlpha(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectLighten(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectLightenAlpha(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
// Over a destination with alpha.
void FillRectOverOpaque(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);
void FillRectOver(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour);

void FillPolygonOpaque(uint32_t colour, const PolyFillRequest& request);
void FillPolygonNormalAlpha(uint32_t colour, const PolyFillRequest& request);
void FillPolygonAdd(uint32_t colour, const PolyFillRequest& request);
void FillPolygonAddAlpha(uint32_t colour, const PolyFillRequest& request);
void FillPolygonSub(uint32_t colour, const PolyFillRequest& request);
void FillPolygonSubAlpha(uint32_t colour, const PolyFillRequest& request);
void FillPolygonMultiply(uint32_t colour, const PolyFillRequest& request);
void FillPolygonMultiplyAlpha(uint32_t colour, const PolyFillRequest& request);
void FillPolygonScreen(uint32_t colour, const PolyFillRequest& request);
void FillPolygonScreenAlpha(uint32_t colour, const PolyFillRequest& request);
void FillPolygonOverlayOpaque(uint32_t colour, const PolyFillRequest& request);
void FillPolygonOverlay(uint32_t colour, const PolyFillRequest& request);
void FillPolygonDarken(uint32_t colour, const PolyFillRequest& request);
void FillPolygonDarkenAlpha(uint32_t colour, const PolyFillRequest& request);
void FillPolygonLighten(uint32_t colour, const PolyFillRequest& request);
void FillPolygonLightenAlpha(uint32_t colour, const PolyFillRequest& request);
void FillPolygonOver(uint32_t colour, const PolyFillRequest& request);

// The region a fill touches, or false when it is empty.
bool FillRegion(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, IntRect& out);
