#pragma once
#include <cstdint>
#include <ctime>

// Milliseconds of a monotonic clock (never stepped by changes of the wall
// clock), truncated to 32 bits: it wraps every 49.7 days, so callers take
// differences in unsigned arithmetic. Works before any window exists.
uint32_t PlatformGetTickMs();

// Nanoseconds of the same monotonic clock, not truncated (0 when it cannot
// be read).
uint64_t PlatformGetMonotonicNs();

// The clock's resolution in whole milliseconds, rounded up (at least 1).
uint32_t PlatformGetTickResolutionMs();

// The wall clock's present moment broken down in the local time zone.
void PlatformGetLocalTime(std::tm& local);

// A moment (seconds since 1970, UTC) broken down in the local time zone.
void PlatformGetLocalTimeOf(int64_t seconds, std::tm& local);

// Suspends the calling thread for about `ms` milliseconds.
void PlatformSleepMs(uint32_t ms);

// Suspends the calling thread until PlatformGetTickMs() reaches `due`
// (compared across the wrap: a due time already passed returns at once).
// The sleep is absolute on the monotonic clock, so a wake-up by a signal
// sleeps again to the same moment and no time is lost to rounding.
void PlatformSleepUntilTickMs(uint32_t due);
