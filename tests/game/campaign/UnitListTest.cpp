// The country unit lists: the loops over a country's units walk a list of
// positions in the unit map instead of looking each unit up by name. Every
// move keeps the lists equal to a scan of the units, and a walk follows the
// country's set whatever was written behind the list's back.
#include "CampaignFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace {
// The units whose state names the country, in id order: what the country's
// list must hold.
std::vector<std::string> ScanCountry(const CPlayData& play, const std::string& country) {
    std::vector<std::string> ids;
    for (const auto& [id, unit] : play.units) {
        if (unit.country == country) ids.push_back(id);
    }
    return ids;
}

// "" when every country holds a list of the current unit map equal to the
// scan, each entry the state itself; else what differs.
std::string ListsOutOfStep(CPlayData& play) {
    for (const auto& [id, country] : play.countries) {
        const std::shared_ptr<CCountryUnitList>& list = country.unitList;
        if (!list) return "no list for " + id;
        if (!list->Holds(play.units, country) || !list->complete) return "list of " + id + " not current";
        const std::vector<std::string> want = ScanCountry(play, id);
        if (list->entries.size() != want.size()) return "list of " + id + " has the wrong length";
        for (size_t i = 0; i < want.size(); ++i) {
            if (list->entries[i]->first != want[i]) return "list of " + id + " holds " + list->entries[i]->first;
            if (&list->entries[i]->second != &play.units.at(want[i])) return "entry of " + want[i] + " is not its state";
        }
    }
    return std::string();
}

// A turn start's recovery of every country through the lists.
void RecoverEveryCountry(CPlayData& play) {
    for (const auto& entry : play.countries) play.RecoverCountryUnits(entry.second);
}

// The same by name: each unit the scan finds, looked up and recovered.
void RecoverEveryCountryByName(CPlayData& play) {
    for (const auto& entry : play.countries) {
        for (const std::string& id : ScanCountry(play, entry.first)) play.RecoverUnitPowerTurn(play.GetUnitState(id));
    }
}

void HalvePowers(CPlayData& play) {
    for (auto& entry : play.units) entry.second.powerNow = entry.second.powerMax / 2;
}

class CUnitListTest : public CCampaignTest {
protected:
    void SetUp() override {
        CCampaignTest::SetUp();
        // Enough units that the lists are long and moves land in their middle.
        std::vector<std::string> countryIds;
        for (const auto& entry : m_database.countries) countryIds.push_back(entry.first);
        for (int i = 0; i < 60; ++i) {
            auto unit = std::make_unique<CUnitDefinition>();
            unit->id = "兵" + std::to_string(i);
            unit->name = unit->id;
            unit->unitClass = kUnitMain;
            unit->reinforcement = 1;
            CUnitStartState& state = unit->initialState;
            state.country = countryIds[static_cast<size_t>(i) % countryIds.size()];
            state.powerMax = 100 + i * 7;
            state.recover = 5 + i % 11;
            m_database.countries[state.country]->initialState.units.insert(unit->id);
            m_database.units[unit->id] = std::move(unit);
        }
        m_play.NewGame(m_database, m_share);
        for (const auto& entry : m_play.units) m_unitIds.push_back(entry.first);
        for (const auto& entry : m_play.countries) m_countryIds.push_back(entry.first);
    }
    std::vector<std::string> m_unitIds, m_countryIds;
};

TEST_F(CUnitListTest, RandomMovesKeepEveryListEqualToAScan) {
    std::mt19937 random(4402);
    auto pick = [&](const std::vector<std::string>& ids) { return ids[random() % ids.size()]; };
    const std::string codes = BoxCodes([&] {
        RecoverEveryCountry(m_play); // every country gets its list
        ASSERT_EQ(ListsOutOfStep(m_play), "");
        for (int step = 0; step < 2000; ++step) {
            switch (random() % 8) {
            case 0:
            case 1:
            case 2: m_play.SetUnitCountry(pick(m_unitIds), pick(m_countryIds)); break;
            case 3: m_play.ReleaseUnit(pick(m_unitIds)); break;
            case 4: m_play.SetPlayerCountry(pick(m_countryIds)); break;
            case 5: {
                // A walk between moves: the turn start against its by-name
                // reference on a copy.
                CPlayData reference;
                HalvePowers(m_play);
                reference.Assign(m_play);
                RecoverEveryCountry(m_play);
                RecoverEveryCountryByName(reference);
                ASSERT_EQ(StoredBytes(m_play), StoredBytes(reference)) << "step " << step;
                // The copy makes lists of its own states.
                RecoverEveryCountry(reference);
                ASSERT_EQ(ListsOutOfStep(reference), "") << "step " << step;
                break;
            }
            case 6: {
                int32_t now = 0, max = 0;
                const std::string country = pick(m_countryIds);
                m_play.GetCountryPowerTotal(country, now, max);
                int64_t wantNow = 0, wantMax = 0;
                for (const std::string& id : ScanCountry(m_play, country)) {
                    wantNow += m_play.GetUnitState(id).powerNow;
                    wantMax += m_play.GetUnitState(id).powerMax;
                }
                ASSERT_EQ(now, wantNow) << "step " << step;
                ASSERT_EQ(max, wantMax) << "step " << step;
                break;
            }
            default: {
                // Written and read back: the loaded play makes its lists anew.
                CPlayData loaded;
                loaded.NewGame(m_database, m_share);
                RecoverEveryCountry(loaded);
                ReadStored(StoredBytes(m_play), loaded);
                RecoverEveryCountry(loaded);
                ASSERT_EQ(ListsOutOfStep(loaded), "") << "step " << step;
                break;
            }
            }
            // Kept in step by the moves themselves, not made again later.
            ASSERT_EQ(ListsOutOfStep(m_play), "") << "step " << step;
        }
    });
    EXPECT_EQ(codes, "ok");
}

