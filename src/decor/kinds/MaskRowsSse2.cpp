/*
 * Hands out the row function for a mask kind, built on the SSE2 pixel type.
 */
#include "decor/kinds/MaskRowsSimd.h"
#include "graphics/pixel/PixelLanes.h"

MaskRowFn GetMaskRowSse2(EMaskRow kind) { return CMaskRows<PixelsSse2>::Get(kind); }
