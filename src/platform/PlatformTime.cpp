/*
 * Reads the monotonic and wall clocks and sleeps for a span or until a tick. The 32-bit tick and
 * PlatformSleepUntilTickMs both start from MonotonicMs, so a due time computed from the tick can
 * be placed on the full clock.
 */
#include "platform/PlatformTime.h"

#include <cerrno>
#include <time.h>

namespace {

// The monotonic clock in whole milliseconds, not truncated.
uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace

uint32_t PlatformGetTickMs() { return static_cast<uint32_t>(MonotonicMs()); }

uint64_t PlatformGetMonotonicNs() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint32_t PlatformGetTickResolutionMs() {
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return 1;
    const uint64_t ns = static_cast<uint64_t>(resolution.tv_sec) * 1000000000u +
                        static_cast<uint64_t>(resolution.tv_nsec);
    // Adding 999999 rounds up: 1 ns gives 1 ms, 4000001 ns gives 5.
    const uint64_t ms = (ns + 999999u) / 1000000u;
    return ms == 0 ? 1u : static_cast<uint32_t>(ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : ms);
}

void PlatformGetLocalTime(std::tm& local) {
    const std::time_t now = std::time(nullptr);
    local = std::tm{};
    localtime_r(&now, &local);
}

void PlatformGetLocalTimeOf(int64_t seconds, std::tm& local) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    local = std::tm{};
    localtime_r(&moment, &local);
}

void PlatformSleepMs(uint32_t ms) {
    timespec rest{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    // On a signal nanosleep writes the unslept time back into `rest`, so the next pass sleeps just
    // the remainder.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

void PlatformSleepUntilTickMs(uint32_t due) {
    const uint64_t now = MonotonicMs();
    // The signed difference survives the wrap: due 5 at tick 0xFFFFFFFB is 10 ahead. A due time
    // 2^31 ms or more ahead counts as passed.
    const auto ahead = static_cast<int32_t>(due - static_cast<uint32_t>(now));
    if (ahead <= 0) return;
    // The tick counts whole milliseconds, so the tick reaches `due` at the
    // start of that millisecond of the full clock.
    const uint64_t target = now + static_cast<uint64_t>(ahead);
    const timespec at{static_cast<time_t>(target / 1000u), static_cast<long>(target % 1000u) * 1000000L};
    // This call returns the error number itself instead of setting errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
