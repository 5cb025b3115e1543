#include "graphics/wipe/WipeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/pixel/PixelLanes.h"
#include "graphics/wipe/WipeRowsSimd.h"

NoiseTurnFn GetNoiseTurnAvx2() { return &CWipeRows<PixelsAvx2>::NoiseTurn; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return &CWipeRows<PixelsAvx2>::KeepUnpicked; }
CopyPickedFn GetCopyPickedAvx2() { return &CWipeRows<PixelsAvx2>::CopyPicked; }
#else
NoiseTurnFn GetNoiseTurnAvx2() { return nullptr; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return nullptr; }
CopyPickedFn GetCopyPickedAvx2() { return nullptr; }
#endif
