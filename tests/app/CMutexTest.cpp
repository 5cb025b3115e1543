/*
 * Checks how a path becomes a mutex name when some of its bytes belong to double-byte characters,
 * and how a holder without a handle behaves.
 */
#include "app/CMutex.h"

#include <gtest/gtest.h>

TEST(CMutex, NameTurnsSingleByteSeparatorsIntoPlus) {
    struct Case { const char* path; const char* name; };
    const Case cases[] = {
        {"C:\\Games\\Quen\\q.exe", "C:+Games+Quen+q.exe"},
        {"C:\\\x95\x5C\\q.exe", "C:+\x95\x5C+q.exe"},   // 表: its trail byte 0x5C stays
        {"\x83\x5C\\\x83\x5C", "\x83\x5C+\x83\x5C"},     // ソ\ソ
        {"/home/u/q", "+home+u+q"},
        {"a\\\x95", "a+\x95"},                            // a lead byte at the end passes
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeSingleInstanceMutexName(c.path), c.name) << c.name;
}

TEST(CMutex, DestroyingAnEmptyHolderDoesNothing) {
    CMutex mutex;
    EXPECT_FALSE(mutex.HasHandle());
    // The destructor runs after this on the same empty holder.
    mutex.Release();
    EXPECT_FALSE(mutex.IsCreated());
    EXPECT_FALSE(mutex.IsFound());
}
