/*
 * Fades a decor's old picture into an incoming one, either evenly or steered by a rule picture.
 * CTransitBase looks after the sources: they are resolved in OnBegin, prepared once per pass, and
 * released in OnEnd or forgotten when their decor dies. Both paint methods cut the area into
 * separate regions by which pictures are present, and draw each region with the matching fade. The
 * regions must not overlap, since a pixel drawn twice would be blended twice. Areas are in the old
 * picture's local pixels, with the image and mask placed by their offsets.
 */
#include "stage/transitions/CTransitTransition.h"

#include "decor/CDecor.h"
#include "decor/CDecorSurface.h"
#include "decor/CRectList.h"
#include "decor/PreparePass.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/Transitions.h"
#include "graphics/image/CImage.h"
#include "stage/transitions/TransitionErrors.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr CPictureSourceLines kTransitLines{20184, 110, 128, 144, 159};
constexpr CPictureSourceLines kUniversalLines{20186, 562, 580, 596, 610};

// Draws the picture restricted to each rectangle (local pixels), the
// opacity scaled by the weight, no tint.
void DrawPieces(CImage& target, const CImage& picture, const CDrawState& state, double weight,
                const CIntRect* sourceRect, const CRectPieces& pieces, const CIntRect& clip,
                int32_t blendMode, bool smooth, int32_t composition, int32_t dx = 0, int32_t dy = 0) {
    if (pieces.empty()) return;
    CDrawState faded = state;
    // Scales the opacity on a copy, so the caller's state keeps its value for the other regions.
    faded.opacity *= weight;
    for (const CIntRect& piece : pieces) {
        // Pieces arrive in the old picture's pixels and are moved into those of the picture drawn:
        // with dx 20, a piece from 30 to 50 becomes 10 to 30. The offset is widened before
        // negation because the negative of INT32_MIN does not fit 32 bits.
        const CIntRect local = MoveRect(piece, -int64_t(dx), -int64_t(dy));
        DrawImage(target, picture, faded, sourceRect, blendMode, smooth, false, false, 0, 1, composition, &clip,
                  &local);
    }
}

// The part of the old area (local pixels) the picture fills: where a source
// rectangle reaches outside its picture nothing of the old picture is
// drawn, and the incoming picture shows there alone.
CIntRect FilledOldArea(const CImage& picture, const CIntRect* sourceRect) {
    const CIntRect whole{0, 0, picture.GetWidth(), picture.GetHeight()};
    if (!sourceRect) return whole;
    const auto at = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Gives the picture's own extent as seen from the source rectangle's corner. For a picture 80
    // wide and a source from -10 to 90, the picture fills 10 to 90 of an area from 0 to 100. The
    // sums are made in 64 bits and then held to the 32-bit range.
    const CIntRect filled{at(-int64_t(sourceRect->left)), at(-int64_t(sourceRect->top)),
                          at(int64_t(whole.right) - sourceRect->left), at(int64_t(whole.bottom) - sourceRect->top)};
    const CIntRect area{0, 0, sourceRect->right - sourceRect->left, sourceRect->bottom - sourceRect->top};
    return IntersectRect(area, filled);
}

CRectPieces Minus(const CIntRect& a, const CIntRect& b) {
    CRectPieces out;
    SubtractRect(a, b, out);
    return out;
}

// Subtracts from a list of pieces, so calls can be nested to remove several rectangles in turn.
CRectPieces Minus(const CRectPieces& in, const CIntRect& b) {
    CRectPieces out;
    SubtractRects(in, b, out);
    return out;
}
} // namespace

// ---- Shared ------------------------------------------------------------------

CTransitBase::CTransitBase(uint32_t time, EasingFunction easing, double begin, double end, const CVariant& image,
                           int32_t imageX, int32_t imageY)
    : CTransitionCommand(time, easing, begin, end), m_image(image), m_imageX(imageX), m_imageY(imageY) {}

