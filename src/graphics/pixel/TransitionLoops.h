#pragma once

// Loops that mix two or three pictures into the destination at once for
// screen transitions. The first source carries the geometry (a position, a
// destination rectangle or a polygon mapping); each further source is
// placed by an offset relative to it. For every destination pixel the
// transition operator gets the destination and one sample of each source.
// Plain code only.

#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

class CBlendOp;
class CTransitionOp;

struct TransitionSource {
    PixelSurface picture;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// Unscaled: the first source rectangle's top-left pixel lands on (x, y); a
// further source's origin lands on (x + offsetX, y + offsetY).
void BlitMaskedWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                      const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second, int32_t x,
                      int32_t y);
void BlitTripleWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                      const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second,
                      const TransitionSource& third, int32_t x, int32_t y);
// Scaled: a further source lies at its offset in the first source's
// coordinates; the destination rectangle (null: the picture) is cut to the
// part all sources cover.
void BlitMaskedScaledWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                            const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second,
                            const DoubleRect* destRect);
void BlitTripleScaledWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                            const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second,
                            const TransitionSource& third, const DoubleRect* destRect);
void BlitMaskedScaledSmoothWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                                  const PixelSurface& first, const IntRect* firstRect,
                                  const TransitionSource& second, const DoubleRect* destRect);
void BlitTripleScaledSmoothWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                                  const PixelSurface& first, const IntRect* firstRect,
                                  const TransitionSource& second, const TransitionSource& third,
                                  const DoubleRect* destRect);
// Polygon: the request maps the first source; further sources are sampled
// at the same coordinates less their offsets (held inside their pictures).
void BlitMaskedPolyWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second);
void BlitTriplePolyWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second,
                          const TransitionSource& third);
void BlitMaskedPolySmoothWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second);
void BlitTriplePolySmoothWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second,
                                const TransitionSource& third);

// A colour drawn through a rule picture: rule values below the advancing
// threshold stay untouched, the vague width rises linearly to the colour's
// full alpha.
void RuleFadeColorWithOp(const PixelSurface& dest, const IntRect* clip, const CBlendOp& op, const PixelSurface& rule,
                         const IntRect* ruleRect, int32_t x, int32_t y, uint32_t colour, int32_t vagueness,
                         double progress);
