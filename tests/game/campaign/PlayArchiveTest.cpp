/*
 * Stores plays and the shared collection as bytes, reads them back and checks what survives and
 * what is refused. A full play is stored as two blocks in one stream, the summary first and the
 * state after it, and is read into a play that NewGame has already filled. Bad input has to end in
 * CException_IO, whether the bytes are cut or the stored state contradicts itself. Blocks of older
 * versions are read into objects with preset fields, which shows what a field absent from the
 * block leaves behind.
 */
#include "CampaignFixture.h"

#include "support/BoundedCost.h"
#include "support/HostileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {
// A play that has been through a few turns of changes.
void Played(CPlayData& play) {
    play.BeginPlayerTurn();
    play.AddItem("名刀");
    play.AddItem("草鞋");
    play.EquipItem("主人公", 0, "名刀");
    play.AddLineUpItem("茶碗");
    play.SetUnitCountry("浪人", kPlayerCountry);
    play.CaptureCity("港町", kPlayerCountry);
    play.SetEventClear("開幕");
    play.SetMissionEntry("初陣");
    play.SetBonusClear("天佑", true);
    play.AddTeamTerritory("+", kEnemyCountry, "守備隊");
    play.AddMvpCount("主人公");
    play.AddSoldItem("茶碗");
    // From here on the fields are written directly, to give the round trip values that differ from
    // those of a new play.
    play.selectMissionUnits = {"家老", "主人公"};
    play.GetCityState("本城").battleField = "草原";
    play.battleResult.end = 2;
    play.battleResult.side[1].country = kEnemyCountry;
    play.battleResult.side[1].endUnits.resize(2);
    play.battleResult.side[1].endUnits[0].unit = "足軽";
    play.listSort[3].sortToggle = true;
    play.addIns.insert("Extra01");
    play.turn = 4;
    play.battleNumber = 3;
}

TEST_F(CCampaignTest, BothBlocksSurviveWritingAndReading) {
    Played(m_play);
    const std::vector<uint8_t> bytes = StoredBytes(m_play);
    CPlayData loaded;
    loaded.NewGame(m_database, m_share);
    // Set before the read and expected unchanged after it: reading has to leave this field as the
    // loading play had it.
    loaded.battleCountry = kAllyCountry;
    ReadStored(bytes, loaded);
    // Equal bytes cover all stored fields at once, but a field left out by both writer and reader
    // would still pass. The direct checks below catch that for the fields they name.
    EXPECT_EQ(StoredBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetCityState("本城").battleField, "草原");
    EXPECT_EQ(loaded.battleCountry, kAllyCountry);
    EXPECT_TRUE(loaded.listSort[3].sortToggle);
    EXPECT_EQ(loaded.battleNumber, 3);
}

TEST_F(CCampaignTest, SummaryOfVersion100KeepsSeedAndModeRate) {
    std::vector<uint8_t> bytes;
    CBinaryStream writer(true, &bytes);
    SerializeSummary(writer, m_play);
    // The tail: seed, two positions, mode rate, all-power rate, income rate,
    // the battles finished.
    const size_t tail = bytes.size() - 40;
    // The 40 bytes are 4 for the seed, 8 for the positions, 8 for each of the three rates and 4
    // for the battles finished. The old layout is cut from them: bytes 4 to 12 keep the positions,
    // bytes 20 to 36 the all-power and income rates. Seed, mode rate and battle count drop out, 16
    // bytes in all.
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + static_cast<long>(tail));
    old.insert(old.end(), bytes.begin() + static_cast<long>(tail + 4), bytes.begin() + static_cast<long>(tail + 12));
    old.insert(old.end(), bytes.begin() + static_cast<long>(tail + 20), bytes.end() - 4);
    const int32_t version = 100;
    // The version is the first thing in the block, so overwriting four bytes turns it into a block
    // of version 100.
    std::memcpy(old.data(), &version, 4);
    CPlayData loaded;
    // Three presets for the three fields the old block lacks. Seed and mode rate have to keep
    // theirs, while the battle count has to go back to 0.
    loaded.playSeed = 77;
    loaded.modeRate = 3.0;
    loaded.battleNumber = 5;
    CBinaryStream reader(false, &old);
    SerializeSummary(reader, loaded);
    EXPECT_EQ(loaded.playSeed, 77);
    EXPECT_EQ(loaded.modeRate, 3.0);
    EXPECT_EQ(loaded.battleNumber, 0);
    EXPECT_EQ(loaded.mapPosX, 10000);
    // Nothing left over means the reader took exactly the shortened layout, without skipping or
    // expecting a dropped field.
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST_F(CCampaignTest, SummaryRefusesUnknownAddIns) {
    m_play.addIns = {"Extra01", "Extra02"};
    std::vector<uint8_t> bytes;
    CBinaryStream writer(true, &bytes);
    SerializeSummary(writer, m_play);
    CPlayData loaded;
    CBinaryStream reader(false, &bytes);
    // Caught by hand because the message itself is checked. FAIL leaves the test if the read goes
    // through.
    try {
        SerializeSummary(reader, loaded);
        FAIL() << "loaded";
    } catch (const CException_IO& fault) {
        EXPECT_EQ(fault.GetMessage(), "このデータをロードするのに必要なアドインがありません");
    }
}

