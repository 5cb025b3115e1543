/*
 * Binds the shared row template to the AVX2 lanes.
 */
#include "decor/kinds/MaskRowsSimd.h"
#include "graphics/pixel/PixelLanes.h"

MaskRowFn GetMaskRowAvx2(EMaskRow kind) { return CMaskRows<PixelsAvx2>::Get(kind); }
