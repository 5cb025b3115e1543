#include "CampaignFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {
const char* const kSkills[] = {"剣術", "弓術", "馬術", "交渉", "築城"};

// The score of a skill total against the needs, from the rules: a missing
// level costs 200, a level beyond the need 2, a level in a skill not asked
// for 1; the fifth skill and beyond count double.
int64_t Score(const std::vector<int64_t>& total, const std::vector<int32_t>& need, bool& fits) {
    fits = true;
    int64_t score = 0;
    for (size_t i = 0; i < need.size(); ++i) {
        const int64_t w = i < 4 ? 1 : 2;
        if (need[i] <= 0) score += w * total[i];
        else if (need[i] > total[i]) {
            fits = false;
            score += 200 * w * (need[i] - total[i]);
        } else score += 2 * w * (total[i] - need[i]);
    }
    return score;
}

class CMissionSearchTest : public CCampaignTest {
protected:
    void SetUp() override {
        CCampaignTest::SetUp();
        for (const char* unit : {"主人公", "家老", "忍"}) m_play.GetUnitState(unit).used = true;
    }
    // Adds a unit of the player's country with these levels.
    void AddMember(const std::string& id, const std::vector<int32_t>& levels, bool usable) {
        auto definition = std::make_unique<CUnitDefinition>();
        definition->id = id;
        m_database.units[id] = std::move(definition);
        CUnitState& unit = m_play.units[id];
        unit.country = kPlayerCountry;
        unit.powerNow = unit.powerMax = 10;
        unit.used = !usable;
        for (size_t k = 0; k < levels.size(); ++k) {
            if (levels[k]) unit.skills[kSkills[k]] = levels[k];
        }
        m_play.GetPlayerCountryState().units.insert(id);
    }
};

TEST_F(CMissionSearchTest, EdgeCases) {
    AddMember("a", {3, 0, 0, 0, 0}, true);
    AddMember("b", {2, 0, 0, 0, 0}, true);
    AddMember("c", {5, 0, 0, 0, 0}, true);
    CMissionNeeds needs;
    needs.unitLimit = 2;
    int32_t steps = 0, seen = 0;
    std::list<std::string> team;
    // Money first.
    needs.needMoney = 5000;
    EXPECT_FALSE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    needs.needMoney = 0;
    // No needs: some usable unit.
    EXPECT_TRUE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    // An unusable required unit.
    m_play.GetUnitState("b").used = true;
    needs.needUnits = {"b"};
    EXPECT_FALSE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    m_play.GetUnitState("b").used = false;
    // Required units that fit alone are the team.
    needs.needSkills = {{"剣術", 2}};
    EXPECT_TRUE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    EXPECT_EQ(team, (std::list<std::string>{"b"}));
    // Required units that do not fit alone: a team with them and another
    // unit, within the limit, makes the mission runnable.
    needs.needSkills = {{"剣術", 7}};
    EXPECT_TRUE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    EXPECT_EQ(team, (std::list<std::string>{"b", "c"}));
    // One member fewer beats any score; equal sizes take the lower score.
    needs.needUnits.clear();
    needs.needSkills = {{"剣術", 5}};
    EXPECT_TRUE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    EXPECT_EQ(team, (std::list<std::string>{"c"}));
    // The pool fits only beyond the limit: not runnable.
    needs.needSkills = {{"剣術", 10}};
    EXPECT_FALSE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    needs.unitLimit = 3;
    EXPECT_TRUE(m_play.CheckMissionRunnable(needs, &team, steps, seen));
    EXPECT_EQ(team.size(), 3u);
}

TEST_F(CMissionSearchTest, TheAnswerIsRememberedUntilTheCacheEmpties) {
    AddMember("a", {3, 0, 0, 0, 0}, true);
    CMissionNeeds needs;
    needs.unitLimit = 1;
    needs.needMoney = 100;
    int32_t steps = 0;
    EXPECT_TRUE(m_play.IsMissionRunnable("初陣", needs, steps));
    m_play.player.money = 0;
    EXPECT_TRUE(m_play.IsMissionRunnable("初陣", needs, steps));
    m_play.ClearRunnableCache();
    EXPECT_FALSE(m_play.IsMissionRunnable("初陣", needs, steps));
}