TEST_F(CCampaignTest, UnitsTheDefinitionsGainedAreScaled) {
    // The stored play predates the unit "足軽" (power 101).
    m_play.units.erase("足軽");
    // The country's list has to lose the unit too: a country listing a unit without state is
    // refused on reading.
    m_play.GetCountryState(kEnemyCountry).units.erase("足軽");
    m_play.allPowerRate = 2.0;
    m_play.modeRate = 1.5;
    CPlayData loaded;
    loaded.NewGame(m_database, m_share);
    ReadStored(StoredBytes(m_play), loaded);
    // The defined power is multiplied by both rates of the stored play: 101 * 2.0 * 1.5 = 303.
    EXPECT_EQ(loaded.GetUnitState("足軽").powerMax, 303);
    EXPECT_EQ(loaded.GetUnitState("足軽").powerNow, 303);
    EXPECT_TRUE(loaded.GetCountryState(kEnemyCountry).units.count("足軽"));
}

TEST(CCityStateArchive, VersionsBeforeTheFieldReadWithout) {
    CCityState city;
    city.country = "a";
    city.wallMax = 3;
    city.battleField = "x";
    std::vector<uint8_t> bytes;
    CBinaryStream writer(true, &bytes);
    city.SerializeVersion(writer, 102);
    // The writer follows the version as well: the size has no room for battleField, although it is
    // set to "x".
    EXPECT_EQ(bytes.size(), 2u + 24u);
    CCityState read;
    // The preset shows that reading version 102 leaves the field alone instead of clearing it.
    read.battleField = "kept";
    CBinaryStream reader(false, &bytes);
    read.SerializeVersion(reader, 102);
    EXPECT_EQ(read.wallMax, 3);
    EXPECT_EQ(read.battleField, "kept");
}

// A stored play with damage that reading alone does not see.
TEST_F(CCampaignTest, DamagedStatesAreRefused) {
    // One way to break a play: the damage is applied to a copy, and the text names the case when
    // an expectation fails.
    struct Case {
        const char* what;
        std::function<void(CPlayData&)> damage;
    };
    const Case cases[] = {
        {"undefined unit", [](CPlayData& p) { p.units["謎の者"] = CUnitState(); }},
        {"owner without state",
         [](CPlayData& p) {
             // Taken off the list first, so that the unknown owner is the only broken rule. Left
             // on it, the unit would already be refused for naming another country than the one
             // listing it.
             p.GetCountryState(kPlayerCountry).units.erase("家老");
             p.GetUnitState("家老").country = "幻の国";
         }},
        {"unit missing from its owner", [](CPlayData& p) { p.GetCountryState(kPlayerCountry).units.erase("家老"); }},
        {"owner lists a stranger", [](CPlayData& p) { p.GetCountryState(kAllyCountry).units.insert("家老"); }},
        {"city missing from its owner", [](CPlayData& p) { p.GetCountryState(kPlayerCountry).cities.erase("本城"); }},
        {"undefined city", [](CPlayData& p) { p.cities["幻の町"] = CCityState(); }},
        {"undefined mission", [](CPlayData& p) { p.missions["幻"] = CMissionState(); }},
        {"undefined event", [](CPlayData& p) { p.events["幻"] = CEventState(); }},
        {"undefined bonus", [](CPlayData& p) { p.bonuses["幻"] = CBonusState(); }},
        {"undefined team", [](CPlayData& p) { p.GetCountryState(kEnemyCountry).teams["幻隊"] = CTeamState(); }},
        {"undefined item", [](CPlayData& p) { p.player.items.insert("幻の品"); }},
        {"undefined skill", [](CPlayData& p) { p.GetUnitState("忍").skills["幻術"] = 1; }},
        {"undefined tech", [](CPlayData& p) { p.GetUnitState("忍").techs.push_back("幻技"); }},
        {"item in two slots",
         [](CPlayData& p) {
             // The item is defined and the slots differ, so what is wrong here is one item worn by
             // two units.
             p.GetUnitState("忍").equips[0] = "名刀";
             p.GetUnitState("家老").equips[1] = "名刀";
         }},
        {"negative slot count", [](CPlayData& p) { p.GetUnitState("忍").slotNum = -1; }},
        {"huge slot count", [](CPlayData& p) { p.GetUnitState("忍").slotNum = 2147483647; }},
    };
    for (const Case& c : cases) {
        CPlayData damaged;
        // Each case starts from a fresh copy, so the damage of one does not reach the next.
        damaged.Assign(m_play);
        c.damage(damaged);
        const std::vector<uint8_t> bytes = StoredBytes(damaged);
        CPlayData loaded;
        loaded.NewGame(m_database, m_share);
        std::string codes = BoxCodes([&] { EXPECT_THROW(ReadStored(bytes, loaded), CException_IO) << c.what; });
        // "ok" stands for no box shown: the exception has to be the only sign of the refusal.
        EXPECT_EQ(codes, "ok") << c.what;
    }
    // A player's country without state: the summary names it, the state
    // block lacks it.
    std::vector<uint8_t> bytes;
    CBinaryStream writer(true, &bytes);
    CPlayData stray;
    stray.player.country = "幻の国";
    // Two different plays share one stream, in the order ReadStored expects: the summary of the
    // stray play, then the state of the intact one.
    SerializeSummary(writer, stray);
    SerializeState(writer, m_play);
    CPlayData loaded;
    loaded.NewGame(m_database, m_share);
    EXPECT_EQ(BoxCodes([&] { EXPECT_THROW(ReadStored(bytes, loaded), CException_IO); }), "ok");
}

