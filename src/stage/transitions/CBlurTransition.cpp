/*
 * Blurs a decor's picture with radii interpolated over time and draws the result in its place.
 * Prepare must run before Paint: it works out the current radii and rebuilds the kept picture when
 * its inputs have changed, while Paint only draws what is there. In overflow mode the kept picture
 * carries a fixed margin, and Paint cuts it down to the current radii. OnEnd frees both images and
 * forgets the cached picture.
 */
#include "stage/transitions/CBlurTransition.h"

#include "decor/CDecorSurface.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/wipe/BlurFilters.h"
#include "stage/transitions/TransitionErrors.h"

#include <algorithm>

namespace {
constexpr int kSource = 20178;

// Both ends of the range are limited at construction, so the margins taken from them stay within
// the limit too.
int32_t LimitRadius(int32_t radius) { return std::clamp(radius, 0, kMaxBlurRadius); }
} // namespace

CBlurTransition::CBlurTransition(uint32_t time, int32_t type, bool overflow, int32_t widthBegin, int32_t heightBegin,
                                 int32_t widthEnd, int32_t heightEnd, double begin, double end,
                                 EasingFunction easing)
    : CTransitionCommand(time, easing, CheckProgressRange(begin, end, kSource, 40), end), m_type(type),
      m_overflow(overflow), m_widthBegin(LimitRadius(widthBegin)), m_heightBegin(LimitRadius(heightBegin)),
      m_widthEnd(LimitRadius(widthEnd)), m_heightEnd(LimitRadius(heightEnd)) {}

// Copies the parameters and leaves out the blurred picture and its cache keys, so a copy builds
// its own.
CBlurTransition::CBlurTransition(const CBlurTransition& other)
    : CTransitionCommand(other), m_type(other.m_type), m_overflow(other.m_overflow),
      m_widthBegin(other.m_widthBegin), m_heightBegin(other.m_heightBegin), m_widthEnd(other.m_widthEnd),
      m_heightEnd(other.m_heightEnd) {}

int32_t CBlurTransition::GetRadiusX() const { return m_tween.InterpolateInt(m_widthBegin, m_widthEnd); }
int32_t CBlurTransition::GetRadiusY() const { return m_tween.InterpolateInt(m_heightBegin, m_heightEnd); }

void CBlurTransition::OnBegin() {
    // Until Prepare has computed radii, Paint draws the plain picture.
    m_noBlur = true;
    m_invalid = false;
    // The margin is the larger end radius, so it stays constant through the run while the radii
    // move: widths going from 0 to 12 give 12 from the first frame.
    m_marginX = m_overflow ? std::max(m_widthBegin, m_widthEnd) : 0;
    m_marginY = m_overflow ? std::max(m_heightBegin, m_heightEnd) : 0;
}

void CBlurTransition::OnEnd() {
    m_blurPicture.Free();
    m_scratch.Free();
    // Prepare returns early on a null picture, so a null key cannot match and the next run has to
    // rebuild.
    m_cachedPicture = nullptr;
    m_built = false;
}

void CBlurTransition::Prepare(const CDrawState& state) {
    (void)state;
    if (!m_decor) return;
    const int32_t rx = GetRadiusX(), ry = GetRadiusY();
    // Set before the early returns below, so Paint and Covers follow the current radii even when
    // nothing is rebuilt.
    m_noBlur = rx == 0 && ry == 0;
    auto* surface = dynamic_cast<CDecorSurface*>(m_decor);
    if (!surface || !IsPictureSourceKind(m_decor->GetClassId())) ThrowTransitionInternal(kSource, 186);
    const CImage* picture = surface->GetPicture();
    if (!picture || !picture->HasPixels()) return;
    const CIntRect* source = surface->GetSourceRect();
    const CIntRect rect = source ? *source : CIntRect{0, 0, picture->GetWidth(), picture->GetHeight()};
    // The picture is compared by address, which does not reveal changed pixels; SourceChanged sets
    // m_invalid for that case.
    if (!m_invalid && picture == m_cachedPicture && rx == m_cachedRadiusX && ry == m_cachedRadiusY &&
        rect == m_cachedRect) {
        return;
    }
    m_cachedPicture = picture;
    m_cachedRadiusX = rx;
    m_cachedRadiusY = ry;
    m_cachedRect = rect;
    m_invalid = false;
    // Zero radii still update the cache keys but cost no filter pass, as Paint then uses the
    // source picture directly.
    if (m_noBlur) return;
    m_built = BlurPicture(m_blurPicture, *picture, &rect, static_cast<BlurType>(m_type), rx, ry, m_overflow,
                          m_marginX, m_marginY, &m_scratch);
    ++m_builds;
}

bool CBlurTransition::Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const {
    (void)picture, (void)sourceRect, (void)state;
    return !m_overflow || m_noBlur;
}

void CBlurTransition::GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const {
    rect = CIntRect{0, 0, width, height};
    if (!m_overflow) return;
    const int32_t rx = GetRadiusX(), ry = GetRadiusY();
    const auto grown = [](int32_t size, int32_t radius) {
        // Added in 64 bits and held at INT32_MAX, so a huge size cannot wrap to a negative edge.
        return int32_t(std::min<int64_t>(int64_t(size) + radius, INT32_MAX));
    };
    // A picture 100 wide with radius 5 covers -5 to 105.
    rect = CIntRect{-rx, -ry, grown(width, rx), grown(height, ry)};
}

void CBlurTransition::Paint(CImage& target, const CImage& picture, const CDrawState& state,
                            const CIntRect* sourceRect, const CIntRect& clip, int32_t blendMode, bool smooth,
                            uint32_t tintColor, int32_t tintMode, int32_t composition) {
    if (m_noBlur || !m_built || !m_blurPicture.HasPixels()) {
        DrawImage(target, picture, state, sourceRect, blendMode, smooth, false, false, tintColor, tintMode,
                  composition, &clip);
        return;
    }
    if (!m_overflow) {
        // The source rectangle was already applied when the blur was built, so none is passed
        // here.
        DrawImage(target, m_blurPicture, state, nullptr, blendMode, smooth, false, false, tintColor, tintMode,
                  composition, &clip);
        return;
    }
    // The picture was built for the radii of the last preparation.
    const int32_t rx = m_cachedRadiusX, ry = m_cachedRadiusY;
    // Drops the part of the margin the current radii do not reach: with margin 12 and radius 5, 7
    // pixels go from each side.
    const CIntRect part{m_marginX - rx, m_marginY - ry, m_blurPicture.GetWidth() - (m_marginX - rx),
                        m_blurPicture.GetHeight() - (m_marginY - ry)};
    CDrawState moved = state;
    CDrawState shift;
    // Moves the cut's corner up and left by the radii, so the picture's own pixels stay in place
    // and the drawing fills the area given by GetDrawRect.
    shift.m[2][0] = -rx;
    shift.m[2][1] = -ry;
    moved.Compose(shift);
    DrawImage(target, m_blurPicture, moved, &part, blendMode, smooth, false, false, tintColor, tintMode, composition,
              &clip);
}
