#pragma once
// The typing walk of the DynamicText decor, shared by its typing, drawing,
// bounds and hit tests (internal to the decor's files).
#include "text/decor/TextTiming.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <algorithm>
#include <cstdint>

// Visits the tokens the typing clock has reached: `visit(index, token,
// style, budget)` sees every token but styles and waits, the budget being
// the item's elapsed time. Items and objects cost their style's interval,
// waits their time, a passed click wait the time spent there; a pending
// click wait is visited and ends the walk. Answers whether the walk passed
// every token.
template <class Visit>
bool CDecorDynamicText::WalkTyping(Visit visit) const {
    using namespace DynamicTokens;
    int64_t budget = m_typingClock;
    const CTextStyle* style = &baseStyle;
    const auto count = static_cast<int32_t>(m_tokens.size());
    for (int32_t i = 0; i < count; ++i) {
        if (budget < 0) return false;
        const CDynamicTextToken& token = *m_tokens[i];
        switch (token.Kind()) {
        case EDynamicToken::Style: style = &static_cast<const StyleToken&>(token).style; break;
        case EDynamicToken::Char:
        case EDynamicToken::Image:
        case EDynamicToken::Object:
            visit(i, token, *style, budget);
            budget -= ScaledTime(m_timeFactor, style->interval);
            break;
        case EDynamicToken::Wait: budget -= ScaledTime(m_timeFactor, static_cast<const WaitToken&>(token).time); break;
        case EDynamicToken::ClickWait: {
            const auto& wait = static_cast<const ClickWaitToken&>(token);
            if (!wait.passed) {
                visit(i, token, *style, budget);
                return false;
            }
            budget -= wait.waited;
            break;
        }
        default: visit(i, token, *style, budget); break;
        }
    }
    return true;
}

inline int32_t ClampElapsed(int64_t budget) { return static_cast<int32_t>(std::clamp<int64_t>(budget, 0, INT32_MAX)); }
