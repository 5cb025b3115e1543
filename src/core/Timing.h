#pragma once
#include <cstdint>

// The engine's millisecond clock. Values are unsigned 32-bit counts that wrap
// every 49.7 days; every elapsed time is an unsigned difference, which stays
// right across the wrap.

// Chooses the clock source once: the fine monotonic clock, or the coarse tick
// when the fine one cannot resolve better than 10 ms. Safe to call again.
void InitTimerResolution();
// True when the fine clock is in use; the period is the resolution asked of
// the system timer (1 when the coarse tick is used).
bool IsHighResolutionTimer();
uint32_t GetTimerPeriod();

uint32_t GetTimeMs();
// Blocks the thread for `ms` milliseconds.
void SleepMs(uint32_t ms);
// Blocks the thread until GetTimeMs() reaches `due` (across the wrap; a
// time already passed returns at once). The frame timer's only sleep.
void SleepUntilMs(uint32_t due);

// Test hooks: replace the clock and the sleep (null restores the system's).
// A replaced sleep must advance the replaced clock, or waits never end.
void SetClockHooks(uint32_t (*now)(), void (*sleep)(uint32_t));
// The hooks in place (null for the system's), to put back later.
void GetClockHooks(uint32_t (*&now)(), void (*&sleep)(uint32_t));
