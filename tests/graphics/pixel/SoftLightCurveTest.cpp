// SoftLight's log-domain curve against the engine's own table, and every row
// form (plain, SSE2, AVX2, AVX-512 where the processor has them) against the
// plain one over every (source, destination) pair at the lengths where the
// vector rows change step.
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/SoftLightCurve.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

int32_t TableChannel(int32_t d, int32_t s) {
    return GetSoftLightTable()[size_t(d) * 512 + size_t(SoftLightExponent(s))];
}

TEST(SoftLightCurve, GivesTheTableOnEveryPair) {
    // Null would mean a build whose arithmetic differs from the table's: the
    // rows would quietly fall back to the table.
    const SoftLightCurve* curve = GetSoftLightCurve();
    ASSERT_NE(curve, nullptr);
    int32_t wrong = 0;
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t d = 0; d < 256; ++d)
            if (SoftLightCurveChannel(*curve, d, s) != TableChannel(d, s) && ++wrong <= 5)
                ADD_FAILURE() << "s " << s << " d " << d;
    EXPECT_EQ(wrong, 0);
    // The edges: d = 0 gives 0 and d = 255 gives 255 for every exponent.
    for (int32_t s : {0, 1, 127, 128, 129, 254, 255}) {
        EXPECT_EQ(SoftLightCurveChannel(*curve, 0, s), 0) << s;
        EXPECT_EQ(SoftLightCurveChannel(*curve, 255, s), 255) << s;
    }
}

TEST(SoftLightCurve, EveryRowFormGivesThePlainBytes) {
    // Pixel i holds the pair (i >> 8, i & 255) in blue, and the same pair
    // through a different bijection in green and red, so every channel meets
    // every pair; alpha bytes random; one pixel off alignment.
    constexpr size_t kCount = 65536 + 77;
    std::vector<uint32_t> dest(kCount + 1), source(kCount + 1);
    std::mt19937 random(29);
    for (size_t i = 0; i < kCount; ++i) {
        const uint32_t s = (i >> 8) & 255, d = i & 255;
        source[i + 1] = (random() & 0xFF000000u) | (255 - s) << 16 | (s ^ 0x5Au) << 8 | s;
        dest[i + 1] = (random() & 0xFF000000u) | ((d * 7u) & 255) << 16 | (d ^ 0xC3u) << 8 | d;
    }
    std::vector<std::pair<std::string, TableMixFn>> forms = {
        {"SSE2", GetTableMixSse2()}, {"AVX2", GetTableMixAvx2()}, {"AVX-512", GetSoftLightMixAvx512()}};
    std::vector<uint8_t> table(65536 + kTablePadding);
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t d = 0; d < 256; ++d) table[size_t(s) * 256 + size_t(d)] = uint8_t(TableChannel(d, s));
    // The 256-pixel pass pair, the 64-pixel step, the 16-pixel step and the
    // table tail, alone and together.
    for (const int32_t length : {1, 15, 16, 17, 63, 64, 65, 80, 127, 143, 255, 256, 257, 335, 591, int32_t(kCount)}) {
        std::vector<uint32_t> expected = dest, expectedInPlace = dest;
        TableMixPlain(expected.data() + 1, source.data() + 1, length, table.data());
        TableMixPlain(expectedInPlace.data() + 1, expectedInPlace.data() + 1, length, table.data());
        for (const auto& [name, mix] : forms) {
            if (!mix) continue;
            std::vector<uint32_t> row = dest;
            mix(row.data() + 1, source.data() + 1, length, table.data());
            EXPECT_EQ(row, expected) << name << " length " << length;
            row = dest;
            mix(row.data() + 1, row.data() + 1, length, table.data());
            EXPECT_EQ(row, expectedInPlace) << name << " in place, length " << length;
        }
    }
}

} // namespace
