#pragma once
#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"

// `state` followed by `local`: the local transform applies first.
inline CDrawState ComposedState(const CDrawState& state, const CDrawState& local) {
    CDrawState result = state;
    result.Compose(local);
    return result;
}
