/*
 * Mixes two or three pictures, or a picture and a colour, into a destination at a given progress.
 * The public draws settle the end values of the progress first, then a Placement turns the state
 * into one of three geometries and converts the offsets of further pictures to suit its loops.
 * Unscaled picture fades of kind 1 and mode 1 can take loops of their own; otherwise an operator
 * is built around the blend operation and a Run function picks the loop by path. Draws with a
 * source rectangle cut it to the picture before preparing, because the state, clip and offsets
 * must all follow that cut.
 */
#include "graphics/draw/Transitions.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawGeometry.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/FadeLoops.h"
#include "graphics/draw/FillColor.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/OperatorLoops.h"
#include "graphics/pixel/TransitionLoops.h"
#include "graphics/pixel/TransitionOps.h"

#include <algorithm>

namespace {
// Saturates instead of wrapping: INT32_MIN moved back by 10 stays INT32_MIN, so an extreme clip
// edge or offset keeps its side of the picture. Callers do the subtraction in 64 bits first.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// B drawn alone at the end of a cross-fade: the state moved by B's offset
// (applied first), the local clip moved back by it.
void DrawB(CImage& dest, const CImage& imageB, const CDrawState& state, const CIntRect* localClip,
           const CIntRect* destClip, int mode, bool smooth, CIntPoint offsetB, int kind) {
    CDrawState moved(state);
    CTransformBlock shift(offsetB.x, offsetB.y, 1.0, 1.0, 1.0, 0.0);
    moved.Compose(shift.GetDrawState());
    CIntRect clip;
    // The clip arrives in A's coordinates, but the draw below measures it from B's corner: with an
    // offset of 4, a left edge of 10 becomes 6.
    if (localClip) {
        clip = {Clamp32(int64_t(localClip->left) - offsetB.x), Clamp32(int64_t(localClip->top) - offsetB.y),
                Clamp32(int64_t(localClip->right) - offsetB.x), Clamp32(int64_t(localClip->bottom) - offsetB.y)};
    }
    // The null source rectangle draws B whole, since A's rectangle says nothing about B. The clip
    // is passed only when the caller gave one; otherwise it was never filled in.
    DrawImage(dest, imageB, moved, nullptr, mode, smooth, false, false, 0, 1, kind, destClip,
              localClip ? &clip : nullptr);
}

// Prepare chooses the path, and only the geometry member belonging to it is filled. Code that
// reads unscaled, scaled or quad must therefore test the path first.
enum class Path { Unscaled, Scaled, Quad };

// The geometry of a transition, prepared for its first picture. Further
// pictures are placed by offsets in the first picture's local coordinates and
// handed to the loops as the loops want them.
struct Placement {
    Path path = Path::Unscaled;
    // The state's opacity as the chosen geometry reports it; the callers take 255 and above as
    // full opacity.
    uint32_t alpha = 0;
    IntRect part; // the first picture's drawn part before any cut
    CUnscaledDraw unscaled;
    CScaledDraw scaled;
    CQuadDraw quad;
    PolyRequest request;

    // `unscaledPath`: whether an unscaled state may use the unscaled loops
    // (the smooth cross-fades have none).
    bool Prepare(CImage& dest, const CDrawState& state, const CImage& first, const IntRect* sourceRect,
                 const IntRect* destClip, const IntRect* localClip, bool smooth, bool unscaledPath) {
        // A false result here or below tells the caller to draw nothing. Only the destination and
        // the first picture are tested, so callers check further pictures themselves.
        if (!state.IsVisible() || !dest.IsCreated() || !first.IsCreated()) return false;
        part = sourceRect ? *sourceRect : IntRect{0, 0, first.GetWidth(), first.GetHeight()};
        // When the caller refuses the unscaled loops, an unscaled state that is not rotated falls
        // through to the scaled branch, which does have smooth forms.
        if (state.IsUnscaled() && unscaledPath) {
            path = Path::Unscaled;
            if (!PrepareUnscaledDraw(dest, state, first, sourceRect, destClip, localClip, unscaled)) return false;
            alpha = unscaled.alpha;
        } else if (state.IsRotated()) {
            path = Path::Quad;
            if (!PrepareQuadDraw(dest, state, first, sourceRect, false, false, destClip, localClip, smooth, quad))
                return false;
            alpha = quad.alpha;
            request.dest = PixelSurface(dest);
            request.corners = quad.dest;
            // This points into the same Placement, so a copy made after Prepare would still refer
            // to the clip of the original. The functions here pass it by reference.
            request.clip = &quad.clip;
            request.source = PixelSurface(first);
            request.texture = quad.source;
        } else {
            path = Path::Scaled;
            if (!PrepareScaledDraw(dest, state, first, sourceRect, destClip, localClip, scaled)) return false;
            alpha = scaled.alpha;
        }
        return true;
    }

