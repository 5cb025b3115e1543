/*
 * Runs a named wipe pattern over a decor's picture or colour area, with progress as the pattern's
 * position. The constructor resolves the name to a function, and OnBegin fetches the pattern's
 * class and its optional extent function. Step decides when a redraw is needed, and both paint
 * methods fill a WipeParams and pass it to RunPattern. The wipe context holds the seed and belongs
 * to the transition, so the frames of one run work with the same context.
 */
#include "stage/transitions/CTransformTransition.h"

#include "core/ProcessRand.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/WipeTable.h"
#include "stage/transitions/TransitionErrors.h"

namespace {
constexpr int kSource = 20182;
}

CTransformTransition::CTransformTransition(uint32_t time, const std::string& effect, double begin, double end,
                                           EasingFunction easing)
    : CTransitionCommand(time, easing, CheckProgressRange(begin, end, kSource, 17), end), m_effect(effect),
      m_context(ProcessRand()) {
    if (m_effect.empty()) ThrowTransitionInternal(kSource, 26);
    m_pattern = WipeFromName(m_effect);
    if (!m_pattern) ThrowTransitionInternal(kSource, 29);
}

// The pattern function is copied, while the class and extent function keep their defaults until
// OnBegin looks them up.
CTransformTransition::CTransformTransition(const CTransformTransition& other)
    : CTransitionCommand(other), m_effect(other.m_effect), m_pattern(other.m_pattern), m_context(ProcessRand()) {}

void CTransformTransition::OnBegin() {
    m_patternClass = WipeClass(m_pattern);
    m_spread = WipeSpanInit(m_pattern);
    // Makes the first Step see a change and mark the decor dirty, even at progress 0.
    m_lastProgress = -1.0;
}

// Shaking patterns move at every frame while anything is taken away;
// shaving, random dither and scratches while the wipe is under way.
void CTransformTransition::Step(uint32_t milliseconds) {
    AdvanceClock(milliseconds);
    const double p = GetProgress();
    m_progress = p;
    if (p != m_lastProgress) {
        m_lastProgress = p;
        MarkDirty();
    } else if ((m_patternClass == 3 && p != 0) || (m_patternClass == 2 && p != 0 && p != 1)) {
        MarkDirty();
    }
}

bool CTransformTransition::Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const {
    (void)picture, (void)sourceRect;
    // Once the wipe has begun the picture may have gaps, so it counts as covering just at progress
    // 0 and unscaled.
    return state.IsUnscaled() && GetProgress() == 0;
}

void CTransformTransition::GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const {
    const double p = GetProgress();
    // Patterns without an extent function stay within the decor's own rectangle, as does an
    // untouched picture at progress 0.
    if (m_spread && p != 0) {
        m_spread(rect, width, height, p);
        return;
    }
    rect = CIntRect{0, 0, width, height};
}

void CTransformTransition::RunPattern(WipeParams& params) {
    // Progress is filled in here for both callers, so a picture and a colour area wipe at the same
    // rate.
    params.progress = GetProgress();
    m_pattern(m_context, params);
}

void CTransformTransition::Paint(CImage& target, const CImage& picture, const CDrawState& state,
                                 const CIntRect* sourceRect, const CIntRect& clip, int32_t blendMode, bool smooth,
                                 uint32_t tintColor, int32_t tintMode, int32_t composition) {
    WipeParams params;
    params.destination = &target;
    params.source = &picture;
    // Without a source rectangle the field keeps its WipeParams default.
    if (sourceRect) params.sourceRect = *sourceRect;
    params.clip = clip;
    params.mode = blendMode;
    params.smooth = smooth;
    params.colour = tintColor;
    params.state = state;
    params.tintMode = tintMode;
    params.kind = composition;
    RunPattern(params);
}

void CTransformTransition::PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width,
                                      int32_t height, const CIntRect& clip, int32_t blendMode, int32_t composition) {
    WipeParams params;
    params.destination = &target;
    // There is no source picture here, so this rectangle is what tells the pattern the size of the
    // area to fill.
    params.sourceRect = CIntRect{0, 0, width, height};
    params.clip = clip;
    params.mode = blendMode;
    params.colour = colour;
    params.state = state;
    params.tintMode = 1;
    params.kind = composition;
    RunPattern(params);
}
