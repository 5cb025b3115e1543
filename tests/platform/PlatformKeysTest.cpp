/*
 * Checks the translation of keyboard scancodes and mouse button numbers into virtual-key codes.
 * One test holds the lookup against pairs written out by hand; the other walks the table itself,
 * compares each entry with the lookup and then searches for named keys that no scancode produces.
 * They share no state and can run in any order.
 */
#include "platform/PlatformKeys.h"

#include <gtest/gtest.h>

#include <set>

// Scancodes are USB keyboard usage numbers (A = 4, Enter = 40, F1 = 58 ...).
TEST(PlatformKeys, ScancodesMapToVirtualKeys) {
    struct Case { int32_t scancode, virtualKey; };
    // Several scancodes may share one code: 40 and 88 both give 13, 224 and 228 both give 17. The
    // last row holds inputs without a key, negative and far too large ones included, which must
    // give 0.
    const Case cases[] = {
        {4, 'A'}, {29, 'Z'}, {30, '1'}, {39, '0'}, {40, 13}, {88, 13}, {41, 27}, {42, 8},
        {43, 9}, {44, 32}, {57, 20}, {58, 112}, {67, 121}, {69, 123}, {70, 44}, {72, 19},
        {73, 45}, {74, 36}, {75, 33}, {76, 46}, {77, 35}, {78, 34}, {79, 39}, {80, 37},
        {81, 40}, {82, 38}, {84, 111}, {85, 106}, {86, 109}, {87, 107}, {89, 97}, {93, 101},
        {98, 96}, {99, 110}, {101, 93}, {224, 17}, {228, 17}, {225, 16}, {229, 16},
        {226, 18}, {230, 18}, {227, 91}, {231, 92}, {138, 28}, {139, 29}, {136, 21},
        {-1, 0}, {0, 0}, {100000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScancodeToVirtualKey(c.scancode), c.virtualKey) << c.scancode;
    EXPECT_EQ(MouseButtonToVirtualKey(1), 1);
    // Buttons 2 and 3 swap order on the way: 2 gives 4 and 3 gives 2.
    EXPECT_EQ(MouseButtonToVirtualKey(2), 4);
    EXPECT_EQ(MouseButtonToVirtualKey(3), 2);
    EXPECT_EQ(MouseButtonToVirtualKey(9), 0);
}

TEST(PlatformKeys, TableCoversEveryNamedKeyOnce) {
    std::set<int32_t> scancodes, reachable;
    for (const CScancodeMapping& m : GetScancodeTable()) {
        EXPECT_TRUE(scancodes.insert(m.scancode).second) << "scancode listed twice: " << m.scancode;
        EXPECT_EQ(ScancodeToVirtualKey(m.scancode), m.virtualKey);
        // 0 is the lookup's answer for no key, so no entry may carry it.
        EXPECT_GT(m.virtualKey, 0);
        EXPECT_LT(m.virtualKey, 256);
        reachable.insert(m.virtualKey);
    }
    // Every keyboard key that scripts can name (the mouse buttons aside).
    std::vector<int32_t> named = {8, 9, 13, 16, 17, 18, 19, 20, 21, 25, 27, 28, 29, 32, 33, 34, 35,
                                  36, 37, 38, 39, 40, 44, 45, 46, 91, 92, 93, 106, 107, 108, 109, 110, 111};
    for (int32_t c = 48; c <= 57; ++c) named.push_back(c);
    for (int32_t c = 65; c <= 90; ++c) named.push_back(c);
    for (int32_t c = 96; c <= 105; ++c) named.push_back(c);
    for (int32_t c = 112; c <= 123; ++c) named.push_back(c);
    for (int32_t code : named)
        EXPECT_TRUE(reachable.count(code)) << "no key gives " << code;
}
