/*
 * Draws quads filled with one colour, with four corner colours or with a source picture. Each draw
 * packs the destination, corners and cut clip into a Quad, then runs either a specialised loop,
 * where the mode and kind have one, or a general loop driven by a COpForKind. Loops called
 * directly from here have their name recorded through SetLastDrawLoop just before they run. The
 * requests hold pointers into the Quad and the caller's corner arrays, so both must outlive the
 * loop call.
 */
#include "graphics/draw/Polygons.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/DrawGeometry.h"
#include "graphics/draw/DrawLoops.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/ColorFills.h"
#include "graphics/pixel/LinesAndPlots.h"
#include "graphics/pixel/OperatorLoops.h"

#include <algorithm>

namespace {
// The clip of a quad draw: the given one cut to the destination.
IntRect QuadClip(const CImage& dest, const CIntRect* clip) {
    // A destination without pixels gets an empty clip.
    IntRect c{0, 0, dest.GetPixels() ? dest.GetWidth() : 0, dest.GetPixels() ? dest.GetHeight() : 0};
    if (clip) {
        // A clip that misses the destination comes out inverted, not zero-sized: a left of 150 on
        // a width of 100 gives left 150, right 100.
        c = {std::max(c.left, clip->left), std::max(c.top, clip->top), std::min(c.right, clip->right),
             std::min(c.bottom, clip->bottom)};
    }
    return c;
}

// Mode 8 is refused before FastFamilyOf is asked, so at kind 1 it takes the operator loops.
// FillPolygon calls its table entry without a null test and relies on never getting the family of
// the empty row from here.
bool Fast8(int mode, DrawFamily& family) {
    return mode != 8 && FastFamilyOf(mode, family);
}

using PolyFill = void (*)(uint32_t, const PolyFillRequest&);
// One family's two fills: full runs for a colour alpha of 255, alpha for any lower one. The names
// are what SetLastDrawLoop records.
struct FillPair {
    PolyFill full, alpha;
    const char* fullName;
    const char* alphaName;
};
// Makes each recorded name from the function's own identifier, so the two cannot drift apart.
#define QM_PAIR(a, b) {&a, &b, #a, #b}
// By DrawFamily (HardLight has no fill family; Over uses "Normal").
const FillPair kPolyFills[] = {
    QM_PAIR(FillPolygonOpaque, FillPolygonNormalAlpha),     QM_PAIR(FillPolygonAdd, FillPolygonAddAlpha),
    QM_PAIR(FillPolygonSub, FillPolygonSubAlpha),           QM_PAIR(FillPolygonMultiply, FillPolygonMultiplyAlpha),
    QM_PAIR(FillPolygonScreen, FillPolygonScreenAlpha),     QM_PAIR(FillPolygonOverlayOpaque, FillPolygonOverlay),
    {nullptr, nullptr, "", ""},                             QM_PAIR(FillPolygonDarken, FillPolygonDarkenAlpha),
    QM_PAIR(FillPolygonLighten, FillPolygonLightenAlpha),   QM_PAIR(FillPolygonOpaque, FillPolygonNormalAlpha),
};
// Only the number of rows is checked; their order must be kept in step with DrawFamily by hand.
static_assert(std::size(kPolyFills) == static_cast<size_t>(DrawFamily::Over) + 1);

// Gathers what a loop needs for one draw. The request points at this object's own clip, so a copy
// would still refer to the clip of the original; build it in place and keep it as a local until
// the loop returns.
struct Quad {
    IntRect clip;
    PolyRequest request;
    Quad(CImage& dest, const FixedPoint corners[4], const CIntRect* clipRect, const CImage* source,
         const FixedPoint sourceCorners[4])
        : clip(QuadClip(dest, clipRect)) {
        request.dest = PixelSurface(dest);
        request.corners = corners;
        request.clip = &clip;
        if (source) request.source = PixelSurface(*source);
        request.texture = sourceCorners;
    }
    // The result is a new object but still borrows the corners and the clip.
    PolyFillRequest Fill() const { return PolyFillRequest{request.dest, request.corners, request.clip}; }
};

bool ValidKind(int kind) { return kind >= 1 && kind <= 4; }
uint32_t Clamp255(int32_t alpha) { return uint32_t(std::clamp(alpha, 0, 255)); }

// The family of a draw by kind and mode, or false for the operator loops.
bool FamilyForKind(int mode, int kind, DrawFamily& family) {
    // Kind 1 follows the mode, kind 3 ignores it, kind 4 is fast for mode 1 only, and kind 2 is
    // left to the operator loops. The family may be used only when the result is true.
    if (kind == 1) return Fast8(mode, family);
    if (kind == 3 || (kind == 4 && mode == 1)) {
        family = DrawFamily::Over;
        return true;
    }
    return false;
}
} // namespace

