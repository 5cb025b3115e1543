#pragma once
// Tests that hostile data costs bounded work and memory run the work in a
// child process and look at what it spent there: its processor time, and
// the peak of the heap it held over what it held before. Under a sanitizer
// the resident size also counts the freed blocks the sanitizer keeps back
// (hundreds of megabytes), so the heap is counted through the allocator's
// hooks instead. The limits are generous; the point is orders of magnitude,
// the faults they pin spent gigabytes or seconds.
#include "platform/PlatformForkChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator interface (their runtimes export it; the
// compiler here ships no header for it).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* block);
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
}
#define QM_HEAP_HOOKS 1
// Sanitized code runs several times slower than a release build, for which
// the time bounds are meant.
constexpr double kSanitizerSlowdown = 4.0;
#else
constexpr double kSanitizerSlowdown = 1.0;
#endif

constexpr size_t kBoundedGrowthBytes = size_t{64} << 20;
constexpr double kBoundedCpuSeconds = 1.0;

namespace bounded_cost {
#ifdef QM_HEAP_HOOKS
inline std::atomic<bool> g_counting{false};
inline std::atomic<int64_t> g_live{0};
inline std::atomic<int64_t> g_peak{0};

// Called by the allocator; they must not allocate.
inline void OnMalloc(const volatile void*, size_t size) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    const int64_t now = g_live.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
inline void OnFree(const volatile void* block) {
    if (!block || !g_counting.load(std::memory_order_relaxed)) return;
    g_live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(block)),
                     std::memory_order_relaxed);
}
#endif
} // namespace bounded_cost

// Runs `body` in a child; it must exit with 0 (its own checks passed)
// within the limits.
inline void ExpectBoundedCost(const std::string& what, const std::function<int()>& body,
                              size_t maxGrowthBytes = kBoundedGrowthBytes, double maxCpuSeconds = kBoundedCpuSeconds) {
#ifdef QM_HEAP_HOOKS
    // The child reports its heap peak through its exit status: 100 + MB.
    const ChildCost cost = MeasureInChildProcess([&] {
        using namespace bounded_cost;
        if (__sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) == 0) return 255;
        g_counting = true;
        const int result = body();
        g_counting = false;
        if (result != 0) return result;
        const int64_t megabytes = g_peak.load() >> 20;
        return static_cast<int>(100 + std::min<int64_t>(megabytes, 150));
    });
    const bool measured = cost.outcome == ChildOutcome::kExited && cost.result >= 100 && cost.result <= 250;
    const size_t peakBytes = measured ? static_cast<size_t>(cost.result - 100) << 20 : SIZE_MAX;
    std::printf("[ cost     ] %s: heap peak %s%zu MB, %.3f s\n", what.c_str(), measured ? "" : "? ", peakBytes >> 20,
                cost.cpuSeconds);
    ASSERT_EQ(cost.outcome, ChildOutcome::kExited) << what;
    ASSERT_TRUE(measured) << what << ": the child answered " << cost.result;
    EXPECT_LT(peakBytes, maxGrowthBytes) << what;
#else
    const ChildCost cost = MeasureInChildProcess(body);
    std::printf("[ cost     ] %s: resident growth %.1f MB, %.3f s\n", what.c_str(),
                static_cast<double>(cost.peakGrowthBytes) / (1 << 20), cost.cpuSeconds);
    ASSERT_EQ(cost.outcome, ChildOutcome::kExited) << what;
    EXPECT_EQ(cost.result, 0) << what;
    EXPECT_LT(cost.peakGrowthBytes, maxGrowthBytes) << what;
#endif
    EXPECT_LT(cost.cpuSeconds, maxCpuSeconds * kSanitizerSlowdown) << what;
}
