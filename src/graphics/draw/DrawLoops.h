#pragma once
// The named pixel loops behind the image dispatchers, one table line per
// family, and the choice among a line's loops by source kind and alpha.
// Internal to the drawing library.

#include "graphics/draw/DrawGeometry.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

template <class F>
struct CNamedLoop {
    F fn = nullptr;
    const char* name = "";
};

using UnscaledFn = void (*)(const PixelSurface&, const IntRect*, const PixelSurface&, int32_t, int32_t,
                            const IntRect*);
using UnscaledFadeFn = void (*)(const PixelSurface&, const IntRect*, const PixelSurface&, int32_t, int32_t,
                                const IntRect*, uint32_t);
using ScaledFn = void (*)(const DoubleRect*, const IntRect*, const PixelSurface&, const PixelSurface&,
                          const IntRect*);
using ScaledFadeFn = void (*)(const DoubleRect*, const IntRect*, const PixelSurface&, const PixelSurface&,
                              const IntRect*, uint32_t);
using SmoothFn = void (*)(const PixelSurface&, const DoubleRect*, const PixelSurface&, const IntRect*,
                          const IntRect*);
using SmoothFadeFn = void (*)(const PixelSurface&, const DoubleRect*, const PixelSurface&, const IntRect*,
                              const IntRect*, uint32_t);
using PolyFn = void (*)(const PolyRequest&);
using PolyFadeFn = void (*)(const PolyRequest&, uint32_t);

// Opaque source: full, fade (opacity), half (exactly 128; may be absent);
// source with alpha: alpha, alpha × opacity.
struct UnscaledLoops {
    CNamedLoop<UnscaledFn> full;
    CNamedLoop<UnscaledFadeFn> fade;
    CNamedLoop<UnscaledFn> half;
    CNamedLoop<UnscaledFn> alpha;
    CNamedLoop<UnscaledFadeFn> alphaFade;
};
template <class Full, class Fade>
struct WeightedLoops {
    CNamedLoop<Full> full;
    CNamedLoop<Fade> fade;
    CNamedLoop<Full> alpha;
    CNamedLoop<Fade> alphaFade;
};
using ScaledLoops = WeightedLoops<ScaledFn, ScaledFadeFn>;
using SmoothScaledLoops = WeightedLoops<SmoothFn, SmoothFadeFn>;
using PolyLoops = WeightedLoops<PolyFn, PolyFadeFn>;

struct FamilyLoops {
    UnscaledLoops unscaled;
    ScaledLoops scaled;
    PolyLoops poly;
};
struct SmoothLoops {
    UnscaledLoops unscaled; // whole positions; the half loop is never used
    SmoothScaledLoops scaled;
    PolyLoops poly;
};

const FamilyLoops& GetFamilyLoops(DrawFamily family);
const SmoothLoops& GetSmoothLoops(SmoothFamily family);
// The fast family of a mode in kind 1, if it has one.
bool FastFamilyOf(int mode, DrawFamily& family);

void RunUnscaledLoop(const UnscaledLoops& loops, bool sourceAlpha, bool useHalf, const CUnscaledDraw& u,
                     const PixelSurface& dest, const PixelSurface& source);
void RunScaledLoop(const ScaledLoops& loops, bool sourceAlpha, const CScaledDraw& s, const PixelSurface& dest,
                   const PixelSurface& source);
void RunSmoothScaledLoop(const SmoothScaledLoops& loops, bool sourceAlpha, const CScaledDraw& s,
                         const PixelSurface& dest, const PixelSurface& source);
void RunPolyLoop(const PolyLoops& loops, bool sourceAlpha, uint32_t alpha, const PolyRequest& request);
