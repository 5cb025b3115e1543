// The items a play of the sample starts with (the hero's first equipment,
// and what the new-game picks hand over) stay the player's through every
// step a play takes with them: taken off, moved from unit to unit, slots
// lost and gained, like rewards, a unit leaving and coming back, and the
// play written out and read back. Random runs of those steps keep, after
// each one, every start item owned and every item a unit of the player's
// wears among the owned.
#include "SamplePlayFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {
// What the new-game picks hand over (the map's TakeBonuses).
const char* const kPickedItems[] = {"上薬草", "霊薬", "草鞋", "銅剣"};

class CSampleStartItemsTest : public CSamplePlayTest {
protected:
    // The items the definitions have a unit of the player's wear at the start.
    std::set<std::string> WornAtStart() const {
        std::set<std::string> worn;
        for (const auto& [id, unit] : m_database.units) {
            const CUnitState start = unit->initialState.ToState();
            if (start.country != m_play.player.country) continue;
            for (size_t slot = 0; slot < start.equips.size() && static_cast<int64_t>(slot) < start.slotNum; ++slot) {
                if (!start.equips[slot].empty()) worn.insert(start.equips[slot]);
            }
        }
        return worn;
    }

    // Every start item owned; every item a unit of the player's wears owned.
    static void ExpectKept(CPlayData& play, const std::set<std::string>& start, const std::string& step) {
        for (const std::string& item : start) EXPECT_TRUE(play.HasItem(item)) << item << " after " << step;
        for (const std::string& unit : play.GetPlayerCountryState().units) {
            for (const std::string& item : play.GetUnitState(unit).equips) {
                if (!item.empty()) EXPECT_TRUE(play.HasItem(item)) << unit << " wears " << item << " after " << step;
            }
        }
    }

    // The play written out and read into a fresh one, which then stands in
    // for it; stored again, it gives the same bytes.
    void WriteAndReadBack() {
        const std::vector<uint8_t> bytes = StoredBytes(m_play);
        CPlayData read;
        read.NewGame(m_database, m_share, false);
        ReadStored(bytes, read);
        EXPECT_EQ(StoredBytes(read), bytes);
        m_play.TakeFrom(read);
    }
};

TEST_F(CSampleStartItemsTest, TheHerosFirstEquipmentIsOwned) {
    const std::set<std::string> start = WornAtStart();
    // The hero comes wearing his herb.
    ASSERT_TRUE(start.count("薬草"));
    ExpectKept(m_play, start, "a new game");
    // Not marked as won in the collection: nothing was gained.
    EXPECT_FALSE(m_share.IsItemMarked("薬草"));
    // Taken off, it is still the player's to put on again or to sell.
    m_play.UnequipAll("主人公");
    EXPECT_TRUE(m_play.HasItem("薬草"));
    WriteAndReadBack();
    EXPECT_TRUE(m_play.HasItem("薬草"));
    std::string wearer;
    int32_t slot = 0;
    EXPECT_FALSE(m_play.FindItemEquipper("薬草", wearer, slot));
    // Sold, it is gone and off every slot.
    m_play.EquipItem("家老", 0, "薬草");
    m_play.RemoveItem("薬草");
    EXPECT_FALSE(m_play.HasItem("薬草"));
    EXPECT_FALSE(m_play.FindItemEquipper("薬草", wearer, slot));
}

TEST_F(CSampleStartItemsTest, StartItemsOutliveRandomStepsAndReadsBack) {
    std::set<std::string> start = WornAtStart();
    for (const char* item : kPickedItems) {
        m_play.AddItem(item);
        start.insert(item);
    }
    std::vector<std::string> items(start.begin(), start.end());
    std::mt19937 random(95);
    for (int step = 0; step < 400; ++step) {
        const std::set<std::string>& own = m_play.GetPlayerCountryState().units;
        ASSERT_FALSE(own.empty());
        std::vector<std::string> units(own.begin(), own.end());
        const std::string unit = units[random() % units.size()];
        CUnitState& state = m_play.GetUnitState(unit);
        std::string what;
        switch (random() % 7) {
        case 0: { // put an item on, as the equipment does: off its wearer first
            if (state.slotNum < 1) break;
            const std::string item = items[random() % items.size()];
            std::string holder;
            int32_t held = 0;
            while (m_play.FindItemEquipper(item, holder, held)) m_play.UnequipItem(holder, held);
            m_play.EquipItem(unit, static_cast<int32_t>(random() % static_cast<uint32_t>(state.slotNum)), item);
            what = "equip " + item + " on " + unit;
            break;
        }
        case 1:
            m_play.UnequipAll(unit);
            what = "unequip " + unit;
            break;
        case 2:
            m_play.SetUnitSlotNum(unit, static_cast<int32_t>(random() % 4));
            what = "slots of " + unit;
            break;
        case 3:
            m_play.AddUnitSlot(unit, 1);
            what = "a slot more for " + unit;
            break;
        case 4: // a growth step: the like rewards the collection hands on
            m_share.ClearUnitLikes();
            m_share.SetUnitLike(unit, static_cast<int32_t>(random() % 4));
            m_play.LoadUnitLike();
            what = "like rewards of " + unit;
            break;
        case 5:
            if (unit == "主人公") break;
            m_play.ReleaseUnit(unit);
            m_play.SetUnitCountry(unit, m_play.player.country);
            what = unit + " left and came back";
            break;
        default:
            WriteAndReadBack();
            what = "a write and read back";
            break;
        }
        if (what.empty()) continue;
        ExpectKept(m_play, start, what);
        if (::testing::Test::HasFailure()) return;
    }
    WriteAndReadBack();
    ExpectKept(m_play, start, "the last read back");
}
} // namespace
