#pragma once

// The general loops: every pixel pair gets its weight from an alpha source
// and is mixed by a blend operator (ApplyOp), so any mode can be drawn.
// Plain code only; two virtual calls per pixel.

#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

class CAlphaSource;
class CBlendOp;

void BlitWithOp(const PixelSurface& dest, const IntRect* clip, int32_t x, int32_t y, const PixelSurface& source,
                const IntRect* sourceRect, const CAlphaSource& alpha, const CBlendOp& op);
void BlitScaledWithOp(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                      const IntRect* sourceRect, const IntRect* clip, const CAlphaSource& alpha, const CBlendOp& op);
void BlitScaledSmoothWithOp(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                            const IntRect* sourceRect, const IntRect* clip, const CAlphaSource& alpha,
                            const CBlendOp& op);
void BlitPolyWithOp(const PolyRequest& request, const CAlphaSource& alpha, const CBlendOp& op);
void BlitPolySmoothWithOp(const PolyRequest& request, const IntRect* sourceRect, const CAlphaSource& alpha,
                          const CBlendOp& op);
// The sample's colour bytes multiplied by the tint's ((s * t) >> 8); the
// weight becomes ((a + 1) * tint alpha) >> 8.
void BlitPolyTintWithOp(const PolyRequest& request, const CAlphaSource& alpha, const CBlendOp& op, uint32_t tint);
// All four bytes of the bilinear sample multiplied by the tint's.
void BlitPolySmoothTintWithOp(const PolyRequest& request, const IntRect* sourceRect, const CAlphaSource& alpha,
                              const CBlendOp& op, uint32_t tint);
// The sample's colour multiplied by the colour interpolated from the four
// corners; the weight scaled by its interpolated alpha.
void BlitPolyTexColorWithOp(const PolyRequest& request, const CAlphaSource& alpha, const CBlendOp& op,
                            const uint32_t* cornerColors);

// The bilinear sample of the general polygon loops: u and v lowered by
// 32767, neighbours kept inside limits (l, t, r, b exclusive).
uint32_t SamplePolySmoothLimited(const PixelSurface& source, const IntRect& limits, int64_t u, int64_t v);