    // A further picture at `offset` (local coordinates of the first).
    TransitionSource Further(const CImage& picture, CIntPoint offset) const {
        TransitionSource s;
        s.picture = PixelSurface(picture);
        // The offset is given from the corner of the uncut part, while the loops count from
        // different origins, so each path needs its own conversion.
        if (path == Path::Unscaled) {
            // Relative to where the cut part's top-left pixel lands.
            s.offsetX = Clamp32(int64_t(offset.x) - (int64_t(unscaled.sourceRect.left) - part.left));
            // Clipping may have moved the source's corner. With the part starting at 10, the cut
            // source at 15 and an offset of 8, the further picture starts 3 pixels from the first
            // drawn pixel.
            s.offsetY = Clamp32(int64_t(offset.y) - (int64_t(unscaled.sourceRect.top) - part.top));
        } else {
            // In the first picture's pixel coordinates.
            s.offsetX = Clamp32(int64_t(part.left) + offset.x);
            // No clipping correction is needed here, because the origin is the first picture's own
            // corner: a part starting at 10 and an offset of 8 give 18.
            s.offsetY = Clamp32(int64_t(part.top) + offset.y);
        }
        return s;
    }
};

// Two-source transition through the path's loop.
void RunMasked(const Placement& p, const PixelSurface& dest, const PixelSurface& first, const CTransitionOp& op,
               const TransitionSource& second, bool smooth) {
    switch (p.path) {
    case Path::Unscaled:
        // The unscaled loop has no smooth form and the flag is ignored. A smooth rule fade can
        // arrive here, whereas a smooth cross-fade is kept off this path by DrawCrossFade.
        SetLastDrawLoop("BlitMaskedWithOp");
        BlitMaskedWithOp(dest, &p.unscaled.clip, op, first, &p.unscaled.sourceRect, second, p.unscaled.x,
                         p.unscaled.y);
        return;
    case Path::Scaled:
        if (smooth) {
            SetLastDrawLoop("BlitMaskedScaledSmoothWithOp");
            BlitMaskedScaledSmoothWithOp(dest, &p.scaled.clip, op, first, &p.scaled.sourceRect, second,
                                         &p.scaled.destRect);
        } else {
            SetLastDrawLoop("BlitMaskedScaledWithOp");
            BlitMaskedScaledWithOp(dest, &p.scaled.clip, op, first, &p.scaled.sourceRect, second, &p.scaled.destRect);
        }
        return;
    case Path::Quad:
        SetLastDrawLoop(smooth ? "BlitMaskedPolySmoothWithOp" : "BlitMaskedPolyWithOp");
        if (smooth)
            BlitMaskedPolySmoothWithOp(p.request, op, second);
        else
            BlitMaskedPolyWithOp(p.request, op, second);
        return;
    }
}

// The three-picture counterpart of RunMasked, with the same choice of loop. Both further pictures
// must come from Further of this same placement, or their offsets would be counted from the wrong
// origin.
void RunTriple(const Placement& p, const PixelSurface& dest, const PixelSurface& first, const CTransitionOp& op,
               const TransitionSource& second, const TransitionSource& third, bool smooth) {
    switch (p.path) {
    case Path::Unscaled:
        SetLastDrawLoop("BlitTripleWithOp");
        BlitTripleWithOp(dest, &p.unscaled.clip, op, first, &p.unscaled.sourceRect, second, third, p.unscaled.x,
                         p.unscaled.y);
        return;
    case Path::Scaled:
        if (smooth) {
            SetLastDrawLoop("BlitTripleScaledSmoothWithOp");
            BlitTripleScaledSmoothWithOp(dest, &p.scaled.clip, op, first, &p.scaled.sourceRect, second, third,
                                         &p.scaled.destRect);
        } else {
            SetLastDrawLoop("BlitTripleScaledWithOp");
            BlitTripleScaledWithOp(dest, &p.scaled.clip, op, first, &p.scaled.sourceRect, second, third,
                                   &p.scaled.destRect);
        }
        return;
    case Path::Quad:
        SetLastDrawLoop(smooth ? "BlitTriplePolySmoothWithOp" : "BlitTriplePolyWithOp");
        if (smooth)
            BlitTriplePolySmoothWithOp(p.request, op, second, third);
        else
            BlitTriplePolyWithOp(p.request, op, second, third);
        return;
    }
}

// One-source draw of a picture (or rule picture) through an operator.
void RunSingle(const Placement& p, const PixelSurface& dest, const PixelSurface& first, const CAlphaSource& coverage,
               const CBlendOp& op) {
    // Coverage goes to the loop as an argument of its own, unlike in the masked and triple loops,
    // whose operators are built with a pointer to it. There is no smooth choice because both
    // callers prepare without smoothing.
    switch (p.path) {
    case Path::Unscaled:
        SetLastDrawLoop("BlitWithOp");
        BlitWithOp(dest, &p.unscaled.clip, p.unscaled.x, p.unscaled.y, first, &p.unscaled.sourceRect, coverage, op);
        return;
    case Path::Scaled:
        SetLastDrawLoop("BlitScaledWithOp");
        BlitScaledWithOp(dest, &p.scaled.destRect, first, &p.scaled.sourceRect, &p.scaled.clip, coverage, op);
        return;
    case Path::Quad:
        SetLastDrawLoop("BlitPolyWithOp");
        BlitPolyWithOp(p.request, coverage, op);
        return;
    }
}

bool ValidKind(int kind) { return kind >= 1 && kind <= 4; }

// The unscaled "Normal" loops' view of a placement.
CFadePlacement FadePlacement(const Placement& p, const PixelSurface& dest, const PixelSurface& first,
                             const TransitionSource& second) {
    // Reads the unscaled geometry alone, so the caller must have found the path to be Unscaled.
    // The fields for a third picture are left for the caller to set.
    CFadePlacement f;
    f.dest = dest;
    f.x = p.unscaled.x;
    f.y = p.unscaled.y;
    f.first = first;
    f.sourceRect = p.unscaled.sourceRect;
    f.clip = p.unscaled.clip;
    f.second = second.picture;
    f.offsetX = second.offsetX;
    f.offsetY = second.offsetY;
    return f;
}

// The cross-fade of kind 1, "Normal", unscaled: loops of its own.
void CrossFadeNormal(const CFadePlacement& f, bool alphaA, bool alphaB, uint32_t q, double progress) {
    const bool mmx = UseMmxForms();
    // Alpha in either picture calls for the alpha loops, which are told which of the two has it.
    // Each pair then splits on opacity, so that the full-opacity loops need no opacity argument;
    // only those are offered the MMX choice.
    if (alphaA || alphaB) {
        SetLastDrawLoop(q >= 255 ? "BlitCrossFadeAlpha" : "BlitCrossFadeAlphaOpacity");
        if (q >= 255)
            BlitCrossFadeAlpha(f, alphaA, alphaB, progress, mmx);
        else
            BlitCrossFadeAlphaOpacity(f, alphaA, alphaB, q, progress);
        return;
    }
    SetLastDrawLoop(q >= 255 ? "BlitCrossFade" : "BlitCrossFadeOpacity");
    if (q >= 255)
        BlitCrossFade(f, progress, mmx);
    else
        BlitCrossFadeOpacity(f, q, progress);
}

void RuleFadeNormal(const CFadePlacement& f, bool alpha, uint32_t q, int32_t vague, bool invert, double progress) {
    const bool mmx = UseMmxForms();
    // Only the alpha of the fading picture matters here; the rule picture supplies thresholds and
    // is not painted. All four loops take the MMX choice.
    if (alpha) {
        SetLastDrawLoop(q >= 255 ? "BlitRuleFadeAlpha" : "BlitRuleFadeAlphaOpacity");
        if (q >= 255)
            BlitRuleFadeAlpha(f, vague, invert, progress, mmx);
        else
            BlitRuleFadeAlphaOpacity(f, vague, invert, q, progress, mmx);
        return;
    }
    SetLastDrawLoop(q >= 255 ? "BlitRuleFade" : "BlitRuleFadeOpacity");
    if (q >= 255)
        BlitRuleFade(f, vague, invert, progress, mmx);
    else
        BlitRuleFadeOpacity(f, vague, invert, q, progress, mmx);
}

// The transition loops read every pixel of A's source rectangle, so one
// reaching outside A's picture is cut to it first: the state moves to where
// the cut part lies, and the local clip and the further pictures' offsets
// (all in A's local coordinates) move back by as much.
class CCutSourceA {
public:
    CCutSourceA(const CImage& image, const CIntRect* sourceRect, const CDrawState& state, const CIntRect* localClip)
        : m_state(state), m_source(sourceRect), m_local(localClip) {
        // Without a rectangle the whole picture is the source, so there is nothing to cut, and the
        // state, clip and offsets stay as given.
        if (!sourceRect) return;
        const CIntRect& s = *sourceRect;
        m_cut = {std::max(s.left, 0), std::max(s.top, 0), std::min(s.right, image.GetWidth()),
                 std::min(s.bottom, image.GetHeight())};
        // A rectangle already inside the picture keeps the caller's pointers and zero shifts.
        // IsEmpty therefore reports only on rectangles that had to be cut.
        if (m_cut == s) return;
        m_empty = m_cut.IsEmpty();
        // The shift is how far the top-left corner moved inward. A left edge of -5 is cut to 0 and
        // gives 5; 64 bits are needed because a left edge of INT32_MIN gives 2147483648.
        m_dx = int64_t(m_cut.left) - s.left;
        m_dy = int64_t(m_cut.top) - s.top;
        CDrawState shift;
        // The shift enters the state as a translation applied before the state's own scaling or
        // rotation, so it counts A's pixels. At double scale a shift of 5 moves the picture by 10
        // destination pixels, and the remaining pixels land where they would have without the cut.
        shift.m[2][0] = double(m_dx);
        shift.m[2][1] = double(m_dy);
        m_state.Compose(shift);
        m_source = &m_cut;
        if (localClip) {
            m_clip = {Clamp32(localClip->left - m_dx), Clamp32(localClip->top - m_dy), Clamp32(localClip->right - m_dx),
                      Clamp32(localClip->bottom - m_dy)};
            m_local = &m_clip;
        }
    }
    // Source and LocalClip may point at this object's own members, so a copy would carry pointers
    // into the original.
    CCutSourceA(const CCutSourceA&) = delete;
    CCutSourceA& operator=(const CCutSourceA&) = delete;