CTransitBase::CTransitBase(const CTransitBase& other)
    : CTransitionCommand(other), CDecorObserver(other), CTransitSources(other), m_image(other.m_image),
      m_imageX(other.m_imageX), m_imageY(other.m_imageY) {}

void CTransitBase::ResolveSources(const CPictureSourceLines& lines) {
    // Needs m_decor, so this is called from OnBegin and not from a constructor. Passing this as
    // the observer pairs with Release in OnEnd.
    for (int32_t i = 0; i < SourceCount(); ++i) Source(i).Resolve(*m_decor, this, lines);
}

void CTransitBase::OnEnd() {
    for (int32_t i = 0; i < SourceCount(); ++i) Source(i).Release(this);
}

void CTransitBase::OnDecorDestroyed(CDecor* decor) {
    for (int32_t i = 0; i < SourceCount(); ++i) {
        // The loop does not stop at the first hit, because the image and the mask may come from
        // the same decor and both must let go of it.
        if (Source(i).Forget(decor, this)) MarkDirty();
    }
}

void CTransitBase::GetSourceDecors(std::vector<CDecor*>& decors) const {
    for (int32_t i = 0; i < SourceCount(); ++i) {
        if (CDecor* decor = SourceAt(i).GetDecor()) decors.push_back(decor);
    }
}

// A source decor prepares its own draw with the target's state, once a
// pass: a chain of transits whose image and mask are the next decor would
// otherwise prepare its last decor two to the power of its length times,
// and a preparation that reaches this transit again ends here.
void CTransitBase::Prepare(const CDrawState& state) {
    const CPreparePass pass;
    if (m_preparedPass == pass.GetSerial()) return;
    // Recorded before the sources are prepared. If it were set afterwards, a cycle leading back to
    // this transit would recurse without end.
    m_preparedPass = pass.GetSerial();
    bool changed = false;
    for (int32_t i = 0; i < SourceCount(); ++i) {
        // An image and a mask from the same decor: one preparation.
        int32_t same = 0;
        while (same < i && !(Source(i).GetDecor() && Source(same).GetDecor() == Source(i).GetDecor())) ++same;
        // The search stops at the first earlier source with the same decor; reaching i means there
        // is none. Sources without a decor never match each other, so each is prepared on its own.
        if (same < i) Source(i).ShareFrame(Source(same));
        else changed |= Source(i).Prepare(state);
    }
    // One mark after the loop covers changes in several sources.
    if (changed) MarkDirty();
}

bool CTransitBase::Accepts(const CDrawState& state) const {
    (void)state;
    // With an image there is something to draw at any progress. Without one the old content is
    // merely fading out, and at progress 1 nothing of it is left.
    return m_image.HasSource() || GetProgress() < 1;
}

CIntRect CTransitBase::OldArea(const CImage& picture, const CIntRect* sourceRect) {
    // Just the size matters: the area starts at 0,0 wherever the source rectangle lies in its
    // picture.
    if (sourceRect) return CIntRect{0, 0, sourceRect->right - sourceRect->left, sourceRect->bottom - sourceRect->top};
    return CIntRect{0, 0, picture.GetWidth(), picture.GetHeight()};
}

CIntRect CTransitBase::IncomingArea() const {
    const CImage* picture = m_image.GetPicture();
    // An empty area lets the paint methods treat a missing image as a region of no size.
    if (!picture) return CIntRect{};
    return MoveRect(CIntRect{0, 0, picture->GetWidth(), picture->GetHeight()}, m_imageX, m_imageY);
}

CDrawState CTransitBase::IncomingState(const CDrawState& state) const {
    CDrawState moved = state;
    CDrawState shift;
    // After this shift the image's pixel 0,0 lands at its offset, so drawing with this state takes
    // coordinates local to the image.
    shift.m[2][0] = m_imageX;
    shift.m[2][1] = m_imageY;
    moved.Compose(shift);
    return moved;
}