// The comparisons are exact, so a corner 1/65536 of a pixel out of line makes the quad not
// upright. A mirrored quad fails on the order tests, while one of zero width or height passes.
bool IsUprightQuad(const FixedPoint c[4]) {
    return c[0].y == c[1].y && c[3].y == c[2].y && c[0].x == c[3].x && c[1].x == c[2].x && c[0].x <= c[1].x &&
           c[0].y <= c[3].y;
}

void FillPolygon(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, uint32_t colour, int mode,
                 int kind) {
    if (!BlendColorHasEffect(mode, colour) || !ValidKind(kind)) return;
    const Quad q(dest, corners, clip, nullptr, nullptr);
    DrawFamily family;
    const bool over = kind == 3 || (kind == 4 && mode == 1);
    if (over || (kind == 1 && Fast8(mode, family))) {
        // Here the mode's own family no longer matters; the colour's alpha alone picks between the
        // two Normal fills.
        if (over) family = DrawFamily::Normal;
        const FillPair& pair = kPolyFills[static_cast<int>(family)];
        const bool full = (colour >> 24) == 255;
        SetLastDrawLoop(full ? pair.fullName : pair.alphaName);
        (full ? pair.full : pair.alpha)(full && over ? colour | 0xFF000000u : colour, q.Fill());
        return;
    }
    // Reached by kind 2, by kind 4 with a mode other than 1, and by kind 1 with a mode that has no
    // fast family.
    const COpForKind op(mode, kind);
    SetLastDrawLoop("FillPolygonWithOp");
    FillPolygonWithOp(colour, q.Fill(), op);
}

void FillPolygonGouraud(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const uint32_t colours[4],
                        int mode, int kind) {
    FillPolygonGouraud(dest, corners, clip, colours, 255, mode, kind);
}

void FillPolygonGouraud(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const uint32_t colours[4],
                        int32_t alpha, int mode, int kind) {
    const bool same = colours[0] == colours[1] && colours[0] == colours[2] && colours[0] == colours[3];
    // The colour test is made only when all corners agree, because between differing corners some
    // pixels may still change.
    if ((same && !BlendColorHasEffect(mode, colours[0])) || alpha <= 0) return;
    const COpForKind op(mode, kind);
    const Quad q(dest, corners, clip, nullptr, nullptr);
    // The factor is alpha + 1, so 255 becomes 256 and leaves a pixel's alpha as it is, while 128
    // turns an alpha of 200 into (200 × 129) >> 8 = 100.
    SetLastDrawLoop("FillPolygonGouraudWithOp");
    // The loop weighs each pixel by (alpha × factor) >> 8.
    FillPolygonGouraudWithOp(q.Fill(), op, colours, Clamp255(alpha) + 1);
}

void DrawImagePolygon(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                      const FixedPoint sourceCorners[4], int32_t alpha, int mode, int kind) {
    if (!ValidKind(kind) || alpha <= 0) return;
    const uint32_t a = Clamp255(alpha);
    const bool sourceAlpha = source.IsAlphaSignificant();
    const Quad q(dest, corners, clip, &source, sourceCorners);
    DrawFamily family;
    // Found before the shape test because both the rectangle and the polygon branch choose by it.
    const bool fast = FamilyForKind(mode, kind, family);
    // Both quads must be upright: a mirrored or turned source needs the polygon mapping even when
    // the destination is a plain rectangle.
    if (IsUprightQuad(corners) && IsUprightQuad(sourceCorners)) {
        CScaledDraw s;
        s.alpha = a;
        // Source corners name the last sampled pixel, so 1 is added to get an exclusive edge. For
        // a source 10 wide the right corner is 655359, which divides to 9 and gives 10.
        s.sourceRect = {sourceCorners[0].x / 65536, sourceCorners[0].y / 65536, sourceCorners[2].x / 65536 + 1,
                        sourceCorners[2].y / 65536 + 1};
        // The destination keeps its fractions and needs no added 1: 98304 becomes 1.5.
        s.destRect = {corners[0].x / 65536.0, corners[0].y / 65536.0, corners[2].x / 65536.0, corners[2].y / 65536.0};
        s.clip = q.clip;
        if (fast) {
            RunScaledLoop(GetFamilyLoops(family).scaled, sourceAlpha, s, q.request.dest, q.request.source);
            return;
        }
        // This loop is not given s.alpha; the opacity reaches it through GetBlendOpWithOpacity.
        const COpForKind op(mode, kind);
        SetLastDrawLoop("BlitScaledWithOp");
        BlitScaledWithOp(q.request.dest, &s.destRect, q.request.source, &s.sourceRect, &s.clip,
                         GetBlendOpWithOpacity(0, int32_t(a), sourceAlpha), op);
        return;
    }
    if (fast) {
        RunPolyLoop(GetFamilyLoops(family).poly, sourceAlpha, a, q.request);
        return;
    }
    const COpForKind op(mode, kind);
    SetLastDrawLoop("BlitPolyWithOp");
    BlitPolyWithOp(q.request, GetBlendOpWithOpacity(0, int32_t(a), sourceAlpha), op);
}

