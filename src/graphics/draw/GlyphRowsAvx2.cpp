/*
 * Hands out the row functions instantiated over the PixelsAvx2 lanes on x86, and null on other
 * targets, where nothing may be called through the result.
 */
#include "graphics/draw/GlyphRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/draw/GlyphRowsSimd.h"
#include "graphics/pixel/PixelLanes.h"

Reduce4x4RowFn GetReduce4x4RowAvx2() { return &CGlyphRows<PixelsAvx2>::Reduce4x4; }
Under2x2RowFn GetUnder2x2RowAvx2() { return &CGlyphRows<PixelsAvx2>::Under2x2; }
#else
Reduce4x4RowFn GetReduce4x4RowAvx2() { return nullptr; }
Under2x2RowFn GetUnder2x2RowAvx2() { return nullptr; }
#endif