// The search against every team of random cases: the answer, the size of
// the proposed team and its score.
TEST_F(CMissionSearchTest, SearchMatchesExhaustiveEnumeration) {
    std::mt19937 random(4415);
    for (int round = 0; round < 150; ++round) {
        m_database.Clear();
        m_share.Clear();
        SetUp();
        const int n = 1 + static_cast<int>(random() % 12);
        std::vector<std::vector<int32_t>> levels(static_cast<size_t>(n), std::vector<int32_t>(5, 0));
        std::vector<bool> usable(static_cast<size_t>(n));
        std::vector<std::string> ids;
        for (int i = 0; i < n; ++i) {
            for (int32_t& level : levels[static_cast<size_t>(i)]) level = random() % 3 == 0 ? 1 + random() % 9 : 0;
            usable[static_cast<size_t>(i)] = random() % 6 != 0;
            ids.push_back("u" + std::to_string(i));
            AddMember(ids.back(), levels[static_cast<size_t>(i)], usable[static_cast<size_t>(i)]);
        }
        CMissionNeeds needs;
        needs.unitLimit = 1 + static_cast<int32_t>(random() % 5);
        std::vector<int32_t> need(5, 0);
        for (int k = 0, count = 1 + static_cast<int>(random() % 3); k < count; ++k) {
            const size_t skill = random() % 5;
            need[skill] = 1 + static_cast<int32_t>(random() % 15);
            needs.needSkills[kSkills[skill]] = need[skill];
        }
        std::vector<bool> required(static_cast<size_t>(n), false);
        if (random() % 3 == 0) {
            const size_t r = random() % static_cast<size_t>(n);
            required[r] = true;
            needs.needUnits.push_back(ids[r]);
        }
        // Every team of usable units holding the required ones.
        bool anyRequiredUnusable = false;
        for (int i = 0; i < n; ++i) anyRequiredUnusable |= required[static_cast<size_t>(i)] && !usable[static_cast<size_t>(i)];
        size_t bestSize = SIZE_MAX;
        int64_t bestScore = std::numeric_limits<int64_t>::max();
        for (uint32_t mask = 1; mask < (1u << n) && !anyRequiredUnusable; ++mask) {
            std::vector<int64_t> total(5, 0);
            size_t size = 0;
            bool ok = true;
            for (int i = 0; i < n; ++i) {
                const bool in = (mask >> i) & 1u;
                if (required[static_cast<size_t>(i)] && !in) ok = false;
                if (!in) continue;
                if (!usable[static_cast<size_t>(i)]) ok = false;
                ++size;
                for (size_t k = 0; k < 5; ++k) total[k] += levels[static_cast<size_t>(i)][k];
            }
            bool fits = false;
            const int64_t score = Score(total, need, fits);
            if (!ok || !fits || size > static_cast<size_t>(needs.unitLimit)) continue;
            if (size < bestSize || (size == bestSize && score < bestScore)) {
                bestSize = size;
                bestScore = score;
            }
        }
        std::list<std::string> team;
        int32_t steps = 0, seen = 0;
        const bool answer = m_play.CheckMissionRunnable(needs, &team, steps, seen);
        const bool want = bestSize != SIZE_MAX;
        ASSERT_EQ(answer, want) << "round " << round;
        if (!want) continue;
        ASSERT_EQ(team.size(), bestSize) << "round " << round;
        std::vector<int64_t> total(5, 0);
        for (const std::string& id : team) {
            const size_t i = static_cast<size_t>(std::stoi(id.substr(1)));
            for (size_t k = 0; k < 5; ++k) total[k] += levels[i][k];
        }
        bool fits = false;
        EXPECT_EQ(Score(total, need, fits), bestScore) << "round " << round;
        EXPECT_TRUE(fits);
        // Without a team asked for, the answer is the same.
        EXPECT_EQ(m_play.CheckMissionRunnable(needs, nullptr, steps, seen), want) << "round " << round;
    }
}
} // namespace
