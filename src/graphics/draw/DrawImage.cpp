/*
 * Turns a request to draw one image into a call of one pixel loop. DrawImage looks at tint, kind,
 * mode and smoothing and hands over to a family dispatcher, whose loops have the blend built in,
 * or to a generic one, which takes the blend as an operator. A dispatcher then classes the state
 * as unscaled, scaled or quad and has the matching Prepare function fill a set-up structure. It
 * runs the loop on that structure, or draws nothing when the set-up returns false. DrawImagePixel
 * skips the geometry and blends a single pixel, and the two bool queries predict which path
 * DrawImage takes.
 */
#include "graphics/draw/DrawImage.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawGeometry.h"
#include "graphics/draw/DrawLoops.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/OperatorLoops.h"

#include <cmath>

namespace {
enum class Geometry { Unscaled, Scaled, Quad };

// A flip is tested first and forces the quad path even for an unscaled state, because the quad
// set-up is the one that accepts the flip flags. Asked later, a flipped unscaled draw would come
// out unflipped.
Geometry ChooseGeometry(const CDrawState& state, bool flipX, bool flipY) {
    if (flipX || flipY) return Geometry::Quad;
    if (state.IsUnscaled()) return Geometry::Unscaled;
    return state.IsRotated() ? Geometry::Quad : Geometry::Scaled;
}

bool Drawable(const CImage& dest, const CImage& source, const CDrawState& state) {
    return state.IsVisible() && dest.IsCreated() && source.IsCreated();
}

// The result points at q.clip instead of copying it, so q has to outlive the request. The callers
// keep q as a local and use the request within the same call expression.
PolyRequest Request(const PixelSurface& dest, const PixelSurface& source, const CQuadDraw& q) {
    PolyRequest r;
    r.dest = dest;
    r.corners = q.dest;
    r.clip = &q.clip;
    r.source = source;
    r.texture = q.source;
    return r;
}

// Whether a smooth draw's mapped origin is a whole pixel, so the exact
// unscaled loops give the bilinear result.
bool WholePosition(const CScaledDraw& s) {
    // Rounds to the nearest whole number and compares, with a tolerance of one double epsilon. 3.0
    // passes; 3.25 rounds to 3, leaves 0.25 and fails. NaN fails too, since its comparison is
    // false.
    auto whole = [](double v) { return std::fabs(v - std::floor(v + 0.5)) < 2.220446049250313e-16; };
    // The corner is enough because both callers have already found the geometry unscaled.
    return whole(s.destRect.left) && whole(s.destRect.top);
}

// The unscaled set-up of a smooth draw at a whole position.
bool WholeUnscaled(const CImage& dest, const CDrawState& state, const CImage& source, const CLoopRects& r,
                   CUnscaledDraw& u) {
    // Builds the set-up afresh from the original rectangles, because the exact loops need a
    // CUnscaledDraw and the caller has only a CScaledDraw. On false the callers stop; they do not
    // fall back to the smooth loop.
    return PrepareUnscaledDraw(dest, state, source, r.source, r.dest, r.local, u);
}
} // namespace

// Runs one table line of loops. Neither tint nor mode reaches this point: the family stands for
// the mode, and a tinted draw must go through DrawImageGeneric instead.
void DrawImageFamily(DrawFamily family, CImage& dest, const CImage& source, const CDrawState& state,
                     const CIntRect* sourceRect, bool flipX, bool flipY, const CIntRect* destClip,
                     const CIntRect* localClip) {
    if (!Drawable(dest, source, state)) return;
    const CLoopRects r(sourceRect, destClip, localClip);
    const FamilyLoops& loops = GetFamilyLoops(family);
    const bool sourceAlpha = source.IsAlphaSignificant();
    const PixelSurface d(dest), s(source);
    switch (ChooseGeometry(state, flipX, flipY)) {
    case Geometry::Unscaled: {
        CUnscaledDraw u;
        // The true passed to RunUnscaledLoop allows the family's half loop, taken for an opaque
        // source at alpha 128.
        if (PrepareUnscaledDraw(dest, state, source, r.source, r.dest, r.local, u))
            RunUnscaledLoop(loops.unscaled, sourceAlpha, true, u, d, s);
        return;
    }
    case Geometry::Scaled: {
        CScaledDraw sc;
        if (PrepareScaledDraw(dest, state, source, r.source, r.dest, r.local, sc)) RunScaledLoop(loops.scaled, sourceAlpha, sc, d, s);
        return;
    }
    case Geometry::Quad: {
        CQuadDraw q;
        // The false before q marks an unsmoothed draw; the smooth dispatchers pass true in its
        // place.
        if (PrepareQuadDraw(dest, state, source, r.source, flipX, flipY, r.dest, r.local, false, q))
            RunPolyLoop(loops.poly, sourceAlpha, q.alpha, Request(d, s, q));
        return;
    }
    }
}