// Whatever is written to the play behind the lists, a walk visits the
// states the country's set names, as the by-name loop did.
TEST_F(CUnitListTest, WalksFollowChangesMadeBehindTheLists) {
    // 兵1's country, and 兵0 of another country.
    const std::string country = m_play.GetUnitState("兵1").country;
    ASSERT_NE(m_play.GetUnitState("兵0").country, country);
    struct Case {
        const char* name;
        std::function<void(CPlayData&)> change;
    };
    const Case cases[] = {
        {"unit dropped from the set", [&](CPlayData& p) { p.GetCountryState(country).units.erase("兵1"); }},
        {"stranger added to the set", [&](CPlayData& p) { p.GetCountryState(country).units.insert("兵0"); }},
        {"set swapped one id for another",
         [&](CPlayData& p) {
             CCountryState& owner = p.GetCountryState(country);
             owner.units.erase("兵1");
             owner.units.insert("兵0");
         }},
        {"state removed and made again",
         [](CPlayData& p) {
             CUnitState state = p.units.at("兵1");
             p.units.erase("兵1");
             state.powerNow = 1;
             p.units["兵1"] = state;
         }},
        {"map replaced by a copy",
         [](CPlayData& p) {
             CUnitStateMap copy = p.units;
             for (auto& entry : copy) entry.second.powerNow = 3;
             p.units = copy;
         }},
        {"map taken from another", [](CPlayData& p) {
             CUnitStateMap other = p.units;
             other.at("兵1").powerNow = 2;
             p.units = std::move(other);
         }},
    };
    for (const Case& c : cases) {
        m_play.NewGame(m_database, m_share);
        int32_t now = 0, max = 0;
        m_play.GetCountryPowerTotal(country, now, max); // the list is made
        c.change(m_play);
        m_play.GetCountryPowerTotal(country, now, max);
        int64_t wantNow = 0, wantMax = 0;
        for (const std::string& id : m_play.GetCountryState(country).units) {
            wantNow += m_play.GetUnitState(id).powerNow;
            wantMax += m_play.GetUnitState(id).powerMax;
        }
        EXPECT_EQ(now, wantNow) << c.name;
        EXPECT_EQ(max, wantMax) << c.name;
        // The next walk again, on a list made anew where it had to be.
        m_play.GetCountryPowerTotal(country, now, max);
        EXPECT_EQ(now, wantNow) << c.name;
    }
    // A set naming a unit without state still ends in the lookup's box.
    m_play.NewGame(m_database, m_share);
    m_play.GetCountryState(country).units.insert("幻の兵");
    EXPECT_EQ(BoxCodes([&] {
                  int32_t now = 0, max = 0;
                  m_play.GetCountryPowerTotal(country, now, max);
              }),
              "40041-4708");
}

// A turn start reads of each unit its flags and powers, its recovery, the
// version of its slots and its resolved slot effects. They lie within two
// cache lines, so a walk over many units loads two lines a unit, not three
// or four spread over the record.
TEST(CUnitStateLayout, TurnStartFieldsLieTogether) {
    const CUnitState unit;
    const char* const base = reinterpret_cast<const char*>(&unit);
    std::ptrdiff_t low = PTRDIFF_MAX, high = 0;
    const auto take = [&](const void* field, size_t size) {
        const std::ptrdiff_t offset = static_cast<const char*>(field) - base;
        low = std::min(low, offset);
        high = std::max(high, offset + static_cast<std::ptrdiff_t>(size));
    };
    take(&unit.used, sizeof unit.used);
    take(&unit.down, sizeof unit.down);
    take(&unit.powerNow, sizeof unit.powerNow);
    take(&unit.powerMax, sizeof unit.powerMax);
    take(&unit.recover, sizeof unit.recover);
    take(&unit.equips, sizeof unit.equips);
    take(&unit.slotEffects, sizeof unit.slotEffects);
    EXPECT_LE(high - low, 128) << "from " << low << " to " << high << " of " << sizeof unit;
}
} // namespace