    // Nothing of the picture lies in the rectangle.
    bool IsEmpty() const { return m_empty; }
    const CDrawState& State() const { return m_state; }
    const CIntRect* Source() const { return m_source; }
    const CIntRect* LocalClip() const { return m_local; }
    // Re-expresses an offset from the new corner: after a cut of 5 pixels on the left, a picture
    // at 8 is at 3, which is the same place on screen.
    CIntPoint Moved(CIntPoint offset) const { return {Clamp32(offset.x - m_dx), Clamp32(offset.y - m_dy)}; }

private:
    CDrawState m_state;
    const CIntRect* m_source;
    const CIntRect* m_local;
    CIntRect m_cut;
    CIntRect m_clip;
    bool m_empty = false;
    int64_t m_dx = 0;
    int64_t m_dy = 0;
};

// The area (0, 0, width, height) cut to a picture.
bool AreaOf(const CImage& picture, int32_t width, int32_t height, IntRect& area) {
    // The loops read every pixel of the area, so it may not reach past the picture: a width of 800
    // over a picture 640 wide becomes 640. A zero or negative size gives an empty area and a false
    // result, and the caller then draws nothing.
    area = {0, 0, std::min(width, picture.GetWidth()), std::min(height, picture.GetHeight())};
    return picture.GetPixels() && !area.IsEmpty();
}
} // namespace