bool CTransitBase::Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const {
    (void)state;
    // An incoming picture covers the decor when it has no significant alpha and fills exactly the
    // old area. An image of the same size moved by one pixel leaves a strip where the old picture
    // fades alone, so it does not cover.
    if (const CImage* incoming = m_image.GetPicture()) {
        if (incoming->IsAlphaSignificant()) return false;
        return IncomingArea() == OldArea(picture, sourceRect);
    }
    // Without an image the old picture is opaque only until the fade starts.
    return GetProgress() == 0;
}

CIntRect CTransitBase::VisibleOldArea(int32_t width, int32_t height) const {
    CIntRect old{0, 0, width, height};
    // The clip rectangle is applied just for decors of a picture source kind; others keep their
    // full area. The cast also yields null when m_decor is null.
    if (auto* surface = dynamic_cast<CDecorSurface*>(m_decor)) {
        if (IsPictureSourceKind(surface->GetClassId())) {
            if (const CIntRect* clip = surface->GetClipRect()) old = IntersectRect(old, *clip);
        }
    }
    return old;
}

void CTransitBase::GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const {
    rect = VisibleOldArea(width, height);
    // Asks for a source and not for a current picture, so the image's area is included in the
    // bounds even when GetPicture has nothing to give.
    if (!m_image.HasSource()) return;
    rect = UnionRect(rect, MoveRect(m_image.GetArea(), m_imageX, m_imageY));
}

void CTransitBase::GetPictureDrawRect(CIntRect& rect, const CImage& picture, const CIntRect* sourceRect) const {
    const CIntRect old = OldArea(picture, sourceRect);
    // The old area starts at 0,0, so its right and bottom edges serve as width and height.
    GetDrawRect(rect, old.right, old.bottom);
}

// ---- Transit -------------------------------------------------------------------

CTransitTransition::CTransitTransition(uint32_t time, const CVariant& image, int32_t imageX, int32_t imageY,
                                       double begin, double end, EasingFunction easing)
    : CTransitBase(time, easing, CheckProgressRange(begin, end, kTransitLines.sourceFile, 33), end, image, imageX,
                   imageY) {}

void CTransitTransition::OnBegin() { ResolveSources(kTransitLines); }

void CTransitTransition::Paint(CImage& target, const CImage& picture, const CDrawState& state,
                               const CIntRect* sourceRect, const CIntRect& clip, int32_t blendMode, bool smooth,
                               uint32_t tintColor, int32_t tintMode, int32_t composition) {
    (void)tintColor, (void)tintMode;
    const double p = GetProgress();
    // Without pixels the old area is empty, so the whole incoming area falls into the region drawn
    // from the image alone.
    const CIntRect old = picture.HasPixels() ? FilledOldArea(picture, sourceRect) : CIntRect{};
    const CIntRect in = IncomingArea();
    const CImage* incoming = m_image.GetPicture();
    // Three regions are drawn. With the old picture from 0 to 100 and an image 80 wide at 60, the
    // old one fades out alone over 0 to 60, the image fades in alone over 100 to 140, and the two
    // are cross-faded over 60 to 100.
    if (picture.HasPixels())
        DrawPieces(target, picture, state, 1 - p, sourceRect, Minus(old, in), clip, blendMode, smooth, composition);
    if (incoming) {
        DrawPieces(target, *incoming, IncomingState(state), p, nullptr, Minus(in, old), clip, blendMode, smooth,
                   composition, m_imageX, m_imageY);
    }
    const CIntRect both = IntersectRect(old, in);
    if (incoming && picture.HasPixels() && !both.IsEmpty()) {
        // The overlap is blended in one call. Drawing the two pictures there one after the other
        // at partial opacity would let the background show through halfway.
        DrawCrossFade(target, picture, sourceRect, state, &both, &clip, blendMode, smooth, *incoming,
                      CIntPoint{m_imageX, m_imageY}, composition, p);
    }
}

