#pragma once
// The unscaled loops of the "Normal" cross-fade and rule fade (composition
// kind 1, no smoothing). Each visits only the overlap of the first picture's
// part at (x, y), the clip, the destination and the further picture at its
// offset from (x, y). The MMX forms keep that arithmetic's own rounding (see
// the .cpp); they are portable code chosen when the MMX switch is on and the
// processor reports MMX. Internal to the drawing library.

#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

struct CFadePlacement {
    PixelSurface dest;
    int32_t x = 0, y = 0;       // where sourceRect's top-left pixel lands
    PixelSurface first;
    IntRect sourceRect;         // inside `first`
    IntRect clip;               // inside `dest`
    PixelSurface second;
    int32_t offsetX = 0, offsetY = 0; // second's origin relative to (x, y)
};

// Whether the loops take their MMX forms now.
bool UseMmxForms();

// A (first) gives way to B (second); q is the opacity byte.
void BlitCrossFade(const CFadePlacement& p, double progress, bool mmx);
void BlitCrossFadeOpacity(const CFadePlacement& p, uint32_t q, double progress);
void BlitCrossFadeAlpha(const CFadePlacement& p, bool alphaA, bool alphaB, double progress, bool mmx);
void BlitCrossFadeAlphaOpacity(const CFadePlacement& p, bool alphaA, bool alphaB, uint32_t q, double progress);

// The picture (first) goes away through the rule (second's blue byte).
void BlitRuleFade(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx);
void BlitRuleFadeOpacity(const CFadePlacement& p, int32_t vague, bool invert, uint32_t q, double progress, bool mmx);
void BlitRuleFadeAlpha(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx);
void BlitRuleFadeAlphaOpacity(const CFadePlacement& p, int32_t vague, bool invert, uint32_t q, double progress,
                              bool mmx);
