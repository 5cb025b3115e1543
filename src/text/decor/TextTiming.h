#pragma once
// Typing times of the Text decor, shared by its layout, typing and drawing.
#include "graphics/text/CTextStyle.h"
#include "graphics/text/TextMotions.h"
#include "text/decor/CDecorText.h"

#include <algorithm>
#include <cstdint>

// `ms` scaled by the decor's time factor, truncated; never negative and
// never beyond 32 bits, whatever the factor.
inline int64_t ScaledTime(float factor, int32_t ms) {
    const float product = factor * static_cast<float>(std::max(0, ms));
    if (!(product >= 1.0f)) return 0;
    if (product >= 2.0e9f) return 2000000000;
    return static_cast<int64_t>(product);
}

// The whole time a glyph's motion takes once it started (a shaking Bang
// shakes a while after it settled).
inline int64_t MotionTime(const CTextStyle& style, float factor) {
    const int64_t duration = ScaledTime(factor, style.speed);
    if (duration <= 0) return 0;
    return duration + (style.effect == static_cast<int32_t>(ETextMotion::Bang) ? 250 : 0);
}

// The typing walk: from the clock, each glyph or picture is reached while the
// budget is not negative and then costs its style's interval, a wait costs
// its time, everything else nothing. `visit` sees every token met before the
// walk stops, with its style and the budget at it. Answers whether the walk
// went past the last token.
template <class Visit>
bool CDecorText::WalkTyping(int32_t clock, Visit visit) const {
    int64_t budget = clock;
    const CTextStyle* style = &baseStyle;
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        if (budget < 0) return false;
        const CTextToken& token = *m_tokens[i];
        switch (token.Kind()) {
        case ETextToken::Style: style = &static_cast<const CStyleToken&>(token).style; break;
        case ETextToken::Glyph:
        case ETextToken::Picture:
            visit(i, token, *style, budget);
            budget -= ScaledTime(m_timeFactor, style->interval);
            break;
        case ETextToken::Wait: budget -= ScaledTime(m_timeFactor, static_cast<const CWaitToken&>(token).milliseconds); break;
        default: visit(i, token, *style, budget); break;
        }
    }
    return true;
}