void CTransitTransition::PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width,
                                    int32_t height, const CIntRect& clip, int32_t blendMode, int32_t composition) {
    const CImage* incoming = m_image.GetPicture();
    if (!incoming) return;
    // The colour's weight is what remains of the progress: at 0.25 it is passed as 0.75.
    DrawFadeColor(target, colour, state, width, height, *incoming, CIntPoint{m_imageX, m_imageY}, 1 - GetProgress(),
                  composition, &clip, blendMode);
}

// ---- UniversalTransit ----------------------------------------------------------

CUniversalTransitTransition::CUniversalTransitTransition(uint32_t time, const CVariant& image, int32_t imageX,
                                                         int32_t imageY, const CVariant& mask, int32_t maskX,
                                                         int32_t maskY, bool inverse, double begin, double end,
                                                         EasingFunction easing, int32_t fade)
    : CTransitBase(time, easing, CheckProgressRange(begin, end, kUniversalLines.sourceFile, 43), end, image, imageX,
                   imageY),
      m_mask(mask), m_maskX(maskX), m_maskY(maskY), m_inverse(inverse), m_fade(fade) {
    // The weight functions divide by the fade, so 0 must be refused before they can run.
    if (fade < 1 || fade > 255) ThrowTransitionInternal(kUniversalLines.sourceFile, 45);
}

CUniversalTransitTransition::CUniversalTransitTransition(const CUniversalTransitTransition& other)
    : CTransitBase(other), m_mask(other.m_mask), m_maskX(other.m_maskX), m_maskY(other.m_maskY),
      m_inverse(other.m_inverse), m_fade(other.m_fade) {}

void CUniversalTransitTransition::OnBegin() { ResolveSources(kUniversalLines); }

// The rule arithmetic in 16.16: a level's weight runs over (f + 256) steps
// of 65536 / f; outside the rule picture the level that changes last
// decides (255 without inverse).
double CUniversalTransitTransition::IncomingWeight(double p, int32_t fade) {
    // With fade 64 a step is 1024. The weight stays 0 up to p = 0.8, is 128/255 at p = 0.9, and
    // would be 256/255 at p = 1, which the clamp brings down to 1.
    const int64_t step = 65536 / fade;
    const auto x = static_cast<int64_t>((1 - p) * (fade + 256) * static_cast<double>(step) - 65536);
    return std::clamp(static_cast<double>((-x) >> 8) / 255.0, 0.0, 1.0);
}

double CUniversalTransitTransition::OldWeight(double p, int32_t fade) {
    // With fade 64 the weight is still 1 at p = 0.7, is 124/255 at p = 0.9 and reaches 0 at the
    // end. Values outside 0 to 1, such as 1276/255 at p = 0, are clamped.
    const int64_t step = 65536 / fade;
    const auto x = static_cast<int64_t>(p * (fade + 256) * static_cast<double>(step) - 65536);
    return std::clamp(static_cast<double>((255 * step - x) >> 8) / 255.0, 0.0, 1.0);
}

