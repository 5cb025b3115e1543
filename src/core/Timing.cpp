/*
 * Gives the engine its clock and sleeps, through the platform or through the two hooks. The hooks
 * are plain shared state without locking.
 */
#include "core/Timing.h"

#include "platform/PlatformTime.h"

namespace {
bool s_highResolution = true;
uint32_t s_timerPeriod = 1;
uint32_t (*s_nowHook)() = nullptr;
void (*s_sleepHook)(uint32_t) = nullptr;
} // namespace

void InitTimerResolution() {
    const uint32_t resolution = PlatformGetTickResolutionMs();
    // A resolution of 15 ms selects the coarse tick with period 1; one of 2 ms selects the fine
    // clock with period 2.
    if (resolution >= 10) {
        s_timerPeriod = 1;
        s_highResolution = false;
    } else {
        s_timerPeriod = resolution;
        s_highResolution = true;
    }
}

bool IsHighResolutionTimer() { return s_highResolution; }

uint32_t GetTimerPeriod() { return s_timerPeriod; }

uint32_t GetTimeMs() {
    // Both sources are the same monotonic clock here; the choice only matters
    // for how finely the frame wait can sleep.
    return s_nowHook ? s_nowHook() : PlatformGetTickMs();
}

void SleepMs(uint32_t ms) {
    if (s_sleepHook)
        s_sleepHook(ms);
    else
        PlatformSleepMs(ms);
}

void SleepUntilMs(uint32_t due) {
    if (!s_sleepHook) {
        PlatformSleepUntilTickMs(due);
        return;
    }
    // The signed view of the wrapped difference tells future from past: due 5 at time 0xFFFFFFFB
    // is 10 ms ahead, not long gone.
    const auto ahead = static_cast<int32_t>(due - GetTimeMs());
    if (ahead > 0) s_sleepHook(static_cast<uint32_t>(ahead));
}

void GetClockHooks(uint32_t (*&now)(), void (*&sleep)(uint32_t)) {
    now = s_nowHook;
    sleep = s_sleepHook;
}

void SetClockHooks(uint32_t (*now)(), void (*sleep)(uint32_t)) {
    s_nowHook = now;
    s_sleepHook = sleep;
}