// Smooth counterpart of DrawImageFamily. Unscaled is no separate case at first, because a
// fractional position still needs interpolation even when the size is unchanged.
void DrawImageSmoothFamily(SmoothFamily family, CImage& dest, const CImage& source, const CDrawState& state,
                           const CIntRect* sourceRect, bool flipX, bool flipY, const CIntRect* destClip,
                           const CIntRect* localClip) {
    if (!Drawable(dest, source, state)) return;
    const CLoopRects r(sourceRect, destClip, localClip);
    const SmoothLoops& loops = GetSmoothLoops(family);
    const bool sourceAlpha = source.IsAlphaSignificant();
    const PixelSurface d(dest), s(source);
    const Geometry geometry = ChooseGeometry(state, flipX, flipY);
    if (geometry == Geometry::Quad) {
        CQuadDraw q;
        if (!PrepareQuadDraw(dest, state, source, r.source, flipX, flipY, r.dest, r.local, true, q)) return;
        RunPolyLoop(loops.poly, sourceAlpha, q.alpha, Request(d, s, q));
        return;
    }
    // Done for unscaled states as well, since its floating-point destRect shows whether the
    // position is whole. A left edge of 10.5 rounds to 11, is 0.5 off and goes to the smooth
    // scaled loop; 10.0 with a whole top takes the exact loop.
    CScaledDraw sc;
    if (!PrepareScaledDraw(dest, state, source, r.source, r.dest, r.local, sc)) return;
    if (geometry == Geometry::Unscaled && WholePosition(sc)) {
        CUnscaledDraw u;
        // With useHalf false, an opaque source at alpha 128 takes the ordinary fade loop.
        if (WholeUnscaled(dest, state, source, r, u)) RunUnscaledLoop(loops.unscaled, sourceAlpha, false, u, d, s);
        return;
    }
    RunSmoothScaledLoop(loops.scaled, sourceAlpha, sc, d, s);
}

// Has one loop per geometry where the families have several: source alpha and opacity are folded
// into the coverage object from GetBlendOpWithOpacity, and the colour arithmetic comes from op.
void DrawImageGeneric(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect,
                      bool flipX, bool flipY, const CIntRect* destClip, const CIntRect* localClip,
                      const CBlendOp& op) {
    if (!Drawable(dest, source, state)) return;
    const CLoopRects r(sourceRect, destClip, localClip);
    const bool sourceAlpha = source.IsAlphaSignificant();
    const PixelSurface d(dest), s(source);
    switch (ChooseGeometry(state, flipX, flipY)) {
    case Geometry::Unscaled: {
        CUnscaledDraw u;
        if (!PrepareUnscaledDraw(dest, state, source, r.source, r.dest, r.local, u)) return;
        // These loops are not in the named tables, so the name is recorded by hand, and after the
        // set-up has succeeded: a draw that ends early leaves the previous name in place. Keep the
        // string in step with the function called below it.
        SetLastDrawLoop("BlitWithOp");
        BlitWithOp(d, &u.clip, u.x, u.y, s, &u.sourceRect, GetBlendOpWithOpacity(0, u.alpha, sourceAlpha), op);
        return;
    }
    case Geometry::Scaled: {
        CScaledDraw sc;
        if (!PrepareScaledDraw(dest, state, source, r.source, r.dest, r.local, sc)) return;
        SetLastDrawLoop("BlitScaledWithOp");
        BlitScaledWithOp(d, &sc.destRect, s, &sc.sourceRect, &sc.clip, GetBlendOpWithOpacity(0, sc.alpha, sourceAlpha),
                         op);
        return;
    }
    case Geometry::Quad: {
        CQuadDraw q;
        if (!PrepareQuadDraw(dest, state, source, r.source, flipX, flipY, r.dest, r.local, false, q)) return;
        SetLastDrawLoop("BlitPolyWithOp");
        BlitPolyWithOp(Request(d, s, q), GetBlendOpWithOpacity(0, q.alpha, sourceAlpha), op);
        return;
    }
    }
}