void DrawImagePolygonSmooth(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                            const FixedPoint sourceCorners[4], int32_t alpha, int mode, int kind) {
    if (!ValidKind(kind) || alpha <= 0) return;
    const uint32_t a = Clamp255(alpha);
    const bool sourceAlpha = source.IsAlphaSignificant();
    const Quad q(dest, corners, clip, &source, sourceCorners);
    // Only modes 1 and 2 of kind 1 have smooth loops here. Kind 3, and kind 4 with mode 1, go to
    // the operator loop, unlike in DrawImagePolygon.
    if (kind == 1 && (mode == 1 || mode == 2)) {
        RunPolyLoop(GetSmoothLoops(mode == 1 ? SmoothFamily::Normal : SmoothFamily::Add).poly, sourceAlpha, a,
                    q.request);
        return;
    }
    const COpForKind op(mode, kind);
    SetLastDrawLoop("BlitPolySmoothWithOp");
    BlitPolySmoothWithOp(q.request, nullptr, GetBlendOpWithOpacity(0, int32_t(a), sourceAlpha), op);
}

void DrawImagePolygonColor(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                           const FixedPoint sourceCorners[4], uint32_t colour, int mode, int kind) {
    if (!ValidKind(kind)) return;
    const bool sourceAlpha = source.IsAlphaSignificant();
    const Quad q(dest, corners, clip, &source, sourceCorners);
    // The opacity is fixed at 255 because the draw's own strength comes in the colour's alpha.
    const CAlphaSource coverage = GetBlendOpWithOpacity(0, 255, sourceAlpha);
    // The tint copies serve only an alpha of 255; a weaker colour takes the operator loop even for
    // mode 1 and kind 1.
    if (kind == 1 && mode == 1 && (colour >> 24) == 255) {
        SetLastDrawLoop(sourceAlpha ? "BlitCopyPolyTintAlpha" : "BlitCopyPolyTint");
        (sourceAlpha ? BlitCopyPolyTintAlpha : BlitCopyPolyTint)(q.request, colour);
        return;
    }
    const COpForKind op(mode, kind);
    SetLastDrawLoop("BlitPolyTintWithOp");
    BlitPolyTintWithOp(q.request, coverage, op, colour);
}

void DrawImagePolygonColorSmooth(CImage& dest, const FixedPoint corners[4], const CIntRect* clip,
                                 const CImage& source, const FixedPoint sourceCorners[4], uint32_t colour, int mode,
                                 int kind) {
    // There is no special case here: every mode, kind and colour goes through the one operator
    // loop.
    const COpForKind op(mode, kind);
    const Quad q(dest, corners, clip, &source, sourceCorners);
    SetLastDrawLoop("BlitPolySmoothTintWithOp");
    BlitPolySmoothTintWithOp(q.request, nullptr, GetBlendOpWithOpacity(0, 255, source.IsAlphaSignificant()), op,
                             colour);
}

void DrawImagePolygonGouraud(CImage& dest, const FixedPoint corners[4], const CIntRect* clip, const CImage& source,
                             const FixedPoint sourceCorners[4], const uint32_t colours[4], int32_t alpha, int mode,
                             int kind) {
    // The alpha is passed on as given, with neither a clamp nor an early return at 0, so the
    // caller must keep it within 0..255.
    const COpForKind op(mode, kind);
    const Quad q(dest, corners, clip, &source, sourceCorners);
    SetLastDrawLoop("BlitPolyTexColorWithOp");
    BlitPolyTexColorWithOp(q.request, GetBlendOpWithOpacity(0, alpha, source.IsAlphaSignificant()), op, colours);
}
