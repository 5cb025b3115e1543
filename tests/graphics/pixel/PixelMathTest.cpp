#include "graphics/pixel/PixelMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// The integer rounding of a 16.16 position gives what the double rounding
// of the position gives: every half and its neighbours, both ends of the
// range, and random positions.
TEST(PixelMath, FixedRoundingMatchesTheDoubleRounding) {
    auto expect = [](int32_t p) {
        ASSERT_EQ(RoundFixedToInt(p), RoundToInt(p * (1.0 / 65536.0))) << p;
    };
    for (int64_t whole = -40000; whole <= 40000; whole += 97)
        for (int64_t offset : {-32769, -32768, -32767, -1, 0, 1, 32767, 32768, 32769}) {
            const int64_t p = whole * 65536 + offset;
            if (p >= INT32_MIN && p <= INT32_MAX) expect(int32_t(p));
        }
    for (int32_t p : {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, 0x7FFF8000, -0x7FFF8000}) expect(p);
    std::mt19937 rng(12);
    for (int i = 0; i < 200000; ++i) expect(int32_t(rng()));
}

} // namespace
