/*
 * Exercises the small-block pool through its allocation, release and live-count calls, and the
 * MemAlloc and MemFree pair that falls back to the heap. The pool is state shared by the whole
 * process, so the fixture resets it around each test and replaces the memory probe that decides
 * whether it is used.
 */
#include "core/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Probe results on either side of the pool's limit: with 4096 it serves requests, with 127 it
// refuses them.
uint64_t Plenty() { return 4096; }
uint64_t Little() { return 127; }

class MemoryPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPoolForTesting();
        SetPoolMemoryProbe(Plenty);
    }
    void TearDown() override {
        ResetPoolForTesting();
        SetPoolMemoryProbe(nullptr);
    }
};

} // namespace

TEST_F(MemoryPoolTest, ServesSmallRequestsOnly) {
    EXPECT_EQ(PoolAlloc(61), nullptr);
    EXPECT_TRUE(IsPoolActive()); // built on the first request of any size
    void* a = PoolAlloc(60);
    void* b = PoolAlloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 60 bytes is the largest request served, yet blocks lie 64 apart. A request for 0 bytes takes
    // a full block too.
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 64); // address order
    EXPECT_EQ(PoolLiveCount(), 2);

    void* heap = std::malloc(8);
    // A false result means the pointer is not the pool's and nothing was released, so the caller
    // still has to free it.
    EXPECT_FALSE(PoolFree(heap));
    EXPECT_EQ(PoolLiveCount(), 2);
    std::free(heap);

    EXPECT_TRUE(PoolFree(a));
    EXPECT_TRUE(PoolFree(b));
    // The last block back releases the arena; its addresses are no longer the pool's.
    EXPECT_FALSE(IsPoolActive());
    EXPECT_FALSE(PoolFree(a));
    MemFree(nullptr);
}

TEST_F(MemoryPoolTest, TheLastBlockIsNeverHandedOut) {
    std::vector<void*> blocks;
    blocks.reserve(kPoolBlockCount);
    while (void* block = PoolAlloc(8)) blocks.push_back(block);
    EXPECT_EQ(blocks.size(), kPoolBlockCount - 1);
    // MemFree tells heap blocks and pool blocks apart.
    void* fromHeap = MemAlloc(8);
    ASSERT_NE(fromHeap, nullptr);
    MemFree(fromHeap);
    // The count has not moved, which shows that the extra block came from the heap.
    EXPECT_EQ(PoolLiveCount(), static_cast<int32_t>(kPoolBlockCount - 1));
    for (void* block : blocks) MemFree(block);
    EXPECT_EQ(PoolLiveCount(), 0);
    EXPECT_FALSE(IsPoolActive());
}

TEST_F(MemoryPoolTest, SmallMachinesUseTheHeapForTheWholeRun) {
    SetPoolMemoryProbe(Little);
    EXPECT_EQ(PoolAlloc(8), nullptr);
    SetPoolMemoryProbe(Plenty); // measured once only
    EXPECT_EQ(PoolAlloc(8), nullptr);
    void* p = MemAlloc(8);
    ASSERT_NE(p, nullptr);
    MemFree(p);
}

TEST_F(MemoryPoolTest, TwoThreadsShareThePool) {
    void* keep = PoolAlloc(8); // keeps the arena alive throughout
    // Each thread marks its blocks with its seed and checks the oldest before freeing it. A block
    // handed to both threads at once could show the other's seed. Sizes stay within 0 to 59, so
    // the pool serves them.
    auto work = [](int seed) {
        std::vector<void*> mine;
        for (int round = 0; round < 2000; ++round) {
            void* p = PoolAlloc(static_cast<size_t>((round + seed) % 60));
            ASSERT_NE(p, nullptr);
            *static_cast<int*>(p) = seed;
            mine.push_back(p);
            if (mine.size() > 50) {
                EXPECT_EQ(*static_cast<int*>(mine.front()), seed);
                EXPECT_TRUE(PoolFree(mine.front()));
                mine.erase(mine.begin());
            }
        }
        for (void* p : mine) EXPECT_TRUE(PoolFree(p));
    };
    std::thread other(work, 1);
    work(2);
    other.join();
    EXPECT_EQ(PoolLiveCount(), 1);
    EXPECT_TRUE(PoolFree(keep));
}
