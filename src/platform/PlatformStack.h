#pragma once
#include <cstddef>

// Bytes of native stack left on the calling thread below the caller's
// frame: how deep it may still recurse. SIZE_MAX when the thread's stack
// bounds cannot be found. The bounds are looked up once per thread.
size_t PlatformGetStackLeft();
