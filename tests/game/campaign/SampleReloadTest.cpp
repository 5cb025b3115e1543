// The reloads of a unit file and of a city file on a play of the sample
// definitions: applied through the play's own rules, so every owner set
// stays in step; a refused file changes nothing; the reloaded play is
// stored and read back whole, the city's battle field with it.
#include "SamplePlayFixture.h"

#include "game/defs/CityReload.h"
#include "game/defs/UnitReload.h"

#include <gtest/gtest.h>

namespace {
class CSampleReloadTest : public CSamplePlayTest {
protected:
    // Each city and unit sits in its owner's set and in no other.
    void ExpectOwnersInStep() {
        for (const auto& [id, country] : m_play.countries) {
            for (const std::string& city : country.cities) EXPECT_EQ(m_play.cities.at(city).country, id) << city;
            for (const std::string& unit : country.units) EXPECT_EQ(m_play.units.at(unit).country, id) << unit;
        }
        for (const auto& [id, city] : m_play.cities) {
            if (!city.country.empty()) {
                EXPECT_TRUE(m_play.countries.at(city.country).cities.count(id)) << id;
            }
        }
        for (const auto& [id, unit] : m_play.units) {
            if (!unit.country.empty()) {
                EXPECT_TRUE(m_play.countries.at(unit.country).units.count(id)) << id;
            }
        }
    }

    // The stored play read into a fresh one and stored again is the same.
    void ExpectStoredWhole() {
        const std::vector<uint8_t> bytes = StoredBytes(m_play);
        CPlayData read;
        read.NewGame(m_database, m_share);
        ReadStored(bytes, read);
        EXPECT_EQ(StoredBytes(read), bytes);
        for (const auto& [id, city] : m_play.cities) EXPECT_EQ(read.cities.at(id).battleField, city.battleField);
    }
};

TEST_F(CSampleReloadTest, CityFile) {
    const std::string villageField = m_database.GetCity("山村").battleField;
    ASSERT_EQ(m_play.GetCityState("山村").country, "ジパング_奥州");
    ASSERT_EQ(m_play.GetCityState("青港").country, "青国");
    ASSERT_EQ(BoxCodes([&] { ReloadCityFile(m_database, m_play, "CityReload.txt"); }), "ok");
    const CCityState& village = m_play.GetCityState("山村");
    EXPECT_EQ(village.country, "赤国");
    EXPECT_EQ(village.productMoney, 30);
    EXPECT_EQ(village.wallNow, 50);
    EXPECT_EQ(village.wallMax, 50);
    EXPECT_EQ(village.battleField, "森林");
    const CCityState& harbour = m_play.GetCityState("青港");
    EXPECT_EQ(harbour.country, "緑国");
    EXPECT_EQ(harbour.productMoney, 50);
    EXPECT_EQ(harbour.wallMax, 0); // -5 holds no wall
    EXPECT_EQ(harbour.battleField, "草原");
    // The definition keeps the field a new game starts from.
    EXPECT_EQ(m_database.GetCity("山村").battleField, villageField);
    ExpectOwnersInStep();
    ExpectStoredWhole();
    // A unit file read as a city file: refused, nothing changes.
    const std::vector<uint8_t> before = StoredBytes(m_play);
    EXPECT_EQ(BoxCodes([&] { ReloadCityFile(m_database, m_play, "Reload.txt"); }), "40055-1163");
    EXPECT_EQ(StoredBytes(m_play), before);
    // A new game starts from the definitions again.
    m_play.NewGame(m_database, m_share);
    EXPECT_EQ(m_play.GetCityState("山村").battleField, "");
    EXPECT_EQ(m_play.GetCityState("山村").country, "ジパング_奥州");
}

TEST_F(CSampleReloadTest, UnitFile) {
    ASSERT_EQ(m_play.GetUnitState("弓兵").country, "緑国");
    ASSERT_EQ(BoxCodes([&] { ReloadUnitFile(m_database, m_play, "Reload.txt"); }), "ok");
    const CUnitState& archer = m_play.GetUnitState("弓兵");
    EXPECT_EQ(archer.country, "赤国");
    EXPECT_EQ(archer.powerMax, 80);
    EXPECT_FALSE(m_play.GetCountryState("緑国").units.count("弓兵"));
    const CUnitState& hero = m_play.GetUnitState("主人公");
    EXPECT_EQ(hero.slotNum, 3);
    EXPECT_EQ(hero.equips, (std::vector<std::string>{"薬草", "銅剣", ""}));
    for (const char* tech : {"斬撃", "突き"}) {
        EXPECT_NE(std::find(hero.techs.begin(), hero.techs.end(), tech), hero.techs.end()) << tech;
    }
    ExpectOwnersInStep();
    ExpectStoredWhole();
    const std::vector<uint8_t> before = StoredBytes(m_play);
    EXPECT_EQ(BoxCodes([&] { ReloadUnitFile(m_database, m_play, "CityReload.txt"); }), "40055-1163");
    EXPECT_EQ(StoredBytes(m_play), before);
}
} // namespace
