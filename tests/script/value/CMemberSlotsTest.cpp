#include "script/value/CMemberSlots.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <vector>

namespace {
// Counts live elements, so a leak or a double destruction shows; throws on
// a copy once `copiesLeft` more have been made.
struct CTracked {
    static int live;
    static int copiesLeft;
    explicit CTracked(int v = -1) : value(v) { ++live; }
    CTracked(const CTracked& other) : value(other.value) {
        if (copiesLeft-- == 0) throw std::bad_alloc();
        ++live;
    }
    ~CTracked() { --live; }
    int value;
};
int CTracked::live = 0;
int CTracked::copiesLeft = -1;
} // namespace

// Random additions, removals at the end, copies, moves and clears against a
// plain vector, every element's address checked unchanged for as long as
// the element lives (a copy of any size grows past its exact first block).
TEST(CMemberSlotsTest, FollowsAPlainVectorAndNeverMovesAnElement) {
    {
        std::mt19937 random(11);
        CMemberSlots<CTracked> slots;
        std::vector<int> model;
        std::vector<const CTracked*> addresses;
        for (int step = 0; step < 3000; ++step) {
            switch (random() % 8) {
            case 0: { // replaced by a copy of itself, which may then grow
                CMemberSlots<CTracked> copy(slots);
                slots = std::move(copy);
                addresses.clear();
                for (size_t i = 0; i < slots.size(); ++i) addresses.push_back(&slots[i]);
                break;
            }
            case 1:
                if (!model.empty()) {
                    slots.pop_back();
                    model.pop_back();
                    addresses.pop_back();
                }
                break;
            case 2:
                if (random() % 20 == 0) {
                    slots.clear();
                    model.clear();
                    addresses.clear();
                }
                break;
            default:
                addresses.push_back(&slots.emplace_back(step));
                model.push_back(step);
                break;
            }
            ASSERT_EQ(slots.size(), model.size());
            for (size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(&slots[i], addresses[i]) << "step " << step << " element " << i;
                ASSERT_EQ(slots[i].value, model[i]);
            }
            ASSERT_EQ(CTracked::live, static_cast<int>(model.size()));
        }
    }
    EXPECT_EQ(CTracked::live, 0);
}

// A copy that fails half way leaves nothing alive behind it, and the
// original as it was.
TEST(CMemberSlotsTest, AFailedCopyDestroysWhatItMade) {
    {
        CMemberSlots<CTracked> slots;
        for (int i = 0; i < 40; ++i) slots.emplace_back(i);
        CTracked::copiesLeft = 30;
        EXPECT_THROW(CMemberSlots<CTracked> copy(slots), std::bad_alloc);
        CTracked::copiesLeft = -1;
        EXPECT_EQ(CTracked::live, 40);
        EXPECT_EQ(slots[39].value, 39);
    }
    EXPECT_EQ(CTracked::live, 0);
}
