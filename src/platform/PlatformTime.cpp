#include "platform/PlatformTime.h"

#include <cerrno>
#include <time.h>

uint32_t PlatformGetTickMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                        static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint32_t PlatformGetTickResolutionMs() {
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return 1;
    const uint64_t ns = static_cast<uint64_t>(resolution.tv_sec) * 1000000000u +
                        static_cast<uint64_t>(resolution.tv_nsec);
    const uint64_t ms = (ns + 999999u) / 1000000u;
    return ms == 0 ? 1u : static_cast<uint32_t>(ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : ms);
}

void PlatformSleepMs(uint32_t ms) {
    timespec rest{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}