void DrawCrossFade(CImage& dest, const CImage& imageA, const CIntRect* sourceRectA, const CDrawState& state,
                   const CIntRect* localClip, const CIntRect* destClip, int mode, bool smooth, const CImage& imageB,
                   CIntPoint offsetB, int kind, double progress) {
    // The ends are settled before any check on the other picture, so at 0 A is drawn even if B was
    // never created.
    if (progress <= 0) {
        DrawImage(dest, imageA, state, sourceRectA, mode, smooth, false, false, 0, 1, kind, destClip, localClip);
        return;
    }
    if (progress >= 1) {
        DrawB(dest, imageB, state, localClip, destClip, mode, smooth, offsetB, kind);
        return;
    }
    if (!ValidKind(kind) || !imageB.IsCreated()) return;
    const CCutSourceA a(imageA, sourceRectA, state, localClip);
    if (a.IsEmpty()) return;
    // The offset must be moved before Further sees it, since the placement below is prepared from
    // the cut rectangle and the shifted state.
    offsetB = a.Moved(offsetB);
    const CLoopRects r(a.Source(), destClip, a.LocalClip());
    Placement p;
    // The last argument denies the unscaled path to smooth draws, so these go through the smooth
    // scaled loops even at original size.
    if (!p.Prepare(dest, a.State(), imageA, r.source, r.dest, r.local, smooth, !smooth)) return;
    if (kind == 1 && mode == 1 && p.path == Path::Unscaled) {
        const TransitionSource second = p.Further(imageB, offsetB);
        CrossFadeNormal(FadePlacement(p, PixelSurface(dest), PixelSurface(imageA), second), imageA.IsAlphaSignificant(),
                        imageB.IsAlphaSignificant(), p.alpha, progress);
        return;
    }
    const COpForKind inner(mode, kind);
    const bool eitherAlpha = imageA.IsAlphaSignificant() || imageB.IsAlphaSignificant();
    // One coverage serves both pictures, so it takes account of pixel alpha as soon as either of
    // them has it, combined with the state's opacity.
    const CAlphaSource coverage = GetBlendOpWithOpacity(0, p.alpha, eitherAlpha);
    // The operator receives the addresses of the blend operation and the coverage, so both must
    // stay alive until RunMasked has returned.
    const CCrossFadeOp op(imageA.IsAlphaSignificant(), imageB.IsAlphaSignificant(), progress, &inner.Get(), &coverage);
    RunMasked(p, PixelSurface(dest), PixelSurface(imageA), op, p.Further(imageB, offsetB), smooth);
}

