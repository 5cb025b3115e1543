#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

// Expects the frame checksums `sums` to be the `recorded` ones. Where they
// are not, prints `sums` one a line in the recorded form: after a deliberate
// change to the drawing, look at the frames and record them again.
inline void ExpectRecordedChecksums(const std::vector<uint32_t>& sums, std::span<const uint32_t> recorded) {
    const std::vector<uint32_t> want(recorded.begin(), recorded.end());
    if (sums != want)
        for (uint32_t sum : sums) std::printf("0x%08Xu,\n", sum);
    EXPECT_EQ(sums, want);
}
