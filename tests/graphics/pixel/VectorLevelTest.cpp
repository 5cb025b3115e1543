#include "graphics/pixel/PixelPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Every value QM_SIMD may hold and the cap it sets; nothing else is taken.
struct NamedCap {
    const char* value;
    VectorLevel cap;
};
constexpr NamedCap kNamed[] = {{"avx512", VectorLevel::Avx512}, {"avx2", VectorLevel::Avx2},
                               {"sse2", VectorLevel::Sse2},     {"plain", VectorLevel::Scalar},
                               {"scalar", VectorLevel::Scalar}};

std::optional<VectorLevel> ExpectedCap(const char* value) {
    if (!value || !value[0]) return VectorLevel::Avx512;
    for (const NamedCap& named : kNamed)
        if (std::strcmp(value, named.value) == 0) return named.cap;
    return std::nullopt;
}

TEST(VectorLevel, EnvironmentNamesAndNothingElse) {
    const char* const values[] = {nullptr, "",      "avx512", "avx2",    "sse2",  "plain", "scalar", "AVX2",
                                  "Plain", "plain ", " avx2", "avx",     "sse",   "0",     "1",      "none",
                                  "avx2x", "avx51", "scalarr", "default", "avx-2", "mmx"};
    for (const char* value : values) {
        const std::optional<VectorLevel> expected = ExpectedCap(value);
        VectorLevel cap = VectorLevel::Sse2;
        EXPECT_EQ(VectorCapFromEnvironment(value, cap), expected.has_value()) << (value ? value : "(unset)");
        if (expected) {
            EXPECT_EQ(cap, *expected) << (value ? value : "(unset)");
        }
    }
}

// Run by ctest under several QM_SIMD values (see CMakeLists.txt): the level
// chosen at start-up is the one the value names, lowered to the processor's.
TEST(VectorLevel, StartLevelFollowsTheEnvironment) {
    const char* scalar = std::getenv("QM_PIXEL_SCALAR");
    const char* value = std::getenv("QM_SIMD");
    const std::optional<VectorLevel> cap = ExpectedCap(value);
    ASSERT_TRUE(cap.has_value()) << value; // a refused value ends the program before any test
    VectorLevel expected = static_cast<int>(*cap) < static_cast<int>(GetBestVectorLevel()) ? *cap
                                                                                          : GetBestVectorLevel();
    if (scalar && scalar[0] && std::strcmp(scalar, "0") != 0) expected = VectorLevel::Scalar;
    EXPECT_EQ(GetStartVectorLevel(), expected) << (value ? value : "(unset)");
}

} // namespace