void DrawFadeColor(CImage& dest, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                   const CImage& image, CIntPoint point, double progress, int kind, const CIntRect* destClip,
                   int mode) {
    (void)point;
    if (progress <= 0) {
        // At this end the area goes to DrawImage as asked for, without being cut to the picture
        // first.
        const CIntRect area{0, 0, width, height};
        DrawImage(dest, image, state, &area, mode, false, false, false, 0, 1, kind, destClip);
        return;
    }
    if (progress >= 1) {
        // The finished fade fills the whole width and height, while the steps in between touch
        // only the part the picture covers.
        FillColor(dest, state, width, height, colour, mode, kind, destClip);
        return;
    }
    const COpForKind inner(mode, kind);
    IntRect area;
    if (!AreaOf(image, width, height, area)) return;
    const CLoopRects r(nullptr, destClip, nullptr);
    Placement p;
    if (!p.Prepare(dest, state, image, &area, r.dest, nullptr, false, true)) return;
    // Combines the colour's alpha with the state's opacity. Adding 1 makes 255 neutral: alpha 128
    // at opacity 255 gives 128 * 256 >> 8 = 128, and at opacity 127 it gives 128 * 128 >> 8 = 64.
    // A result of 0 ends the draw.
    const int32_t alpha = int32_t(((colour >> 24) * (p.alpha + 1)) >> 8);
    if (alpha <= 0) return;
    const CAlphaSource coverage = GetBlendOpWithOpacity(0, alpha, image.IsAlphaSignificant());
    const CColorFadeOp op(progress, &inner.Get(), colour);
    RunSingle(p, PixelSurface(dest), PixelSurface(image), coverage, op);
}