// Combines the operator loops of DrawImageGeneric with the geometry choice of
// DrawImageSmoothFamily, including its switch to the exact loop at whole positions. A change to
// that rule belongs in both smooth dispatchers.
void DrawImageGenericSmooth(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect,
                            bool flipX, bool flipY, const CIntRect* destClip, const CIntRect* localClip,
                            const CBlendOp& op) {
    if (!Drawable(dest, source, state)) return;
    const CLoopRects r(sourceRect, destClip, localClip);
    const bool sourceAlpha = source.IsAlphaSignificant();
    const PixelSurface d(dest), s(source);
    const Geometry geometry = ChooseGeometry(state, flipX, flipY);
    if (geometry == Geometry::Quad) {
        CQuadDraw q;
        if (!PrepareQuadDraw(dest, state, source, r.source, flipX, flipY, r.dest, r.local, true, q)) return;
        SetLastDrawLoop("BlitPolySmoothWithOp");
        // Request() copies no source rectangle out of q, so this loop receives it as a separate
        // argument.
        BlitPolySmoothWithOp(Request(d, s, q), &q.sourceRect, GetBlendOpWithOpacity(0, q.alpha, sourceAlpha), op);
        return;
    }
    CScaledDraw sc;
    if (!PrepareScaledDraw(dest, state, source, r.source, r.dest, r.local, sc)) return;
    if (geometry == Geometry::Unscaled && WholePosition(sc)) {
        CUnscaledDraw u;
        if (!WholeUnscaled(dest, state, source, r, u)) return;
        SetLastDrawLoop("BlitWithOp");
        BlitWithOp(d, &u.clip, u.x, u.y, s, &u.sourceRect, GetBlendOpWithOpacity(0, u.alpha, sourceAlpha), op);
        return;
    }
    SetLastDrawLoop("BlitScaledSmoothWithOp");
    BlitScaledSmoothWithOp(d, &sc.destRect, s, &sc.sourceRect, &sc.clip, GetBlendOpWithOpacity(0, sc.alpha, sourceAlpha),
                           op);
}

// The tests run from most to least restrictive: a tint rules out the families, then come the
// smooth families, then the unsmoothed ones, and what remains uses the generic loops.
void DrawImage(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect, int mode,
               bool smooth, bool flipX, bool flipY, uint32_t tint, int tintMode, int kind, const CIntRect* destClip,
               const CIntRect* localClip) {
    if (kind < 1 || kind > 4) return;
    if (BlendColorHasEffect(tintMode, tint)) {
        // The tint wraps the mode's own operator, and tinted is given the address of the one held
        // by inner. Inner must therefore be declared first and stay alive until the draw returns.
        const COpForKind inner(mode, kind);
        const CBlendOpTint tinted(tint, &GetBlendOp(tintMode, 2), &inner.Get());
        if (smooth)
            DrawImageGenericSmooth(dest, source, state, sourceRect, flipX, flipY, destClip, localClip, tinted);
        else
            DrawImageGeneric(dest, source, state, sourceRect, flipX, flipY, destClip, localClip, tinted);
        return;
    }
    // Modes 1 and 2 in kind 1 are the ones with smooth tables; any other smooth draw falls through
    // to the operator loops.
    if (kind == 1 && smooth && (mode == 1 || mode == 2)) {
        DrawImageSmoothFamily(mode == 1 ? SmoothFamily::Normal : SmoothFamily::Add, dest, source, state, sourceRect,
                              flipX, flipY, destClip, localClip);
        return;
    }
    if (!smooth) {
        DrawFamily family;
        // FastFamilyOf is asked for kind 1 alone and sets family when it succeeds; the next line
        // sets it for the other kinds, so it is never read unset. Kind 3 takes Over whatever the
        // mode, kind 4 just for mode 1. Kind 1 with mode 7 has no family and goes on to the
        // generic loop.
        if ((kind == 1 && FastFamilyOf(mode, family)) || (kind == 3) || (kind == 4 && mode == 1)) {
            if (kind != 1) family = DrawFamily::Over;
            DrawImageFamily(family, dest, source, state, sourceRect, flipX, flipY, destClip, localClip);
            return;
        }
    }
    const COpForKind op(mode, kind);
    if (smooth)
        DrawImageGenericSmooth(dest, source, state, sourceRect, flipX, flipY, destClip, localClip, op);
    else
        DrawImageGeneric(dest, source, state, sourceRect, flipX, flipY, destClip, localClip, op);
}

