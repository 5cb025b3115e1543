#pragma once

#include "graphics/pixel/PixelTypes.h"

// Intersection of two rectangles. Empty or merely touching inputs give false
// and an all-zero output; out may alias a or b.
bool IntersectRects(const IntRect& a, const IntRect& b, IntRect& out);

// r becomes r ∩ o even when empty (an unordered comparison keeps r's edge);
// the result tells whether r is non-empty.
bool IntersectRectsD(DoubleRect& r, const DoubleRect& o);

void OffsetRectD(DoubleRect& r, double dx, double dy);

// Clips an unscaled copy whose source rectangle's top-left pixel lands on
// (x, y). Both outputs have the same size; false when nothing is left.
bool ClipBlitRects(const PixelSurface& dest, const IntRect* clip, int32_t x, int32_t y,
                   const PixelSurface& source, const IntRect* sourceRect,
                   IntRect& destOut, IntRect& sourceOut);

struct BlitPointers {
    const uint32_t* source = nullptr;
    uint32_t* dest = nullptr;
    int32_t sourceSkip = 0; // pixels from a row's end to the next row's start
    int32_t destSkip = 0;
};
BlitPointers GetBlitPointers(const PixelSurface& dest, const PixelSurface& source,
                             const IntRect& destRect, const IntRect& sourceRect);

// Result of the scaled set-ups. For the nearest-sample set-up, startX is the
// x fraction (0..65535, added to source.left) and startY the absolute 16.16
// row; for the bilinear set-up both are absolute 16.16 positions at pixel
// centres shifted by half a pixel.
struct ScaledBlit {
    IntRect dest;
    IntRect source;
    int32_t stepX = 0;
    int32_t stepY = 0;
    int32_t startX = 0;
    int32_t startY = 0;
};

bool SetupScaledBlit(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                     const PixelSurface& source, const IntRect* clip, ScaledBlit& out);

bool SetupScaledSmoothBlit(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                           const IntRect* sourceRect, const IntRect* clip, ScaledBlit& out);

// Sampling limits of a bilinear copy, all inclusive: the source rectangle's
// when one is given and it ends left of the picture's right edge, else the
// whole picture's. Always inside the picture.
IntRect GetSmoothLimits(const PixelSurface& source, const IntRect* sourceRect);