void DrawRuleFade(CImage& dest, const CImage& image, const CIntRect* sourceRect, const CDrawState& state,
                  const CIntRect* localClip, const CIntRect* destClip, int mode, bool smooth, const CImage& rule,
                  CIntPoint ruleOffset, int32_t vague, bool invert, int kind, double progress) {
    if (progress <= 0) {
        DrawImage(dest, image, state, sourceRect, mode, smooth, false, false, 0, 1, kind, destClip, localClip);
        return;
    }
    // A finished fade leaves the destination untouched. The rule picture is checked here because
    // Prepare only looks at the picture being faded.
    if (progress >= 1 || !ValidKind(kind) || !rule.IsCreated()) return;
    const CCutSourceA a(image, sourceRect, state, localClip);
    if (a.IsEmpty()) return;
    ruleOffset = a.Moved(ruleOffset);
    const CLoopRects r(a.Source(), destClip, a.LocalClip());
    Placement p;
    // Unlike the plain cross-fade, a smooth draw may use the unscaled path here.
    if (!p.Prepare(dest, a.State(), image, r.source, r.dest, r.local, smooth, true)) return;
    // A smooth draw on the unscaled path skips the special loops and goes through the operator
    // instead.
    if (kind == 1 && mode == 1 && !smooth && p.path == Path::Unscaled) {
        const TransitionSource second = p.Further(rule, ruleOffset);
        RuleFadeNormal(FadePlacement(p, PixelSurface(dest), PixelSurface(image), second), image.IsAlphaSignificant(),
                       p.alpha, vague, invert, progress);
        return;
    }
    const COpForKind inner(mode, kind);
    // The rule's own alpha is left out of the coverage; only the fading picture's alpha and the
    // state's opacity count.
    const CAlphaSource coverage = GetBlendOpWithOpacity(0, p.alpha, image.IsAlphaSignificant());
    const CRuleFadeOp op(invert, progress, &inner.Get(), vague, &coverage);
    RunMasked(p, PixelSurface(dest), PixelSurface(image), op, p.Further(rule, ruleOffset), smooth);
}

void DrawRuleFadeColor(CImage& dest, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                       const CImage& rule, CIntPoint point, int32_t vague, double progress, int kind,
                       const CIntRect* destClip, int mode) {
    (void)point;
    if (progress <= 0) {
        FillColor(dest, state, width, height, colour, mode, kind, destClip);
        return;
    }
    if (progress >= 1) return;
    const COpForKind inner(mode, kind);
    IntRect area;
    if (!AreaOf(rule, width, height, area)) return;
    const CLoopRects r(nullptr, destClip, nullptr);
    Placement p;
    // The rule picture takes the place of the first picture, so its pixels are what the state
    // positions, scales or rotates. The fill between the ends reaches only as far as the rule
    // does.
    if (!p.Prepare(dest, state, rule, &area, r.dest, nullptr, false, true)) return;
    // The colour's alpha scaled by the state's opacity, where 255 leaves it unchanged. Nothing is
    // visible at 0, so the draw stops.
    const uint32_t c = ((colour >> 24) * (p.alpha + 1)) >> 8;
    if (c == 0) return;
    if (p.path == Path::Unscaled) {
        SetLastDrawLoop("RuleFadeColorWithOp");
        // This loop takes opacity through the colour, so the scaled value replaces the top byte:
        // 0x80FFFFFF at opacity 127 gives 64, and the loop receives 0x40FFFFFF.
        RuleFadeColorWithOp(PixelSurface(dest), &p.unscaled.clip, inner.Get(), PixelSurface(rule),
                            &p.unscaled.sourceRect, p.unscaled.x, p.unscaled.y, (colour & 0x00FFFFFFu) | c << 24, vague,
                            progress);
        return;
    }
    // The other paths carry the opacity as coverage, and the operator gets the colour as it came.
    // The cap keeps the coverage within a byte; with a state opacity of at most 255 the value
    // cannot exceed it anyway.
    const CAlphaSource coverage(CAlphaSource::Kind::Opacity, std::min<uint32_t>(c, 255));
    const CRuleColorFadeOp op(colour, progress, &inner.Get(), vague);
    RunSingle(p, PixelSurface(dest), PixelSurface(rule), coverage, op);
}

