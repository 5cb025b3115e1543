/*
 * Defines the blit entry points, nearly all of them thin wrappers that pick a row kernel for the
 * current processor path and pass it, with the caller's arguments, to the geometry loop that walks
 * the rows. The wrappers come from two layers of macros: the _WITH macros write the function body,
 * and the shorter ones above them fix the parameter list and the weight. The path is looked up
 * again on every call and nothing is cached here, so a changed switch counts from the next draw.
 * The two tinted polygon copies at the end use no row kernel and compute each pixel in a walk of
 * their own.
 */
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/PolygonSpans.h"

#include <algorithm>

// Every loop names its kernels per processor path; the geometry skeletons
// do the rest.
using K = RowKernel;

// Each loop is one line: its geometry, whether it takes an opacity, and its
// kernels per processor path.

#define QM_UNSCALED_ARGS \
    const PixelSurface &source, const IntRect *sourceRect, const PixelSurface &dest, int32_t x, int32_t y, \
        const IntRect *clip
// The names in this list matter as much as the types, because the _WITH bodies refer to destRect,
// source, clip and the rest by name. The destination stands before the source here, the reverse of
// the unscaled list. Both are PixelSurface references, so a call with the two swapped still
// compiles.
#define QM_SCALED_ARGS \
    const DoubleRect *destRect, const IntRect *sourceRect, const PixelSurface &dest, const PixelSurface &source, \
        const IntRect *clip
// Each picture is followed by its own rectangle here, unlike in the nearest scaled list. The two
// kinds of scaled function therefore have different signatures and cannot share one function
// pointer type.
#define QM_SMOOTH_ARGS \
    const PixelSurface &dest, const DoubleRect *destRect, const PixelSurface &source, const IntRect *sourceRect, \
        const IntRect *clip

// Writes the function itself. params arrives as a whole parameter list, commas included, and must
// land straight in the signature: handed on to another function-like macro it would be split at
// those commas.
#define QM_UNSCALED_WITH(name, kernels, params, weight) \
    void name(params) { RunUnscaled(ChooseRow(kernels), weight, source, sourceRect, dest, x, y, clip); }
// RunScaled takes the opacity second and then the arguments in the same order as QM_SCALED_ARGS,
// so the two lists have to be changed together.
#define QM_SCALED_WITH(name, kernels, params, weight) \
    void name(params) { RunScaled(ChooseRow(kernels), weight, destRect, sourceRect, dest, source, clip); }
// A polygon draw carries its pictures and clip inside the request, so beside the kernel and the
// weight there is nothing else to forward.
#define QM_POLY_WITH(name, kernels, params, weight) \
    void name(params) { RunPoly(ChooseRow(kernels), weight, request); }
// ChooseRow reports through mmx which rounding the bilinear samples need, so the samples and the
// row kernel follow one and the same decision. The call has to be a statement of its own: C++
// leaves the order of argument evaluation open, and written inside the RunScaledSmooth call it
// could run after mmx had already been read as false.
#define QM_SCALED_SMOOTH_WITH(name, kernels, params, weight) \
    void name(params) { \
        bool mmx = false; \
        const RowFn row = ChooseRow(kernels, &mmx); \
        RunScaledSmooth(row, weight, mmx, dest, destRect, source, sourceRect, clip); \
    }
// As in the scaled smooth form, the row is chosen before the call so that mmx is settled when it
// is passed on.
#define QM_POLY_SMOOTH_WITH(name, kernels, params, weight) \
    void name(params) { \
        bool mmx = false; \
        const RowFn row = ChooseRow(kernels, &mmx); \
        RunPolySmooth(row, weight, mmx, request); \
    }

// Stands in for a comma inside a macro argument. A bare comma would end the argument and push the
// opacity parameter into the next one; this name turns into a comma only after the arguments have
// been told apart.
#define QM_COMMA ,
// Without an opacity the kernel is handed a weight of 0, so a kernel that needs a real weight
// belongs on a _FADE line.
#define QM_UNSCALED(name, kernels) QM_UNSCALED_WITH(name, kernels, QM_UNSCALED_ARGS, 0)
// Adds opacity as the last parameter and passes the same name as the weight, which the loop
// receives exactly as the caller gave it; no range is checked here.
#define QM_UNSCALED_FADE(name, kernels) \
    QM_UNSCALED_WITH(name, kernels, QM_UNSCALED_ARGS QM_COMMA uint32_t opacity, opacity)