bool DrawImageColumns(CImage& dest, const CImage& source, const CDrawState& state, const CIntRect* sourceRect,
                      int mode, uint32_t tint, int tintMode, int kind, const CIntRect* destClip,
                      const CIntRect* localClip, const int32_t* edges, int32_t count) {
    // Unscaled, the picture's local origin lands where the unscaled set-up
    // puts it, and only the unscaled row walks (fast families and operator
    // loops alike) are reached, all of which keep to the columns.
    if (!state.IsUnscaled()) return false;
    // Transforms the local point (0, 0) in place, giving the picture's origin in destination
    // coordinates.
    double ox = 0, oy = 0;
    state.TransformPoint(ox, oy);
    const double origin = std::floor(ox + 0.5);
    // Written as a negated test so that NaN is refused along with huge values, which keeps the
    // int64_t conversion below well defined.
    if (!(std::fabs(origin) < 1e9)) return false;
    const ColumnSpans spans{edges, count, int64_t(origin)};
    // Not passed to DrawImage: it acts by being alive during the call, so it must be constructed
    // before it and remain a named local.
    const CKeptColumns kept(spans);
    DrawImage(dest, source, state, sourceRect, mode, false, false, false, tint, tintMode, kind, destClip, localClip);
    // True means the request was handled, even if DrawImage found nothing to draw, so the caller
    // does not repeat it column by column.
    return true;
}

// The state being unscaled is a precondition that is not checked here. The conditions mirror the
// route through DrawImage and RunWeighted to BlitCopy and must change with them.
bool DrawImageCopiesPixels(bool sourceAlpha, const CDrawState& state, int mode, uint32_t tint, int tintMode,
                           int kind) {
    // The "Normal" family's unscaled loop at full weight on an opaque picture.
    return kind == 1 && mode == 1 && !BlendColorHasEffect(tintMode, tint) && !sourceAlpha && state.IsVisible() &&
           state.GetAlpha() >= 255;
}

bool DrawImageScaledBlendsAsUnscaled(bool sourceAlpha, const CDrawState& state, int mode, uint32_t tint,
                                     int tintMode, int kind) {
    if (sourceAlpha) return true;
    // Covers 126.5 to 129.5, a margin around the exact 128 that selects a half loop. Opacity 0.5
    // gives 127.5 and is refused; 0.51 gives 130.05 and passes.
    if (std::fabs(state.opacity * 255 - 128) <= 1.5) return false;
    // Repeats DrawImage's condition for the Over family; a tinted draw never gets there.
    const bool over = !BlendColorHasEffect(tintMode, tint) && (kind == 3 || (kind == 4 && mode == 1));
    return !over || state.GetAlpha() >= 255;
}

void DrawImagePixel(CImage& dest, int32_t destX, int32_t destY, const CImage& source, int32_t sourceX,
                    int32_t sourceY, int kind, int mode, double opacity, uint32_t tint, int tintMode) {
    const PixelSurface d(dest), s(source);
    if (destX < 0 || destY < 0 || destX >= d.width || destY >= d.height) return;
    if (sourceX < 0 || sourceY < 0 || sourceX >= s.width || sourceY >= s.height) return;
    const double scaled = opacity * 255.0;
    // Below 1 the value would truncate to 0: opacity 0.003 gives 0.765 and stops, 0.004 gives 1.02
    // and goes on as 1. The negated form also stops NaN.
    if (!(scaled >= 1.0)) return;
    // Capped before the cast, because converting an out-of-range double to int32_t is undefined.
    // Opacity above 1 is not cut to 255: 2.0 passes on 510.
    const int32_t alpha = scaled >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(scaled);
    const COpForKind op(mode, kind);
    const CAlphaSource coverage = GetBlendOpWithOpacity(0, alpha, source.IsAlphaSignificant());
    SetLastDrawLoop("CopyPixelWithOp");
    if (BlendColorHasEffect(tintMode, tint)) {
        const CBlendOpTint tinted(tint, &GetBlendOp(tintMode, 2), &op.Get());
        CopyPixelWithOp(d, destX, destY, s, sourceX, sourceY, coverage, tinted);
    } else {
        CopyPixelWithOp(d, destX, destY, s, sourceX, sourceY, coverage, op.Get());
    }
}
