#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock (never stepped by changes of the wall
// clock), truncated to 32 bits: it wraps every 49.7 days, so callers take
// differences in unsigned arithmetic. Works before any window exists.
uint32_t PlatformGetTickMs();

// The clock's resolution in whole milliseconds, rounded up (at least 1).
uint32_t PlatformGetTickResolutionMs();

// Suspends the calling thread for about `ms` milliseconds.
void PlatformSleepMs(uint32_t ms);