#define QM_SCALED(name, kernels) QM_SCALED_WITH(name, kernels, QM_SCALED_ARGS, 0)
#define QM_SCALED_FADE(name, kernels) QM_SCALED_WITH(name, kernels, QM_SCALED_ARGS QM_COMMA uint32_t opacity, opacity)
#define QM_SCALED_SMOOTH(name, kernels) QM_SCALED_SMOOTH_WITH(name, kernels, QM_SMOOTH_ARGS, 0)
#define QM_SCALED_SMOOTH_FADE(name, kernels) \
    QM_SCALED_SMOOTH_WITH(name, kernels, QM_SMOOTH_ARGS QM_COMMA uint32_t opacity, opacity)
#define QM_POLY(name, kernels) QM_POLY_WITH(name, kernels, const PolyRequest& request, 0)
#define QM_POLY_FADE(name, kernels) \
    QM_POLY_WITH(name, kernels, const PolyRequest& request QM_COMMA uint32_t opacity, opacity)
#define QM_POLY_SMOOTH(name, kernels) QM_POLY_SMOOTH_WITH(name, kernels, const PolyRequest& request, 0)
#define QM_POLY_SMOOTH_FADE(name, kernels) \
    QM_POLY_SMOOTH_WITH(name, kernels, const PolyRequest& request QM_COMMA uint32_t opacity, opacity)