void DrawRuleCrossFade(CImage& dest, const CImage& imageA, const CIntRect* sourceRectA, const CDrawState& state,
                       const CIntRect* localClip, const CIntRect* destClip, int mode, bool smooth,
                       const CImage& imageB, CIntPoint offsetB, const CImage& rule, CIntPoint ruleOffset,
                       int32_t vague, bool invert, int kind, double progress) {
    if (progress <= 0) {
        DrawImage(dest, imageA, state, sourceRectA, mode, smooth, false, false, 0, 1, kind, destClip, localClip);
        return;
    }
    if (progress >= 1) {
        DrawB(dest, imageB, state, localClip, destClip, mode, smooth, offsetB, kind);
        return;
    }
    const COpForKind inner(mode, kind);
    // Prepare vouches for A alone, and the loops read from both further pictures, so each must
    // exist before going on.
    if (!imageB.IsCreated() || !rule.IsCreated()) return;
    const CCutSourceA a(imageA, sourceRectA, state, localClip);
    if (a.IsEmpty()) return;
    offsetB = a.Moved(offsetB);
    // Both offsets count from A's corner, so both must follow the cut; moving just one would slide
    // the rule against B.
    ruleOffset = a.Moved(ruleOffset);
    const CLoopRects r(a.Source(), destClip, a.LocalClip());
    Placement p;
    if (!p.Prepare(dest, a.State(), imageA, r.source, r.dest, r.local, smooth, true)) return;
    const bool eitherAlpha = imageA.IsAlphaSignificant() || imageB.IsAlphaSignificant();
    // The special loop takes neither opacity nor alpha flags, so all of these conditions must hold
    // together. Smooth is not tested, because the unscaled loop in RunTriple ignores it as well.
    if (kind == 1 && mode == 1 && !eitherAlpha && p.alpha >= 255 && p.path == Path::Unscaled) {
        // The operator's own result for two opaque pictures at full opacity,
        // row by row without a call per pixel.
        const TransitionSource second = p.Further(imageB, offsetB), third = p.Further(rule, ruleOffset);
        CFadePlacement f = FadePlacement(p, PixelSurface(dest), PixelSurface(imageA), second);
        // FadePlacement knows only the first two pictures, so the rule is added by hand, with its
        // offset converted by the same placement as B's.
        f.third = third.picture;
        f.thirdX = third.offsetX;
        f.thirdY = third.offsetY;
        SetLastDrawLoop("BlitRuleCrossFadeOpaque");
        BlitRuleCrossFadeOpaque(f, vague, invert, progress);
        return;
    }
    const CAlphaSource coverage = GetBlendOpWithOpacity(0, p.alpha, eitherAlpha);
    const CRuleCrossFadeOp op(imageA.IsAlphaSignificant(), imageB.IsAlphaSignificant(), invert, progress,
                              &inner.Get(), vague, &coverage);
    RunTriple(p, PixelSurface(dest), PixelSurface(imageA), op, p.Further(imageB, offsetB),
              p.Further(rule, ruleOffset), smooth);
}
