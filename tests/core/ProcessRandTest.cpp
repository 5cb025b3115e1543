/*
 * Pins the exact numbers ProcessRand gives after a seed, so a changed generator shows up at once.
 */
#include "core/ProcessRand.h"

#include <gtest/gtest.h>

TEST(ProcessRand, SequenceFromSeedOne) {
    SeedProcessRand(1);
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t value : expected) EXPECT_EQ(ProcessRand(), value);
    // Reseeding restarts the sequence; every result stays within 15 bits.
    SeedProcessRand(1);
    EXPECT_EQ(ProcessRand(), 41);
    // The largest seed has all 32 bits set, and results must still not turn negative.
    SeedProcessRand(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int32_t value = ProcessRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}
