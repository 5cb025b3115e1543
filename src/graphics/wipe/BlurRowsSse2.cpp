/*
 * Supplies row-blur functions instantiated for SSE2 pixels through one shared static table.
 */
#include "graphics/wipe/BlurRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/pixel/PixelLanes.h"
#include "graphics/wipe/BlurRowsSimd.h"

const QuadRows* GetQuadRowsSse2() {
    static const QuadRows rows{&CBlurRows<PixelsSse2>::Widen, &CBlurRows<PixelsSse2>::Step, &CBlurRows<PixelsSse2>::Normalise};
    return &rows;
}
#else
// Without an x86 target there is no table to return.
const QuadRows* GetQuadRowsSse2() { return nullptr; }
#endif
