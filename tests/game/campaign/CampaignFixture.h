#pragma once
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/Timing.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/PlayArchive.h"
#include "game/defs/CDefinitionDatabase.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A small world built in code: five skills, battle states and items with
// status, avoidance and income effects, four countries ("ジパング_奥州" is the
// player's), units of every class, cities, spots, routes, missions, events,
// a bonus and a trophy.
void BuildWorld(CDefinitionDatabase& database);

// The units of the world, owned as the world starts.
inline const char* const kPlayerCountry = "ジパング_奥州";
inline const char* const kEnemyCountry = "敵国";
inline const char* const kAllyCountry = "同盟国";
inline const char* const kNoCountry = "無所属";

// The bytes of both blocks of a play; equal bytes mean equal stored state.
std::vector<uint8_t> StoredBytes(CPlayData& play);
// Reads both blocks into `play`.
void ReadStored(const std::vector<uint8_t>& bytes, CPlayData& play);

class CCampaignTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockHooks([] { return uint32_t{123456}; }, nullptr);
        BuildWorld(m_database);
        m_share.definitions = &m_database;
        m_play.NewGame(m_database, m_share);
        // Until the city records give their start owners, the test hands
        // the cities out.
        for (const char* city : {"本城", "出城"}) m_play.SetCityCountry(city, kPlayerCountry);
        for (const char* city : {"港町", "山城"}) m_play.SetCityCountry(city, kEnemyCountry);
        m_play.SetCityCountry("同盟城", kAllyCountry);
    }
    void TearDown() override { SetClockHooks(nullptr, nullptr); }

    CDefinitionDatabase m_database;
    CShareCollection m_share;
    CPlayData m_play;
};
