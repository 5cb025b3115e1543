// Key messages carry virtual-key numbers; the one scancode table decides them.
#include "platform/PlatformKeys.h"
#include "platform/PlatformWindowInternal.h"

uint32_t VirtualKeyFromScancode(int scancode) {
    return static_cast<uint32_t>(ScancodeToVirtualKey(scancode));
}
