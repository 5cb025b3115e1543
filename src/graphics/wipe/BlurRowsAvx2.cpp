/*
 * Supplies the blur loops instantiated on AVX2 lanes for x86 builds, and null elsewhere, which
 * sends ChooseQuadRows to a lower level.
 */
#include "graphics/wipe/BlurRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/pixel/PixelLanes.h"
#include "graphics/wipe/BlurRowsSimd.h"

const QuadRows* GetQuadRowsAvx2() {
    static const QuadRows rows{&CBlurRows<PixelsAvx2>::Widen, &CBlurRows<PixelsAvx2>::Step, &CBlurRows<PixelsAvx2>::Normalise};
    return &rows;
}
#else
const QuadRows* GetQuadRowsAvx2() { return nullptr; }
#endif