// WithMmx puts its second kernel in the SSE slot too, and SseOnly puts its own in the MMX slot,
// with the has flags telling which are real. The sets differ between geometries, so a line cannot
// be derived from its neighbour: BlitAlpha has OverAlphaP alone, while BlitPolyAlpha also has
// OverAlphaM, and some polygon lines have a plain kernel of their own, such as CopyAlphaFadePolyP.
// On the smooth lines WithMmx with one kernel named twice still matters, since the bilinear
// rounding can differ between the paths.
QM_UNSCALED(BlitCopy, WithSse(K::CopyOpaque, K::CopyOpaque, K::CopyOpaque))
QM_UNSCALED_FADE(BlitCopyFade, WithMmx(K::CopyFadeP, K::CopyFadeM))
QM_UNSCALED(BlitCopyHalf, WithSse(K::CopyHalfP, K::CopyHalfM, K::CopyHalfS))
QM_UNSCALED(BlitCopyAlpha, WithMmx(K::CopyAlphaP, K::CopyAlphaM))
QM_UNSCALED_FADE(BlitCopyAlphaFade, WithMmx(K::CopyAlphaFadeP, K::CopyAlphaFadeM))
QM_SCALED(BlitCopyScaled, WithMmx(K::CopyOpaque, K::CopyOpaque))
QM_SCALED_FADE(BlitCopyScaledFade, WithMmx(K::CopyFadeP, K::CopyFadeM))
QM_SCALED(BlitCopyScaledAlpha, WithMmx(K::CopyAlphaP, K::CopyAlphaM))
QM_SCALED_FADE(BlitCopyScaledAlphaFade, WithMmx(K::CopyAlphaFadeP, K::CopyAlphaFadeM))
QM_POLY(BlitCopyPoly, WithMmx(K::CopyOpaque, K::CopyOpaque))
QM_POLY_FADE(BlitCopyPolyFade, WithMmx(K::CopyFadeP, K::CopyFadeM))
QM_POLY(BlitCopyPolyAlpha, WithMmx(K::CopyAlphaP, K::CopyAlphaM))
QM_POLY_FADE(BlitCopyPolyAlphaFade, WithMmx(K::CopyAlphaFadePolyP, K::CopyAlphaFadeM))
QM_UNSCALED(BlitOpaque, WithSse(K::OverOpaque, K::OverOpaque, K::OverOpaque))
QM_UNSCALED_FADE(BlitOpaqueFade, WithMmx(K::OverFadeP, K::OverFadeM))
QM_UNSCALED(BlitAlpha, PlainOnly(K::OverAlphaP))
QM_UNSCALED_FADE(BlitAlphaFade, PlainOnly(K::OverAlphaFadeP))
QM_SCALED(BlitScaledOpaque, WithMmx(K::OverOpaque, K::OverOpaque))
QM_SCALED_FADE(BlitScaledOpaqueFade, PlainOnly(K::OverFadeP))
QM_SCALED(BlitScaledAlpha, PlainOnly(K::OverAlphaP))
QM_SCALED_FADE(BlitScaledAlphaFade, PlainOnly(K::OverAlphaFadeP))
QM_POLY(BlitPolyOpaque, WithMmx(K::OverOpaque, K::OverOpaque))
QM_POLY_FADE(BlitPolyOpaqueFade, WithMmx(K::OverFadeP, K::OverFadeM))
QM_POLY(BlitPolyAlpha, WithMmx(K::OverAlphaP, K::OverAlphaM))
QM_POLY_FADE(BlitPolyAlphaFade, WithMmx(K::OverAlphaFadeP, K::OverAlphaFadeM))
QM_SCALED_SMOOTH(BlitScaledSmooth, WithMmx(K::CopyOpaque, K::CopyOpaque))
QM_SCALED_SMOOTH_FADE(BlitScaledSmoothFade, WithMmx(K::SmoothFadeScaledP, K::SmoothFadeAllM))
QM_SCALED_SMOOTH(BlitScaledSmoothAlpha, WithMmx(K::SmoothAlphaScaledP, K::SmoothAlphaScaledM))
QM_SCALED_SMOOTH_FADE(BlitScaledSmoothAlphaFade, WithMmx(K::SmoothAlphaFadeScaledP, K::SmoothAlphaFadeScaledM))
QM_POLY_SMOOTH(BlitPolySmooth, WithMmx(K::CopyOpaque, K::CopyOpaque))
QM_POLY_SMOOTH_FADE(BlitPolySmoothFade, WithMmx(K::CopyFadeP, K::CopyFadeM))
QM_POLY_SMOOTH(BlitPolySmoothAlpha, WithMmx(K::SmoothAlphaPolyP, K::SmoothAlphaPolyM))
QM_POLY_SMOOTH_FADE(BlitPolySmoothAlphaFade, WithMmx(K::SmoothAlphaFadePolyP, K::SmoothAlphaFadePolyM))
QM_UNSCALED(BlitAdd, WithSse(K::AddOpaqueP, K::AddOpaqueS, K::AddOpaqueS))
QM_UNSCALED_FADE(BlitAddFade, WithMmx(K::AddFade, K::AddFade))
QM_UNSCALED(BlitAddHalf, WithSse(K::AddHalfP, K::AddHalfP, K::AddHalfS))
QM_UNSCALED(BlitAddAlpha, WithMmx(K::AddAlphaP, K::AddAlphaM))
QM_UNSCALED_FADE(BlitAddAlphaFade, WithMmx(K::AddAlphaFadeP, K::AddAlphaFadeM))
QM_SCALED(BlitAddScaled, WithMmx(K::AddOpaqueP, K::AddOpaqueS))
QM_SCALED_FADE(BlitAddScaledFade, WithMmx(K::AddFade, K::AddFade))
QM_SCALED(BlitAddScaledAlpha, WithMmx(K::AddAlphaP, K::AddAlphaM))
QM_SCALED_FADE(BlitAddScaledAlphaFade, WithMmx(K::AddAlphaFadeP, K::AddAlphaFadeM))
QM_POLY(BlitAddPoly, WithMmx(K::AddOpaqueP, K::AddOpaqueS))
QM_POLY_FADE(BlitAddPolyFade, WithMmx(K::AddFade, K::AddFade))
QM_POLY(BlitAddPolyAlpha, WithMmx(K::AddAlphaP, K::AddAlphaM))
QM_POLY_FADE(BlitAddPolyAlphaFade, WithMmx(K::AddAlphaFadePolyP, K::AddAlphaFadeM))
QM_UNSCALED(BlitSub, WithSse(K::SubOpaqueP, K::SubOpaqueS, K::SubOpaqueS))
QM_UNSCALED_FADE(BlitSubFade, WithMmx(K::SubFade, K::SubFade))
QM_UNSCALED(BlitSubHalf, WithSse(K::SubHalfP, K::SubHalfP, K::SubHalfS))
QM_UNSCALED(BlitSubAlpha, WithMmx(K::SubAlphaP, K::SubAlphaM))
QM_UNSCALED_FADE(BlitSubAlphaFade, WithMmx(K::SubAlphaFadeP, K::SubAlphaFadeM))
QM_SCALED(BlitSubScaled, WithMmx(K::SubOpaqueP, K::SubOpaqueS))
QM_SCALED_FADE(BlitSubScaledFade, WithMmx(K::SubFade, K::SubFade))
QM_SCALED(BlitSubScaledAlpha, WithMmx(K::SubAlphaP, K::SubAlphaM))
QM_SCALED_FADE(BlitSubScaledAlphaFade, WithMmx(K::SubAlphaFadeP, K::SubAlphaFadeM))
QM_POLY(BlitSubPoly, WithMmx(K::SubOpaqueP, K::SubOpaqueS))
QM_POLY_FADE(BlitSubPolyFade, WithMmx(K::SubFade, K::SubFade))
QM_POLY(BlitSubPolyAlpha, WithMmx(K::SubAlphaP, K::SubAlphaM))
QM_POLY_FADE(BlitSubPolyAlphaFade, WithMmx(K::SubAlphaFadePolyP, K::SubAlphaFadeM))
QM_SCALED_SMOOTH(BlitAddScaledSmooth, WithMmx(K::AddOpaqueP, K::AddOpaqueS))
QM_SCALED_SMOOTH_FADE(BlitAddScaledSmoothFade, WithMmx(K::AddSmoothFadeScaledP, K::AddSmoothFadeScaledM))
QM_SCALED_SMOOTH(BlitAddScaledSmoothAlpha, WithMmx(K::AddSmoothAlphaScaledP, K::AddSmoothAlphaScaledM))
QM_SCALED_SMOOTH_FADE(BlitAddScaledSmoothAlphaFade, WithMmx(K::AddSmoothAlphaFadeScaledP, K::AddSmoothAlphaFadeScaledM))
QM_POLY_SMOOTH(BlitAddPolySmooth, WithMmx(K::AddOpaqueP, K::AddOpaqueS))
QM_POLY_SMOOTH_FADE(BlitAddPolySmoothFade, WithMmx(K::AddFade, K::AddFade))
QM_POLY_SMOOTH(BlitAddPolySmoothAlpha, WithMmx(K::AddSmoothAlphaPolyP, K::AddSmoothAlphaPolyM))
QM_POLY_SMOOTH_FADE(BlitAddPolySmoothAlphaFade, WithMmx(K::AddSmoothAlphaFadePolyP, K::AddSmoothAlphaFadePolyM))
QM_UNSCALED(BlitMultiply, WithMmx(K::MultiplyOpaqueP, K::MultiplyOpaqueM))
QM_UNSCALED_FADE(BlitMultiplyFade, WithMmx(K::MultiplyFadeP, K::MultiplyFadeM))
QM_UNSCALED(BlitMultiplyHalf, WithMmx(K::MultiplyHalfP, K::MultiplyHalfM))
QM_UNSCALED(BlitMultiplyAlpha, WithMmx(K::MultiplyAlphaP, K::MultiplyAlphaM))
QM_UNSCALED_FADE(BlitMultiplyAlphaFade, WithMmx(K::MultiplyAlphaFadeP, K::MultiplyAlphaFadeM))
QM_SCALED(BlitMultiplyScaled, WithMmx(K::MultiplyOpaqueP, K::MultiplyOpaqueM))
QM_SCALED_FADE(BlitMultiplyScaledFade, WithMmx(K::MultiplyFadeP, K::MultiplyFadeM))
QM_SCALED(BlitMultiplyScaledAlpha, WithMmx(K::MultiplyAlphaP, K::MultiplyAlphaM))
QM_SCALED_FADE(BlitMultiplyScaledAlphaFade, WithMmx(K::MultiplyAlphaFadeP, K::MultiplyAlphaFadeM))
QM_POLY(BlitMultiplyPoly, WithMmx(K::MultiplyOpaqueP, K::MultiplyOpaqueM))
QM_POLY_FADE(BlitMultiplyPolyFade, WithMmx(K::MultiplyFadeP, K::MultiplyFadeM))
QM_POLY(BlitMultiplyPolyAlpha, WithMmx(K::MultiplyAlphaP, K::MultiplyAlphaM))
QM_POLY_FADE(BlitMultiplyPolyAlphaFade, WithMmx(K::MultiplyAlphaFadeP, K::MultiplyAlphaFadeM))
QM_UNSCALED(BlitScreen, WithMmx(K::ScreenOpaqueP, K::ScreenOpaqueM))
QM_UNSCALED_FADE(BlitScreenFade, WithMmx(K::ScreenFadeP, K::ScreenFadeM))
QM_UNSCALED(BlitScreenHalf, WithMmx(K::ScreenHalfP, K::ScreenHalfM))
QM_UNSCALED(BlitScreenAlpha, WithMmx(K::ScreenAlphaP, K::ScreenAlphaM))
QM_UNSCALED_FADE(BlitScreenAlphaFade, WithMmx(K::ScreenAlphaFadeP, K::ScreenAlphaFadeM))
QM_SCALED(BlitScreenScaled, WithMmx(K::ScreenOpaqueP, K::ScreenOpaqueM))
QM_SCALED_FADE(BlitScreenScaledFade, WithMmx(K::ScreenFadeP, K::ScreenFadeM))
QM_SCALED(BlitScreenScaledAlpha, WithMmx(K::ScreenAlphaP, K::ScreenAlphaM))
QM_SCALED_FADE(BlitScreenScaledAlphaFade, WithMmx(K::ScreenAlphaFadeP, K::ScreenAlphaFadeM))
QM_POLY(BlitScreenPoly, WithMmx(K::ScreenOpaqueP, K::ScreenOpaqueM))
QM_POLY_FADE(BlitScreenPolyFade, WithMmx(K::ScreenFadeP, K::ScreenFadeM))
QM_POLY(BlitScreenPolyAlpha, WithMmx(K::ScreenAlphaP, K::ScreenAlphaM))
QM_POLY_FADE(BlitScreenPolyAlphaFade, WithMmx(K::ScreenAlphaFadeP, K::ScreenAlphaFadeM))
QM_UNSCALED(BlitOverlay, WithMmx(K::OverlayOpaqueP, K::OverlayOpaqueM))
QM_UNSCALED_FADE(BlitOverlayFade, WithMmx(K::OverlayFadeP, K::OverlayFadeM))
QM_UNSCALED(BlitOverlayHalf, WithMmx(K::OverlayHalfP, K::OverlayHalfM))
QM_UNSCALED(BlitOverlayAlpha, WithMmx(K::OverlayAlphaP, K::OverlayAlphaM))
QM_UNSCALED_FADE(BlitOverlayAlphaFade, WithMmx(K::OverlayAlphaFadeP, K::OverlayAlphaFadeM))
QM_SCALED(BlitOverlayScaled, WithMmx(K::OverlayOpaqueP, K::OverlayOpaqueM))
QM_SCALED_FADE(BlitOverlayScaledFade, WithMmx(K::OverlayFadeP, K::OverlayFadeM))
QM_SCALED(BlitOverlayScaledAlpha, WithMmx(K::OverlayAlphaP, K::OverlayAlphaM))
QM_SCALED_FADE(BlitOverlayScaledAlphaFade, WithMmx(K::OverlayAlphaFadeP, K::OverlayAlphaFadeM))
QM_POLY(BlitOverlayPoly, WithMmx(K::OverlayOpaqueP, K::OverlayOpaqueM))
QM_POLY_FADE(BlitOverlayPolyFade, WithMmx(K::OverlayFadeP, K::OverlayFadeM))
QM_POLY(BlitOverlayPolyAlpha, WithMmx(K::OverlayAlphaP, K::OverlayAlphaM))
QM_POLY_FADE(BlitOverlayPolyAlphaFade, WithMmx(K::OverlayAlphaFadeP, K::OverlayAlphaFadeM))
QM_UNSCALED(BlitHardLight, PlainOnly(K::HardLightOpaque))
QM_UNSCALED_FADE(BlitHardLightFade, PlainOnly(K::HardLightFade))
QM_UNSCALED(BlitHardLightAlpha, PlainOnly(K::HardLightAlpha))
QM_UNSCALED_FADE(BlitHardLightAlphaFade, PlainOnly(K::HardLightAlphaFade))
QM_SCALED(BlitHardLightScaled, PlainOnly(K::HardLightOpaque))
QM_SCALED_FADE(BlitHardLightScaledFade, PlainOnly(K::HardLightFade))
QM_SCALED(BlitHardLightScaledAlpha, PlainOnly(K::HardLightAlpha))
QM_SCALED_FADE(BlitHardLightScaledAlphaFade, PlainOnly(K::HardLightAlphaFade))
QM_POLY(BlitHardLightPoly, PlainOnly(K::HardLightOpaque))
QM_POLY_FADE(BlitHardLightPolyFade, PlainOnly(K::HardLightFade))
QM_POLY(BlitHardLightPolyAlpha, PlainOnly(K::HardLightAlpha))
QM_POLY_FADE(BlitHardLightPolyAlphaFade, PlainOnly(K::HardLightAlphaFadePoly))
QM_UNSCALED(BlitDarken, WithSse(K::DarkenOpaqueP, K::DarkenOpaqueS, K::DarkenOpaqueS))
QM_UNSCALED_FADE(BlitDarkenFade, SseOnly(K::DarkenFadeP, K::DarkenFadeS))
QM_UNSCALED(BlitDarkenAlpha, WithSse(K::DarkenAlphaP, K::DarkenAlphaS, K::DarkenAlphaS))
QM_UNSCALED_FADE(BlitDarkenAlphaFade, SseOnly(K::DarkenAlphaFadeP, K::DarkenAlphaFadeS))
QM_SCALED(BlitDarkenScaled, SseOnly(K::DarkenOpaqueP, K::DarkenOpaqueS))
QM_SCALED_FADE(BlitDarkenScaledFade, SseOnly(K::DarkenFadeP, K::DarkenFadeS))
QM_SCALED(BlitDarkenScaledAlpha, SseOnly(K::DarkenAlphaP, K::DarkenAlphaS))
QM_SCALED_FADE(BlitDarkenScaledAlphaFade, SseOnly(K::DarkenAlphaFadeP, K::DarkenAlphaFadeS))
QM_POLY(BlitDarkenPoly, SseOnly(K::DarkenOpaqueP, K::DarkenOpaqueS))
QM_POLY_FADE(BlitDarkenPolyFade, SseOnly(K::DarkenFadeP, K::DarkenFadeS))
QM_POLY(BlitDarkenPolyAlpha, SseOnly(K::DarkenAlphaP, K::DarkenAlphaS))
QM_POLY_FADE(BlitDarkenPolyAlphaFade, SseOnly(K::DarkenAlphaFadePolyP, K::DarkenAlphaFadeS))
QM_UNSCALED(BlitLighten, WithSse(K::LightenOpaqueP, K::LightenOpaqueS, K::LightenOpaqueS))
QM_UNSCALED_FADE(BlitLightenFade, SseOnly(K::LightenFadeP, K::LightenFadeS))
QM_UNSCALED(BlitLightenAlpha, WithSse(K::LightenAlphaP, K::LightenAlphaS, K::LightenAlphaS))
QM_UNSCALED_FADE(BlitLightenAlphaFade, SseOnly(K::LightenAlphaFadeP, K::LightenAlphaFadeS))
QM_SCALED(BlitLightenScaled, SseOnly(K::LightenOpaqueP, K::LightenOpaqueS))
QM_SCALED_FADE(BlitLightenScaledFade, SseOnly(K::LightenFadeP, K::LightenFadeS))
QM_SCALED(BlitLightenScaledAlpha, SseOnly(K::LightenAlphaP, K::LightenAlphaS))
QM_SCALED_FADE(BlitLightenScaledAlphaFade, SseOnly(K::LightenAlphaFadeP, K::LightenAlphaFadeS))
QM_POLY(BlitLightenPoly, SseOnly(K::LightenOpaqueP, K::LightenOpaqueS))
QM_POLY_FADE(BlitLightenPolyFade, SseOnly(K::LightenFadeP, K::LightenFadeS))
QM_POLY(BlitLightenPolyAlpha, SseOnly(K::LightenAlphaP, K::LightenAlphaS))
QM_POLY_FADE(BlitLightenPolyAlphaFade, SseOnly(K::LightenAlphaFadePolyP, K::LightenAlphaFadeS))

