#pragma once
#include "graphics/draw/CDrawState.h"

#include <cstdint>

class CDecor;

// The sizes an adaptive decor keeps on its axes: on an axis that is not
// adaptive the decor keeps its pixel size whatever its own and its
// ancestors' scale (its position still follows them); on an adaptive axis
// only a base part of the extent (base width or height) scales, so the shown
// extent is size - base + base x (global scale).
struct CAdaptiveAxes {
    bool horizontal = false;
    bool vertical = false;
    int32_t baseWidth = 0;
    int32_t baseHeight = 0;
};

// The local transform with origin of `decor` under the adaptive axes, for a
// decor of `width` x `height`. Falls back to the plain transform (the base
// class's) when a size or a base size is 0 (a picture that failed to load)
// or the global transform cannot be inverted (a zoom of 0).
void AdaptiveLocalTransform(const CDecor& decor, const CAdaptiveAxes& axes, int32_t width, int32_t height,
                            CDrawState& state);
