#include "platform/PlatformStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {
// Nests `levels` frames of at least 1 KiB each and measures at the bottom.
[[gnu::noinline]] size_t LeftBelow(int levels) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(levels);
    if (levels == 0) return PlatformGetStackLeft();
    return LeftBelow(levels - 1) + static_cast<size_t>(pad[0] - levels); // not a tail call
}
} // namespace

TEST(PlatformStack, LeftShrinksAsCallsNestOnEveryThread) {
    auto check = [] {
        const size_t here = PlatformGetStackLeft();
        ASSERT_NE(here, SIZE_MAX);
        EXPECT_GT(here, size_t{256} << 10);
        EXPECT_LT(here, size_t{1} << 40);
        const size_t deeper = LeftBelow(16);
        ASSERT_LT(deeper, here);
        EXPECT_GE(here - deeper, size_t{16} << 10);
    };
    check();
    std::thread other(check);
    other.join();
}