namespace {

// Nearest-sample polygon walk with a per-pixel function of (destination,
// sample).
template <class F>
void WalkPoly(const PolyRequest& request, F pixel) {
    const PixelSurface& src = request.source;
    // An empty source yields no spans, so width - 1 and height - 1 are at least 0 below and both
    // clamps have a valid range.
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        // Source positions are 16.16 and are summed in 64 bits, which leaves room for the steps
        // across a long span. From u = 0x18000 with du = 0x8000 the columns sampled are 1, 2, 2,
        // 3.
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(r);
        // x is a column of the whole destination, not an offset into the span, and span.end is
        // exclusive. u and v must step together with x, or the picture shears along the row.
        for (int32_t x = span.x; x < span.end; ++x, u += span.du, v += span.dv) {
            // The shift rounds down, so a position just left of the picture gives -1 and is
            // clamped to column 0; in a source 64 wide, column 64 becomes 63. Clamping comes
            // before the cast to 32 bits, so a far-off position cannot wrap round into the
            // picture.
            const int32_t sx = int32_t(std::clamp<int64_t>(u >> 16, 0, src.width - 1));
            const int32_t sy = int32_t(std::clamp<int64_t>(v >> 16, 0, src.height - 1));
            // The old destination pixel is handed to the function along with the sample, so one
            // walk serves both the overwriting and the mixing copy.
            dst[x] = pixel(dst[x], src.At(sx, sy));
        }
    });
}

