// The data check's team search: whether the units a play can have make a
// team that reaches a mission's skills. Compared with every subset of the
// candidates over random campaigns small enough to list them, and shown on
// campaigns too large for a listing: more than sixteen helpers where only
// a weak one completes the need.
#include "../../../tools/defs/TeamSearch.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const std::vector<std::string> kSkills = {"剣術", "弓術", "魔導"};

// Every team of the required units and at most `limit` units in all.
bool SomeSubsetReaches(const CSkillLevels& need, const std::vector<const CSkillLevels*>& required,
                       const std::vector<const CSkillLevels*>& candidates, int32_t limit) {
    for (uint32_t mask = 0; mask < (1u << candidates.size()); ++mask) {
        if (static_cast<int64_t>(required.size()) + __builtin_popcount(mask) > limit) continue;
        bool reached = true;
        for (const auto& [skill, level] : need) {
            int64_t sum = 0;
            for (const CSkillLevels* unit : required) sum += unit->count(skill) ? unit->at(skill) : 0;
            for (size_t k = 0; k < candidates.size(); ++k) {
                if ((mask & (1u << k)) && candidates[k]->count(skill)) sum += candidates[k]->at(skill);
            }
            reached = reached && sum >= level;
        }
        if (reached) return true;
    }
    return false;
}

std::vector<const CSkillLevels*> Pointers(const std::vector<CSkillLevels>& units) {
    std::vector<const CSkillLevels*> out;
    for (const CSkillLevels& unit : units) out.push_back(&unit);
    return out;
}

TEST(TeamSearchTest, AgreesWithEveryTeamListedOverRandomCampaigns) {
    std::mt19937 random(20261215);
    int reached = 0;
    for (int round = 0; round < 3000; ++round) {
        auto level = [&](int top) { return static_cast<int32_t>(random() % static_cast<uint32_t>(top + 1)); };
        CSkillLevels need;
        for (const std::string& skill : kSkills) {
            if (random() % 3 != 0) need[skill] = level(9);
        }
        std::vector<CSkillLevels> required(random() % 3), candidates(random() % 13);
        for (auto* group : {&required, &candidates}) {
            for (CSkillLevels& unit : *group) {
                for (const std::string& skill : kSkills) {
                    if (random() % 2 == 0) unit[skill] = level(4);
                }
            }
        }
        const int32_t limit = level(6);
        const bool expected = SomeSubsetReaches(need, Pointers(required), Pointers(candidates), limit);
        const ETeamSearch found = SearchTeam(need, Pointers(required), Pointers(candidates), limit);
        ASSERT_EQ(found, expected ? ETeamSearch::kReached : ETeamSearch::kOutOfReach) << "round " << round;
        reached += expected ? 1 : 0;
    }
    // Both answers are met often.
    EXPECT_GT(reached, 600);
    EXPECT_LT(reached, 2400);
}

// Forty strong swordsmen and, last, one weak unit with the only level of
// magic: the swordsmen outrank it by far, yet only it completes the need.
TEST(TeamSearchTest, AWeakUnitAmongManyStrongOnesCompletesTheNeed) {
    std::vector<CSkillLevels> units(40, CSkillLevels{{"剣術", 3}, {"弓術", 2}});
    units.push_back({{"魔導", 1}});
    const CSkillLevels hero{{"剣術", 3}};
    const CSkillLevels need{{"剣術", 9}, {"魔導", 1}};
    EXPECT_EQ(SearchTeam(need, {&hero}, Pointers(units), 4), ETeamSearch::kReached);
    // With no room for the weak unit beside the swordsmen it takes, no team.
    EXPECT_EQ(SearchTeam(need, {&hero}, Pointers(units), 3), ETeamSearch::kOutOfReach);
    // Without the weak unit, no team of any size.
    units.pop_back();
    EXPECT_EQ(SearchTeam(need, {&hero}, Pointers(units), 41), ETeamSearch::kOutOfReach);
}

TEST(TeamSearchTest, RequiredUnitsAloneAndRequiredUnitsPastTheLimit) {
    const CSkillLevels hero{{"剣術", 3}}, elder{{"弓術", 2}, {"魔導", 1}};
    EXPECT_EQ(SearchTeam({{"剣術", 3}, {"魔導", 1}}, {&hero, &elder}, {}, 2), ETeamSearch::kReached);
    EXPECT_EQ(SearchTeam({{"剣術", 3}}, {&hero, &elder}, {}, 1), ETeamSearch::kOutOfReach);
    // Nothing needed: the required units alone, within the limit.
    EXPECT_EQ(SearchTeam({}, {&hero}, {}, 1), ETeamSearch::kReached);
}

// A need of high levels in many skills over many varied candidates has
// more lacks than the work allows: the search says it cannot decide,
// within the work it was given, while a small need among the same units is
// decided.
TEST(TeamSearchTest, ASearchPastItsWorkIsUndecided) {
    std::mt19937 random(7);
    CSkillLevels need;
    std::vector<CSkillLevels> units(60);
    for (int s = 0; s < 8; ++s) {
        const std::string skill = "技" + std::to_string(s);
        need[skill] = 1000;
        for (CSkillLevels& unit : units) unit[skill] = static_cast<int32_t>(random() % 97);
    }
    EXPECT_EQ(SearchTeam(need, {}, Pointers(units), 60, 10'000), ETeamSearch::kUndecided);
    EXPECT_EQ(SearchTeam({{"技0", 150}}, {}, Pointers(units), 60, 10'000), ETeamSearch::kReached);
}

} // namespace