// Every cut and every count overwritten with 2^31-1 or -1: the read either
// succeeds or throws CException_IO, never shows a box, quickly.
TEST_F(CCampaignTest, HostileBlocksEndInTheReadError) {
    Played(m_play);
    const std::vector<uint8_t> bytes = StoredBytes(m_play);
    ExpectBoundedCost("every cut and every damaged count", [&] {
        CMessageBoxScript boxes;
        int failures = 0;
        // Failures are counted and judged once at the end. Only CException_IO is caught, so any
        // other exception escapes and fails the test.
        auto attempt = [&](const std::vector<uint8_t>& data, bool mustFail) {
            CPlayData loaded;
            loaded.NewGame(m_database, m_share);
            try {
                ReadStored(data, loaded);
                if (mustFail) ++failures;
            } catch (const CException_IO&) {
            }
        };
        // The full length is left out, so each part lacks at least one byte and has to be refused.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            attempt(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), true);
        }
        for (const uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
            // The counts are not located: the value is written at every byte offset. Some hits
            // land in plain fields and still give a valid play, which is why success is allowed
            // here.
            for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
                std::vector<uint8_t> data = bytes;
                std::memcpy(data.data() + at, &count, 4);
                attempt(data, false);
            }
        }
        return failures == 0 && boxes.TakeCodes() == "ok" ? 0 : 1;
    }, kBoundedGrowthBytes, 10.0);
}

TEST_F(CCampaignTest, CollectionSurvivesAndRefusesCuts) {
    m_share.MarkUnit("主人公");
    m_share.MarkItem("名刀");
    m_share.MarkMission("初陣");
    m_share.MarkEvent("開幕");
    m_share.MarkBonus("天佑");
    m_share.MarkMixedItem("名刀");
    m_share.MarkLineUpItem("茶碗");
    m_share.MarkTrophy("百万長者");
    m_share.destroyCount = 12;
    m_share.SetUnitLike("主人公", 3);
    m_share.SetUnitLike("主人公", 9); // the first value stays
    m_share.savedItems = {"名刀"};
    m_share.savedLineUpItems = {"茶碗"};
    std::vector<uint8_t> bytes;
    CBinaryStream writer(true, &bytes);
    m_share.Serialize(writer);
    CShareCollection read;
    CBinaryStream reader(false, &bytes);
    read.Serialize(reader);
    std::vector<uint8_t> again;
    CBinaryStream rewriter(true, &again);
    read.Serialize(rewriter);
    // Writing the read collection again and comparing bytes checks all stored sets, likes and
    // counts together.
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(read.GetUnitLike("主人公"), 3);
    ExpectHostileBytes(bytes, [](std::vector<uint8_t> part) {
        // A new target for each part, so nothing half read is carried over.
        CShareCollection target;
        return ThrowsReadError(target, part);
    }, [] { return true; }, 0, 0);
    read.Clear();
    // The sets are listed by hand: a set added to the collection is checked here only once it is
    // added to this list.
    for (const std::set<std::string>* set : {&read.units, &read.items, &read.missions, &read.events, &read.bonuses,
                                             &read.mixedItems, &read.lineUpItems, &read.trophies, &read.savedItems,
                                             &read.savedLineUpItems}) {
        EXPECT_TRUE(set->empty());
    }
    EXPECT_TRUE(read.unitLikes.empty());
    EXPECT_EQ(read.destroyCount, 0);
}

TEST_F(CCampaignTest, CollectionMarksOnlyDefinedIds) {
    // Only the first five characters, the code, are compared; the rest of the text may vary.
    EXPECT_EQ(BoxCodes([&] { m_share.MarkUnit("幻"); }).substr(0, 5), "40055");
    EXPECT_EQ(BoxCodes([&] { m_share.IsItemMarked("幻"); }).substr(0, 5), "40055");
    EXPECT_TRUE(m_share.units.empty());
    EXPECT_EQ(m_share.GetUnitLike("家老"), 0);
}
} // namespace
