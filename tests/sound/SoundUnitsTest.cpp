/*
 * Checks the conversion of volume factors and pans to hundredths of a decibel, with their limits
 * at 10000.
 */
#include "sound/SoundUnits.h"

#include <gtest/gtest.h>

TEST(SoundUnits, VolumeFactors) {
    struct Case { double product; int32_t want; bool silent; };
    // The value is 2000 * log10(product), cut toward zero: 0.4 gives -795.9 and so -795.
    const Case cases[] = {
        {1.0, 0, false},          {0.5, -602, false},   {0.4, -795, false},
        {0.00001, -10000, true},  {0.0, -10000, true},  {0.0000100001, -9999, false},
        {-1.0, -10000, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite, so the function has to write it.
        bool silent = !c.silent;
        EXPECT_EQ(VolumeFactorToHundredths(c.product, silent), c.want) << c.product;
        EXPECT_EQ(silent, c.silent) << c.product;
    }
}

TEST(SoundUnits, Pans) {
    struct Case { double pan; int32_t want; };
    // The size is -2000 * log10(1 - |pan|), so 0.999995 would give 10602 and is held at 10000.
    const Case cases[] = {{0.0, 0}, {0.5, 602}, {-0.5, -602}, {1.0, 10000}, {-1.0, -10000}, {0.999995, 10000}};
    for (const Case& c : cases) EXPECT_EQ(PanToDirectSound(c.pan), c.want) << c.pan;
}
