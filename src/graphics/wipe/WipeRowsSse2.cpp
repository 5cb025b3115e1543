/*
 * Instantiates the wipe rows with the SSE2 lanes and hands them out as function pointers; on a
 * target that is not x86 the getters return null instead.
 */
#include "graphics/wipe/WipeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/pixel/PixelLanes.h"
#include "graphics/wipe/WipeRowsSimd.h"

NoiseTurnFn GetNoiseTurnSse2() { return &CWipeRows<PixelsSse2>::NoiseTurn; }
KeepUnpickedFn GetKeepUnpickedSse2() { return &CWipeRows<PixelsSse2>::KeepUnpicked; }
CopyPickedFn GetCopyPickedSse2() { return &CWipeRows<PixelsSse2>::CopyPicked; }
#else
NoiseTurnFn GetNoiseTurnSse2() { return nullptr; }
KeepUnpickedFn GetKeepUnpickedSse2() { return nullptr; }
CopyPickedFn GetCopyPickedSse2() { return nullptr; }
#endif