// Multiplies the sample by the tint channel by channel. The alpha is passed in ready-made because
// the callers differ in what they store there, and it is not multiplied by the tint.
uint32_t TintColour(uint32_t s, uint32_t tint, uint32_t alpha) {
    // Dividing by 256 instead of 255 and cutting off the fraction makes even a full tint channel
    // darken slightly: 255 * 255 >> 8 is 254, and 200 * 255 >> 8 is 199.
    return MapRgb(alpha, [&](int sh) { return (Channel(s, sh) * Channel(tint, sh)) >> 8; });
}

} // namespace

// Overwrites the destination with the tinted sample and ignores what was there; the sample's alpha
// does not affect coverage, so fully transparent source pixels are drawn too.
void BlitCopyPolyTint(const PolyRequest& request, uint32_t tint) {
    // Asked once before the walk, so that all the pixels of one draw follow the same alpha rule.
    const bool mmx = ChoosePixelPath(false, true) == PixelPath::Mmx;
    // The paths differ only in the alpha they store: the MMX one keeps the sample's alpha scaled
    // by 255/256, so 255 becomes 254 and 128 becomes 127, and the other one stores 0.
    WalkPoly(request, [&](uint32_t, uint32_t s) { return TintColour(s, tint, mmx ? ((s >> 24) * 255) >> 8 : 0); });
}

// Mixes the tinted sample into the destination, with the sample's own alpha as the weight.
void BlitCopyPolyTintAlpha(const PolyRequest& request, uint32_t tint) {
    const bool mmx = ChoosePixelPath(false, true) == PixelPath::Mmx;
    WalkPoly(request, [&](uint32_t d, uint32_t s) {
        // The weight is the alpha as stored, 0 to 255, not the scaled value that goes into the
        // tinted pixel on the next line.
        const uint32_t a = s >> 24;
        // The scaled alpha is worked out on both paths here, because it takes part in the mix
        // before the path decides whether the result keeps its top byte.
        const uint32_t t = TintColour(s, tint, ((s >> 24) * 255) >> 8);
        const uint32_t mixed = Bilinear2(d, t, a);
        // Off the MMX path the top byte is cleared and the colour is left as mixed: 0x80402010 is
        // stored as 0x00402010, while the MMX path stores it unchanged.
        return mmx ? mixed : (mixed & 0x00FFFFFFu);
    });
}
