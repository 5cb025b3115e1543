/*
 * Plays 3000 random moves on the fixture's campaign and looks for an ownership contradiction after
 * each one. Broken compares the owner written in units and cities with the sets kept by countries,
 * and returns a short text naming the first mismatch, or an empty string. When the moves end, the
 * state is stored, read into a second state and stored again, and both byte runs must match.
 */
#include "CampaignFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// Owner sets in step with their members, and no item in two slots.
std::string Broken(CPlayData& play) {
    for (const auto& [id, unit] : play.units) {
        if (!unit.country.empty() && !play.GetCountryState(unit.country).units.count(id)) return "unit " + id;
        if (unit.equips.size() != static_cast<size_t>(unit.slotNum)) return "slots of " + id;
    }
    for (const auto& [id, city] : play.cities) {
        if (!city.country.empty() && !play.GetCountryState(city.country).cities.count(id)) return "city " + id;
    }
    // The reverse direction: the loops above would miss a stale id left in a country's set after
    // its unit or city has moved on.
    for (const auto& [id, country] : play.countries) {
        for (const std::string& unit : country.units) {
            if (play.GetUnitState(unit).country != id) return "country units " + id;
        }
        for (const std::string& city : country.cities) {
            if (play.GetCityState(city).country != id) return "country cities " + id;
        }
    }
    std::set<std::string> equipped;
    for (const auto& [id, unit] : play.units) {
        // Empty slots are skipped, since several units may have them. The second value from insert
        // is false when the item was already seen in another slot.
        for (const std::string& item : unit.equips) {
            if (!item.empty() && !equipped.insert(item).second) return "item twice " + item;
        }
    }
    return std::string();
}

TEST_F(CCampaignTest, RandomMovesKeepOwnersInStep) {
    // The fixed seed repeats the run, so the step number in a failure leads back to the same move.
    std::mt19937 random(4401);
    std::vector<std::string> unitIds, countryIds, cityIds, itemIds;
    for (const auto& entry : m_play.units) unitIds.push_back(entry.first);
    for (const auto& entry : m_play.countries) countryIds.push_back(entry.first);
    for (const auto& entry : m_play.cities) cityIds.push_back(entry.first);
    for (const auto& entry : m_database.items) itemIds.push_back(entry.first);
    auto pick = [&](const std::vector<std::string>& ids) { return ids[random() % ids.size()]; };
    const std::string codes = BoxCodes([&] {
        for (int step = 0; step < 3000; ++step) {
            switch (random() % 9) {
            case 0: m_play.SetUnitCountry(pick(unitIds), pick(countryIds)); break;
            case 1: m_play.ReleaseUnit(pick(unitIds)); break;
            case 2: {
                const std::string city = pick(cityIds);
                if (random() % 3 == 0) m_play.SetCityWall(city, static_cast<int32_t>(random() % 3));
                m_play.CaptureCity(city, pick(countryIds));
                break;
            }
            case 3: m_play.SetPlayerCountry(pick(countryIds)); break;
            case 4: {
                const std::string item = pick(itemIds), unit = pick(unitIds);
                std::string holder;
                int32_t slot = 0;
                const int32_t slots = m_play.GetUnitState(unit).slotNum;
                // An item somebody already wears is left alone. A unit without slots is skipped
                // too, which keeps the modulo below from dividing by zero.
                if (!m_play.FindItemEquipper(item, holder, slot) && slots > 0) {
                    m_play.EquipItem(unit, static_cast<int32_t>(random() % static_cast<uint32_t>(slots)), item);
                }
                break;
            }
            case 5: m_play.AddItem(pick(itemIds)); break;
            case 6: m_play.RemoveItem(pick(itemIds)); break;
            case 7: {
                const std::string unit = pick(unitIds);
                if (random() % 2) m_play.AddUnitSlot(unit, 1);
                else m_play.SetUnitSlotNum(unit, static_cast<int32_t>(random() % 4));
                break;
            }
            default: m_play.TakeUnitEquip(pick(unitIds), static_cast<int32_t>(random() % 4)); break;
            }
            const std::string broken = Broken(m_play);
            // A failed ASSERT leaves just the lambda, so the comparison of the codes after it
            // still runs.
            ASSERT_EQ(broken, "") << "step " << step;
        }
        // What the moves built also survives the archive.
        CPlayData loaded;
        loaded.NewGame(m_database, m_share);
        ReadStored(StoredBytes(m_play), loaded);
        EXPECT_EQ(StoredBytes(loaded), StoredBytes(m_play));
    });
    EXPECT_EQ(codes, "ok");
}
} // namespace
