#include "script/value/CStableSlots.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
// Counts live elements, so a leak or a double destruction shows.
struct CCounted {
    static int live;
    explicit CCounted(int v = -1) : value(v) { ++live; }
    CCounted(const CCounted& other) : value(other.value) { ++live; }
    ~CCounted() { --live; }
    int value;
};
int CCounted::live = 0;

// Throws on the copy after `copiesLeft` more succeed.
struct CFragile {
    static int live;
    static int copiesLeft;
    CFragile() { ++live; }
    CFragile(const CFragile&) {
        if (copiesLeft-- == 0) throw std::bad_alloc();
        ++live;
    }
    ~CFragile() { --live; }
};
int CFragile::live = 0;
int CFragile::copiesLeft = 0;

void ExpectSame(const CStableSlots<CCounted>& slots, const std::vector<int>& model) {
    ASSERT_EQ(slots.size(), model.size());
    size_t i = 0;
    for (const CCounted& element : slots) {
        ASSERT_LT(i, model.size());
        EXPECT_EQ(element.value, model[i]) << "element " << i;
        EXPECT_EQ(&element, &slots[i]) << "iteration and indexing disagree at " << i;
        ++i;
    }
    EXPECT_EQ(i, model.size());
}
} // namespace

// Growth, shrinking and regrowth across block edges (16, 48, 112, ...)
// against a plain vector, with every element's address checked unchanged
// for as long as the element lives.
TEST(CStableSlotsTest, FollowsAPlainVectorAndNeverMovesAnElement) {
    {
        CStableSlots<CCounted> slots;
        std::vector<int> model;
        std::vector<const CCounted*> addresses;
        auto push = [&](int v) {
            addresses.push_back(&slots.emplace_back(v));
            model.push_back(v);
        };
        for (int i = 0; i < 1000; ++i) push(i);
        ExpectSame(slots, model);
        for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(&slots[i], addresses[i]);

        // Down to just past and just before block edges, then up again.
        for (size_t size : {size_t{113}, size_t{112}, size_t{111}, size_t{16}, size_t{15}, size_t{1}, size_t{0}}) {
            slots.resize(size);
            model.resize(size);
            addresses.resize(size);
            ExpectSame(slots, model);
            for (size_t i = 0; i < size; ++i) ASSERT_EQ(&slots[i], addresses[i]);
            EXPECT_EQ(CCounted::live, static_cast<int>(size));
        }
        slots.resize(50, CCounted(7));
        model.resize(50, 7);
        ExpectSame(slots, model);
        slots.pop_back();
        model.pop_back();
        EXPECT_EQ(slots.back().value, 7);
        EXPECT_EQ(slots.front().value, 7);
        ExpectSame(slots, model);

        CStableSlots<CCounted> copy(slots);
        copy.emplace_back(99);
        ExpectSame(slots, model); // the copy shares nothing
        model.push_back(99);
        ExpectSame(copy, model);
        slots = copy;
        ExpectSame(slots, model);
        CStableSlots<CCounted> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        ExpectSame(moved, model);
        slots.clear();
        EXPECT_TRUE(slots.empty());
        EXPECT_EQ(slots.begin(), slots.end());
    }
    EXPECT_EQ(CCounted::live, 0);
}

// A copy that fails half way leaves nothing alive behind it.
TEST(CStableSlotsTest, AFailedCopyDestroysWhatItMade) {
    {
        CStableSlots<CFragile> slots;
        for (int i = 0; i < 40; ++i) slots.emplace_back();
        CFragile::copiesLeft = 30;
        EXPECT_THROW(CStableSlots<CFragile> copy(slots), std::bad_alloc);
        EXPECT_EQ(CFragile::live, 40);
    }
    EXPECT_EQ(CFragile::live, 0);
}

// Released large blocks are kept per thread for the next vector, one per
// block size and within a budget, and a kept block is handed out once.
TEST(CStableSlotsTest, LargeBlocksAreReusedWithinABudget) {
    using CSlots = CStableSlots<CCounted>;
    const size_t before = CSlots::CachedBytes();
    std::vector<const CCounted*> firstAddresses;
    {
        CSlots slots;
        for (int i = 0; i < 20000; ++i) slots.emplace_back(i);
        for (size_t i = 0; i < slots.size(); i += 4096) firstAddresses.push_back(&slots[i]);
    }
    EXPECT_EQ(CCounted::live, 0);
    const size_t kept = CSlots::CachedBytes();
    EXPECT_GT(kept, before);
    EXPECT_LE(kept, size_t{8} << 20);
    {
        // Two vectors alive at once: the second cannot get the first's blocks.
        CSlots first;
        CSlots second;
        for (int i = 0; i < 20000; ++i) first.emplace_back(i);
        for (int i = 0; i < 20000; ++i) second.emplace_back(-i);
        size_t reused = 0;
        for (size_t i = 0, k = 0; i < first.size(); i += 4096, ++k) {
            EXPECT_NE(&first[i], &second[i]);
            reused += &first[i] == firstAddresses[k] ? 1 : 0;
            EXPECT_EQ(first[i].value, static_cast<int>(i));
            EXPECT_EQ(second[i].value, -static_cast<int>(i));
        }
        EXPECT_GT(reused, 0u);
        EXPECT_EQ(CSlots::CachedBytes(), before);
    }
    EXPECT_EQ(CCounted::live, 0);
    // Many vectors released together keep no more than the budget.
    {
        std::vector<CSlots> many(40);
        for (CSlots& slots : many) {
            for (int i = 0; i < 70000; ++i) slots.emplace_back(i);
        }
    }
    EXPECT_LE(CSlots::CachedBytes(), size_t{8} << 20);
    EXPECT_EQ(CCounted::live, 0);
}