void CUniversalTransitTransition::Paint(CImage& target, const CImage& picture, const CDrawState& state,
                                        const CIntRect* sourceRect, const CIntRect& clip, int32_t blendMode,
                                        bool smooth, uint32_t tintColor, int32_t tintMode, int32_t composition) {
    (void)tintColor, (void)tintMode;
    const double p = GetProgress();
    const CImage* incoming = m_image.GetPicture();
    const CImage* rule = m_mask.GetPicture();
    const bool hasOld = picture.HasPixels();
    const CIntRect old = hasOld ? FilledOldArea(picture, sourceRect) : CIntRect{};
    const CIntRect in = IncomingArea();
    // A missing rule leaves this empty, so subtracting it below removes nothing and the whole area
    // takes the paths without a rule.
    const CIntRect mask =
        rule ? MoveRect(CIntRect{0, 0, rule->GetWidth(), rule->GetHeight()}, m_maskX, m_maskY) : CIntRect{};
    const CIntPoint ruleAt{m_maskX, m_maskY};
    const CIntPoint imageAt{m_imageX, m_imageY};
    // These weights serve the regions outside the rule picture. With a rule they follow its
    // late-changing level; without one they are the plain cross-fade shares p and 1 - p.
    const double u = rule ? IncomingWeight(p, m_fade) : p;
    const double v = rule ? OldWeight(p, m_fade) : 1 - p;
    const CDrawState inState = IncomingState(state);

    if (rule) {
        // Where old picture, image and rule all meet, the rule decides pixel by pixel how far the
        // change has gone.
        const CIntRect all = IntersectRect(IntersectRect(old, in), mask);
        if (hasOld && incoming && !all.IsEmpty()) {
            DrawRuleCrossFade(target, picture, sourceRect, state, &all, &clip, blendMode, smooth, *incoming, imageAt,
                              *rule, ruleAt, m_fade, m_inverse, composition, p);
        }
        if (hasOld) {
            // Under the rule but beside the image, the old picture fades out alone.
            for (const CIntRect& piece : Minus(IntersectRect(old, mask), in)) {
                DrawRuleFade(target, picture, sourceRect, state, &piece, &clip, blendMode, smooth, *rule, ruleAt,
                             m_fade, m_inverse, composition, p);
            }
        }
        if (incoming) {
            const auto gap = [](int32_t a, int32_t b) {
                return int32_t(std::clamp<int64_t>(int64_t(a) - b, INT32_MIN, INT32_MAX));
            };
            // The image is drawn in its own pixels, so the rule's position must be relative to it:
            // mask at 30 and image at 20 give 10. The difference is held to the 32-bit range.
            const CIntPoint ruleAtIncoming{gap(m_maskX, m_imageX), gap(m_maskY, m_imageY)};
            for (const CIntRect& piece : Minus(IntersectRect(in, mask), old)) {
                const CIntRect local = MoveRect(piece, -int64_t(m_imageX), -int64_t(m_imageY));
                // The fade-out routine is used to bring the image in, by flipping the inverse flag
                // and running the progress backwards. Both changes belong together: at p = 0.25
                // the call gets 0.75.
                DrawRuleFade(target, *incoming, nullptr, inState, &local, &clip, blendMode, smooth, *rule,
                             ruleAtIncoming, m_fade, !m_inverse, composition, 1 - p);
            }
        }
    }
    if (hasOld && incoming) {
        // Outside the rule the overlap is an even cross-fade with weight u, which keeps it in step
        // with the single-picture pieces drawn below.
        for (const CIntRect& piece : Minus(IntersectRect(old, in), mask)) {
            DrawCrossFade(target, picture, sourceRect, state, &piece, &clip, blendMode, smooth, *incoming, imageAt,
                          composition, u);
        }
    }
    // What remains of each picture lies outside both the other picture and the rule, and is drawn
    // at one even weight. Taking the rule's area away as well keeps these pieces off the regions
    // already painted above.
    if (hasOld)
        DrawPieces(target, picture, state, v, sourceRect, Minus(Minus(old, in), mask), clip, blendMode, smooth,
                   composition);
    if (incoming) {
        DrawPieces(target, *incoming, inState, u, nullptr, Minus(Minus(in, old), mask), clip, blendMode, smooth,
                   composition, m_imageX, m_imageY);
    }
}

void CUniversalTransitTransition::PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width,
                                             int32_t height, const CIntRect& clip, int32_t blendMode,
                                             int32_t composition) {
    const CImage* rule = m_mask.GetPicture();
    // A colour area is faded by the rule alone: the incoming image is not read here, and without a
    // rule picture nothing is drawn.
    if (!rule) return;
    DrawRuleFadeColor(target, colour, state, width, height, *rule, CIntPoint{m_maskX, m_maskY}, m_fade,
                      GetProgress(), composition, &clip, blendMode);
}
